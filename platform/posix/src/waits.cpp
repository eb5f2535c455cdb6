// WaitForSingleObject and Sleep. An event that a serial request will signal is waited for in
// poll() on the port's descriptor, so the wait ends as soon as a byte arrives (or the device
// takes more output) rather than at the next tick of a timer; the request is moved on each time
// the descriptor is ready. An event that nothing can signal is simply slept on.
#include <chrono>
#include <thread>

#include "events.h"
#include "os.h"
#include "serial_port.h"
#include "win_errors.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSliceMilliseconds = 10;  // INFINITE waits look again this often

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

// Waits up to `milliseconds` for the port's request behind the event. False when no request of
// a port will signal it.
bool WaitForRequest(const Event& object, HANDLE event, int milliseconds) {
    auto* port = dynamic_cast<SerialPort*>(FindHandle(object.port));
    if (!port) return false;
    const Request request = RequestSignalling(*port, event);
    if (request == Request::kNone) return false;
    // Input is waited for on the input queue, which the port's reader fills.
    pollfd wanted{request == Request::kWrite ? port->fd : port->input.ReadyDescriptor(),
                  static_cast<short>(request == Request::kWrite ? POLLOUT : POLLIN), 0};
    const int ready = os::calls.poll(&wanted, 1, milliseconds);
    if (ready <= 0) return true;  // timed out, or a signal: the caller looks at the clock
    const DWORD before = Progress(*port, request);
    switch (request) {
        case Request::kRead: ProgressRead(*port); break;
        case Request::kWrite: ProgressWrite(*port, false); break;
        case Request::kEventWait: ProgressEventWait(*port); break;
        case Request::kNone: break;
    }
    // Ready but unmoved (a hung-up line, a write held by a test): sleep rather than spin.
    if (!object.signalled && Progress(*port, request) == before)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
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
        int slice = platform::kSliceMilliseconds;
        if (!forever) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - platform::Clock::now()).count();
            if (left <= 0) return WAIT_TIMEOUT;
            if (left < slice) slice = static_cast<int>(left);
        }
        if (!platform::WaitForRequest(*event, object, slice)) std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    }
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
