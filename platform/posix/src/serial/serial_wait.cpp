// The one wait for a serial request under way. Whoever waits (WaitForSingleObject on the request's
// event, GetOverlappedResult with wait, a synchronous ReadFile or WriteFile) sleeps here in one
// poll() for as long as it may wait: on the input queue's ready eventfd for a read or a
// comm-event wait (the reader makes it readable the moment a byte comes in or the line fails),
// and on the descriptor's output room for a write. Each time the line is ready the request is
// moved on, on the waiting thread. The process's signals are left alone: a wait ends by its
// time-out, never by a signal of ours.
#include <algorithm>
#include <cerrno>
#include <limits>
#include <thread>

#include "events.h"
#include "os.h"
#include "serial_port.h"

namespace platform {

namespace {

// A line that is ready but moves the request no further (a write held by a test, bytes queued
// for a comm-event wait whose mask lacks EV_RXCHAR) is looked at again after this long, rather
// than in a spin.
constexpr auto kUnmovedPause = std::chrono::milliseconds(10);

// poll()'s time-out for what is left until the deadline: -1 for none, rounded up so that a wait
// never ends before its time.
int MillisecondsUntil(WaitClock::time_point deadline) {
    if (deadline == kNoDeadline) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - WaitClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

// Sleeps until the line can move the request on, or `milliseconds` pass: poll()'s result.
int PollForRequest(const SerialPort& port, Request request, int milliseconds) {
    pollfd wanted = request == Request::kWrite ? pollfd{port.fd, POLLOUT, 0}
                                               : pollfd{port.input.ReadyDescriptor(), POLLIN, 0};
    return os::calls.poll(&wanted, 1, milliseconds);
}

// How far the request has come, to tell whether a ready line moved it on.
DWORD Progress(const SerialPort& port, Request request) {
    return request == Request::kRead ? port.read.done : request == Request::kWrite ? port.write.done : 0;
}

void Pause(WaitClock::time_point deadline) {
    const int left = MillisecondsUntil(deadline);
    std::this_thread::sleep_for(
        left < 0 ? kUnmovedPause : std::min<std::chrono::milliseconds>(kUnmovedPause, std::chrono::milliseconds(left)));
}

}  // namespace

void MoveRequestOn(SerialPort& port, Request request, bool countsAsPoll) {
    switch (request) {
        case Request::kRead: ProgressRead(port); break;
        case Request::kWrite: ProgressWrite(port, countsAsPoll); break;
        case Request::kEventWait: ProgressEventWait(port); break;
    }
}

bool RequestActive(const SerialPort& port, Request request) {
    switch (request) {
        case Request::kRead: return port.read.active;
        case Request::kWrite: return port.write.active;
        case Request::kEventWait: return port.eventWait.active;
    }
    return false;
}

bool WaitForRequest(SerialPort& port, Request request, WaitClock::time_point deadline, bool countsAsPoll) {
    while (RequestActive(port, request)) {
        const int milliseconds = MillisecondsUntil(deadline);
        if (milliseconds == 0) return false;
        const int ready = PollForRequest(port, request, milliseconds);
        // Its time is up, or a signal of the host's came: the clock says which. A poll that fails
        // leaves the request to be looked at, as a ready line does.
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        const DWORD before = Progress(port, request);
        MoveRequestOn(port, request, countsAsPoll);
        if (RequestActive(port, request) && Progress(port, request) == before) Pause(deadline);
    }
    return true;
}

void TieEventToPort(HANDLE event, SerialPort& port) {
    if (auto* object = dynamic_cast<Event*>(FindHandle(event))) object->port = static_cast<HandleObject*>(&port);
}

SerialPort* RequestSignalling(HANDLE event, Request* request) {
    auto* object = dynamic_cast<Event*>(FindHandle(event));
    auto* port = object ? dynamic_cast<SerialPort*>(FindHandle(object->port)) : nullptr;
    if (!port) return nullptr;
    if (port->read.active && port->read.overlapped->hEvent == event) {
        *request = Request::kRead;
    } else if (port->write.active && port->write.overlapped->hEvent == event) {
        *request = Request::kWrite;
    } else if (port->eventWait.active && port->eventWait.overlapped->hEvent == event) {
        *request = Request::kEventWait;
    } else {
        return nullptr;
    }
    return port;
}

}  // namespace platform
