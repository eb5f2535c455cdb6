// The line-status query of the status operation: the modem lines, the errors the driver has
// seen since the last query (clearing them there), and whether a write still runs. Also the
// queue counts for the port layer's own use, which must not lose those errors on the way.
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

}  // namespace

bool TakeCommStatus(PortRecord* port, COMSTAT* status) {
    DWORD errors = 0;
    if (!ClearCommError(port->handle, &errors, status)) return false;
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
    if (Tracing() && errors) TraceEvent(port, "line errors 0x%04lX", static_cast<unsigned long>(errors));
    answers[0] = static_cast<std::int32_t>(LineStatusFlags(errors));
    answers[1] = 0;
    answers[2] = 0;
    int done = 1;
    PollWrite(port, &done);  // a write that has ended is collected here
    answers[3] = done ? 0 : 1;
    answers[4] = (modemStatus & MS_CTS_ON) ? 1 : 0;
    answers[5] = 0;
    return 0;
}

}  // namespace ztk
