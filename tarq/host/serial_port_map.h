// The serial ports the library will find, as the host's `ports` command lists them: each port
// name with the device behind it, in the order the registry lists them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarq {

std::vector<std::pair<std::string, std::string>> SerialPortMap();

// Where that list comes from, for the user: "the device map /home/ada/.ztk2/devices", say.
std::string SerialPortMapSource();

}  // namespace tarq
