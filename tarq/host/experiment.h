// Experiments: what the host saves of a session on the user's request. Here it holds the
// extension's settings record, which the extension hands over when asked to save its settings
// (message 7) and gets back when the experiment is loaded (message 8).
#pragma once

#include <cstdint>
#include <string>

namespace tarq {

class Host;

// Asks the extension for its settings and writes the experiment file. *settingsSize is the size of
// the record stored, or -1 when the extension gave none. False with the reason when the file
// cannot be written.
bool SaveExperiment(Host& host, const std::string& path, std::int64_t* settingsSize, std::string* problem);

// Reads the experiment file and hands the extension its settings (no record when the experiment
// holds none). *settingsSize as for saving. False with the reason when the file cannot be read or
// is not an experiment.
bool LoadExperiment(Host& host, const std::string& path, std::int64_t* settingsSize, std::string* problem);

}  // namespace tarq
