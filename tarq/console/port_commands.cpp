// Port commands: the device map the library's ports come from, and the faults the serial
// stand-in shows on request for what a pseudo-terminal cannot do (line errors, the CTS line).
#include <cmath>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "language/lexer.h"
#include "serial_devices.h"
#include "serial_faults.h"
#include "host/serial_port_map.h"

namespace tarq {

namespace {

bool ListPorts(Console& console, Host&, const std::string&) {
    const auto ports = SerialPortMap();
    if (ports.empty()) console.Print("No serial ports are mapped.");
    for (const auto& [name, device] : ports) console.Print(name + " -> " + device);
    return true;
}

struct FaultName {
    const char* name;
    PlatformSerialFault fault;
};

const FaultName kFaults[] = {
    {"lineerror", PLATFORM_FAULT_LINE_ERRORS},
    {"cts", PLATFORM_FAULT_CTS},
    {"writepending", PLATFORM_FAULT_WRITE_PENDING_POLLS},
    {"setcommstate", PLATFORM_FAULT_SET_COMM_STATE},
    {"setcommtimeouts", PLATFORM_FAULT_SET_COMM_TIMEOUTS},
    {"closehandle", PLATFORM_FAULT_CLOSE_HANDLE},
    {"modemstatus", PLATFORM_FAULT_MODEM_STATUS},
    {"readspend", PLATFORM_FAULT_READS_PEND},
};

// "fault PORT KIND VALUE" or "fault clear".
bool SetFault(Console& console, Host&, const std::string& arguments) {
    Lexer lexer(arguments);
    if (lexer.Peek().Is(TokenKind::kName) && SameName(lexer.Peek().text, "clear")) {
        lexer.Next();
        if (lexer.AtEnd()) {
            PlatformClearSerialFaults();
            return true;
        }
    } else if (lexer.Peek().Is(TokenKind::kName)) {
        const std::string port = lexer.Next().text;
        const std::string kind = lexer.Peek().Is(TokenKind::kName) ? lexer.Next().text : std::string();
        const Token value = lexer.Next();
        const bool whole = value.Is(TokenKind::kNumber) && value.number == std::trunc(value.number) &&
                           std::fabs(value.number) < 0x1p62;
        for (const FaultName& fault : kFaults)
            if (whole && lexer.AtEnd() && SameName(kind, fault.name)) {
                PlatformSetSerialFault(port.c_str(), fault.fault, static_cast<long long>(value.number));
                return true;
            }
    }
    std::string kinds;
    for (const FaultName& fault : kFaults) kinds += std::string(kinds.empty() ? "" : "|") + fault.name;
    console.Fail("error: usage: fault PORT " + kinds + " VALUE, or fault clear");
    return false;
}

const HostCommand kCommands[] = {
    {"ports", "ports",
     "list the device map: each port name the library sees and the device it opens (see --devices, "
     "--loopback)",
     &ListPorts},
    {"fault", "fault PORT KIND VALUE | fault clear",
     "make the port's device show a fault: lineerror FLAGS (CE_* flags for the next error query), cts "
     "-1|0|1, writepending POLLS, setcommstate|setcommtimeouts|closehandle|modemstatus WIN32ERROR, "
     "readspend 0|1; clear undoes them all",
     &SetFault},
};

}  // namespace

std::span<const HostCommand> PortCommands() { return kCommands; }

}  // namespace tarq
