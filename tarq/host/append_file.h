// Opening a file by its UTF-8 path for appending, through the wide-path C runtime open as the
// library opens its files, so that any path the system can name works on Windows too.
#pragma once

#include <cstdio>
#include <string>

namespace tarq {

// The file opened for appending in binary, or null with the reason.
std::FILE* OpenForAppending(const std::string& path, std::string* problem);

}  // namespace tarq
