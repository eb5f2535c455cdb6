// Character I/O on an open port. Writes are overlapped: started, then waited for until they end.
// Reads go through the record's 1024-byte input buffer, refilled by reads that return at once
// with whatever has arrived; the system is asked only when the buffer is empty, for as much as
// it holds, so byte-by-byte callers make no system call per byte, and taking bytes moves a start
// mark instead of the bytes. A waiting loop sleeps in the system until input comes (or the write
// ends) or until PollUserAbort next looks at the clock and keyboard, so a silent line costs a
// few system calls a tenth of a second. A read attempt that fails (rather than finding nothing
// yet) ends the read, and a device whose status fails ends a read that finds nothing or a write
// that waits: a device that is gone would otherwise be polled until the deadline, or for ever.
#include "ports/port_io.h"

#include <cstring>

#include "host/helpers.h"
#include "host/host_calls.h"
#include "host/memory.h"
#include "ports/port_trace.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr int kNoMemory = 1;  // the host could not give a block
// A read with no time-outs waits for its full count; for one byte, that is until input comes.
constexpr COMMTIMEOUTS kReadsWaitForCount{0, 0, 0, 0, 0};
// Where the system cannot wait for a write's event, a loop sleeps this long per round.
constexpr DWORD kFallbackSleepMilliseconds = 1;
// The most one read request asks for: DWORD-sized, and a size every system takes.
constexpr std::uint64_t kLargestAttempt = std::uint64_t{1} << 30;

HANDLE NewEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

// The error of the call that just failed, never 0: a failure must not read as success.
DWORD LastFailure() {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

// Closes an I/O block's event, first cancelling and collecting its request if that is still
// under way: the system must be done with the block and the data before either is given up.
// A purge does not end every request (Wine's leaves a write that waits for room running), and
// without the cancel the wait would last as long as the line stays blocked.
void EndIo(PortRecord* port, OVERLAPPED* block) {
    if (!block->hEvent) return;
    if (port->handle && !HasOverlappedIoCompleted(block)) {
        CancelIoEx(port->handle, block);
        DWORD ignored = 0;
        GetOverlappedResult(port->handle, block, &ignored, TRUE);
    }
    CloseHandle(block->hEvent);
    block->hEvent = nullptr;
}

// A read that went pending (a waiting read, or one where the system did not honour "return at
// once") is cancelled and collected: the bytes it got before the cancel are in the buffer and count. Our own cancel is
// no failure; anything else that ended it is (Wine's read on a gone device).
DWORD EndPendingRead(PortRecord* port, DWORD* count) {
    *count = 0;
    if (GetOverlappedResult(port->handle, &port->readOverlapped, count, FALSE)) return ERROR_SUCCESS;
    if (GetLastError() != ERROR_IO_INCOMPLETE) return LastFailure();
    CancelIoEx(port->handle, &port->readOverlapped);
    *count = 0;
    if (GetOverlappedResult(port->handle, &port->readOverlapped, count, TRUE)) return ERROR_SUCCESS;
    return GetLastError() == ERROR_OPERATION_ABORTED ? ERROR_SUCCESS : LastFailure();
}

// Gives the port the read time-outs a waiting read needs (none: a read waits for its count) or
// those of every other read (return at once), when it does not have them: the change is kept,
// so that a silent line's round after round of waits asks the system for it once.
bool SetReadsWait(PortRecord* port, bool wait) {
    if ((port->readsWait != 0) == wait) return true;
    COMMTIMEOUTS timeouts = wait ? kReadsWaitForCount : kReadsReturnAtOnce;  // the prototype takes no const
    if (!SetCommTimeouts(port->handle, &timeouts)) return false;
    port->readsWait = wait ? 1 : 0;
    return true;
}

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
    if (Tracing()) {
        if (*count > 0) TraceBytes(port, kReceived, destination, *count);
        if (failure != ERROR_SUCCESS) TraceEvent(port, "error read: Windows error %lu", static_cast<unsigned long>(failure));
    }
    return failure;
}

