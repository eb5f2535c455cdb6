// Reads on an open port, through the record's 1024-byte input buffer, refilled by reads that
// return at once with whatever has arrived: the system is asked only when the buffer is empty,
// for as much as it holds, so byte-by-byte callers make no system call per byte, and taking
// bytes moves a start mark instead of the bytes. A read that must wait sleeps in the system
// until input comes (WaitingRead) or until PollUserAbort next looks at the clock and keyboard,
// so a silent line costs a few system calls a tenth of a second. A read attempt that fails
// (rather than finding nothing yet) ends the read, and so does a device whose status fails when
// a round of waiting finds nothing: a device that is gone would otherwise be polled until the
// deadline, or for ever.
#include <cstring>

#include "host/helpers.h"
#include "host/host_calls.h"
#include "ports/port_io.h"
#include "ports/port_loss.h"
#include "ports/port_requests.h"
#include "ports/port_trace.h"
#include "ports/waiting_read.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

// One read attempt of up to `space` bytes: 0 with the bytes it took (0 when nothing came) in
// *count, or the Windows error that made it fail. Under the port's usual time-outs it returns at
// once; one that goes pending all the same is cancelled at once.
DWORD ReadArrived(PortRecord* port, char* destination, DWORD space, DWORD* count) {
    *count = 0;
    if (!SetReadsWait(port, false)) return LastFailure();
    OVERLAPPED* block = &port->readOverlapped;
    std::memset(block, 0, sizeof *block);
    block->hEvent = NewEvent();
    if (!block->hEvent) return LastFailure();
    DWORD failure = ERROR_SUCCESS;
    if (ReadFile(port->handle, destination, space, nullptr, block)) {
        if (!GetOverlappedResult(port->handle, block, count, TRUE)) failure = LastFailure();
    } else if (GetLastError() == ERROR_IO_PENDING) {
        failure = EndPendingRead(port, count);
    } else {
        failure = LastFailure();
    }
    EndIo(port, block);
    // A failed attempt takes nothing, whatever it may have put in the destination.
    *count = failure != ERROR_SUCCESS ? 0 : *count > space ? space : *count;
    if (Tracing() && *count > 0) TraceBytes(port, kReceived, destination, *count);
    if (failure != ERROR_SUCCESS) TraceReadFailure(port, failure);
    return failure;
}

// One attempt to refill the input buffer: 0, or the failure as a host code.
int TakeInArrived(PortRecord* port) {
    if (!HasInputBuffer(port)) return kNoInputBuffer;
    if (port->inputCount >= kInputBufferSize) return 0;
    // What is waiting goes to the front, so the attempt has all the room after it.
    if (port->inputCount > 0 && port->inputStart > 0)
        std::memmove(port->inputBuffer, port->inputBuffer + port->inputStart,
                     static_cast<std::size_t>(port->inputCount));
    port->inputStart = 0;
    const DWORD space = static_cast<DWORD>(kInputBufferSize - port->inputCount);
    DWORD count = 0;
    if (const DWORD failure = ReadArrived(port, port->inputBuffer + port->inputCount, space, &count))
        return PortFailure(port, failure);
    port->inputCount += static_cast<std::int32_t>(count);
    return 0;
}

// One attempt to take in what has arrived for a read that still needs `needed` bytes: 0, or the
// failure as a host code. A large read takes it straight into `destination` (*direct counts
// it): the very bytes the input buffer would pass on, with a fraction of the system calls and
// one copy fewer. A smaller one refills the input buffer.
int TakeInForRead(PortRecord* port, char* destination, std::uint64_t needed, std::uint64_t* direct) {
    *direct = 0;
    if (needed < static_cast<std::uint64_t>(kInputBufferSize)) return TakeInArrived(port);
    DWORD count = 0;
    const DWORD error =
        ReadArrived(port, destination, static_cast<DWORD>(needed < kLargestAttempt ? needed : kLargestAttempt), &count);
    *direct = count;
    return error != ERROR_SUCCESS ? PortFailure(port, error) : 0;
}

