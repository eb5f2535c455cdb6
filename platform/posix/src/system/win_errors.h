// errno values as the Win32 error codes the serial and registry calls report.
#pragma once

#include "win32.h"

namespace platform {

// Opening a device: a missing or vanished device is "not found", a busy or locked one "denied".
DWORD OpenErrorFromErrno(int error);
// Any other call on an open device; a hung-up line is a device failure.
DWORD ErrorFromErrno(int error);

// Sets the last error and answers FALSE, for the calls' failure paths.
inline BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace platform
