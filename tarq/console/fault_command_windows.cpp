// The fault command on Windows: the serial calls are the system's own, which show no fault on
// request, so the command says so and fails (a script that needs a fault cannot go on as if).
#include <string>

#include "console.h"
#include "fault_command.h"

namespace tarq {

namespace {

bool RefuseFault(Console& console, Host&, const std::string&) {
    console.Fail("error: fault: serial faults are shown by tarq's POSIX serial stand-in only, not by Windows");
    return false;
}

}  // namespace

const HostCommand kFaultCommand = {"fault", "fault PORT KIND VALUE | fault clear",
                                   "(POSIX only) make the port's device show a fault", &RefuseFault};

}  // namespace tarq
