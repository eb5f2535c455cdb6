// The serial ports on POSIX: the platform's device map.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "serial_devices.h"
#include "serial_port_map.h"

namespace tarq {

namespace {

void Add(void* context, const char* name, const char* device) {
    static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(name, device);
}

}  // namespace

std::string SerialPortMapSource() {
    // As the platform chooses: ZTK2_DEVICES when set, else ~/.ztk2/devices when it exists.
    if (const char* chosen = std::getenv("ZTK2_DEVICES")) return std::string("the device map ") + chosen;
    std::error_code error;
    if (const char* home = std::getenv("HOME"); home && *home) {
        const std::string directory = std::string(home) + "/.ztk2/devices";
        if (std::filesystem::is_directory(directory, error)) return "the device map " + directory;
    }
    return "no device map: the machine's serial devices, numbered COM1, COM2, ...";
}

std::vector<std::pair<std::string, std::string>> SerialPortMap() {
    std::vector<std::pair<std::string, std::string>> ports;
    PlatformListSerialDevices(&Add, &ports);
    return ports;
}

}  // namespace tarq
