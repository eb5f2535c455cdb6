// The faults of serial_faults.h as the serial calls consult them.
#pragma once

#include <string>

namespace platform {

long long SerialFault(const std::string& port, int fault);
void SetSerialFault(const std::string& port, int fault, long long value);
// Reads the fault and sets it to `value` in one step (line errors are reported once).
long long TakeSerialFault(const std::string& port, int fault, long long value);

}  // namespace platform