// Takes in what has arrived, or sleeps on the waiting read until input comes or the next look at
// the clock and keyboard is due: 0, or the failure as a host code. The device's status is asked
// for once a round has gone by with nothing, not each time the line falls silent: on a line that
// sends in bursts the wait ends with the next one, and a device that is gone is told within a
// round all the same.
int TakeInOrWait(PortRecord* port, WaitingRead& waiting, char* destination, std::uint64_t needed,
                 std::uint64_t* taken) {
    // While the waiting read is under way it is the attempt: it takes the next bytes to come.
    if (waiting.UnderWay()) {
        if (const int failure = DeviceFailure(port)) return failure;
    } else {
        std::uint64_t direct = 0;
        if (const int failure = TakeInForRead(port, destination, needed, &direct)) return failure;
        *taken += direct;
        if (direct > 0 || port->inputCount > 0) return 0;
    }
    const DWORD milliseconds = MillisecondsUntilAbortPoll();
    if (milliseconds == 0) return 0;
    if (!waiting.UnderWay()) {
        const std::uint64_t before = *taken;
        if (const int failure = waiting.Start(destination, needed, taken)) return failure;
        // A read that ended at once with nothing waits no round: the device is asked now.
        if (!waiting.UnderWay()) return *taken > before || port->inputCount > 0 ? 0 : DeviceFailure(port);
    }
    return waiting.Wait(milliseconds, taken);
}

// A read that timed out may have waited for bytes the driver lost: the user is told so once, in
// the history, rather than left to check the instrument for a fault it does not have.
void TellOverrunAtTimeOut(PortRecord* port) {
    if (TakeUntoldOverrun(port)) PrintNotice((OverrunText(port) + "\r").c_str());
}

}  // namespace

int ReadAvailable(PortRecord* port) { return LetGoIfLost(port, TakeInArrived(port)) == 0 ? port->inputCount : 0; }

int ReadChars(PortRecord* port, std::uint32_t deadline, void* destination, std::uint64_t* count) {
    const std::uint64_t wanted = *count;
    if (wanted == 0) return 0;
    auto* out = static_cast<char*>(destination);
    std::uint64_t taken = 0;
    const TraceBatch batch;
    WaitingRead waiting(port);
    const auto ended = [&](int result) {
        const int failure = waiting.End(&taken);
        if (result == 0) result = failure;
        *count = taken;
        return LetGoIfLost(port, result);
    };
    while (taken < wanted) {
        if (port->inputCount == 0) {
            // Checked before every attempt to take in more, so a deadline that has passed ends
            // the read even when bytes are waiting in the device; they stay for the next read.
            // Bytes the buffer already holds are handed out without a check: at most a
            // buffer's worth, gone in microseconds, while the check looks at the clock only
            // once every 6 ticks anyway.
            const int abort = PollUserAbort(deadline);
            if (abort != 0) {
                if (Tracing())
                    TraceEvent(port, "error read: %s after %llu of %llu bytes",
                               abort == kUserAbort ? "Ctrl+Break" : "timed out", static_cast<unsigned long long>(taken),
                               static_cast<unsigned long long>(wanted));
                if (abort == kUserAbort) return ended(kUserAbort);
                const int result = ended(kReadTimeout);
                TellOverrunAtTimeOut(port);
                return result;
            }
            if (const int failure = TakeInOrWait(port, waiting, out + taken, wanted - taken, &taken))
                return ended(failure);
            if (port->inputCount == 0) continue;
        }
        const std::uint64_t needed = wanted - taken;
        const std::size_t take = static_cast<std::size_t>(needed < static_cast<std::uint64_t>(port->inputCount)
                                                              ? needed
                                                              : static_cast<std::uint64_t>(port->inputCount));
        std::memcpy(out + taken, port->inputBuffer + port->inputStart, take);
        port->inputStart += static_cast<std::int32_t>(take);
        port->inputCount -= static_cast<std::int32_t>(take);
        taken += take;
    }
    if (taken != wanted) PrintNotice("BUG: ZTK ReadChars\r");
    return ended(0);
}

const char* BufferedInput(const PortRecord* port, std::size_t* count) {
    *count = port->inputBuffer ? static_cast<std::size_t>(port->inputCount) : 0;
    return *count ? port->inputBuffer + port->inputStart : nullptr;
}

void TakeBufferedInput(PortRecord* port, std::size_t n) {
    port->inputStart += static_cast<std::int32_t>(n);
    port->inputCount -= static_cast<std::int32_t>(n);
}

}  // namespace ztk
