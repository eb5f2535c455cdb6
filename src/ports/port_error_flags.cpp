// The line-status flags a port gathers for the two status channels, kept until a channel's
// query clears them or the port's I/O is cancelled with them.
#include "ports/port_io.h"

namespace ztk {

void ClearErrorFlags(PortRecord* port) {
    port->errorFlags[0] = 0;
    port->errorFlags[1] = 0;
}

std::uint32_t GetErrorFlags(const PortRecord* port, int channel) {
    return channel == 0 || channel == 1 ? port->errorFlags[channel] : 0;
}

void OrErrorFlags(PortRecord* port, int channel, std::uint32_t flags) {
    if (channel == 0 || channel == 1) port->errorFlags[channel] |= flags;
}

}  // namespace ztk
