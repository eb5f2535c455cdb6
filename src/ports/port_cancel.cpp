// Ending a port's I/O: the user's clearing commands and aborted writes purge at once; the cancels
// ZTK2 makes on its own (closing, new settings) let the output drain first (port_drain.cpp).
// Every request still under way is ended and collected before its I/O block is given up.
#include "host/helpers.h"
#include "ports/port_io.h"
#include "ports/port_requests.h"
#include "ports/port_trace.h"

namespace ztk {

namespace {

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

void CancelPortIOPurging(PortRecord* port, DWORD purge) {
    if (Tracing() && port->handle)
        TraceEvent(port, "purge%s%s", (purge & PURGE_RXCLEAR) ? " rx" : "", (purge & PURGE_TXCLEAR) ? " tx" : "");
    if (port->handle) PurgeComm(port->handle, purge);
    EndPortRequests(port);
    port->inputCount = 0;
    port->inputStart = 0;
}

}  // namespace

void CancelPortIO(PortRecord* port) { CancelPortIOPurging(port, kPurgeAll); }

void EndPortRequests(PortRecord* port) {
    EndIo(port, &port->readOverlapped);
    EndIo(port, &port->writeOverlapped);
}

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

}  // namespace ztk
