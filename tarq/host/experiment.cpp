// Experiment files: a first line that says what the file is, then, when the extension gave
// settings, a line with their size followed by their bytes as the extension made them.
//
//     tarq experiment 1\n
//     settings 2306\n
//     <2306 bytes>
#include "experiment.h"

#include <cstdlib>

#include "host.h"
#include "whole_files.h"

namespace tarq {

namespace {

const std::string kFirstLine = "tarq experiment 1\n";
const std::string kSettingsWord = "settings ";

template <typename T>
std::int64_t Item(T* pointer) {
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(pointer));
}

// The settings bytes of an experiment file: true with them (nothing when it holds none), false
// when the file is not an experiment.
bool ParseExperiment(const std::string& file, std::optional<std::string>* settings) {
    settings->reset();
    if (file.compare(0, kFirstLine.size(), kFirstLine) != 0) return false;
    std::size_t at = kFirstLine.size();
    if (at == file.size()) return true;
    if (file.compare(at, kSettingsWord.size(), kSettingsWord) != 0) return false;
    at += kSettingsWord.size();
    const std::size_t end = file.find('\n', at);
    if (end == std::string::npos || end == at || end - at > 12) return false;
    const std::string digits = file.substr(at, end - at);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::size_t size = std::strtoull(digits.c_str(), nullptr, 10);
    if (file.size() - (end + 1) != size) return false;
    *settings = file.substr(end + 1);
    return true;
}

}  // namespace

bool SaveExperiment(Host& host, const std::string& path, std::int64_t* settingsSize, std::string* problem) {
    *settingsSize = -1;
    std::string file = kFirstLine;
    // The host takes the record the extension answers: its bytes are kept and the handle freed.
    auto record = reinterpret_cast<Handle>(static_cast<std::intptr_t>(host.SendMessage(zep::kMessageSaveSettings)));
    if (record) {
        const std::int64_t size = GetHandleSize(record);
        file += kSettingsWord + std::to_string(size) + "\n" + std::string(*record, static_cast<std::size_t>(size));
        DisposeHandle(record);
        *settingsSize = size;
    }
    return ReplaceWholeFile(path, file, problem);
}

bool LoadExperiment(Host& host, const std::string& path, std::int64_t* settingsSize, std::string* problem) {
    *settingsSize = -1;
    std::optional<std::string> file, settings;
    if (!ReadWholeFile(path, &file, problem)) return false;
    if (!file) {
        *problem = "there is no file " + path;
        return false;
    }
    if (!ParseExperiment(*file, &settings)) {
        *problem = path + " is not a tarq experiment";
        return false;
    }
    // The record stays the host's: the extension reads it during the message.
    Handle record =
        settings ? NewHandleWithBytes(settings->data(), static_cast<std::int64_t>(settings->size())) : nullptr;
    host.SendMessage(zep::kMessageLoadSettings, {Item(record)});
    if (record) DisposeHandle(record);
    if (settings) *settingsSize = static_cast<std::int64_t>(settings->size());
    return true;
}

}  // namespace tarq
