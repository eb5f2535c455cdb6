// ZTKGetModemLines2: every modem line of a port at once, the operations port or the /P port:
// V_ZTK the lines the device drives as GetCommModemStatus gives them (CTS 16, DSR 32, RI 64,
// DCD 128), S_ZTK each line by name, DTR and RTS as ZTK2 last set them ("CTS:1;DSR:0;...").
#include "host/host_calls.h"
#include "operations/framework.h"
#include "operations/operations.h"
#include "operations/parameter_blocks.h"
#include "ports/port_lines.h"
#include "ports/port_list.h"

namespace ztk {

int ExecuteZTKGetModemLines2(void* parameters) {
    const auto& block = *static_cast<const ModemLinesBlock*>(parameters);
    PortRecord* port = GetOperationsPort();
    if (block.portFlagPresent) {
        char name[kPortNameSize];
        if (const int error = CheckPortName(block.portName, name, false)) return error;
        port = GetPortByName(name);
    }
    if (!port) return kNoOperationsPort;
    DWORD lines = 0;
    if (const int error = ReadPortLines(port, &lines)) {
        const std::string text = LineRefusalText(port, error);
        if (!text.empty()) PrintNotice((text + "\r").c_str());
        return error;
    }
    StoreVZTK(static_cast<double>(lines));
    StoreOutputString("S_ZTK", LineStatesText(port, lines).c_str());
    return 0;
}

}  // namespace ztk