// After an attempt that found nothing: 0 while the device still answers, else its failure as a
// host code. Where a read on a gone device does not fail but waits (Wine's on a pty that hung
// up goes pending), the status query does.
int DeviceFailure(PortRecord* port) {
    COMSTAT status{};
    return TakeCommStatus(port, &status) ? 0 : WindowsErrorToTarqError(static_cast<int>(LastFailure()));
}

bool HasInputBuffer(PortRecord* port) {
    if (!port->inputBuffer) {
        port->inputCount = 0;
        port->inputBuffer = NewPtr(kInputBufferSize);
    }
    return port->inputBuffer != nullptr;
}

// One attempt to refill the input buffer: 0, or the failure as a host code.
int TakeInArrived(PortRecord* port) {
    if (!HasInputBuffer(port)) return kNoMemory;
    if (port->inputCount >= kInputBufferSize) return 0;
    // What is waiting goes to the front, so the attempt has all the room after it.
    if (port->inputCount > 0 && port->inputStart > 0)
        std::memmove(port->inputBuffer, port->inputBuffer + port->inputStart, static_cast<std::size_t>(port->inputCount));
    port->inputStart = 0;
    const DWORD space = static_cast<DWORD>(kInputBufferSize - port->inputCount);
    DWORD count = 0;
    if (const DWORD failure = ReadArrived(port, port->inputBuffer + port->inputCount, space, &count))
        return WindowsErrorToTarqError(static_cast<int>(failure));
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
    return error != ERROR_SUCCESS ? WindowsErrorToTarqError(static_cast<int>(error)) : 0;
}

// The read a wait sleeps on stays under way from one round of the wait to the next: a silent
// line then costs a system wait and a status query a round, where a read started, cancelled and
// collected, with an event made and closed, cost several calls more (each a server round trip
// under Wine). It never outlives the ReadChars it serves.
bool WaitingReadUnderWay(const PortRecord* port) { return port->readOverlapped.hEvent != nullptr; }

// Where the waiting read puts what it gets. A small read waits for one byte, into the input
// buffer. A large one waits for all it still needs, straight into its destination: the system
// then fills it as the bytes come, with no round of ours per byte or per burst, and on a cancel
// it hands over what it has.
struct WaitingRead {
    char* into = nullptr;
    DWORD size = 0;
    bool intoInputBuffer = true;
};

// Ends the waiting read, cancelling it if it is still under way. What it got counts, even when
// the wait is over or the read failed: a byte in the input buffer, or the large read's bytes in
// its destination (added to *taken). 0, or its failure as a host code.
int EndWaitingRead(PortRecord* port, const WaitingRead& waiting, std::uint64_t* taken) {
    DWORD count = 0;
    const DWORD failure = EndPendingRead(port, &count);
    EndIo(port, &port->readOverlapped);
    if (count > waiting.size) count = waiting.size;
    if (count > 0) {
        if (Tracing()) TraceBytes(port, kReceived, waiting.into, count);
        if (waiting.intoInputBuffer)
            port->inputCount += static_cast<std::int32_t>(count);
        else
            *taken += count;
    }
    if (failure != ERROR_SUCCESS) {
        if (Tracing()) TraceEvent(port, "error read: Windows error %lu", static_cast<unsigned long>(failure));
        return WindowsErrorToTarqError(static_cast<int>(failure));
    }
    return 0;
}

