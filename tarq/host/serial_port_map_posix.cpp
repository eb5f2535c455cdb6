// The serial ports on POSIX: the platform's device map.
#include "serial_devices.h"
#include "serial_port_map.h"

namespace tarq {

namespace {

void Add(void* context, const char* name, const char* device) {
    static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(name, device);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> SerialPortMap() {
    std::vector<std::pair<std::string, std::string>> ports;
    PlatformListSerialDevices(&Add, &ports);
    return ports;
}

}  // namespace tarq
