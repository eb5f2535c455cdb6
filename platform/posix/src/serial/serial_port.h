// The serial engine: an open serial port, its descriptor, the settings the Win32 calls keep, and
// the overlapped requests under way (a read, a write, a comm-event wait; one of each at most).
//
// Who reads: each open port has one reader thread (its InputQueue), the only one that reads the
// device; it sleeps in poll() on the one non-blocking descriptor and moves what comes into the
// queue. Everything else runs on the caller's thread: reads take from the queue, writes write
// the descriptor.
// Who waits: a request that cannot finish at once stays pending, and every wait for it
// (WaitForSingleObject, GetOverlappedResult with wait, a synchronous call) is WaitForRequest,
// one poll() on the queue's ready eventfd (input) or on the descriptor's output room (a write)
// that moves the request on each time the line is ready.
// What the lock guards: the queue's one mutex guards what the reader shares with the caller (the
// ring, its counts and size, the line's failure, the ready eventfd's state). The rest of the
// port (settings, requests) is the caller's thread's alone, as a Windows handle is used from
// one thread at a time.
#pragma once

#include <linux/serial.h>

#include <chrono>
#include <string>

#include "handles.h"
#include "serial_queue.h"

namespace platform {

constexpr ULONG_PTR kFailedStatus = 0xC0000000u;  // an error code travels as 0xC0000000 | code

// One direction's request under way (at most one each).
struct PendingIo {
    bool active = false;
    OVERLAPPED* overlapped = nullptr;
    char* data = nullptr;
    DWORD size = 0;
    DWORD done = 0;
};

// A WaitCommEvent under way: it ends when a masked event happens (at most one at a time).
struct PendingEventWait {
    bool active = false;
    OVERLAPPED* overlapped = nullptr;
    DWORD* events = nullptr;  // where the events that ended it go
};

struct SerialPort : HandleObject {
    std::string name;  // the port name the faults are kept under
    int fd = -1;
    DCB dcb{};  // what SetCommState was given, including what the device cannot carry
    COMMTIMEOUTS timeouts{};
    DWORD rxQueue = 4096;  // the input queue's size (SetupComm)
    DWORD txQueue = 4096;
    bool hasCounters = false;  // a pty keeps no error counters
    // Written bytes are in the far end's hands at once: nothing is left to send, or to purge.
    bool isPseudoTerminal = false;
    serial_icounter_struct counters{};
    // Bytes the line held when it began marking breaks at open: they came unmarked.
    DWORD unmarkedInput = 0;
    InputQueue input;  // what has been received and not yet read
    PendingIo read;
    PendingIo write;
    DWORD eventMask = 0;  // SetCommMask's
    PendingEventWait eventWait;

    bool Close() override;
};

// Reads finish at once with what has arrived (ReadIntervalTimeout MAXDWORD, totals 0).
bool ReadsReturnAtOnce(const SerialPort& port);

// Ends a request: the status and count go into its OVERLAPPED, its event is signalled.
void CompleteIo(PendingIo& io, DWORD error);
// Moves a pending request on by what the descriptor takes or gives now. `countsAsPoll`: the look
// is one of GetOverlappedResult's, which a write held by a test counts down (serial_faults.h).
void ProgressRead(SerialPort& port);
void ProgressWrite(SerialPort& port, bool countsAsPoll);
// Ends the request as cancelled, keeping what it has moved so far.
void CancelRead(SerialPort& port);
void CancelWrite(SerialPort& port);

// Ends a comm-event wait when a masked event has happened (serial_events.cpp).
void ProgressEventWait(SerialPort& port);
// Ends it with these events and this error.
void CompleteEventWait(SerialPort& port, DWORD events, DWORD error);

// The requests a port can have under way, one of each at most.
enum class Request { kRead, kWrite, kEventWait };

using WaitClock = std::chrono::steady_clock;
constexpr WaitClock::time_point kNoDeadline = WaitClock::time_point::max();

// The one wait for a request under way (serial_wait.cpp), behind WaitForSingleObject,
// GetOverlappedResult with wait and the synchronous calls: sleeps in poll() until the line can
// move the request on (input or a failure in the input queue for a read or a comm-event wait,
// room in the device's output for a write), moves it, and goes on until the request has ended
// or `deadline` has passed. True once it has ended. `countsAsPoll` as for ProgressWrite: each look is one of GetOverlappedResult's.
bool WaitForRequest(SerialPort& port, Request request, WaitClock::time_point deadline, bool countsAsPoll);
// Whether the request is still under way.
bool RequestActive(const SerialPort& port, Request request);
// Moves the request on by what the line holds or takes now (ProgressRead and the rest).
void MoveRequestOn(SerialPort& port, Request request, bool countsAsPoll);

// A request's event remembers its port, so that WaitForSingleObject on the event can find the
// request behind it (serial_wait.cpp).
void TieEventToPort(HANDLE event, SerialPort& port);
// The request of an open port whose completion signals the event, if one is under way: its port
// and kind, else null.
SerialPort* RequestSignalling(HANDLE event, Request* request);

// DCB and termios (serial_settings.cpp): the port made raw and its DCB read, at open.
bool PrepareLine(SerialPort& port);

}  // namespace platform
