// The replaceable table of the POSIX calls the platform makes. Tests swap an entry to inject a
// fault or to count calls, and put it back with a null replacement.
#pragma once

#include "win32.h"

// Replaces the named call; a null function restores the original. Returns 0, or -1 for an
// unknown name.
PLATFORM_API int PlatformSetSystemCall(const char* name, void* function);
// The function now in force for the name, or null for an unknown name.
PLATFORM_API void* PlatformGetSystemCall(const char* name);
// The name after the given one in the table (the first for null), or null at the end.
PLATFORM_API const char* PlatformNextSystemCall(const char* name);
