// Port settings: the DCB over Linux termios (termios2, so that any baud rate can be set), time-outs,
// queue sizes and properties.
//
// How the DCB's flow control maps onto Linux, which knows RTS/CTS (CRTSCTS, both directions at
// once) and XON/XOFF but no DTR/DSR handshake:
//   fOutxCtsFlow or RTS_CONTROL_HANDSHAKE -> CRTSCTS (output waits for CTS; the kernel also
//                                            drops RTS while its input buffer is full)
//   fOutX -> IXON, fInX -> IXOFF, XonChar/XoffChar -> VSTART/VSTOP
//   DTR_CONTROL_HANDSHAKE -> DTR held on (there is no DTR flow control); ENABLE on, DISABLE off
//   RTS_CONTROL_ENABLE/TOGGLE -> RTS on, DISABLE -> off
//   fOutxDsrFlow, fDsrSensitivity, fTXContinueOnXoff, fErrorChar, fNull, fAbortOnError,
//   XonLim, XoffLim and the other characters have no place in termios; they are kept in the
//   DCB so that GetCommState answers what was set, as is a character format the device refused
//   (a pty forces 8 data bits and no parity but carries every byte unchanged).
// Bytes pass unchanged: no parity checking that would replace a byte (INPCK off, as with
// fErrorChar 0), no stripping; line errors are counted by the kernel and reported by
// ClearCommError instead. A break is marked in the input (PARMRK: 0xFF 0x00 0x00, and a received
// 0xFF doubled), which the input queue undoes: a driver that hands a break over as a NUL byte
// (cdc_acm) must not have it taken for data.
#include <cerrno>
#include <cstring>

#include "os.h"
#include "serial_faults.h"
#include "fault_injection.h"
#include "serial_port.h"
#include "win_errors.h"

