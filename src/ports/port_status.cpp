// The line-status query of the status operation: the modem lines, the errors the driver has
// seen since the last query (clearing them there), and whether a write still runs. Also the
// queue counts for the port layer's own use, which must not lose those errors on the way, and
// the words for received bytes the driver lost, which every query that sees them keeps for the
// user until someone tells them.
#include "ports/port_io.h"
#include "ports/port_loss.h"
#include "ports/port_trace.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

struct FlagMapping {
    DWORD windows;
    std::uint32_t status;
};

constexpr FlagMapping kLineStatus[] = {
    {CE_RXOVER, 0x0001}, {CE_BREAK, 0x0008}, {CE_RXPARITY, 0x0010}, {CE_OVERRUN, 0x0020},
    {CE_FRAME, 0x0040},  {CE_DNS, 0x0100},   {CE_IOE, 0x0200},      {CE_MODE, 0x0400},
    {CE_OOP, 0x0800},    {CE_PTO, 0x1000},   {CE_TXFULL, 0x2000},
};

// The driver's queue was full (CE_RXOVER) or the device's own buffer overran (CE_OVERRUN).
constexpr DWORD kBytesLost = CE_RXOVER | CE_OVERRUN;

void NoteLineErrors(PortRecord* port, DWORD errors) {
    if (Tracing() && errors) TraceEvent(port, "line errors 0x%04lX", static_cast<unsigned long>(errors));
    if (errors & kBytesLost) port->overrunUntold = 1;
}

}  // namespace

bool TakeCommStatus(PortRecord* port, COMSTAT* status) {
    DWORD errors = 0;
    if (!ClearCommError(port->handle, &errors, status)) return false;
    NoteLineErrors(port, errors);
    const std::uint32_t flags = LineStatusFlags(errors);
    OrErrorFlags(port, 0, flags);
    OrErrorFlags(port, 1, flags);
    return true;
}

std::uint32_t LineStatusFlags(DWORD errors) {
    std::uint32_t flags = 0;
    for (const FlagMapping& mapping : kLineStatus)
        if (errors & mapping.windows) flags |= mapping.status;
    return flags;
}

int QueryPortStatus(PortRecord* port, std::int32_t answers[6], int* clearToSendError) {
    // The line errors and the write need no modem line: a device without lines must not make
    // them unreadable, nor leave its errors uncollected.
    DWORD modemStatus = 0;
    *clearToSendError = GetCommModemStatus(port->handle, &modemStatus) ? 0 : TQGetLastError();
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(port->handle, &errors, &status)) return LetGoIfLost(port, PortFailure(port, GetLastError()));
    NoteLineErrors(port, errors);
    answers[0] = static_cast<std::int32_t>(LineStatusFlags(errors));
    answers[1] = 0;
    answers[2] = 0;
    int done = 1;
    const int writeFailure = PollWrite(port, &done);  // a write that has ended is collected here
    answers[3] = done ? 0 : 1;
    answers[4] = (modemStatus & MS_CTS_ON) ? 1 : 0;
    answers[5] = 0;
    // A write that failed for a reason of its own is not the query's failure; one that found the
    // device gone is, as the query's own would be, and the port lets go of the device.
    return LetGoIfLost(port, port->deviceState == kDeviceLost ? writeFailure : 0);
}

bool TakeUntoldOverrun(PortRecord* port) {
    COMSTAT status{};
    TakeCommStatus(port, &status);  // a device that fails says so to the reads and writes
    return TakeNotedOverrun(port);
}

bool TakeNotedOverrun(PortRecord* port) {
    const bool untold = port->overrunUntold != 0;
    port->overrunUntold = 0;
    return untold;
}

std::string OverrunText(const PortRecord* port) {
    // Neither Windows nor the driver says how many: only that some were.
    return std::string("Bytes received on ") + port->name +
           " were lost: its input overran while they waited to be read. Give the port a larger buffer "
           "(ZTK2 buffer=100000) or a handshake (ZTK2 in=1 or in=2).";
}

}  // namespace ztk
