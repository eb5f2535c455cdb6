// Port commands: the device map the library's ports come from, and the faults the serial
// stand-in shows on request (fault_command_*.cpp: what the command can do depends on the OS).
#include <cstdlib>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "fault_command.h"
#include "host/host.h"
#include "host/serial_port_details.h"
#include "host/serial_port_map.h"
#include "language/lexer.h"

namespace tarq {

namespace {

// "driver ftdi_sio, USB 0403:6001, maker FTDI, product FT232R USB UART, serial A9X1" with what is
// known; empty when nothing is.
std::string Identity(const SerialPortDetails& port) {
    std::string text;
    const auto add = [&text](const std::string& label, const std::string& value) {
        if (value.empty()) return;
        text += (text.empty() ? "" : ", ") + label + (label.empty() ? "" : " ") + value;
    };
    add("driver", port.driver);
    if (!port.vendorId.empty()) add("USB", port.vendorId + ":" + port.productId);
    add("maker", port.manufacturer);
    add("product", port.product);
    add("serial", port.serialNumber);
    return text;
}

// The first COMn that no port has.
std::string FreePortName(const std::vector<SerialPortDetails>& ports) {
    for (int number = 1;; ++number) {
        const std::string name = "COM" + std::to_string(number);
        bool taken = false;
        for (const SerialPortDetails& port : ports) taken = taken || SameName(port.name, name);
        if (!taken) return name;
    }
}

// The map in force (--devices sets ZTK2_DEVICES), else the one the platform looks for first.
std::string MapDirectoryForHint() {
    const char* chosen = std::getenv("ZTK2_DEVICES");
    return chosen && *chosen ? chosen : "~/.ztk2/devices";
}

bool ListPorts(Console& console, Host& host, const std::string&) {
    console.Note("ports from " + SerialPortMapSource());
    const std::vector<SerialPortDetails> ports = DescribeSerialPorts(host.Options().systemRoot);
    if (ports.empty() || ports.front().name.empty()) console.Print("No serial ports are mapped.");
    std::string unnamedExample;
    for (const SerialPortDetails& port : ports) {
        if (port.name.empty()) {
            console.Print("not mapped: " + port.device + (port.missing ? " (missing)" : ""));
            if (unnamedExample.empty()) unnamedExample = port.stablePath.empty() ? port.device : port.stablePath;
        } else {
            console.Print(port.name + " -> " + port.device + (port.missing ? " (missing)" : ""));
        }
        if (!port.friendlyName.empty()) console.Print("    " + port.friendlyName);
        if (const std::string identity = Identity(port); !identity.empty()) console.Print("    " + identity);
        // Worth saying only when the port is known by another path.
        if (!port.stablePath.empty() && port.stablePath != port.device) console.Print("    by id: " + port.stablePath);
    }
    if (!unnamedExample.empty())
        console.Hint("a device gets a port name from a link in the device map, e.g. ln -s " + unnamedExample + " " +
                     MapDirectoryForHint() + "/" + FreePortName(ports));
    return true;
}

const HostCommand kCommands[] = {
    {"ports", "ports",
     "list the serial ports: each port name the library sees, the device it opens and what the system "
     "knows of it (driver, USB IDs, maker, product, serial number, a stable /dev/serial/by-id path), "
     "then the serial devices no name leads to; on POSIX from the device map (see --devices, "
     "--loopback), on Windows from the registry and the system's device list",
     &ListPorts},
    kFaultCommand,
};

}  // namespace

std::span<const HostCommand> PortCommands() { return kCommands; }

}  // namespace tarq
