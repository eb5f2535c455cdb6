// Whether the user may open a port's device at all. The system's refusal of an open says only that
// access was denied, which for a serial port is most often another program holding it; a device
// the user has no permission for is told apart here, with what to do about it.
#pragma once

#include <string>

namespace tarq {

// "Permission denied: ..." naming the group that owns the device and how to join it, when the
// device's permissions keep this user out; empty when they let the user in or nothing can be told
// (Windows: a denied open there is a port in use).
std::string DeviceAccessProblem(const std::string& device);

}  // namespace tarq
