// WaitForSingleObject and Sleep. An event that a serial request will signal is waited for in
// poll(): a read or a comm-event wait on the port's input queue, which its reader makes readable
// the moment a byte comes in or the line fails (a read that reads the line itself, on the port's
// descriptor too), so such a wait sleeps in one poll() for as long as it may last. A write sleeps
// in the kernel's write() a slice at a time (timed_write.h), or where its thread cannot, in poll()
// until the device takes more output. The request is moved on each time it is ready. An event
// that nothing can signal is simply slept on.
#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "events.h"
#include "os.h"
#include "serial_port.h"
#include "win_errors.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Writes, and events no request signals, look again this often; so does an INFINITE wait.
constexpr int kSliceMilliseconds = 10;

enum class Request { kNone, kRead, kWrite, kEventWait };

Request RequestSignalling(const SerialPort& port, HANDLE event) {
    if (port.read.active && port.read.overlapped->hEvent == event) return Request::kRead;
    if (port.write.active && port.write.overlapped->hEvent == event) return Request::kWrite;
    if (port.eventWait.active && port.eventWait.overlapped->hEvent == event) return Request::kEventWait;
    return Request::kNone;
}

// How far the request has come, to tell whether a ready descriptor moved it on.
DWORD Progress(const SerialPort& port, Request request) {
    return request == Request::kRead ? port.read.done : request == Request::kWrite ? port.write.done : 0;
}

// Waits for the port's request behind the event: up to `milliseconds` for input, at most a
// slice of it for a write. False when no request of a port will signal it.
bool WaitForRequest(const Event& object, HANDLE event, int milliseconds) {
    auto* port = dynamic_cast<SerialPort*>(FindHandle(object.port));
    if (!port) return false;
    const Request request = RequestSignalling(*port, event);
    if (request == Request::kNone) return false;
    // A write sleeps in the kernel when it can, for a slice at most.
    if (request == Request::kWrite && ProgressWriteWaiting(*port, std::min(milliseconds, kSliceMilliseconds)))
        return true;
    int ready = 0;
    if (request == Request::kRead) {
        ready = WaitForInput(*port, milliseconds);
    } else {
        const bool isWrite = request == Request::kWrite;
        pollfd wanted{isWrite ? port->fd : port->input.ReadyDescriptor(), static_cast<short>(isWrite ? POLLOUT : POLLIN),
                      0};
        ready = os::calls.poll(&wanted, 1, isWrite ? std::min(milliseconds, kSliceMilliseconds) : milliseconds);
    }
    if (ready <= 0) return true;  // timed out, or a signal: the caller looks at the clock
    const DWORD before = Progress(*port, request);
    switch (request) {
        case Request::kRead: ProgressRead(*port); break;
        case Request::kWrite: ProgressWrite(*port, false); break;
        case Request::kEventWait: ProgressEventWait(*port); break;
        case Request::kNone: break;
    }
    // Ready but unmoved (a write held by a test, bytes for a wait whose mask lacks EV_RXCHAR):
    // sleep rather than spin.
    if (!object.signalled && Progress(*port, request) == before)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, kSliceMilliseconds)));
    return true;
}

}  // namespace

void TieEventToPort(HANDLE event, SerialPort& port) {
    if (auto* object = dynamic_cast<Event*>(FindHandle(event))) object->port = static_cast<HandleObject*>(&port);
}

}  // namespace platform

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    auto* event = platform::FindHandleOf<platform::Event>(object);
    if (!event) return WAIT_FAILED;
    const bool forever = milliseconds == INFINITE;
    const auto end = platform::Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
    for (;;) {
        if (event->signalled) {
            if (!event->manualReset) event->signalled = false;
            return WAIT_OBJECT_0;
        }
        int left = platform::kSliceMilliseconds;
        if (!forever) {
            const auto untilEnd = std::chrono::ceil<std::chrono::milliseconds>(end - platform::Clock::now()).count();
            if (untilEnd <= 0) return WAIT_TIMEOUT;
            left = static_cast<int>(std::min<long long>(untilEnd, std::numeric_limits<int>::max()));
        }
        if (!platform::WaitForRequest(*event, object, left))
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, platform::kSliceMilliseconds)));
    }
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
