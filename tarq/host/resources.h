// The host program's own resources: its version resource, made from the version the host
// claims, so that the library's fallback can read it with the platform's version calls.
#pragma once

#include <cstdint>

namespace tarq {

void SetProgramFileVersion(const std::uint16_t version[4]);
// Whether the program's version resource can say this version: always on POSIX, where it is
// made at run time; on Windows only its built-in one, since the library reads the program file.
bool CanSetProgramFileVersion(const std::uint16_t version[4]);

}  // namespace tarq
