// An open serial port: its descriptor, the settings the Win32 calls keep, and the overlapped
// requests under way. Reads and writes are emulated over the non-blocking descriptor: a request
// that cannot finish at once stays pending, and each GetOverlappedResult moves it on (a waiting
// write through a second, blocking descriptor).
#pragma once

#include <linux/serial.h>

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
    int blockingWriter = -1;  // the device again, blocking, for waiting writes (timed_write.h); or -1
    DCB dcb{};  // what SetCommState was given, including what the device cannot carry
    COMMTIMEOUTS timeouts{};
    DWORD rxQueue = 4096;  // the input queue's size (SetupComm)
    DWORD txQueue = 4096;
    bool hasCounters = false;  // a pty keeps no error counters
    // Written bytes are in the far end's hands at once: nothing is left to send, or to purge.
    bool isPseudoTerminal = false;
    serial_icounter_struct counters{};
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
// Moves a pending request on by what the descriptor takes or gives now.
void ProgressRead(SerialPort& port);
void ProgressWrite(SerialPort& port, bool countsAsPoll);
// Moves a pending write on through the port's blocking writer, sleeping in the kernel for at most
// about `milliseconds`. False, with nothing done, when the port cannot wait so (no blocking
// writer, a write held by a test, no timer signal for this thread): the caller polls instead.
bool ProgressWriteWaiting(SerialPort& port, int milliseconds);
// Sleeps until a read has something to take (the input queue's bytes, or while the read reads
// the line directly, the line's) or `milliseconds` pass: poll()'s result.
int WaitForInput(SerialPort& port, int milliseconds);
// Ends the request as cancelled, keeping what it has moved so far.
void CancelRead(SerialPort& port);
void CancelWrite(SerialPort& port);

// Ends a comm-event wait when a masked event has happened (serial_events.cpp).
void ProgressEventWait(SerialPort& port);
// Ends it with these events and this error.
void CompleteEventWait(SerialPort& port, DWORD events, DWORD error);

// WaitForSingleObject on a request's event waits for the port's descriptor (waits.cpp): the
// event remembers the port whose request signals it.
void TieEventToPort(HANDLE event, SerialPort& port);

// DCB and termios (serial_settings.cpp): the port made raw and its DCB read, at open.
bool PrepareLine(SerialPort& port);

}  // namespace platform
