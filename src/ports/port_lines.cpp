// DTR, RTS and the break through the Windows calls (EscapeCommFunction, SetCommBreak and
// ClearCommBreak), the device's lines through GetCommModemStatus, and what the user set kept
// in the port record so that the next settings and the next open carry it.
#include "ports/port_lines.h"

#include <algorithm>
#include <chrono>

#include "host/helpers.h"
#include "ports/port_loss.h"
#include "ports/port_settings.h"
#include "ports/port_trace.h"

namespace ztk {

namespace {

using Clock = std::chrono::steady_clock;

// A sleep can overshoot by a system tick (15.6 ms on Windows): the last stretch of a wait is
// spent yielding, so that a short pulse keeps its length.
constexpr auto kYieldingStretch = std::chrono::milliseconds(20);
constexpr auto kLongestSleep = std::chrono::milliseconds(50);  // Ctrl+Break is looked for between

const char* LineName(ModemLine line) { return line == ModemLine::kDtr ? "DTR" : "RTS"; }

bool HandshakeRuns(const PortRecord* port, ModemLine line) {
    return line == ModemLine::kDtr ? port->inputHandshake == 1 : port->outputHandshake == 1;
}

int RefusedUnderHandshake(ModemLine line) { return line == ModemLine::kDtr ? kDtrRunByHandshake : kRtsRunByHandshake; }

// The failed call's error: a device without the lines says so in words; any other failure is
// the system's, and one that means the device went away lets go of it.
int LineFailure(PortRecord* port, int unsupported = kNoModemLines) {
    const DWORD error = GetLastError();
    if (Tracing()) TraceEvent(port, "error line control: Windows error %lu", static_cast<unsigned long>(error));
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return unsupported;
    return LetGoIfLost(port, PortFailure(port, error));
}

int OpenForLines(PortRecord* port) {
    if (port->isOpen) return 0;
    PortRecord* opened = nullptr;
    return OpenPortByName(port->name, &opened);
}

int Escape(PortRecord* port, DWORD function) { return EscapeCommFunction(port->handle, function) ? 0 : LineFailure(port); }

int DriveLine(PortRecord* port, ModemLine line, bool on) {
    if (line == ModemLine::kDtr) return Escape(port, on ? SETDTR : CLRDTR);
    return Escape(port, on ? SETRTS : CLRRTS);
}

// Waits `milliseconds`: 0, or -1 when Ctrl+Break was pressed meanwhile.
int WaitLineTime(std::int32_t milliseconds) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const Clock::duration left = end - Clock::now();
        if (left <= Clock::duration::zero()) return 0;
        if (PollUserAbort(0) == kUserAbort) return kUserAbort;
        if (left > kYieldingStretch) {
            const auto sleep = std::min<Clock::duration>(left - kYieldingStretch, kLongestSleep);
            Sleep(static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(sleep).count()));
        } else {
            Sleep(0);
        }
    }
}

bool ValidLineTime(std::int32_t milliseconds) { return milliseconds >= 1 && milliseconds <= kLongestLineTime; }

}  // namespace

bool PortLineOn(const PortRecord* port, ModemLine line) {
    const std::int16_t set = line == ModemLine::kDtr ? port->dtrSet : port->rtsSet;
    if (HandshakeRuns(port, line) || set == kLineAsSettings) return line == ModemLine::kDtr || port->rtsOff == 0;
    return set == kLineOn;
}

DWORD DtrControlFor(const PortRecord* port) {
    if (port->inputHandshake == 1) return DTR_CONTROL_HANDSHAKE;
    return port->dtrSet == kLineOff ? DTR_CONTROL_DISABLE : DTR_CONTROL_ENABLE;
}

DWORD RtsControlFor(const PortRecord* port) {
    return PortLineOn(port, ModemLine::kRts) ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
}

int SetPortLine(PortRecord* port, ModemLine line, bool on) {
    if (HandshakeRuns(port, line)) return RefusedUnderHandshake(line);
    if (const int error = OpenForLines(port)) return error;
    if (const int error = DriveLine(port, line, on)) return error;
    (line == ModemLine::kDtr ? port->dtrSet : port->rtsSet) = on ? kLineOn : kLineOff;
    if (Tracing()) TraceEvent(port, "%s %s", LineName(line), on ? "on" : "off");
    return 0;
}

