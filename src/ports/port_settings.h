// Opening, configuring and closing ports.
#pragma once

#include <cstdint>

#include "ports/port_record.h"

namespace ztk {

constexpr int kUnknownPortName = 10034;
constexpr int kPortMissing = 10041;
constexpr int kPortInUse = 10042;
constexpr std::int64_t kSmallestBufferSize = 32;
constexpr std::int64_t kLargestBufferSize = 100000000;

// Clamps the size and, on an open port, asks the driver for it; bufferSize ends as what the
// driver reports. Always 0.
int SetBufferSize(PortRecord* port, std::int64_t size);
// The record's settings into the open device (nothing when closed): 0 or a host code.
int ApplyPortSettings(PortRecord* port);
// Opens the port of that name (*port is its record, or null when there is none) and applies its
// settings: 0 (also when already open), 10034, 10041, 10042 or a host code.
int OpenPortByName(const char* name, PortRecord** port);
// 0 (also when not open), 10034, or a host code when the device refuses to close (still open).
int ClosePortByName(const char* name);
// I/O cancelled, device closed, input buffer released: 0, or a host code with the port left open.
int ClosePort(PortRecord* port);

}  // namespace ztk
