// Character I/O on an open port: writes started and polled (port_writes.cpp), reads through the
// record's input buffer with deadlines and Ctrl+Break (port_reads.cpp, waiting_read.h),
// cancelling (port_cancel.cpp, port_drain.cpp), the error flags (port_error_flags.cpp) and the
// status query (port_status.cpp). Deadlines are absolute TickCount values, 0 for none. Data given
// to a write must stay valid until the write is done (a poll says so, or its I/O is cancelled).
#pragma once

#include <cstdint>
#include <string>

#include "ports/port_record.h"

namespace ztk {

constexpr int kReadTimeout = 134;
constexpr int kWriteTimeout = 135;
constexpr int kWriteTooLong = 10048;
constexpr std::uint64_t kLongestWrite = 4294967295u;
// The port's read time-outs while it is open: a read returns at once with whatever has arrived,
// possibly nothing. A waiting read changes them only while it waits.
constexpr COMMTIMEOUTS kReadsReturnAtOnce{MAXDWORD, 0, 0, 0, 0};

// Starts a write of n bytes: 0 once it runs (or n is 0), 10048 above 4294967295 bytes, or a
// host code. A write still running from before is finished first (Ctrl+Break ends that wait).
int StartWrite(PortRecord* port, const void* data, std::uint64_t n);
// The same, waiting for the earlier write until the deadline: -1 or 135 then give the write up
// (CancelPortOutput), as a write's own wait does. A writer that prepares its next bytes while
// the system sends the last ones starts each with this and ends with FinishWriting.
int StartWrite(PortRecord* port, std::uint32_t deadline, const void* data, std::uint64_t n);
// Waits until the deadline for the write under way to end: 0, -1, 135 or the write's failure.
int FinishWriting(PortRecord* port, std::uint32_t deadline);
// *done is 1 when no write runs or it has ended (its event closed), 0 while it runs: 0 or the
// write's failure (pending output then discarded).
int PollWrite(PortRecord* port, int* done);
// Writes all n bytes: 0, -1 (Ctrl+Break), 135 (deadline passed) or a failure code.
int WriteChars(PortRecord* port, std::uint32_t deadline, const void* data, std::uint64_t n);

// Takes in what the device holds, once: the number of bytes now buffered, or 0 when the attempt
// failed.
int ReadAvailable(PortRecord* port);
// Takes *count bytes, waiting for them; *count becomes the number taken: 0, -1, 134, or the
// failure of a read attempt (a device gone, a line hung up), which ends the wait.
int ReadChars(PortRecord* port, std::uint32_t deadline, void* destination, std::uint64_t* count);

// The bytes the input buffer holds, in arrival order, left where they are: *count of them from
// the answer on. With TakeBufferedInput, a byte-by-byte reader scans them in place.
const char* BufferedInput(const PortRecord* port, std::size_t* count);
// Takes the first n of them (n no more than they are), exactly as a read of n bytes would.
void TakeBufferedInput(PortRecord* port, std::size_t n);

// Both directions aborted and purged, both events closed, the input buffer emptied. What was
// written and not yet sent is lost, and what was received: for the user's clearing commands
// (killio, a reset of the ports).
void CancelPortIO(PortRecord* port);
void CancelPortIOAndClearFlags(PortRecord* port);
// The read and the write under way, if any, cancelled and collected and their events closed,
// nothing purged and the input buffer kept: for letting go of a device that went away.
void EndPortRequests(PortRecord* port);
// The write under way aborted and what the device holds unsent purged; what has been received
// stays to be read. For a write given up (deadline, Ctrl+Break) and a send the user stopped.
void CancelPortOutput(PortRecord* port);
// Waits until the device has sent what it was given, a write under way included: true once it
// reports nothing left, false when it cannot say, a write fails, Ctrl+Break is pressed or the
// time the bytes need at the line's rate plus a second has passed (port_drain.cpp). Once a drain
// has given up, the next one answers false at once until something new is written.
bool DrainOutput(PortRecord* port);
// The cancel ZTK2 makes on its own (closing, new settings): the output drains first, and only
// what is still unsent at the drain's end is purged.
void DrainAndCancelPortIO(PortRecord* port);
void DrainAndCancelPortIOAndClearFlags(PortRecord* port);
void ClearErrorFlags(PortRecord* port);
std::uint32_t GetErrorFlags(const PortRecord* port, int channel);
void OrErrorFlags(PortRecord* port, int channel, std::uint32_t flags);

// The line-status flags of a Windows error mask (CE_*).
std::uint32_t LineStatusFlags(DWORD errors);
// The device's queue counts (ClearCommError): false when the device fails to give them (it is
// gone, or its line hung up). The line errors the call takes from the driver are kept in both
// channels' flags, for whichever status query comes next.
bool TakeCommStatus(PortRecord* port, COMSTAT* status);
// Asks the driver for its line errors now (kept as TakeCommStatus keeps them) and answers whether
// it has reported received bytes lost, now or at an earlier query, that the user has not been told
// of (CE_RXOVER: its queue was full; CE_OVERRUN: the device's own buffer overran). Answering true
// counts as telling: the caller tells the user, in OverrunText's words.
bool TakeUntoldOverrun(PortRecord* port);
// The same without a query of its own: what the port layer's queries have noted so far.
bool TakeNotedOverrun(PortRecord* port);
// "Bytes received on COM1 were lost: its input overran. ..." with what to do about it, one
// sentence after another, without a line end.
std::string OverrunText(const PortRecord* port);
// answers: line-status flags, 0, 0, write in progress, CTS on, 0. 0 or a host code. A device
// whose modem lines cannot be read (a virtual or Bluetooth port, a pty under Wine) still answers
// the rest: CTS then answers 0 and *clearToSendError holds the host code for asking it.
int QueryPortStatus(PortRecord* port, std::int32_t answers[6], int* clearToSendError);

}  // namespace ztk
