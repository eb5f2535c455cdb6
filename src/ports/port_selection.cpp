// The terminal and operations port selections, old port names, channel numbers, and making the
// terminal port ready.
#include <cstring>

#include "core/errors.h"
#include "host/helpers.h"
#include "host/host_calls.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "terminal/terminal_window.h"

namespace ztk {

namespace {

constexpr int kBadChannel = 10008;
constexpr int kPortNotAvailable = 10039;
constexpr int kNoTerminalPort = 10036;

void Select(PortRecord** selection, PortRecord* port) {
    const bool changed = *selection != port;
    *selection = port;
    if (changed) RefreshStatusArea();
}

}  // namespace

int MapOldPortName(char* name) {
    if (CompareNoCase(name, "Modem") == 0) {
        std::strcpy(name, "COM1");
        return 1;
    }
    if (CompareNoCase(name, "Printer") == 0) {
        std::strcpy(name, "COM2");
        return 1;
    }
    return 0;
}

// The error text calls 0 the modem and 1 the printer, and the printer's old name is COM2; so 1
// selects COM2, as does 2.
int GetPortByChannel(int channel, PortRecord** port) {
    *port = nullptr;
    const char* name;
    switch (channel) {
        case 0: name = "COM1"; break;
        case 1:
        case 2: name = "COM2"; break;
        default: return kBadChannel;
    }
    *port = GetPortByName(name);
    return *port ? 0 : kPortNotAvailable;
}

int ZTKPortIsOpen(const PortRecord* port) {
    if (!port) {
        PrintNotice("BUG: ZTKPortIsOpen\r");
        return 0;
    }
    return port->isOpen;
}

PortRecord* GetTerminalPort() { return ports.terminalPort; }
void SetTerminalPort(PortRecord* port) { Select(&ports.terminalPort, port); }
PortRecord* GetOperationsPort() { return ports.operationsPort; }
void SetOperationsPort(PortRecord* port) { Select(&ports.operationsPort, port); }

int MakeTerminalPortReady(int alert, PortRecord** port) {
    *port = nullptr;
    PortRecord* terminal = ports.terminalPort;
    if (!terminal) {
        if (alert) ReportError(kNoTerminalPort);
        return kNoTerminalPort;
    }
    if (terminal->isOpen) {
        *port = terminal;
        return 0;
    }
    PortRecord* opened = nullptr;
    if (const int error = OpenPortByName(terminal->name, &opened)) {
        if (alert) ReportError(error);
        return error;
    }
    *port = opened;
    return 0;
}

}  // namespace ztk
