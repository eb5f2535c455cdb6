// The device map on Windows: there is none to make. Wine's registry (or Windows' own) lists the
// COM ports, so --devices and --loopback are refused rather than quietly ignored.
#include "device_map.h"

namespace tarq {

DeviceMapDirectory::~DeviceMapDirectory() = default;

bool DeviceMapDirectory::Prepare(const std::string& chosen, bool needOne, std::string* problem) {
    if (chosen.empty() && !needOne) return true;
    if (problem)
        *problem = "--devices and --loopback need the POSIX platform's device map; on Windows the "
                   "registry lists the COM ports";
    return false;
}

}  // namespace tarq

namespace tarq {

bool DeviceMapDirectory::EnterForSession(const std::string& device, std::string*, std::string* problem) {
    *problem = device + " is not a port name: on Windows give the COM port's name (COM3), as ports lists them";
    return false;
}

}  // namespace tarq
