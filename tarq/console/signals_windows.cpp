// Console control events on Windows. Ctrl+Break is a real key there, which the library sees for
// itself, so the event is only kept from ending the process; Ctrl+C taps Ctrl+Break, as on POSIX.
// Closing the console, logging off and shutting down end the session, first ending the wait
// under way as Ctrl+Break does. A closed pipe makes writes fail there; nothing ends the process.
#include <atomic>

#include "console.h"
#include "desktop.h"
#include "signals.h"

namespace tarq {

namespace {

std::atomic<unsigned> interrupts{0};

BOOL WINAPI OnControlEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            interrupts.fetch_add(1);
            DesktopTapKey(VK_CANCEL);
            return TRUE;
        case CTRL_BREAK_EVENT: return TRUE;
        default:
            // The main thread ends the process once the library has had its cleanup message;
            // Windows ends it anyway when the event's grace time is up.
            Console::stopRequested = true;
            DesktopTapKey(VK_CANCEL);
            Sleep(INFINITE);
            return TRUE;
    }
}

}  // namespace

void InstallSignalHandlers() { SetConsoleCtrlHandler(&OnControlEvent, TRUE); }

unsigned InterruptCount() { return interrupts.load(); }

// Reading the key's state is what clears its "pressed since the last query" mark.
void ForgetBreakKey() { GetAsyncKeyState(VK_CANCEL); }

}  // namespace tarq
