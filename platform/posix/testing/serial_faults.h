// Faults the serial stand-in shows on request, for what a pseudo-terminal cannot do: line
// errors, a clear-to-send line, a write that stays pending, refused settings, a failing close,
// and reads that go pending as they do under Wine. Faults are kept per port name (as the device
// map names the port) and apply to every handle open on that port, now or later.
#pragma once

#include "win32.h"

enum PlatformSerialFault {
    // CE_* flags that the next ClearCommError reports besides the device's own (then cleared).
    PLATFORM_FAULT_LINE_ERRORS = 1,
    // The clear-to-send line: -1 as the device reports it (the default), 0 off, 1 on.
    PLATFORM_FAULT_CTS = 2,
    // A write started now stays pending for this many polls by GetOverlappedResult; -1 until
    // the fault is changed. Each poll of a pending write counts one down.
    PLATFORM_FAULT_WRITE_PENDING_POLLS = 3,
    // Nonzero: the call fails with this Win32 error code.
    PLATFORM_FAULT_SET_COMM_STATE = 4,
    PLATFORM_FAULT_SET_COMM_TIMEOUTS = 5,
    PLATFORM_FAULT_CLOSE_HANDLE = 6,
    PLATFORM_FAULT_MODEM_STATUS = 7,
    // Nonzero: a read that finds nothing queued goes pending until a byte comes, instead of
    // completing at once with nothing (Wine 8 on a pty).
    PLATFORM_FAULT_READS_PEND = 8,
};

// Sets one fault of a port: 0, or -1 for an unknown fault.
PLATFORM_API int PlatformSetSerialFault(const char* portName, int fault, long long value);
// The fault's value now (the default when never set).
PLATFORM_API long long PlatformGetSerialFault(const char* portName, int fault);
// Every fault of every port back to its default.
PLATFORM_API void PlatformClearSerialFaults(void);

// The bytes received and not yet read on the open port of that name: its input queue, as
// ClearCommError counts them, and what the kernel holds that a full queue does not take in; -1
// when no such port is open. For tests
// that wait until what the far end sent has arrived.
PLATFORM_API long long PlatformSerialInputWaiting(const char* portName);
