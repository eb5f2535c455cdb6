// The test-buffer dump on arbitrary contents: hex rows or text pieces, and the buffer left as it
// was (its text dump borrows one byte at the end for a terminator).
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/memory.h"
#include "ports/port_list.h"
#include "ports/test_mode.h"
#include "targets.h"

namespace ztk::fuzz {

int FuzzTestBufferDump(const std::uint8_t* data, std::size_t size) {
    tarq::Host& host = FuzzHost();
    std::string history;
    host.SetHistorySink([&history](const std::string& text) { history += text; });

    if (ports.testBuffer) ::DisposeHandle(ports.testBuffer);
    ports.testBuffer = tarq::NewHandleWithBytes(data, static_cast<std::int64_t>(size));
    FUZZ_CHECK(ports.testBuffer != nullptr);
    DumpTestBuffer();

    FUZZ_CHECK(::GetHandleSize(ports.testBuffer) == static_cast<std::int64_t>(size));
    FUZZ_CHECK(size == 0 || std::memcmp(*ports.testBuffer, data, size) == 0);
    FUZZ_CHECK(history.rfind("Number of bytes in buffer: " + std::to_string(size) + "\r", 0) == 0);
    // At most the size line and 25 rows or pieces, each ending its line.
    std::size_t lines = 0;
    for (const char c : history) lines += c == '\r';
    FUZZ_CHECK(lines <= 26);
    FUZZ_CHECK(history.back() == '\r');

    host.SetHistorySink([](const std::string&) {});
    return 0;
}

}  // namespace ztk::fuzz
