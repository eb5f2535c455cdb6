// The overlapped requests under the port layer's character I/O, shared by its reads, writes and
// cancels: an I/O block's event made and closed, a request still under way ended before its
// block or data is given up, the read time-outs, and the device's failure when a request finds
// nothing.
#pragma once

#include <cstdint>

#include "ports/port_record.h"

namespace ztk {

constexpr int kNoInputBuffer = 1;  // the host could not give the input buffer
// The most one read request asks for: DWORD-sized, and a size every system takes.
constexpr std::uint64_t kLargestAttempt = std::uint64_t{1} << 30;

// A manual-reset event for an I/O block, or null (the last error says why).
HANDLE NewEvent();
// The error of the call that just failed, never 0: a failure must not read as success.
DWORD LastFailure();
// Closes an I/O block's event, first cancelling and collecting its request if that is still
// under way: the system must be done with the block and the data before either is given up.
void EndIo(PortRecord* port, OVERLAPPED* block);
// Sleeps until a request's event is set or `milliseconds` pass: true when it was set. Where the
// system cannot wait for the event, a short sleep stands in, so that a loop around it never spins.
bool WaitForRequestEvent(const OVERLAPPED* block, DWORD milliseconds);
// Cancels and collects a read that went pending: 0 with the bytes it got in *count (our own
// cancel is no failure), or the Windows error that ended it.
DWORD EndPendingRead(PortRecord* port, DWORD* count);
// Gives the port the read time-outs a waiting read needs (none: a read waits for its count) or
// those of every other read (return at once), when it does not have them already.
bool SetReadsWait(PortRecord* port, bool wait);
// After an attempt that found nothing: 0 while the device still answers, else its failure as a
// host code.
int DeviceFailure(PortRecord* port);
// The record's input buffer, made on the first read: false when the host has no memory for it.
bool HasInputBuffer(PortRecord* port);
// A read's failure into the trace, when tracing.
void TraceReadFailure(PortRecord* port, DWORD failure);

}  // namespace ztk
