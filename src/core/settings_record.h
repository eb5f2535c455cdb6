// The saved settings record: the port choices and settings and the window places, as the host
// stores them in its preferences and in experiments.
#pragma once

#include <cstdint>

#include "ztk2_abi.h"

namespace ztk {

// Builds a new record in a host handle: 0, or 1 when there is no memory (handle none).
int BuildSettingsRecord(Handle* record);

// Applies a record: 0, 1 (wrong version), 2 (no handle) or 3 (empty record).
int LoadSettingsRecord(Handle record, int fromExperiment);

// The record's save-with-experiment flag; 0 for a record too short to hold one.
std::int16_t SettingsRecordFlag(Handle record);

// Start-up: the record stored in the host's preferences, loaded; nonzero when none was loaded.
int LoadSettingsFromPreferences();

// Shutdown: a fresh record handed to the host's preferences.
void SaveSettingsToPreferences();

}  // namespace ztk
