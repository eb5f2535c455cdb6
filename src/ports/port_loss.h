// A device that goes away (an adapter pulled out, an instrument switched off, a line hung up) is
// let go at once: its handle is closed, so that the system can give the adapter back under the
// same name, while the port's record, settings and selections stay. The port then waits for its
// device; the next use opens it again (port_open.cpp). Which failures mean "gone" is decided in
// device_gone.h, for the library and the host alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/port_record.h"

namespace ztk {

constexpr std::int16_t kDevicePresent = 0;
constexpr std::int16_t kDeviceLost = 1;        // found gone; its handle goes when the call under way ends
constexpr std::int16_t kWaitingForDevice = 2;  // let go; the next use reopens it
constexpr std::size_t kLossTextSize = kPortNameSize * 2 + 64;

// The host code of the Windows error a read, write or status query of the port failed with; an
// error that means the device went away marks the port lost.
int PortFailure(PortRecord* port, unsigned long windowsError);
// Where a call on the port ends, once nothing of its is under way: a port marked lost lets go of
// its device (requests ended, handle closed, the bytes already taken in kept for the next read),
// says so in one trace line and, unless the terminal window watches it, one notice in the
// history. Answers `result`, so that a call passes its own code on unchanged.
int LetGoIfLost(PortRecord* port, int result);
// After a call that found nothing to read: whether the device still answers a status query. One
// that fails as a gone device does is let go, as above.
bool DeviceStillAnswers(PortRecord* port);

bool WaitingForDevice(const PortRecord* port);
// COM3 (/dev/ttyUSB0) went away: unplugged or switched off?  (without the device when the
// system named none)
void DescribeLoss(const PortRecord* port, char text[kLossTextSize]);

// For opening. A port that opened and took its settings: remembers the system's name for its
// device; a port that waited is back (one trace line).
void NoteOpened(PortRecord* port);
// A failed open of a waiting port means it is still gone: the code it was lost with (and, when
// the terminal window does not watch it, the notice again); any other port's failure stays.
int OpenFailure(PortRecord* port, int error);
// Whether a failed open is worth a trace line: not each retry while the port waits.
bool TraceOpenFailures(const PortRecord* port);
// The user closed the port: it no longer waits for its device.
void ForgetLoss(PortRecord* port);

}  // namespace ztk
