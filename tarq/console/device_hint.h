// The hint for a port that cannot be opened because of what the device map gives it: the entry's
// device is missing, or is something other than a serial device (a regular file, /dev/null).
#pragma once

#include <string>

namespace tarq {

class Host;

// The map entries at fault, those the command line names (Modem and Printer too) when it names
// any, with what is wrong with each; the general hint for error 10041 when none is.
std::string DeviceHint(Host& host, const std::string& arguments);

// The hint for a port whose open was denied (error 10042): when the device's permissions keep the
// user out, that, with the group to join, for the ports the command line names; otherwise the
// general hint (another program holds the port).
std::string DeniedHint(Host& host, const std::string& arguments);

}  // namespace tarq
