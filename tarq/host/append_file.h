// Opening a file by its UTF-8 path for appending, through the wide-path C runtime open as the
// library opens its files, so that any path the system can name works on Windows too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tarq {

// The file opened for appending in binary, or null with the reason.
std::FILE* OpenForAppending(const std::string& path, std::string* problem);

// Appends the bytes of the file `from` to the file `to`, then removes `from`: true with the count
// appended, or false with the reason (`from` is then kept).
bool AppendFileTo(const std::string& from, const std::string& to, std::uint64_t* bytes, std::string* problem);

}  // namespace tarq
