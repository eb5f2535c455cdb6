// The terminal window's watch on its port's device: a device that goes away is told at once,
// with the transfer it ends; while the port waits the window looks for the device once a
// second, takes it back when it returns and says so; keys typed meanwhile are not sent.
#pragma once

#include "ports/port_record.h"

namespace ztk {

// At idle, after the open terminal port's step: tells a loss that step found, and every few
// ticks asks the device whether it is still there (where a read on a gone device only waits).
void WatchTerminalDevice(PortRecord* port);
// At idle, for a terminal port that is not open: a port waiting for its device is told (once)
// and reopened once a second when it can be; "COM3 is back" then shows in the status area.
void WaitForTerminalDevice(PortRecord* port);
// A key typed on the terminal port: true when it must not be sent because the port waits for
// its device; the first such key of a wait says why.
bool KeyWaitsForDevice(PortRecord* port);

}  // namespace ztk
