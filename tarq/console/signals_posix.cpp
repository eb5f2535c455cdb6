// Signals on POSIX: SIGTERM and SIGHUP end the session; SIGINT taps Ctrl+Break; SIGPIPE is
// ignored, so that a reader that goes away (`tarq ... | head`) only loses the output it did not
// want, and the session still ends with its cleanup and preferences. At the prompt the line
// editor reads Ctrl+C as a key instead.
#include <signal.h>

#include <atomic>

#include "console.h"
#include "desktop.h"
#include "signals.h"

namespace tarq {

namespace {

// Whatever the library is waiting for ends as with Ctrl+Break; the console then stops before
// the next command. Both are async-signal-safe: an atomic store and an atomic OR.
void OnStopSignal(int) {
    Console::stopRequested = true;
    DesktopTapKey(VK_CANCEL);
}

std::atomic<unsigned> interrupts{0};

void OnInterrupt(int) {
    interrupts.fetch_add(1);
    DesktopTapKey(VK_CANCEL);
}

}  // namespace

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    action.sa_handler = &OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
}

unsigned InterruptCount() { return interrupts.load(); }

// Reading the key's state is what clears its "pressed since the last query" mark.
void ForgetBreakKey() { GetAsyncKeyState(VK_CANCEL); }

}  // namespace tarq
