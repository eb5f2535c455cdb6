// Bytes moved on POSIX: what the platform's serial ports have read and written.
#include "io_activity.h"

#include "serial_devices.h"

namespace tarq {

std::uint64_t IoBytesMoved() { return PlatformSerialBytesMoved(); }

}  // namespace tarq
