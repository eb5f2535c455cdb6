// Files read and written whole, for the host's preferences and experiments.
#pragma once

#include <optional>
#include <string>

namespace tarq {

// The file's bytes, or nothing when there is no file; false with the reason when it cannot be
// read or is not a regular file.
bool ReadWholeFile(const std::string& path, std::optional<std::string>* bytes, std::string* problem);

// Replaces the file as a whole, making its directory if need be; false with the reason.
bool ReplaceWholeFile(const std::string& path, const std::string& bytes, std::string* problem);

}  // namespace tarq
