// Test mode: the command-line operations write into and read back from a memory block, the
// test buffer, instead of the port.
#pragma once

#include <cstdint>

#include "ports/port_record.h"

namespace ztk {

int GetTestMode();
void SetTestMode(int on);

// The operations' writes and reads: to the test buffer in test mode, else to the port (write
// all and read).
int TestModeWrite(PortRecord* port, std::uint32_t deadline, const void* data, std::uint64_t n);
int TestModeRead(PortRecord* port, std::uint32_t deadline, void* destination, std::uint64_t* count);

// The test buffer in the host's history: its size, then a hex or text dump.
void DumpTestBuffer();

}  // namespace ztk
