// Line status: ClearCommError from the kernel's error counters, the breaks the input showed and
// the queue counts, and GetCommModemStatus from the modem lines. A pty has neither counters nor
// lines; it reports no errors and no lines on, which is no failure (setting a line fails there,
// serial_lines.cpp: nothing would be set).
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "fault_injection.h"
#include "os.h"
#include "serial_faults.h"
#include "serial_port.h"
#include "win_errors.h"

namespace platform {
namespace {

// The errors counted since the last call; the counters then become the new zero.
DWORD CountedErrors(SerialPort& port) {
    if (!port.hasCounters) return 0;
    serial_icounter_struct now;
    if (os::calls.ioctl(port.fd, TIOCGICOUNT, &now) != 0) return 0;
    DWORD errors = 0;
    if (now.frame != port.counters.frame) errors |= CE_FRAME;
    if (now.overrun != port.counters.overrun) errors |= CE_OVERRUN;
    if (now.parity != port.counters.parity) errors |= CE_RXPARITY;
    if (now.brk != port.counters.brk) errors |= CE_BREAK;
    if (now.buf_overrun != port.counters.buf_overrun) errors |= CE_RXOVER;
    port.counters = now;
    return errors;
}

}  // namespace
}  // namespace platform

using platform::Fail;

BOOL ClearCommError(HANDLE file, LPDWORD errors, LPCOMSTAT status) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    // A failed line fails the call, as the kernel's count tells at once. The count itself is the
    // queue's: the kernel's count on a pty goes on showing bytes the reader has taken.
    int queued = 0;
    if (os::calls.ioctl(port->fd, FIONREAD, &queued) != 0) return Fail(platform::ErrorFromErrno(errno));
    DWORD inQueue = 0;
    DWORD failure = ERROR_SUCCESS;
    if (!port->input.Count(&inQueue, &failure)) return Fail(failure);
    int unsent = 0;
    if (os::calls.ioctl(port->fd, TIOCOUTQ, &unsent) != 0) unsent = 0;
    if (port->write.active) unsent += static_cast<int>(port->write.size - port->write.done);
    // Overruns are the driver's to count: the input queue never drops a byte it has read.
    DWORD found = platform::CountedErrors(*port);
    // A break the input showed; a driver that also counts it gives the same flag.
    if (port->input.TakeBreak()) found |= CE_BREAK;
    found |= static_cast<DWORD>(platform::TakeSerialFault(port->name, PLATFORM_FAULT_LINE_ERRORS, 0));
    if (errors) *errors = found;
    if (status) {
        std::memset(status, 0, sizeof *status);
        status->cbInQue = inQueue;
        status->cbOutQue = static_cast<DWORD>(unsent);
    }
    return TRUE;
}

long long PlatformSerialInputWaiting(const char* portName) {
    struct Search {
        const char* name;
        long long waiting = -1;
    } search{portName};
    platform::VisitHandles(
        [](platform::HandleObject* object, void* context) {
            auto* found = static_cast<Search*>(context);
            auto* port = dynamic_cast<platform::SerialPort*>(object);
            if (!port || found->waiting >= 0 || port->name != found->name) return;
            DWORD queued = 0;
            DWORD failure = ERROR_SUCCESS;
            port->input.Count(&queued, &failure);
            // What a full queue does not take in waits in the kernel. Otherwise the reader is
            // taking it in.
            int inLine = 0;
            if (port->input.Full() && os::calls.ioctl(port->fd, FIONREAD, &inLine) == 0)
                queued += static_cast<DWORD>(inLine);
            found->waiting = static_cast<long long>(queued);
        },
        &search);
    return search.waiting;
}

BOOL GetCommModemStatus(HANDLE file, LPDWORD modemStatus) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    if (!modemStatus) return Fail(ERROR_INVALID_PARAMETER);
    if (const long long refused = platform::SerialFault(port->name, PLATFORM_FAULT_MODEM_STATUS))
        return Fail(static_cast<DWORD>(refused));
    int lines = 0;
    if (os::calls.ioctl(port->fd, TIOCMGET, &lines) != 0) {
        if (errno != ENOTTY && errno != EINVAL) return Fail(platform::ErrorFromErrno(errno));
        lines = 0;
    }
    DWORD status = 0;
    if (lines & TIOCM_CTS) status |= MS_CTS_ON;
    if (lines & TIOCM_DSR) status |= MS_DSR_ON;
    if (lines & TIOCM_RI) status |= MS_RING_ON;
    if (lines & TIOCM_CD) status |= MS_RLSD_ON;
    const long long cts = platform::SerialFault(port->name, PLATFORM_FAULT_CTS);
    if (cts == 0) status &= ~MS_CTS_ON;
    if (cts > 0) status |= MS_CTS_ON;
    *modemStatus = status;
    return TRUE;
}
