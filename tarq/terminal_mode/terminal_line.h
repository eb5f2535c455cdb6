// What terminal mode tells the user about the terminal's line: which port the ZTK2 window has,
// whether it is on line, and the port's settings as ZTK2's settings dialog shows them.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace tarq {

struct TerminalLine {
    std::string port;       // the terminal port's name; empty when the window is off line
    std::string device;     // the device the port stands for (/dev/ttyUSB0), when the system says
    bool open = false;      // the port is open (a closed one opens at the first key)
    std::string rate;       // "9600"
    std::string framing;    // "8N1": data bits, parity's initial, stop bits
    std::string handshake;  // "in Hardware out None"; empty with none either way
    bool echo = false;
    int lineEnd = 0;        // 0 CR, 1 LF, 2 CR LF, as the settings keyword terminalEOL
    std::string transfer;   // the send or capture that runs, as the status area tells it; or empty
};

// The line's settings in one phrase, "9600 8N1, echo off, line end CR"; empty off line.
std::string LineSettings(const TerminalLine& line);
// "CR", "LF" or "CR LF".
std::string LineEndName(int lineEnd);
// The port and its device, "COM1 (/dev/ttyUSB0)", or the port alone when no device is known.
std::string PortAndDevice(const TerminalLine& line);

// The window's status area in its three parts, each empty when the area has none: the
// terminal's port ("Terminal port: COM1 (open)"; the operations port is left out), the transfer
// that runs ("Sending "f": 10 of 20 bytes."), and news of the line after them ("COM1 is back.").
struct StatusParts {
    std::string terminal;
    std::string transfer;
    std::string news;
};
StatusParts SplitStatus(const std::string& status);

// The terminal line as the window's status area and the settings dialog show it now. The
// settings dialog is read unseen; when that read comes to nothing (a Ctrl+Break that stands for
// Ctrl+C broke it off), the settings of `known` are kept when it is the same port.
TerminalLine ReadTerminalLine(Host& host, const TerminalLine& known = {});

// The banner shown when terminal mode starts, each line at most 80 columns: the port, its device
// and settings and whether keys reach it, or, off line, that they only edit the window and how to
// put a port on line; and how to leave.
std::vector<std::string> TerminalBanner(const TerminalLine& line);

// One line for a change of the terminal's line while terminal mode runs (a data operation took
// the port, say); empty when nothing the user needs to know changed.
std::string TerminalLineChange(const TerminalLine& before, const TerminalLine& now);

}  // namespace tarq
