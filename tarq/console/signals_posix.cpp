// Signals on POSIX: SIGTERM and SIGHUP end the session; SIGINT taps Ctrl+Break. At the prompt
// the line editor reads Ctrl+C as a key instead.
#include <signal.h>

#include "console.h"
#include "desktop.h"
#include "signals.h"

namespace tarq {

namespace {

void OnStopSignal(int) { Console::stopRequested = true; }

void OnInterrupt(int) { DesktopTapKey(VK_CANCEL); }

}  // namespace

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    action.sa_handler = &OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace tarq
