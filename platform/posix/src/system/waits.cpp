// WaitForSingleObject and Sleep. An event that a serial request will signal is waited for in the
// one wait for that request (serial_wait.cpp), which sleeps in poll() until the line can move it
// on; an event that nothing can signal is simply slept on.
#include <algorithm>
#include <chrono>
#include <thread>

#include "events.h"
#include "serial_port.h"

namespace platform {

namespace {

// An event no request signals is looked at again this often, an INFINITE wait on it for ever.
constexpr auto kSlice = std::chrono::milliseconds(10);

void SleepOn(const Event& event, WaitClock::time_point deadline) {
    while (!event.signalled) {
        const auto now = WaitClock::now();
        if (now >= deadline) return;
        std::this_thread::sleep_for(deadline == kNoDeadline ? kSlice
                                                            : std::min<WaitClock::duration>(kSlice, deadline - now));
    }
}

}  // namespace

}  // namespace platform

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    auto* event = platform::FindHandleOf<platform::Event>(object);
    if (!event) return WAIT_FAILED;
    const auto deadline = milliseconds == INFINITE
                              ? platform::kNoDeadline
                              : platform::WaitClock::now() + std::chrono::milliseconds(milliseconds);
    if (!event->signalled) {
        platform::Request request;
        if (platform::SerialPort* port = platform::RequestSignalling(object, &request))
            platform::WaitForRequest(*port, request, deadline, false);
        else
            platform::SleepOn(*event, deadline);
    }
    if (!event->signalled) return WAIT_TIMEOUT;
    if (!event->manualReset) event->signalled = false;
    return WAIT_OBJECT_0;
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
