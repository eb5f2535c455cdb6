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

// Whether closing the port drops DTR and RTS: on Windows the driver always drops them when the
// handle closes, and no call keeps them up (the POSIX platform can, through termios' HUPCL).
inline BOOL PlatformSetHangUpOnClose(HANDLE, BOOL dropLines) {
    if (dropLines) return TRUE;
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
