// The overlapped requests under the port layer's character I/O (port_requests.h).
#include "ports/port_requests.h"

#include "host/helpers.h"
#include "host/memory.h"
#include "ports/port_io.h"
#include "ports/port_loss.h"
#include "ports/port_trace.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

// A read with no time-outs waits for its full count; for one byte, that is until input comes.
constexpr COMMTIMEOUTS kReadsWaitForCount{0, 0, 0, 0, 0};
// Where the system cannot wait for a request's event, a round sleeps this long.
constexpr DWORD kFallbackSleepMilliseconds = 1;

}  // namespace

HANDLE NewEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

DWORD LastFailure() {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

bool WaitForRequestEvent(const OVERLAPPED* block, DWORD milliseconds) {
    switch (WaitForSingleObject(block->hEvent, milliseconds)) {
        case WAIT_OBJECT_0: return true;
        case WAIT_FAILED: Sleep(kFallbackSleepMilliseconds); return false;
        default: return false;
    }
}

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

// A read goes pending as a waiting read, or where the system did not honour "return at once";
// the bytes it got before the cancel count. Anything but our own cancel that ended it is a
// failure (Wine's read on a gone device).
DWORD EndPendingRead(PortRecord* port, DWORD* count) {
    *count = 0;
    if (GetOverlappedResult(port->handle, &port->readOverlapped, count, FALSE)) return ERROR_SUCCESS;
    if (GetLastError() != ERROR_IO_INCOMPLETE) return LastFailure();
    CancelIoEx(port->handle, &port->readOverlapped);
    *count = 0;
    if (GetOverlappedResult(port->handle, &port->readOverlapped, count, TRUE)) return ERROR_SUCCESS;
    return GetLastError() == ERROR_OPERATION_ABORTED ? ERROR_SUCCESS : LastFailure();
}

// The change is kept, so that a silent line's round after round of waits asks the system for it
// once.
bool SetReadsWait(PortRecord* port, bool wait) {
    if ((port->readsWait != 0) == wait) return true;
    COMMTIMEOUTS timeouts = wait ? kReadsWaitForCount : kReadsReturnAtOnce;  // the prototype takes no const
    if (!SetCommTimeouts(port->handle, &timeouts)) return false;
    port->readsWait = wait ? 1 : 0;
    return true;
}

// Where a read on a gone device does not fail but waits (Wine's on a pty that hung up goes
// pending), the status query does.
int DeviceFailure(PortRecord* port) {
    COMSTAT status{};
    return TakeCommStatus(port, &status) ? 0 : PortFailure(port, LastFailure());
}

bool HasInputBuffer(PortRecord* port) {
    if (!port->inputBuffer) {
        port->inputCount = 0;
        port->inputBuffer = NewPtr(kInputBufferSize);
    }
    return port->inputBuffer != nullptr;
}

void TraceReadFailure(PortRecord* port, DWORD failure) {
    if (Tracing()) TraceEvent(port, "error read: Windows error %lu", static_cast<unsigned long>(failure));
}

}  // namespace ztk
