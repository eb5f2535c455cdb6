// Port commands: the device map the library's ports come from, and the faults the serial
// stand-in shows on request (fault_command_*.cpp: what the command can do depends on the OS).
#include <string>

#include "commands.h"
#include "console.h"
#include "fault_command.h"
#include "host/serial_port_map.h"

namespace tarq {

namespace {

bool ListPorts(Console& console, Host&, const std::string&) {
    const auto ports = SerialPortMap();
    if (ports.empty()) console.Print("No serial ports are mapped.");
    for (const auto& [name, device] : ports) console.Print(name + " -> " + device);
    return true;
}

const HostCommand kCommands[] = {
    {"ports", "ports",
     "list the device map: each port name the library sees and the device it opens (see --devices, "
     "--loopback)",
     &ListPorts},
    kFaultCommand,
};

}  // namespace

std::span<const HostCommand> PortCommands() { return kCommands; }

}  // namespace tarq
