// The calling thread's last error, as GetLastError keeps it.
#include "win32.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD GetLastError(void) { return lastError; }
void SetLastError(DWORD error) { lastError = error; }
