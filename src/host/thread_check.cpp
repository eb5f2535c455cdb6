// The main-thread check and its warning box, throttled to one a minute so that a caller looping
// on the wrong thread cannot bury the user in boxes.
#include <cstdio>

#include "kit.h"
#include "ticks.h"
#include "win32.h"

namespace ztk {

namespace {
constexpr std::uint32_t kWarningInterval = 3600;  // ticks
}

bool IsMainThread(const char* routineName) {
    if (static_cast<std::uint64_t>(GetCurrentThreadId()) == kit.mainThread) return true;
    const std::uint32_t now = TickCount();
    if (TicksSince(kit.lastThreadWarning, now) >= kWarningInterval) {
        char text[256];
        std::snprintf(text, sizeof text, "BUG: %s is not threadsafe.\r", routineName);
        MessageBoxA(nullptr, text, "Emergency", MB_OK);
        kit.lastThreadWarning = now;
    }
    return false;
}

}  // namespace ztk
