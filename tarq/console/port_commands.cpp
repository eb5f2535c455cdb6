// Port commands: the device map the library's ports come from.
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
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
};

}  // namespace

std::span<const HostCommand> PortCommands() { return kCommands; }

}  // namespace tarq
