// Test mode and the test buffer: a growable host handle that test-mode writes append to and
// test-mode reads take from the front of. It is made at the first test-mode write and lives
// until the library is unloaded.
#include "ports/test_mode.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host_calls.h"
#include "host/memory.h"
#include "ports/port_io.h"
#include "ports/port_list.h"

namespace ztk {

namespace {

// Returned when the buffer itself cannot be made; a buffer that exists but cannot grow gives
// SetHandleSize's own code instead.
constexpr int kNoMemory = 1;
// 25 rows of 16 bytes show at most the first 400 bytes of the buffer.
constexpr int kDumpRows = 25;   // hex rows of 16 bytes
constexpr int kDumpPieces = 25;  // text lines
constexpr int kRowBytes = 16;

// One control byte other than tab, line feed or carriage return makes the whole buffer binary;
// 0x7F and above pass as text. A zero byte counts as binary too, so TextDump can rely on its
// terminator being the first zero.
bool LooksBinary(const unsigned char* bytes, std::int64_t size) {
    for (std::int64_t i = 0; i < size; ++i)
        if (bytes[i] < 0x20 && bytes[i] != '\t' && bytes[i] != '\n' && bytes[i] != '\r') return true;
    return false;
}

void HexDump(const unsigned char* bytes, std::int64_t size) {
    for (int row = 0; row < kDumpRows && static_cast<std::int64_t>(row) * kRowBytes < size; ++row) {
        // A full row is 4 characters of row number and 16 times 3 of hex, 52 in all, which leaves
        // room for the terminator.
        char line[8 + 3 * kRowBytes];
        int length = std::snprintf(line, sizeof line, "%02d: ", row);
        const std::int64_t first = static_cast<std::int64_t>(row) * kRowBytes;
        for (std::int64_t i = first; i < size && i < first + kRowBytes; ++i)
            length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), "%02X ", bytes[i]);
        // The last byte's trailing space becomes the line end. The loop condition ensures that a
        // row has at least one byte.
        line[length - 1] = '\r';
        PrintNotice(line);
    }
}

void TextDump(Handle buffer, std::int64_t size) {
    // Room for a terminator, so that strchr stops at the end. The text pointer is taken from the
    // handle after this, because resizing can move the block.
    if (SetHandleSize(buffer, size + 1) != 0) return;
    (*buffer)[size] = '\0';
    const char* text = *buffer;
    for (int piece = 0; piece < kDumpPieces && *text; ++piece) {
        // Each piece keeps its own return; a last piece without one gets it added. "ab\rcd" prints
        // as "ab\r" and then "cd\r".
        const char* end = std::strchr(text, '\r');
        if (!end) {
            PrintNotice((std::string(text) + "\r").c_str());
            break;
        }
        PrintNotice(std::string(text, static_cast<std::size_t>(end - text + 1)).c_str());
        text = end + 1;
    }
    // Takes the terminator off again; otherwise the next read would return it as data and the next
    // write would land behind it.
    SetHandleSize(buffer, size);
}

}  // namespace

int GetTestMode() { return ports.testMode; }
void SetTestMode(int on) { ports.testMode = on; }

int TestModeWrite(PortRecord* port, std::uint32_t deadline, const void* data, std::uint64_t n) {
    if (!ports.testMode) return WriteChars(port, deadline, data, n);
    if (!ports.testBuffer) {
        ports.testBuffer = NewHandle(0);
        if (!ports.testBuffer) return kNoMemory;
    }
    // The old size is where the new bytes go: with 3 bytes held and n = 2, the buffer grows to 5
    // and the copy starts at offset 3. If growing fails, nothing is copied.
    const std::int64_t size = GetHandleSize(ports.testBuffer);
    if (const int error = SetHandleSize(ports.testBuffer, size + static_cast<std::int64_t>(n))) return error;
    if (n > 0) std::memcpy(*ports.testBuffer + size, data, static_cast<std::size_t>(n));
    return 0;
}

int TestModeStartWrite(PortRecord* port, std::uint32_t deadline, const void* data, std::uint64_t n) {
    return ports.testMode ? TestModeWrite(port, deadline, data, n) : StartWrite(port, deadline, data, n);
}

int TestModeFinishWrite(PortRecord* port, std::uint32_t deadline) {
    return ports.testMode ? 0 : FinishWriting(port, deadline);
}

int TestModeRead(PortRecord* port, std::uint32_t deadline, void* destination, std::uint64_t* count) {
    if (!ports.testMode) return ReadChars(port, deadline, destination, count);
    if (*count == 0) return 0;  // as on a port: nothing asked, nothing to wait for
    const std::int64_t available = ports.testBuffer ? GetHandleSize(ports.testBuffer) : 0;
    // The comparison is unsigned, so a huge *count cannot turn negative; it is cast only when it
    // is no larger than what is available. With 10 bytes held, asking for 4 takes 4, and asking
    // for 20 takes 10 and still returns 0.
    const std::int64_t take =
        static_cast<std::uint64_t>(available) < *count ? available : static_cast<std::int64_t>(*count);
    if (take <= 0) {
        *count = 0;  // nothing can arrive in the test buffer
        return kReadTimeout;
    }
    char* bytes = *ports.testBuffer;
    std::memcpy(destination, bytes, static_cast<std::size_t>(take));
    // The rest moves to the front before the handle shrinks, since shrinking cuts off the tail.
    // The two ranges can overlap, hence memmove.
    std::memmove(bytes, bytes + take, static_cast<std::size_t>(available - take));
    SetHandleSize(ports.testBuffer, available - take);
    *count = static_cast<std::uint64_t>(take);
    return 0;
}

void DumpTestBuffer() {
    if (!ports.testBuffer) {
        PrintNotice("ZTK2 Test Buffer is NULL.\r");
        return;
    }
    const std::int64_t size = GetHandleSize(ports.testBuffer);
    char line[64];
    std::snprintf(line, sizeof line, "Number of bytes in buffer: %lld\r", static_cast<long long>(size));
    PrintNotice(line);
    if (size == 0) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(*ports.testBuffer);
    if (LooksBinary(bytes, size))
        HexDump(bytes, size);
    else
        TextDump(ports.testBuffer, size);
}

}  // namespace ztk
