// The fault command: serial faults shown on request, for tests of what a pseudo-terminal cannot
// do. Only the POSIX stand-in of the serial calls can show them; on Windows the command refuses.
#pragma once

#include "commands.h"

namespace tarq {

extern const HostCommand kFaultCommand;

}  // namespace tarq
