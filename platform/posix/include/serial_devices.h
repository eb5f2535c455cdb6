// The device map: which port names the registry lists under HARDWARE\DEVICEMAP\SERIALCOMM and
// which device each one opens. It is the directory named by ZTK2_DEVICES (when set, even if it
// is missing or empty), else ~/.ztk2/devices when that exists, else the kernel's own serial
// devices numbered COM1, COM2, ... . In a directory each entry is a link named like the port
// (COM3 -> /dev/ttyUSB0).
#pragma once

#include "win32.h"

typedef void (*PlatformSerialDeviceVisitor)(void* context, const char* name, const char* device);

// Visits every port of the map in force, in the order the registry lists them.
PLATFORM_API void PlatformListSerialDevices(PlatformSerialDeviceVisitor visitor, void* context);

// The kernel's serial devices as a class directory shows them (normally /sys/class/tty), each
// named `devDirectory`/NAME: those with hardware behind them, without the UART slots that have
// no chip, UARTs first. For tests with a made-up class directory.
PLATFORM_API void PlatformListKernelSerialDevices(const char* classDirectory, const char* devDirectory,
                                                  PlatformSerialDeviceVisitor visitor, void* context);

// Bytes read from or written to serial ports so far, all ports together: lets the host tell an
// idle message that moved data (a transfer under way) from one that found the line quiet.
PLATFORM_API unsigned long long PlatformSerialBytesMoved(void);
// ReadFile calls on serial ports so far, all ports together: for tests of how often the
// library asks the system for input.
PLATFORM_API unsigned long long PlatformSerialReadRequests(void);
