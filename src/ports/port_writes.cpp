// Writes on an open port: overlapped, started and then polled or waited for until they end. A
// waiting loop sleeps in the system until the write ends or until PollUserAbort next looks at
// the clock and keyboard; the deadline and Ctrl+Break cancel all I/O of the port. A write that
// waits on a device whose status fails ends with that failure: a gone device that never frees
// room would otherwise be waited for until the deadline, or for ever. The device is asked once
// a second, not at every look for Ctrl+Break: the looks are what a slow line's write costs.
#include <cstring>

#include "host/helpers.h"
#include "host/host_calls.h"
#include "host/ticks.h"
#include "ports/port_io.h"
#include "ports/port_loss.h"
#include "ports/port_requests.h"
#include "ports/port_trace.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

// How often a waiting write asks the device for its status: a device gone under a write that
// never fails is told within a second.
constexpr std::uint32_t kDeviceCheckTicks = 60;

// Waits for a write that is still under way; a write that has ended is collected. Its failure,
// if any, is returned. Deadline and Ctrl+Break give the write up: its output is purged, while
// what has been received stays for the next read.
int FinishWrite(PortRecord* port, std::uint32_t deadline) {
    int done = 0;
    // A write still running is waited for first: the wait moves it on as soon as the device has
    // room, where a look before it would mostly find the device full and ask for its status.
    const bool running = port->writeOverlapped.hEvent && !HasOverlappedIoCompleted(&port->writeOverlapped);
    if (!running) return PollWrite(port, &done);
    std::uint32_t lastAsked = TickCount();
    while (!done) {
        WaitForRequestEvent(&port->writeOverlapped, MillisecondsUntilAbortPoll());
        const int abort = PollUserAbort(deadline);
        if (abort == kUserAbort || abort == 1) {
            if (Tracing()) TraceEvent(port, "error write: %s", abort == kUserAbort ? "Ctrl+Break" : "timed out");
            CancelPortOutput(port);
            return abort == kUserAbort ? kUserAbort : kWriteTimeout;
        }
        // The wait has moved the write on; only its end, or the device's check, needs a look.
        const std::uint32_t now = TickCount();
        if (!HasOverlappedIoCompleted(&port->writeOverlapped) && TicksSince(lastAsked, now) < kDeviceCheckTicks)
            continue;
        lastAsked = now;
        if (const int error = PollWrite(port, &done)) return error;
    }
    return 0;
}

int StartWriteAfter(PortRecord* port, std::uint32_t deadline, const void* data, std::uint64_t n) {
    if (n == 0) return 0;
    if (n > kLongestWrite) return kWriteTooLong;
    // The port has one write block: never reuse it, nor close its event, while a write runs.
    if (const int error = FinishWrite(port, deadline)) return error;
    std::memset(&port->writeOverlapped, 0, sizeof port->writeOverlapped);
    port->writeOverlapped.hEvent = NewEvent();
    if (!port->writeOverlapped.hEvent) return TQGetLastError();
    port->drainGivenUp = 0;  // new bytes earn a drain of their own
    const bool started = WriteFile(port->handle, data, static_cast<DWORD>(n), nullptr, &port->writeOverlapped) != FALSE;
    const DWORD error = started ? ERROR_SUCCESS : GetLastError();
    // What the system took to send; a write that fails later says so in a line of its own.
    if (Tracing()) {
        if (started || error == ERROR_IO_PENDING)
            TraceBytes(port, kSent, data, static_cast<std::size_t>(n));
        else
            TraceEvent(port, "error write: Windows error %lu", static_cast<unsigned long>(error));
    }
    if (started || error == ERROR_IO_PENDING) return 0;
    // Nothing runs, so no poll should find a write to collect.
    CloseHandle(port->writeOverlapped.hEvent);
    port->writeOverlapped.hEvent = nullptr;
    return PortFailure(port, error);
}

}  // namespace

int StartWrite(PortRecord* port, const void* data, std::uint64_t n) {
    return LetGoIfLost(port, StartWriteAfter(port, 0, data, n));
}

int StartWrite(PortRecord* port, std::uint32_t deadline, const void* data, std::uint64_t n) {
    return LetGoIfLost(port, StartWriteAfter(port, deadline, data, n));
}

int FinishWriting(PortRecord* port, std::uint32_t deadline) { return LetGoIfLost(port, FinishWrite(port, deadline)); }

int PollWrite(PortRecord* port, int* done) {
    *done = 1;
    OVERLAPPED* block = &port->writeOverlapped;
    if (!block->hEvent) return 0;
    DWORD count = 0;
    int result = 0;
    if (GetOverlappedResult(port->handle, block, &count, FALSE)) {
        if (!GetOverlappedResult(port->handle, block, &count, TRUE))
            result = PortFailure(port, GetLastError());
    } else {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE) {
            // Where a write to a gone device does not fail but waits for room that never comes
            // (Wine's on a pty that hung up), the status query fails: the write ends with it.
            result = DeviceFailure(port);
            if (result == 0) {
                *done = 0;
                return 0;
            }
            if (Tracing()) TraceEvent(port, "error write: device failed while the write waited");
            EndIo(port, block);
            return result;
        }
        result = PortFailure(port, error);
        PurgeComm(port->handle, PURGE_TXABORT | PURGE_TXCLEAR);
        if (Tracing()) TraceEvent(port, "error write: Windows error %lu; purge tx", static_cast<unsigned long>(error));
    }
    EndIo(port, block);
    return result;
}

int WriteChars(PortRecord* port, std::uint32_t deadline, const void* data, std::uint64_t n) {
    if (n == 0) return 0;
    if (const int error = StartWriteAfter(port, deadline, data, n)) return LetGoIfLost(port, error);
    return LetGoIfLost(port, FinishWrite(port, deadline));
}

}  // namespace ztk
