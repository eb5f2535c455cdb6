// Windows refuses a serial port's open with ERROR_ACCESS_DENIED when another program holds it; the
// port's own permissions are not what users meet there.
#include "device_access.h"

namespace tarq {

std::string DeviceAccessProblem(const std::string&) { return {}; }

}  // namespace tarq
