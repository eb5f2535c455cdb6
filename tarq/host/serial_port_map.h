// The serial ports the library will find, as the host's `ports` command lists them: each port
// name with the device behind it, in the order the registry lists them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarq {

std::vector<std::pair<std::string, std::string>> SerialPortMap();

}  // namespace tarq
