// A record's settings into the driver: the input queue size and the device-control block.
#include "ports/port_settings.h"

#include "ports/baud_table.h"
#include "ports/port_lines.h"
#include "ports/port_trace.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

constexpr DWORD kDefaultOutputQueue = 1024;

// The settings the driver took, in the settings operation's words, as one trace line.
void TraceSettings(const PortRecord* port, const DCB& dcb) {
    static const char* const kParity[] = {"none", "odd", "even", "mark", "space"};
    const char* parity = dcb.Parity < 5 ? kParity[dcb.Parity] : "?";
    const char* stopBits = dcb.StopBits == TWOSTOPBITS ? "2" : dcb.StopBits == ONESTOPBIT ? "1" : "1.5";
    const char* in = dcb.fInX ? "xon/xoff" : dcb.fDtrControl == DTR_CONTROL_HANDSHAKE ? "dtr" : "none";
    const char* out = dcb.fOutX ? "xon/xoff" : dcb.fOutxCtsFlow ? "cts" : "none";
    TraceEvent(port, "settings baud=%lu databits=%u parity=%s stopbits=%s in=%s out=%s buffer=%ld",
               static_cast<unsigned long>(dcb.BaudRate), static_cast<unsigned>(dcb.ByteSize), parity, stopBits, in, out,
               static_cast<long>(port->bufferSize));
}

}  // namespace

int SetBufferSize(PortRecord* port, std::int64_t size) {
    if (size < kSmallestBufferSize) size = kSmallestBufferSize;
    if (size > kLargestBufferSize) size = kLargestBufferSize;
    port->bufferSize = static_cast<std::int32_t>(size);
    if (!port->isOpen) return 0;
    COMMPROP properties{};
    const bool known = GetCommProperties(port->handle, &properties) != FALSE;
    if (known && properties.dwCurrentRxQueue == static_cast<DWORD>(size)) return 0;
    SetupComm(port->handle, static_cast<DWORD>(size), known ? properties.dwCurrentTxQueue : kDefaultOutputQueue);
    COMMPROP now{};
    if (GetCommProperties(port->handle, &now)) port->bufferSize = static_cast<std::int32_t>(now.dwCurrentRxQueue);
    return 0;
}

int ApplyPortSettings(PortRecord* port) {
    if (!port->isOpen) return 0;
    SetBufferSize(port, port->bufferSize);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port->handle, &dcb)) return TQGetLastError();
    std::int32_t rate;
    BaudRateFromIndex(ValidBaudIndex(port->baudIndex), &rate);
    dcb.BaudRate = static_cast<DWORD>(rate);
    dcb.fBinary = 1;
    dcb.fParity = port->parity != 0;
    dcb.fOutxCtsFlow = port->outputHandshake == 1;
    dcb.fOutxDsrFlow = 0;
    // DTR and RTS as the user last set them, where they did (port_lines.h); else as the settings say.
    dcb.fDtrControl = DtrControlFor(port);
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 1;
    dcb.fOutX = port->outputHandshake == 2;
    dcb.fInX = port->inputHandshake == 2;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RtsControlFor(port);
    dcb.fAbortOnError = 0;
    dcb.XonLim = static_cast<WORD>(port->bufferSize / 2);
    dcb.XoffLim = static_cast<WORD>(port->bufferSize / 5);
    dcb.ByteSize = port->eightDataBits != 0 ? 8 : 7;
    dcb.Parity = port->parity == 1 ? ODDPARITY : port->parity == 2 ? EVENPARITY : NOPARITY;
    dcb.StopBits = port->twoStopBits != 0 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    if (!SetCommState(port->handle, &dcb)) {
        const int error = TQGetLastError();
        if (Tracing()) TraceEvent(port, "error settings: %d", error);
        return error;
    }
    if (Tracing()) TraceSettings(port, dcb);
    // Whether the lines drop at close was the user's to choose when they chose it; a device that
    // cannot keep them said so then.
    if (const int error = ReapplyHangUp(port); error && Tracing()) TraceEvent(port, "error hang-up on close: %d", error);
    return 0;
}

}  // namespace ztk
