// --trace-serial: the traffic trace of the library tarq loads, asked for through the environment
// variable the library reads when it starts.
#pragma once

#include <string>

namespace tarq {

// Makes sure the file can be appended to, then names it in ZTK2_TRACE: true, or false with the
// reason in *problem (the variable is then removed, so the library starts without a trace and
// the failure is told only once, by tarq).
bool ChooseSerialTrace(const std::string& file, std::string* problem);

}  // namespace tarq
