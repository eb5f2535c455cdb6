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
// A write in two steps, so that the caller can prepare the next bytes while the port sends
// these: started after the one before has ended, and finished by TestModeFinishWrite before the
// data goes away. The test buffer takes the bytes at once, so there both steps are one.
int TestModeStartWrite(PortRecord* port, std::uint32_t deadline, const void* data, std::uint64_t n);
int TestModeFinishWrite(PortRecord* port, std::uint32_t deadline);

// The test buffer in the host's history: its size, then a hex or text dump.
void DumpTestBuffer();

}  // namespace ztk
