// The desktop API: how the host plays the user for the platform's user-interface calls.
// The host answers message boxes and presses keys; nothing in the library calls these.
#pragma once

#include "win32.h"

// Returns the button chosen (IDOK, IDCANCEL, IDYES, IDNO).
typedef int (*DesktopMessageBoxHandler)(void* context, HWND owner, const char* text, const char* caption,
                                        UINT type);

// With no handler, a box is written to standard error and answered with its default button.
PLATFORM_API void DesktopSetMessageBoxHandler(DesktopMessageBoxHandler handler, void* context);

// Holds a key down (down != 0) or releases it. Pressing marks it "pressed since the last query".
PLATFORM_API void DesktopSetKeyDown(int virtualKey, int down);
// A press and release between two queries, as a Ctrl+Break typed while the library was busy.
PLATFORM_API void DesktopTapKey(int virtualKey);
