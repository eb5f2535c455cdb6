// Which Windows errors mean "the device went away": a USB adapter pulled out, an instrument
// switched off, a line hung up. Both the library (which then lets go of the device and waits for
// it) and the host (whose hint says what to do) decide it here, so they never disagree, and the
// same codes count on Windows, under Wine and on the POSIX stand-in.
#pragma once

// Only errors a read, a write or a status query gives on a device that has gone count here:
// a refused setting or an unsupported call (ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION, which
// a working virtual port gives for its modem lines) says nothing about the device being there.
inline bool WindowsErrorMeansDeviceGone(unsigned long error) {
    switch (error) {
        case 21:    // ERROR_NOT_READY: Wine, and usbser, once the far end or the adapter is gone
        case 22:    // ERROR_BAD_COMMAND: a removed USB adapter's status query
        case 31:    // ERROR_GEN_FAILURE: a removed adapter's read or write; the POSIX hang-up
        case 55:    // ERROR_DEV_NOT_EXIST
        case 109:   // ERROR_BROKEN_PIPE: Wine's pending read when the line hangs up
        case 433:   // ERROR_NO_SUCH_DEVICE
        case 1167:  // ERROR_DEVICE_NOT_CONNECTED
            return true;
        default:
            return false;
    }
}
