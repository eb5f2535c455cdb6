// Loopback ports on Windows: none. They are pseudo-terminal pairs entered in the POSIX device
// map, which Windows does not have; DeviceMapDirectory refuses first, so this is a backstop.
#include "loopback.h"

namespace tarq {

Loopback::~Loopback() = default;

bool Loopback::Start(const std::string&, const std::string&, std::string* problem) {
    if (problem) *problem = "loopback ports need POSIX pseudo-terminals";
    return false;
}

}  // namespace tarq
