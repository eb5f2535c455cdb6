// Help examples on Windows: on the first port the registry lists, so that they can be typed as
// they stand; a machine without serial ports gets them on COM1.
#include "help_examples.h"
#include "host/serial_port_map.h"

namespace tarq {

ExamplePort HelpExamplePort() {
    const auto ports = SerialPortMap();
    // One line on an 80-column console: the example's lines follow it.
    if (ports.empty()) return {"COM1", "Example (COM1 stands for a port; this machine lists none):"};
    const std::string& port = ports.front().first;
    return {port, "Example (on " + port + ", a port of this machine):"};
}

}  // namespace tarq
