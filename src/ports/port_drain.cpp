// Letting what was written go out before ZTK2 cancels a port's I/O on its own. A completed write
// has only handed its bytes to the driver (a UART's or a USB adapter's buffer), and a purge
// throws away whatever the device has not sent yet. The wait is bounded by the time the queued
// bytes need at the line's rate plus a second, so a line held by flow control cannot keep it for
// ever; Ctrl+Break ends it too. A drain that gave up is not waited again for the same bytes:
// a stopped send drains once, and the close that follows purges at once.
#include <algorithm>

#include "host/helpers.h"
#include "ports/baud_table.h"
#include "ports/port_io.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

constexpr std::uint64_t kTicksPerSecond = 60;
constexpr std::uint64_t kLongestDrainTicks = kTicksPerSecond * 3600;
// How often the queue is looked at while nothing else can wake the wait: a fraction of the time
// a character takes at the slowest rates, and no load at all on the machine.
constexpr DWORD kQueuePollMilliseconds = 5;

// The bytes the device still has to send, as the driver counts them; false when it cannot say.
bool OutputQueued(PortRecord* port, DWORD* queued) {
    COMSTAT status{};
    if (!TakeCommStatus(port, &status)) return false;
    *queued = status.cbOutQue;
    return true;
}

// Bits one character takes on the line: start bit, data bits, parity bit, stop bits.
std::uint64_t CharacterBits(unsigned dataBits, bool parity, bool twoStopBits) {
    return 1 + dataBits + (parity ? 1 : 0) + (twoStopBits ? 2 : 1);
}

// Ticks `bytes` need at the rate and character format the device runs now (the record may hold
// new settings already), plus a second.
std::uint32_t DrainTicks(PortRecord* port, DWORD bytes) {
    std::int32_t recordRate = 0;
    BaudRateFromIndex(ValidBaudIndex(port->baudIndex), &recordRate);
    std::uint64_t rate = static_cast<std::uint64_t>(recordRate);
    std::uint64_t bits = CharacterBits(port->eightDataBits ? 8 : 7, port->parity != 0, port->twoStopBits != 0);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetCommState(port->handle, &dcb) && dcb.BaudRate > 0) {
        rate = dcb.BaudRate;
        const unsigned dataBits = dcb.ByteSize >= 5 && dcb.ByteSize <= 8 ? dcb.ByteSize : 8;
        bits = CharacterBits(dataBits, dcb.Parity != NOPARITY, dcb.StopBits != ONESTOPBIT);
    }
    const std::uint64_t lineTicks = (static_cast<std::uint64_t>(bytes) * bits * kTicksPerSecond + rate - 1) / rate;
    return static_cast<std::uint32_t>(std::min(lineTicks, kLongestDrainTicks) + kTicksPerSecond);
}

}  // namespace

namespace {

bool WaitForOutputSent(PortRecord* port) {
    DWORD queued = 0;
    if (!OutputQueued(port, &queued)) return false;
    std::uint32_t deadline = TickCount() + DrainTicks(port, queued);
    if (deadline == 0) deadline = 1;  // 0 would be no deadline at all
    for (;;) {
        int done = 0;
        if (PollWrite(port, &done) != 0) return false;
        if (done && queued == 0) return true;
        if (PollUserAbort(deadline) != 0) return false;
        if (!done)
            WaitForSingleObject(port->writeOverlapped.hEvent, kQueuePollMilliseconds);
        else
            Sleep(kQueuePollMilliseconds);
        if (!OutputQueued(port, &queued)) return false;
    }
}

}  // namespace

bool DrainOutput(PortRecord* port) {
    if (!port->handle) return true;
    if (port->drainGivenUp) return false;
    const bool drained = WaitForOutputSent(port);
    if (!drained) port->drainGivenUp = 1;
    return drained;
}

}  // namespace ztk
