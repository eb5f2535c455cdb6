// What terminal mode tells the user about the terminal's line: which port the ZTK2 window has,
// whether it is on line, and the port's settings as ZTK2's settings dialog shows them.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace tarq {

struct TerminalLine {
    std::string port;      // the terminal port's name; empty when the window is off line
    bool open = false;     // the port is open (a closed one opens at the first key)
    std::string settings;  // "9600 8N1, echo off, line end CR"; empty off line
    bool echo = false;
    int lineEnd = 0;       // 0 CR, 1 LF, 2 CR LF, as the settings keyword terminalEOL
    std::string transfer;  // the send or capture that runs, as the status area tells it; or empty
};

// The window's status area in its three parts, each empty when the area has none: the
// terminal's port ("Terminal port: COM1 (open)"; the operations port is left out), the transfer
// that runs ("Sending "f": 10 of 20 bytes."), and news of the line after them ("COM1 is back.").
struct StatusParts {
    std::string terminal;
    std::string transfer;
    std::string news;
};
StatusParts SplitStatus(const std::string& status);

// The terminal line as the window's status area and the settings dialog show it now.
TerminalLine ReadTerminalLine(Host& host);

// The banner shown when terminal mode starts: the port, its settings and whether keys reach it,
// or, off line, that they only edit the window and how to put a port on line.
std::vector<std::string> TerminalBanner(const TerminalLine& line);

// One line for a change of the terminal's line while terminal mode runs (a data operation took
// the port, say); empty when nothing the user needs to know changed.
std::string TerminalLineChange(const TerminalLine& before, const TerminalLine& now);

}  // namespace tarq
