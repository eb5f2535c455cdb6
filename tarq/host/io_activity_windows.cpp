// Bytes moved on Windows: the process's read and write transfer counts (serial ports and files).
#include "io_activity.h"

#include <windows.h>

namespace tarq {

std::uint64_t IoBytesMoved() {
    IO_COUNTERS counters{};
    if (!GetProcessIoCounters(GetCurrentProcess(), &counters)) return 0;
    return counters.ReadTransferCount + counters.WriteTransferCount;
}

}  // namespace tarq