int PulsePortLine(PortRecord* port, ModemLine line, std::int32_t milliseconds) {
    if (!ValidLineTime(milliseconds)) return kBadLineTime;
    if (HandshakeRuns(port, line)) return RefusedUnderHandshake(line);
    if (const int error = OpenForLines(port)) return error;
    const bool before = PortLineOn(port, line);
    if (const int error = DriveLine(port, line, !before)) return error;
    const int waited = WaitLineTime(milliseconds);
    if (const int error = DriveLine(port, line, before)) return error;
    if (Tracing()) TraceEvent(port, "%s pulsed %s for %ld ms", LineName(line), before ? "off" : "on", static_cast<long>(milliseconds));
    return waited;
}

int SendPortBreak(PortRecord* port, std::int32_t milliseconds) {
    if (!ValidLineTime(milliseconds)) return kBadLineTime;
    if (const int error = OpenForLines(port)) return error;
    if (!SetCommBreak(port->handle)) return LineFailure(port, kNoBreak);
    const int waited = WaitLineTime(milliseconds);
    if (!ClearCommBreak(port->handle)) return LineFailure(port, kNoBreak);
    if (Tracing()) TraceEvent(port, "break for %ld ms", static_cast<long>(milliseconds));
    return waited;
}

int SetPortHangUp(PortRecord* port, bool drop) {
    const std::int16_t before = port->hangUpOnClose;
    port->hangUpOnClose = drop ? kHangUpDrop : kHangUpKeep;
    if (const int error = OpenForLines(port)) return error;
    const int error = ReapplyHangUp(port);
    if (error) port->hangUpOnClose = before;  // a choice the system refuses is not kept for later opens
    return error;
}

int ReapplyHangUp(PortRecord* port) {
    if (port->hangUpOnClose == kHangUpAsSystem) return 0;
    if (PlatformSetHangUpOnClose(port->handle, port->hangUpOnClose == kHangUpDrop)) return 0;
    if (GetLastError() == ERROR_NOT_SUPPORTED) return kLinesAlwaysDrop;
    return TQGetLastError();
}

int ReadPortLines(PortRecord* port, DWORD* modemStatus) {
    *modemStatus = 0;
    if (const int error = OpenForLines(port)) return error;
    if (!GetCommModemStatus(port->handle, modemStatus)) return LineFailure(port);
    // Some drivers answer the status of lines they do not have as all off; their properties say
    // whether the lines exist, so that "off" is never told for "absent".
    COMMPROP properties{};
    if (GetCommProperties(port->handle, &properties) &&
        !(properties.dwProvCapabilities & (PCF_DTRDSR | PCF_RTSCTS))) {
        *modemStatus = 0;
        return kNoModemLines;
    }
    return 0;
}

std::string LineStatesText(const PortRecord* port, DWORD modemStatus) {
    const auto state = [](bool on) { return on ? "1;" : "0;"; };
    return std::string("CTS:") + state(modemStatus & MS_CTS_ON) + "DSR:" + state(modemStatus & MS_DSR_ON) +
           "RI:" + state(modemStatus & MS_RING_ON) + "DCD:" + state(modemStatus & MS_RLSD_ON) +
           "DTR:" + state(PortLineOn(port, ModemLine::kDtr)) + "RTS:" + state(PortLineOn(port, ModemLine::kRts));
}

std::string LineChangeText(const PortRecord* port, DWORD before, DWORD now) {
    static const struct {
        DWORD bit;
        const char* name;
    } kDeviceLines[] = {{MS_CTS_ON, "CTS"}, {MS_DSR_ON, "DSR"}, {MS_RLSD_ON, "DCD"}, {MS_RING_ON, "RI"}};
    std::string text;
    for (const auto& line : kDeviceLines) {
        if ((before ^ now) & line.bit)
            text += std::string(text.empty() ? "" : ", ") + line.name + ((now & line.bit) ? " on" : " off");
    }
    return std::string(port->name) + ": " + text + ".";
}

std::string LineRefusalText(const PortRecord* port, int error) {
    std::string named = port->name;
    if (port->device[0]) named += std::string(" (") + port->device + ")";
    if (error == kNoModemLines)
        return named + " has no modem lines: its device cannot set DTR or RTS, send a break or show DSR, DCD and "
                       "RI (a pseudo-terminal or a virtual port).";
    if (error == kNoBreak)
        return named + " cannot send a break: its device offers none (a pseudo-terminal, a virtual port, or a USB "
                       "adapter without one).";
    return {};
}

}  // namespace ztk
