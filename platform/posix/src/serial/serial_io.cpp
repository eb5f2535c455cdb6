// Reads and writes, overlapped or not, over the port's one non-blocking descriptor. A request
// that cannot finish at once stays pending in the port; every GetOverlappedResult moves it on,
// and one that waits sleeps in the one wait for a request (serial_wait.cpp), as a synchronous
// call does. Cancelling (CancelIoEx, PurgeComm's abort flags, or closing) ends a request with
// ERROR_OPERATION_ABORTED and keeps the bytes it has moved.
#include <atomic>
#include <cerrno>

#include "events.h"
#include "fault_injection.h"
#include "os.h"
#include "serial_devices.h"
#include "serial_faults.h"
#include "serial_port.h"
#include "win_errors.h"

namespace platform {

namespace {

std::atomic<unsigned long long> bytesMoved{0};
std::atomic<unsigned long long> readRequests{0};

void StartIo(SerialPort& port, PendingIo& io, OVERLAPPED* overlapped, const void* data, DWORD size) {
    TieEventToPort(overlapped->hEvent, port);
    io.active = true;
    io.overlapped = overlapped;
    io.data = static_cast<char*>(const_cast<void*>(data));
    io.size = size;
    io.done = 0;
    overlapped->Internal = STATUS_PENDING;
    overlapped->InternalHigh = 0;
    SetEventState(overlapped->hEvent, false);
}

DWORD StatusError(ULONG_PTR status) { return status == 0 ? ERROR_SUCCESS : static_cast<DWORD>(status & 0xFFFF); }

// What the input queue holds, into the request's free space: bytes taken, 0 for nothing queued,
// -1 when the line failed and nothing is left (error in *error).
ssize_t ReadSome(SerialPort& port, PendingIo& io, DWORD* error) {
    DWORD failure = ERROR_SUCCESS;
    const DWORD taken = port.input.Take(io.data + io.done, io.size - io.done, &failure);
    if (taken > 0) return static_cast<ssize_t>(taken);
    if (failure == ERROR_SUCCESS) return 0;
    *error = failure;
    return -1;
}

// What a request that has ended left in its OVERLAPPED, as the calls return it.
BOOL Outcome(const OVERLAPPED& overlapped, LPDWORD transferred) {
    if (transferred) *transferred = static_cast<DWORD>(overlapped.InternalHigh);
    const DWORD error = StatusError(overlapped.Internal);
    return error ? Fail(error) : TRUE;
}

// Synchronous requests (no OVERLAPPED) run the same way and wait for their end.
BOOL FinishSynchronously(SerialPort& port, Request request, LPDWORD transferred) {
    WaitForRequest(port, request, kNoDeadline, true);
    return Outcome(*(request == Request::kRead ? port.read : port.write).overlapped, transferred);
}

}  // namespace

bool ReadsReturnAtOnce(const SerialPort& port) {
    return port.timeouts.ReadIntervalTimeout == MAXDWORD && port.timeouts.ReadTotalTimeoutMultiplier == 0 &&
           port.timeouts.ReadTotalTimeoutConstant == 0;
}

void CompleteIo(PendingIo& io, DWORD error) {
    io.overlapped->Internal = error ? (kFailedStatus | error) : 0;
    io.overlapped->InternalHigh = io.done;
    io.active = false;
    SetEventState(io.overlapped->hEvent, true);
}

void ProgressRead(SerialPort& port) {
    PendingIo& io = port.read;
    DWORD error = ERROR_SUCCESS;
    const ssize_t count = ReadSome(port, io, &error);
    if (count < 0) return CompleteIo(io, error);
    io.done += static_cast<DWORD>(count);
    bytesMoved += static_cast<unsigned long long>(count);
    // Time-outs other than "return at once" are kept but not timed: such a read waits for
    // its full count.
    if (io.done == io.size || (io.done > 0 && ReadsReturnAtOnce(port))) CompleteIo(io, ERROR_SUCCESS);
}

void ProgressWrite(SerialPort& port, bool countsAsPoll) {
    PendingIo& io = port.write;
    const long long held = SerialFault(port.name, PLATFORM_FAULT_WRITE_PENDING_POLLS);
    if (held != 0) {
        if (held > 0 && countsAsPoll) SetSerialFault(port.name, PLATFORM_FAULT_WRITE_PENDING_POLLS, held - 1);
        return;
    }
    while (io.done < io.size) {
        const DWORD wanted = io.size - io.done;
        const ssize_t count = os::calls.write(port.fd, io.data + io.done, wanted);
        if (count > 0) {
            io.done += static_cast<DWORD>(count);
            bytesMoved += static_cast<unsigned long long>(count);
            // A short write filled the device's buffer: trying again now only earns EAGAIN, a
            // system call per wake-up that a fast line feels.
            if (static_cast<DWORD>(count) < wanted) return;
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            return CompleteIo(io, count == 0 ? ERROR_GEN_FAILURE : ErrorFromErrno(errno));
        }
    }
    CompleteIo(io, ERROR_SUCCESS);
}

void CancelRead(SerialPort& port) {
    // Bytes that came since the last look belong to this request; take them before ending it.
    DWORD error = ERROR_SUCCESS;
    const ssize_t count = ReadSome(port, port.read, &error);
    if (count > 0) {
        port.read.done += static_cast<DWORD>(count);
        bytesMoved += static_cast<unsigned long long>(count);
    }
    CompleteIo(port.read, ERROR_OPERATION_ABORTED);
}

void CancelWrite(SerialPort& port) { CompleteIo(port.write, ERROR_OPERATION_ABORTED); }

}  // namespace platform