// Sleeps until input comes or `milliseconds` pass, for an empty input buffer: 0, or the failure
// of the device as a host code. A read with no time-outs does the sleeping (one byte for a
// small read, all that a large one needs), and what it gets counts as EndWaitingRead says. A
// comm event would serve where the device can tell, but Wine ends every WaitCommEvent on a
// pseudo-terminal at once, and a loop built on it spins there.
int WaitForInput(PortRecord* port, char* destination, std::uint64_t needed, DWORD milliseconds,
                 WaitingRead* waiting, std::uint64_t* taken) {
    if (milliseconds == 0) return 0;
    if (!WaitingReadUnderWay(port)) {
        if (Tracing()) FlushTrace();  // the trace is whole whenever the library waits
        if (!HasInputBuffer(port)) return kNoMemory;
        port->inputStart = 0;
        if (needed >= static_cast<std::uint64_t>(kInputBufferSize))
            *waiting = {destination, static_cast<DWORD>(needed < kLargestAttempt ? needed : kLargestAttempt), false};
        else
            *waiting = {port->inputBuffer + port->inputCount, 1, true};
        if (!SetReadsWait(port, true)) return WindowsErrorToTarqError(static_cast<int>(LastFailure()));
        OVERLAPPED* block = &port->readOverlapped;
        std::memset(block, 0, sizeof *block);
        block->hEvent = NewEvent();
        if (!block->hEvent) return WindowsErrorToTarqError(static_cast<int>(LastFailure()));
        if (ReadFile(port->handle, waiting->into, waiting->size, nullptr, block))
            return EndWaitingRead(port, *waiting, taken);
        if (GetLastError() != ERROR_IO_PENDING) {
            const DWORD failure = LastFailure();
            EndIo(port, block);
            if (Tracing()) TraceEvent(port, "error read: Windows error %lu", static_cast<unsigned long>(failure));
            return WindowsErrorToTarqError(static_cast<int>(failure));
        }
    }
    switch (WaitForSingleObject(port->readOverlapped.hEvent, milliseconds)) {
        case WAIT_OBJECT_0: return EndWaitingRead(port, *waiting, taken);
        case WAIT_FAILED: Sleep(kFallbackSleepMilliseconds); return 0;
        default: return 0;
    }
}

// Sleeps until the write under way ends or `milliseconds` pass.
void WaitForWrite(PortRecord* port, DWORD milliseconds) {
    if (WaitForSingleObject(port->writeOverlapped.hEvent, milliseconds) == WAIT_FAILED)
        Sleep(kFallbackSleepMilliseconds);
}

// Waits for a write that is still under way; a write that has ended is collected. Its failure,
// if any, is returned. Deadline and Ctrl+Break give the write up: its output is purged, while
// what has been received stays for the next read.
int FinishWrite(PortRecord* port, std::uint32_t deadline) {
    int done = 0;
    if (const int error = PollWrite(port, &done)) return error;
    while (!done) {
        WaitForWrite(port, MillisecondsUntilAbortPoll());
        const int abort = PollUserAbort(deadline);
        if (abort == kUserAbort || abort == 1) {
            if (Tracing()) TraceEvent(port, "error write: %s", abort == kUserAbort ? "Ctrl+Break" : "timed out");
            CancelPortOutput(port);
            return abort == kUserAbort ? kUserAbort : kWriteTimeout;
        }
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
    return WindowsErrorToTarqError(static_cast<int>(error));
}

}  // namespace

int StartWrite(PortRecord* port, const void* data, std::uint64_t n) { return StartWriteAfter(port, 0, data, n); }

int StartWrite(PortRecord* port, std::uint32_t deadline, const void* data, std::uint64_t n) {
    return StartWriteAfter(port, deadline, data, n);
}

int FinishWriting(PortRecord* port, std::uint32_t deadline) { return FinishWrite(port, deadline); }

int PollWrite(PortRecord* port, int* done) {
    *done = 1;
    OVERLAPPED* block = &port->writeOverlapped;
    if (!block->hEvent) return 0;
    DWORD count = 0;
    int result = 0;
    if (GetOverlappedResult(port->handle, block, &count, FALSE)) {
        if (!GetOverlappedResult(port->handle, block, &count, TRUE))
            result = WindowsErrorToTarqError(static_cast<int>(GetLastError()));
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
        result = WindowsErrorToTarqError(static_cast<int>(error));
        PurgeComm(port->handle, PURGE_TXABORT | PURGE_TXCLEAR);
        if (Tracing()) TraceEvent(port, "error write: Windows error %lu; purge tx", static_cast<unsigned long>(error));
    }
    EndIo(port, block);
    return result;
}

int WriteChars(PortRecord* port, std::uint32_t deadline, const void* data, std::uint64_t n) {
    if (n == 0) return 0;
    if (const int error = StartWriteAfter(port, deadline, data, n)) return error;
    return FinishWrite(port, deadline);
}

int ReadAvailable(PortRecord* port) { return TakeInArrived(port) == 0 ? port->inputCount : 0; }

