// The read a waiting ReadChars sleeps on (waiting_read.h).
#include "ports/waiting_read.h"

#include <cstring>

#include "ports/port_loss.h"
#include "ports/port_requests.h"
#include "ports/port_trace.h"
#include "ztk2_abi.h"

namespace ztk {

bool WaitingRead::UnderWay() const { return port_->readOverlapped.hEvent != nullptr; }

int WaitingRead::Start(char* destination, std::uint64_t needed, std::uint64_t* taken) {
    if (Tracing()) FlushTrace();  // the trace is whole whenever the library waits
    if (!HasInputBuffer(port_)) return kNoInputBuffer;
    // With the start back at the front, inputBuffer + inputCount below is the first free place.
    port_->inputStart = 0;
    if (needed >= static_cast<std::uint64_t>(kInputBufferSize)) {
        into_ = destination;
        // The 64-bit need is capped before the cast, so one read may end with less than the caller
        // needs.
        size_ = static_cast<DWORD>(needed < kLargestAttempt ? needed : kLargestAttempt);
        intoInputBuffer_ = false;
    } else {
        into_ = port_->inputBuffer + port_->inputCount;
        // Without time-outs a read ends when its full size has come, so asking for more would
        // leave a short burst waiting.
        size_ = 1;
        intoInputBuffer_ = true;
    }
    if (!SetReadsWait(port_, true)) return PortFailure(port_, LastFailure());
    OVERLAPPED* block = &port_->readOverlapped;
    std::memset(block, 0, sizeof *block);
    block->hEvent = NewEvent();
    if (!block->hEvent) return PortFailure(port_, LastFailure());
    if (ReadFile(port_->handle, into_, size_, nullptr, block)) return End(taken);
    if (GetLastError() == ERROR_IO_PENDING) return 0;
    // Taken before EndIo, whose own system calls could replace the last error.
    const DWORD failure = LastFailure();
    EndIo(port_, block);
    TraceReadFailure(port_, failure);
    return PortFailure(port_, failure);
}

int WaitingRead::Wait(DWORD milliseconds, std::uint64_t* taken) {
    // 0 covers both a wait that ran out and a read that ended well; UnderWay tells them apart.
    return WaitForRequestEvent(&port_->readOverlapped, milliseconds) ? End(taken) : 0;
}

int WaitingRead::End(std::uint64_t* taken) {
    if (!UnderWay()) return 0;
    DWORD count = 0;
    const DWORD failure = EndPendingRead(port_, &count);
    EndIo(port_, &port_->readOverlapped);
    if (count > size_) count = size_;
    if (count > 0) {
        if (Tracing()) TraceBytes(port_, kReceived, into_, count);
        // Bytes in the input buffer are not yet the caller's, so *taken grows only for those
        // already in its destination.
        if (intoInputBuffer_)
            port_->inputCount += static_cast<std::int32_t>(count);
        else
            *taken += count;
    }
    if (failure == ERROR_SUCCESS) return 0;
    TraceReadFailure(port_, failure);
    return PortFailure(port_, failure);
}

}  // namespace ztk