namespace platform {
namespace {

// The kernel's struct termios2 (asm-generic): glibc's <termios.h> has a different struct
// termios and cannot be included with the kernel's header, so the layout is restated here.
struct KernelTermios2 {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};
static_assert(sizeof(KernelTermios2) == 44);

constexpr unsigned long kGetTermios2 = _IOR('T', 0x2A, KernelTermios2);
constexpr unsigned long kSetTermios2 = _IOW('T', 0x2B, KernelTermios2);
constexpr tcflag_t kOtherBaud = 0010000;       // BOTHER: the rate is in c_ospeed
constexpr tcflag_t kInputBaud = 002003600000;  // CIBAUD: 0 makes the input rate the output rate
static_assert((CBAUD & kOtherBaud) == kOtherBaud);

struct BaudConstant {
    tcflag_t code;
    DWORD rate;
};
constexpr BaudConstant kBaudConstants[] = {
    {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B500000, 500000},
    {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
    {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000}, {B3500000, 3500000}, {B4000000, 4000000}};

// The rate's own constant where Linux has one, else BOTHER. Other programs read the line with
// tcgetattr, which can only show a constant: a standard rate set through BOTHER reads as 0 baud.
tcflag_t BaudCode(DWORD rate) {
    for (const BaudConstant& constant : kBaudConstants)
        if (constant.rate == rate) return constant.code;
    return kOtherBaud;
}

bool GetTermios(int fd, KernelTermios2* termios) { return os::calls.ioctl(fd, kGetTermios2, termios) == 0; }

DWORD OutputRate(const KernelTermios2& termios) {
    const tcflag_t code = termios.c_cflag & CBAUD;
    if (code == kOtherBaud) return termios.c_ospeed;
    for (const BaudConstant& constant : kBaudConstants)
        if (constant.code == code) return constant.rate;
    return termios.c_ospeed;
}

DCB DcbFromTermios(const KernelTermios2& termios) {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = OutputRate(termios);
    dcb.fBinary = 1;
    dcb.fOutxCtsFlow = (termios.c_cflag & CRTSCTS) ? 1 : 0;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fOutX = (termios.c_iflag & IXON) ? 1 : 0;
    dcb.fInX = (termios.c_iflag & IXOFF) ? 1 : 0;
    dcb.fRtsControl = (termios.c_cflag & CRTSCTS) ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.XonLim = 2048;
    dcb.XoffLim = 512;
    switch (termios.c_cflag & CSIZE) {
        case CS5: dcb.ByteSize = 5; break;
        case CS6: dcb.ByteSize = 6; break;
        case CS7: dcb.ByteSize = 7; break;
        default: dcb.ByteSize = 8; break;
    }
    if (!(termios.c_cflag & PARENB))
        dcb.Parity = NOPARITY;
    else if (termios.c_cflag & CMSPAR)
        dcb.Parity = (termios.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        dcb.Parity = (termios.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    dcb.StopBits = (termios.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    dcb.XonChar = static_cast<char>(termios.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(termios.c_cc[VSTOP]);
    return dcb;
}

// A break comes marked (0xFF 0x00 0x00), never as a signal nor dropped unseen.
void MarkBreaks(KernelTermios2& termios) {
    termios.c_iflag &= ~(IGNBRK | BRKINT);
    termios.c_iflag |= PARMRK;
}

bool ValidDcb(const DCB& dcb) {
    if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8) return false;
    if (dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS) return false;
    if ((dcb.fOutX || dcb.fInX) && dcb.XonChar == dcb.XoffChar) return false;
    return true;
}

void SetLine(int fd, int line, bool on) {
    // A pty has no modem lines (ENOTTY); that is no reason to refuse the settings.
    os::calls.ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

DWORD ApplyDcb(SerialPort& port, const DCB& dcb) {
    KernelTermios2 termios;
    if (!GetTermios(port.fd, &termios)) return ErrorFromErrno(errno);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    termios.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | kInputBaud);
    termios.c_cflag |= kSizes[dcb.ByteSize - 5] | CREAD | CLOCAL | BaudCode(dcb.BaudRate);
    if (dcb.Parity != NOPARITY) termios.c_cflag |= PARENB;
    if (dcb.Parity == ODDPARITY || dcb.Parity == MARKPARITY) termios.c_cflag |= PARODD;
    if (dcb.Parity == MARKPARITY || dcb.Parity == SPACEPARITY) termios.c_cflag |= CMSPAR;
    if (dcb.StopBits != ONESTOPBIT) termios.c_cflag |= CSTOPB;
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) termios.c_cflag |= CRTSCTS;
    termios.c_ispeed = termios.c_ospeed = dcb.BaudRate;
    termios.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP | IGNPAR);
    MarkBreaks(termios);
    if (dcb.fOutX) termios.c_iflag |= IXON;
    if (dcb.fInX) termios.c_iflag |= IXOFF;
    termios.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    termios.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    if (os::calls.ioctl(port.fd, kSetTermios2, &termios) != 0) {
        const int error = errno;
        // Some devices refuse part of a request (a pty: 7 bits, parity) yet apply the rest;
        // only reading back tells. The rate is what matters; the rest stays in the DCB.
        KernelTermios2 applied;
        if (error != EINVAL || !GetTermios(port.fd, &applied)) return ErrorFromErrno(error);
        if (OutputRate(applied) != dcb.BaudRate) return ERROR_INVALID_PARAMETER;
    }
    SetLine(port.fd, TIOCM_DTR, dcb.fDtrControl != DTR_CONTROL_DISABLE);
    if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE) SetLine(port.fd, TIOCM_RTS, dcb.fRtsControl != RTS_CONTROL_DISABLE);
    return ERROR_SUCCESS;
}

}  // namespace

bool PrepareLine(SerialPort& port) {
    KernelTermios2 termios;
    if (!GetTermios(port.fd, &termios)) return false;
    // Raw bytes as a Windows driver delivers them; flow control and format stay as they were
    // until SetCommState. VMIN 1 makes an empty non-blocking read EAGAIN, so that a read of 0
    // bytes can only mean the line hung up.
    const bool marking = (termios.c_iflag & PARMRK) != 0;
    termios.c_iflag &= ~(ISTRIP | INLCR | IGNCR | ICRNL | IXANY | INPCK | IUCLC | IMAXBEL);
    MarkBreaks(termios);
    termios.c_oflag &= ~OPOST;
    termios.c_lflag = 0;
    termios.c_cflag |= CREAD | CLOCAL;
    termios.c_cc[VMIN] = 1;
    termios.c_cc[VTIME] = 0;
    if (os::calls.ioctl(port.fd, kSetTermios2, &termios) != 0 && errno != EINVAL) return false;
    if (!GetTermios(port.fd, &termios)) return false;
    // What the line discipline holds now came before the marking (a pty's far end may write
    // before the port opens): it is read as it is.
    int waiting = 0;
    if (!marking && os::calls.ioctl(port.fd, FIONREAD, &waiting) == 0 && waiting > 0)
        port.unmarkedInput = static_cast<DWORD>(waiting);
    port.dcb = DcbFromTermios(termios);
    port.hasCounters = os::calls.ioctl(port.fd, TIOCGICOUNT, &port.counters) == 0;
    return true;
}

}  // namespace platform

using platform::Fail;

BOOL GetCommState(HANDLE file, LPDCB dcb) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    if (!dcb) return Fail(ERROR_INVALID_PARAMETER);
    platform::KernelTermios2 termios;
    if (!platform::GetTermios(port->fd, &termios)) return Fail(platform::ErrorFromErrno(errno));
    *dcb = port->dcb;
    return TRUE;
}

