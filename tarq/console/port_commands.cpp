// Port commands: the device map the library's ports come from.
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "serial_devices.h"

namespace tarq {

namespace {

void AddLine(void* context, const char* name, const char* device) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(name) + " -> " + device);
}

bool ListPorts(Console& console, Host&, const std::string&) {
    std::vector<std::string> lines;
    PlatformListSerialDevices(&AddLine, &lines);
    if (lines.empty()) console.Print("No serial ports are mapped.");
    for (const std::string& line : lines) console.Print(line);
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
