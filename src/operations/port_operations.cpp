// The port management operations: the list of registered ports, opening and closing a port by
// name, and choosing the terminal port and the operations port.
#include <cstring>

#include "host/host_calls.h"
#include "host/helpers.h"
#include "operations/framework.h"
#include "operations/operations.h"
#include "operations/parameter_blocks.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"

namespace ztk {

namespace {

constexpr int kPortListLength = 1023;

// Reports the selection in S_ZTK, then, when a name was given, selects that port or none.
int SelectPort(const PortNameBlock& block, PortSelection selection) {
    ReportSelectedPort(selection);
    if (!block.portNamePresent) return 0;
    char name[kPortNameSize];
    if (const int error = CheckPortName(block.portName, name, true)) return error;
    PortRecord* port = CompareNoCase(name, "None") == 0 ? nullptr : GetPortByName(name);
    if (selection == PortSelection::kTerminal)
        SetTerminalPort(port);
    else
        SetOperationsPort(port);
    return 0;
}

}  // namespace

int ExecuteZTKGetPortList2(void* parameters) {
    const auto& block = *static_cast<const GetPortListBlock*>(parameters);
    char text[kPortListLength + 1];
    int result = 0;
    // A port the scan finds can be chosen at once; the ports already known keep their records.
    if (block.scanPresent) result = AddAppearedPorts();
    const int listed = GetPortNamesText(text, kPortListLength);
    if (result == 0) result = listed;
    StoreOutputString("S_ZTK", text);
    return result;
}

int ExecuteZTKOpenPort2(void* parameters) {
    const auto& block = *static_cast<const PortNameBlock*>(parameters);
    char name[kPortNameSize];
    if (const int error = CheckPortName(block.portName, name, false)) return error;
    PortRecord* port = nullptr;
    return OpenPortByName(name, &port);
}

int ExecuteZTKClosePort2(void* parameters) {
    const auto& block = *static_cast<const PortNameBlock*>(parameters);
    char name[kPortNameSize];
    if (const int error = CheckPortName(block.portName, name, false)) return error;
    return ClosePortByName(name);
}

int ExecuteZTKTerminalPort2(void* parameters) {
    return SelectPort(*static_cast<const PortNameBlock*>(parameters), PortSelection::kTerminal);
}

int ExecuteZTKOperationsPort2(void* parameters) {
    return SelectPort(*static_cast<const PortNameBlock*>(parameters), PortSelection::kOperations);
}

}  // namespace ztk