using platform::Fail;

unsigned long long PlatformSerialBytesMoved(void) { return platform::bytesMoved; }

unsigned long long PlatformSerialReadRequests(void) { return platform::readRequests; }

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    ++platform::readRequests;
    if (bytesRead) *bytesRead = 0;
    if (!buffer && bytesToRead > 0) return Fail(ERROR_INVALID_PARAMETER);
    if (port->read.active) return Fail(ERROR_INVALID_PARAMETER);  // one read at a time
    OVERLAPPED synchronous{};
    platform::StartIo(*port, port->read, overlapped ? overlapped : &synchronous, buffer, bytesToRead);
    if (bytesToRead == 0) {
        platform::CompleteIo(port->read, ERROR_SUCCESS);
    } else {
        platform::ProgressRead(*port);
        const bool pendsWhenEmpty = !platform::ReadsReturnAtOnce(*port) ||
                                    platform::SerialFault(port->name, PLATFORM_FAULT_READS_PEND) != 0;
        if (port->read.active && !pendsWhenEmpty) platform::CompleteIo(port->read, ERROR_SUCCESS);
    }
    if (!overlapped) return platform::FinishSynchronously(*port, platform::Request::kRead, bytesRead);
    if (port->read.active) return Fail(ERROR_IO_PENDING);
    return platform::Outcome(*overlapped, bytesRead);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    if (bytesWritten) *bytesWritten = 0;
    if (!buffer && bytesToWrite > 0) return Fail(ERROR_INVALID_PARAMETER);
    if (port->write.active) return Fail(ERROR_INVALID_PARAMETER);  // one write at a time
    OVERLAPPED synchronous{};
    platform::StartIo(*port, port->write, overlapped ? overlapped : &synchronous, buffer, bytesToWrite);
    platform::ProgressWrite(*port, false);
    if (!overlapped) return platform::FinishSynchronously(*port, platform::Request::kWrite, bytesWritten);
    if (port->write.active) return Fail(ERROR_IO_PENDING);
    return platform::Outcome(*overlapped, bytesWritten);
}

BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD bytesTransferred, BOOL wait) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    if (!overlapped) return Fail(ERROR_INVALID_PARAMETER);
    if (overlapped->Internal == STATUS_PENDING) {
        using platform::Request;
        Request request;
        if (port->eventWait.active && port->eventWait.overlapped == overlapped)
            request = Request::kEventWait;
        else if (port->read.active && port->read.overlapped == overlapped)
            request = Request::kRead;
        else if (port->write.active && port->write.overlapped == overlapped)
            request = Request::kWrite;
        else
            return Fail(ERROR_INVALID_PARAMETER);  // not a request of this port
        platform::MoveRequestOn(*port, request, true);
        if (platform::RequestActive(*port, request)) {
            if (!wait) return Fail(ERROR_IO_INCOMPLETE);
            platform::WaitForRequest(*port, request, platform::kNoDeadline, true);
        }
    }
    return platform::Outcome(*overlapped, bytesTransferred);
}

BOOL CancelIoEx(HANDLE file, LPOVERLAPPED overlapped) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    bool cancelled = false;
    if (port->read.active && (!overlapped || port->read.overlapped == overlapped)) {
        platform::CancelRead(*port);
        cancelled = true;
    }
    if (port->write.active && (!overlapped || port->write.overlapped == overlapped)) {
        platform::CancelWrite(*port);
        cancelled = true;
    }
    if (port->eventWait.active && (!overlapped || port->eventWait.overlapped == overlapped)) {
        platform::CompleteEventWait(*port, 0, ERROR_OPERATION_ABORTED);
        cancelled = true;
    }
    return cancelled ? TRUE : Fail(ERROR_NOT_FOUND);
}

BOOL CancelIo(HANDLE file) {
    if (!platform::FindHandleOf<platform::SerialPort>(file)) return FALSE;
    CancelIoEx(file, nullptr);
    return TRUE;
}

BOOL PurgeComm(HANDLE file, DWORD flags) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    if ((flags & PURGE_TXABORT) && port->write.active) platform::CancelWrite(*port);
    if ((flags & PURGE_RXABORT) && port->read.active) platform::CancelRead(*port);
    // The input queue and the kernel's input buffer are emptied together.
    if ((flags & PURGE_RXCLEAR) && !port->input.Purge()) return Fail(platform::ErrorFromErrno(errno));
    // As on Windows, clearing the output drops what has not been sent. On a pty every byte
    // written is sent already: the kernel's flush would take back what the far end has not read
    // yet, which no serial line can do.
    const bool clearOutput = (flags & PURGE_TXCLEAR) && !port->isPseudoTerminal;
    if (clearOutput && os::calls.tcflush(port->fd, TCOFLUSH) != 0) return Fail(platform::ErrorFromErrno(errno));
    return TRUE;
}
