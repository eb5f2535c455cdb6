// The saved settings record: the port choices and settings, the terminal window's place and the
// settings dialog's place, as the host stores them in its preferences and in experiments. The
// host keeps the block byte for byte, so its layout is a file format: little-endian integers,
// NUL-padded texts, a header and one block per port.
#pragma once

#include <cstdint>

#include "ztk2_abi.h"

namespace ztk {

namespace settings_layout {

constexpr std::int16_t kVersion = 4;
constexpr std::int64_t kHeaderSize = 594;
constexpr std::int64_t kBlockSize = 856;
constexpr std::int64_t kTextSize = 256;

// Header.
constexpr std::int64_t kVersionAt = 0;
constexpr std::int64_t kFlagAt = 2;  // save-with-experiment
constexpr std::int64_t kOperationsNameAt = 6;
constexpr std::int64_t kTerminalNameAt = 262;
constexpr std::int64_t kWindowStateAt = 518;
constexpr std::int64_t kWindowPositionAt = 520;  // top, left, bottom, right as the host gives them
constexpr std::int64_t kDialogPositionAt = 528;  // left, top, width, height
constexpr std::int64_t kPortCountAt = 592;

// Port block, from its start.
constexpr std::int64_t kNameAt = 0;
constexpr std::int64_t kName2At = 256;
constexpr std::int64_t kName3At = 512;
constexpr std::int64_t kShortNameLength = 64;  // name2 and name3 hold at most this many characters
constexpr std::int64_t kBaudIndexAt = 770;
constexpr std::int64_t kParityAt = 772;
constexpr std::int64_t kTwoStopBitsAt = 774;
constexpr std::int64_t kEightDataBitsAt = 776;
constexpr std::int64_t kEchoAt = 778;
constexpr std::int64_t kInputHandshakeAt = 780;
constexpr std::int64_t kOutputHandshakeAt = 782;
constexpr std::int64_t kTerminalEOLAt = 784;
constexpr std::int64_t kDialogSelectedAt = 786;
constexpr std::int64_t kBufferSizeAt = 788;
constexpr std::int64_t kBlockTailAt = 792;  // 64 zero bytes to the end of the block

static_assert(kOperationsNameAt + kTextSize == kTerminalNameAt);
static_assert(kTerminalNameAt + kTextSize == kWindowStateAt);
static_assert(kWindowPositionAt + 8 == kDialogPositionAt);
static_assert(kPortCountAt + 2 == kHeaderSize);
static_assert(kName3At + 258 == kBaudIndexAt);
static_assert(kDialogSelectedAt + 2 == kBufferSizeAt && kBufferSizeAt + 4 == kBlockTailAt);
static_assert(kBlockTailAt + 64 == kBlockSize);

}  // namespace settings_layout

// What loading a record answers.
constexpr int kSettingsLoaded = 0;
// Another version, or a record cut short of its header or of the port blocks its count announces:
// ignored as a whole.
constexpr int kSettingsWrongVersion = 1;
constexpr int kSettingsNoRecord = 2;
constexpr int kSettingsEmptyRecord = 3;

// Builds a new record in a host handle: 0, or 1 when there is no memory (handle none).
int BuildSettingsRecord(Handle* record);

// Applies a record: 0, 1 (wrong version or cut short), 2 (no handle) or 3 (empty record); nothing
// is changed unless it answers 0. From the preferences (fromExperiment 0) bit 0 of the window's
// stored state is cleared before the state is given back to the host; from an experiment it is
// given back unchanged.
int LoadSettingsRecord(Handle record, int fromExperiment);

// The record's save-with-experiment flag; 0 for a record too short to hold one.
std::int16_t SettingsRecordFlag(Handle record);

// Start-up: the record stored in the host's preferences, loaded and disposed; nonzero when none
// was loaded.
int LoadSettingsFromPreferences();

// Shutdown: a fresh record handed to the host's preferences.
void SaveSettingsToPreferences();

}  // namespace ztk
