// Thread identity.
#include "os.h"
#include "win32.h"

// Takes the kernel's thread id through the replaceable call table.
DWORD GetCurrentThreadId(void) { return static_cast<DWORD>(os::calls.gettid()); }
