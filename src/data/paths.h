// File names as the host gives them (zero-terminated UTF-8 in the host's path form) prepared for
// the wide-character Windows file calls.
#pragma once

#include <cstdint>

#include "win32.h"

namespace ztk {

constexpr int kPathTooLong = 248;
constexpr int kTextNotConverted = 1583;
constexpr int kLongestPath = 2000;                 // bytes before the terminator
constexpr int kWidePathSize = 2 * (kLongestPath + 1);  // bytes of a wide path buffer: 2001 units

// The path in the form the system's file calls take, into `systemPath` (kLongestPath + 1 bytes or
// more; it may be `path` itself): 0, 248 for a longer path (buffer untouched), or the host's code.
int PathToSystemForm(const char* path, char* systemPath);

// The whole text, terminator included, as UTF-16 in `wide` (`size` bytes): 0, or 1583 when it
// does not fit or cannot be converted (then the first unit is 0 if there is one).
int WidenUtf8Text(const char* text, std::int32_t size, WCHAR* wide);

// 1 when the path names an existing file that is not a folder, 0 when it does not (or cannot be
// looked at); any other value is the error of preparing the path.
int PlainFileExists(const char* path);

}  // namespace ztk
