// --trace-serial. The file is opened here as the library will open it (the wide-path C runtime
// open, appending), so that a file that cannot be written is told on standard error before the
// library starts rather than in the session's output.
#include "host/serial_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "win32.h"

namespace tarq {

namespace {
constexpr const char* kTraceVariable = "ZTK2_TRACE";
}  // namespace

bool ChooseSerialTrace(const std::string& file, std::string* problem) {
    SetEnvironmentVariableA(kTraceVariable, nullptr);
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, file.c_str(), -1, nullptr, 0);
    std::vector<WCHAR> wide(static_cast<std::size_t>(units > 0 ? units : 1));
    if (file.empty() || units <= 0 ||
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, file.c_str(), -1, wide.data(), units) != units) {
        *problem = "not a file name this system can use";
        return false;
    }
    static const WCHAR kAppend[] = {'a', 'b', 0};
    std::FILE* trace = _wfopen(wide.data(), kAppend);
    if (!trace) {
        *problem = std::strerror(errno);
        return false;
    }
    std::fclose(trace);
    if (!SetEnvironmentVariableA(kTraceVariable, file.c_str())) {
        *problem = "the environment cannot hold it";
        return false;
    }
    return true;
}

}  // namespace tarq
