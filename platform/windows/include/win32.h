// The operating system as the library sees it, on Windows: the real thing.
#pragma once
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Only the A functions are called, by those names, as on POSIX where no others exist; the generic
// names would otherwise rename members that share them (Host::LoadLibrary, Host::SendMessage).
#undef LoadLibrary
#undef SendMessage

// Marks the library's one exported symbol.
#define ZTK_EXPORT __declspec(dllexport)

// Declares the desktop API (desktop.h), which on Windows the host implements itself.
#define PLATFORM_API extern "C"
