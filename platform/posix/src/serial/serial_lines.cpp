// The modem lines a program drives, DTR and RTS, and the break: EscapeCommFunction,
// SetCommBreak and ClearCommBreak over TIOCMBIS/TIOCMBIC and TIOCSBRK/TIOCCBRK.
//
// A pty has no lines: its TIOCMBIS fails (ENOTTY), and its TIOCSBRK succeeds but sends nothing.
// Both fail here with ERROR_NOT_SUPPORTED, what Windows (and Wine over a pty) answers for a port
// without them, so that nothing is reported set or sent that was not. A line a handshake in force
// drives is refused with ERROR_INVALID_PARAMETER, as the Windows serial driver refuses it: the
// kernel would undo the change at once (CRTSCTS drives RTS).
#include <cerrno>

#include "os.h"
#include "serial_port.h"
#include "win_errors.h"

namespace platform {
namespace {

// The errors a device without modem lines, or without a break, gives for them (cdc_acm refuses a
// break with EOPNOTSUPP when the adapter offers none).
bool MeansNoLines(int error) { return error == ENOTTY || error == EINVAL || error == EOPNOTSUPP; }

DWORD LineError(int error) { return MeansNoLines(error) ? ERROR_NOT_SUPPORTED : ErrorFromErrno(error); }

bool HandshakeDrivesRts(const DCB& dcb) {
    return dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_TOGGLE;
}

DWORD SetLine(SerialPort& port, int line, bool on) {
    if (line == TIOCM_RTS && HandshakeDrivesRts(port.dcb)) return ERROR_INVALID_PARAMETER;
    if (line == TIOCM_DTR && port.dcb.fDtrControl == DTR_CONTROL_HANDSHAKE) return ERROR_INVALID_PARAMETER;
    if (os::calls.ioctl(port.fd, on ? TIOCMBIS : TIOCMBIC, &line) != 0) return LineError(errno);
    return ERROR_SUCCESS;
}

DWORD SetBreak(SerialPort& port, bool on) {
    if (port.isPseudoTerminal) return ERROR_NOT_SUPPORTED;
    if (os::calls.ioctl(port.fd, on ? TIOCSBRK : TIOCCBRK, 0) != 0) return LineError(errno);
    return ERROR_SUCCESS;
}

// XOFF and XON as if the far end had sent them: output stops and goes on.
DWORD HoldOutput(SerialPort& port, bool hold) {
    if (os::calls.ioctl(port.fd, TCXONC, hold ? TCOOFF : TCOON) != 0) return ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

DWORD Escape(SerialPort& port, DWORD function) {
    switch (function) {
        case SETRTS: return SetLine(port, TIOCM_RTS, true);
        case CLRRTS: return SetLine(port, TIOCM_RTS, false);
        case SETDTR: return SetLine(port, TIOCM_DTR, true);
        case CLRDTR: return SetLine(port, TIOCM_DTR, false);
        case SETBREAK: return SetBreak(port, true);
        case CLRBREAK: return SetBreak(port, false);
        case SETXOFF: return HoldOutput(port, true);
        case SETXON: return HoldOutput(port, false);
        default: return ERROR_INVALID_PARAMETER;  // RESETDEV is a printer's
    }
}

}  // namespace
}  // namespace platform

using platform::Fail;

BOOL EscapeCommFunction(HANDLE file, DWORD function) {
    auto* port = platform::FindHandleOf<platform::SerialPort>(file);
    if (!port) return FALSE;
    if (const DWORD error = platform::Escape(*port, function)) return Fail(error);
    return TRUE;
}

BOOL SetCommBreak(HANDLE file) { return EscapeCommFunction(file, SETBREAK); }

BOOL ClearCommBreak(HANDLE file) { return EscapeCommFunction(file, CLRBREAK); }