BOOL SetCommState(HANDLE file, LPDCB dcb) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    if (!dcb || !platform::ValidDcb(*dcb)) return Fail(ERROR_INVALID_PARAMETER);
    if (const long long refused = platform::SerialFault(port->name, PLATFORM_FAULT_SET_COMM_STATE))
        return Fail(static_cast<DWORD>(refused));
    if (const DWORD error = platform::ApplyDcb(*port, *dcb)) return Fail(error);
    port->dcb = *dcb;
    port->dcb.DCBlength = sizeof(DCB);
    return TRUE;
}

BOOL PlatformSetHangUpOnClose(HANDLE file, BOOL dropLines) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    platform::KernelTermios2 termios;
    if (!platform::GetTermios(port->fd, &termios)) return Fail(platform::ErrorFromErrno(errno));
    if (dropLines)
        termios.c_cflag |= HUPCL;
    else
        termios.c_cflag &= ~HUPCL;
    if (os::calls.ioctl(port->fd, platform::kSetTermios2, &termios) != 0) return Fail(platform::ErrorFromErrno(errno));
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    if (!timeouts) return Fail(ERROR_INVALID_PARAMETER);
    *timeouts = port->timeouts;
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    if (!timeouts) return Fail(ERROR_INVALID_PARAMETER);
    if (const long long refused = platform::SerialFault(port->name, PLATFORM_FAULT_SET_COMM_TIMEOUTS))
        return Fail(static_cast<DWORD>(refused));
    port->timeouts = *timeouts;
    return TRUE;
}

// Linux's tty buffers have fixed sizes; the sizes asked for are kept and reported back, as a
// Windows driver that allocates its queues does.
BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    if (!port->input.Resize(inQueue)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    port->rxQueue = inQueue;
    port->txQueue = outQueue;
    return TRUE;
}

BOOL GetCommProperties(HANDLE file, LPCOMMPROP properties) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    if (!properties) return Fail(ERROR_INVALID_PARAMETER);
    std::memset(properties, 0, sizeof *properties);
    properties->wPacketLength = sizeof(COMMPROP);
    properties->wPacketVersion = 2;
    properties->dwServiceMask = SP_SERIALCOMM;
    properties->dwMaxBaud = BAUD_USER;
    properties->dwProvSubType = PST_RS232;
    // A pseudo-terminal has no modem lines: GetCommModemStatus answers them all off there, as it
    // always has, and the capabilities say that they are absent.
    const DWORD modemLines = port->isPseudoTerminal ? 0 : PCF_DTRDSR | PCF_RTSCTS;
    properties->dwProvCapabilities =
        modemLines | PCF_PARITY_CHECK | PCF_XONXOFF | PCF_SETXCHAR | PCF_TOTALTIMEOUTS | PCF_INTTIMEOUTS;
    properties->dwSettableParams = SP_PARITY | SP_BAUD | SP_DATABITS | SP_STOPBITS | SP_HANDSHAKING | SP_PARITY_CHECK;
    properties->dwSettableBaud = BAUD_USER;
    properties->wSettableData = DATABITS_5 | DATABITS_6 | DATABITS_7 | DATABITS_8;
    properties->wSettableStopParity =
        STOPBITS_10 | STOPBITS_15 | STOPBITS_20 | PARITY_NONE | PARITY_ODD | PARITY_EVEN | PARITY_MARK | PARITY_SPACE;
    properties->dwCurrentTxQueue = port->txQueue;
    properties->dwCurrentRxQueue = port->rxQueue;
    return TRUE;
}
