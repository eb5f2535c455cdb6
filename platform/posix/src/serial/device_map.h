// The device map in force (see serial_devices.h).
#pragma once

#include <string>
#include <vector>

namespace platform {

struct SerialDevice {
    std::string name;    // the port name, COM3
    std::string path;    // what to open: the map entry itself, or /dev/NAME
    std::string device;  // what it names: the link's target, or the device path
};

std::vector<SerialDevice> ListSerialDevices();
std::vector<SerialDevice> KernelSerialDevices(const std::string& classDirectory, const std::string& devDirectory);
// The port of that name, compared without regard to ASCII case as Windows compares device names.
bool FindSerialDevice(const char* name, SerialDevice* found);

}  // namespace platform
