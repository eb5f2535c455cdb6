// Comm events: SetCommMask, GetCommMask and WaitCommEvent. Only EV_RXCHAR is ever reported: a
// wait for it ends as soon as the device holds a received byte, which is what lets a reader
// sleep in the system until input comes. Unlike Windows, no history of past events is kept; the
// wait looks at the queue itself, so a byte that came before the wait started ends it at once.
#include <cerrno>

#include "events.h"
#include "os.h"
#include "serial_port.h"
#include "win_errors.h"

namespace platform {

namespace {

// EV_RXCHAR when the mask asks for it and the input queue holds bytes; false (error in *error)
// once the line has failed and the queue is empty.
bool ReceivedEvents(SerialPort& port, DWORD* events, DWORD* error) {
    *events = 0;
    DWORD queued = 0;
    if (!port.input.Count(&queued, error)) return false;
    if ((port.eventMask & EV_RXCHAR) && queued > 0) *events = EV_RXCHAR;
    return true;
}

}  // namespace

void CompleteEventWait(SerialPort& port, DWORD events, DWORD error) {
    PendingEventWait& wait = port.eventWait;
    if (wait.events) *wait.events = events;
    wait.overlapped->Internal = error ? (kFailedStatus | error) : 0;
    wait.overlapped->InternalHigh = 0;
    wait.active = false;
    SetEventState(wait.overlapped->hEvent, true);
}

void ProgressEventWait(SerialPort& port) {
    if (!port.eventWait.active) return;
    DWORD events = 0;
    DWORD error = ERROR_SUCCESS;
    if (!ReceivedEvents(port, &events, &error)) return CompleteEventWait(port, 0, error);
    if (events) CompleteEventWait(port, events, ERROR_SUCCESS);
}

}  // namespace platform

using platform::Fail;

BOOL SetCommMask(HANDLE file, DWORD mask) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    port->eventMask = mask;
    // As on Windows, a wait under way ends at once, reporting no event.
    if (port->eventWait.active) platform::CompleteEventWait(*port, 0, ERROR_SUCCESS);
    return TRUE;
}

BOOL GetCommMask(HANDLE file, LPDWORD mask) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    if (!mask) return Fail(ERROR_INVALID_PARAMETER);
    *mask = port->eventMask;
    return TRUE;
}

BOOL WaitCommEvent(HANDLE file, LPDWORD mask, LPOVERLAPPED overlapped) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    // Only overlapped waits: a synchronous one could never end in a single-threaded caller.
    if (!mask || !overlapped || port->eventMask == 0 || port->eventWait.active) return Fail(ERROR_INVALID_PARAMETER);
    *mask = 0;
    DWORD events = 0;
    DWORD error = ERROR_SUCCESS;
    if (!platform::ReceivedEvents(*port, &events, &error)) return Fail(error);
    if (events) {
        *mask = events;
        overlapped->Internal = 0;
        overlapped->InternalHigh = 0;
        platform::SetEventState(overlapped->hEvent, true);
        return TRUE;
    }
    overlapped->Internal = STATUS_PENDING;
    overlapped->InternalHigh = 0;
    platform::SetEventState(overlapped->hEvent, false);
    platform::TieEventToPort(overlapped->hEvent, *port);
    port->eventWait = platform::PendingEventWait{true, overlapped, mask};
    return Fail(ERROR_IO_PENDING);
}
