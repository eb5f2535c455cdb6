// --trace-serial. The file is opened here as the library will open it (the wide-path C runtime
// open, appending), so that a file that cannot be written is told on standard error before the
// library starts rather than in the session's output.
#include "host/serial_trace.h"

#include <cstdio>

#include "host/append_file.h"
#include "win32.h"

namespace tarq {

namespace {
constexpr const char* kTraceVariable = "ZTK2_TRACE";
}  // namespace

bool ChooseSerialTrace(const std::string& file, std::string* problem) {
    SetEnvironmentVariableA(kTraceVariable, nullptr);
    std::FILE* trace = OpenForAppending(file, problem);
    if (!trace) return false;
    std::fclose(trace);
    if (!SetEnvironmentVariableA(kTraceVariable, file.c_str())) {
        *problem = "the environment cannot hold it";
        return false;
    }
    return true;
}

}  // namespace tarq