namespace {

// A read that timed out may have waited for bytes the driver lost: the user is told so once, in
// the history, rather than left to check the instrument for a fault it does not have.
void TellOverrunAtTimeOut(PortRecord* port) {
    if (TakeUntoldOverrun(port)) PrintNotice((OverrunText(port) + "\r").c_str());
}

}  // namespace

int ReadChars(PortRecord* port, std::uint32_t deadline, void* destination, std::uint64_t* count) {
    const std::uint64_t wanted = *count;
    if (wanted == 0) return 0;
    auto* out = static_cast<char*>(destination);
    std::uint64_t taken = 0;
    const TraceBatch batch;
    WaitingRead waiting;  // the read the wait sleeps on, while it is under way
    const auto ended = [&](int result) {
        if (WaitingReadUnderWay(port)) {
            const int failure = EndWaitingRead(port, waiting, &taken);
            if (result == 0) result = failure;
        }
        *count = taken;
        return result;
    };
    while (taken < wanted) {
        const std::uint64_t needed = wanted - taken;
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
            int failure = 0;
            std::uint64_t direct = 0;
            // While a wait's read is under way it is the attempt: it takes the next bytes to come.
            if (!WaitingReadUnderWay(port)) failure = TakeInForRead(port, out + taken, needed, &direct);
            taken += direct;
            const std::uint64_t arrived = direct + static_cast<std::uint64_t>(port->inputCount);
            if (failure == 0 && arrived == 0) failure = DeviceFailure(port);
            if (failure == 0 && arrived == 0)
                failure = WaitForInput(port, out + taken, needed, MillisecondsUntilAbortPoll(), &waiting, &taken);
            if (failure != 0) return ended(failure);
            if (port->inputCount == 0) continue;
        }
        const std::size_t take = static_cast<std::size_t>(
            needed < static_cast<std::uint64_t>(port->inputCount) ? needed : static_cast<std::uint64_t>(port->inputCount));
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

namespace {

void CancelPortIOPurging(PortRecord* port, DWORD purge) {
    if (Tracing() && port->handle)
        TraceEvent(port, "purge%s%s", (purge & PURGE_RXCLEAR) ? " rx" : "", (purge & PURGE_TXCLEAR) ? " tx" : "");
    if (port->handle) PurgeComm(port->handle, purge);
    EndIo(port, &port->readOverlapped);
    EndIo(port, &port->writeOverlapped);
    port->inputCount = 0;
    port->inputStart = 0;
}

}  // namespace

void CancelPortIO(PortRecord* port) { CancelPortIOPurging(port, kPurgeAll); }

void CancelPortOutput(PortRecord* port) {
    if (Tracing() && port->handle) TraceEvent(port, "purge tx");
    if (port->handle) PurgeComm(port->handle, PURGE_TXABORT | PURGE_TXCLEAR);
    EndIo(port, &port->writeOverlapped);
}

void CancelPortIOAndClearFlags(PortRecord* port) {
    CancelPortIO(port);
    ClearErrorFlags(port);
}

void DrainAndCancelPortIO(PortRecord* port) {
    // Once the device says it has sent everything and no write runs, there is nothing to abort
    // or clear in the output; leaving both out keeps a purge that takes back more (Wine's on a
    // pty, for either flag: what the far end has not read yet) from losing what was sent.
    CancelPortIOPurging(port, DrainOutput(port) ? PURGE_RXABORT | PURGE_RXCLEAR : kPurgeAll);
}

void DrainAndCancelPortIOAndClearFlags(PortRecord* port) {
    DrainAndCancelPortIO(port);
    ClearErrorFlags(port);
}

void ClearErrorFlags(PortRecord* port) {
    port->errorFlags[0] = 0;
    port->errorFlags[1] = 0;
}

std::uint32_t GetErrorFlags(const PortRecord* port, int channel) {
    return channel == 0 || channel == 1 ? port->errorFlags[channel] : 0;
}

void OrErrorFlags(PortRecord* port, int channel, std::uint32_t flags) {
    if (channel == 0 || channel == 1) port->errorFlags[channel] |= flags;
}

}  // namespace ztk
