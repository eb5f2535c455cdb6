// The traffic trace. Lines are built in one reused buffer from tables (a traced 16 MB read must
// cost no more than the read itself) and written and flushed one by one, so that the file holds
// everything up to the last chunk even when the host goes down.
#include "ports/port_trace.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "data/paths.h"
#include "host/host_calls.h"
#include "win32.h"

namespace ztk {

std::FILE* traceFile = nullptr;

namespace {

using Clock = std::chrono::steady_clock;

// A longer chunk takes several lines, so that no line grows without end (a driver may hand over
// 100 MB at once).
constexpr std::size_t kBytesPerLine = 4096;
constexpr std::size_t kLongestEvent = 512;
constexpr int kLongestVariable = kLongestPath + 1;

Clock::time_point traceStart;
std::string traceName;  // as the user gave it, for the messages
std::string line;       // reused for every line

// Each byte as the text column shows it: printable ASCII as it is, `"` and `\` escaped, CR, LF
// and TAB as \r, \n and \t, everything else as \xNN.
struct TextForm {
    char characters[4];
    std::uint8_t length;
};

constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr std::array<TextForm, 256> MakeTextForms() {
    std::array<TextForm, 256> forms{};
    for (int byte = 0; byte < 256; ++byte) {
        TextForm& form = forms[static_cast<std::size_t>(byte)];
        const char named = byte == '\r' ? 'r' : byte == '\n' ? 'n' : byte == '\t' ? 't' : byte == '"' ? '"' : byte == '\\' ? '\\' : 0;
        if (named) {
            form = {{'\\', named, 0, 0}, 2};
        } else if (byte >= 0x20 && byte < 0x7F) {
            form = {{static_cast<char>(byte), 0, 0, 0}, 1};
        } else {
            form = {{'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 15]}, 4};
        }
    }
    return forms;
}

constexpr std::array<TextForm, 256> kTextForms = MakeTextForms();

// "TIME PORT " into the line: microseconds since the trace started, the port's name or "-".
void BeginLine(const PortRecord* port) {
    const long long micros =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - traceStart).count();
    char prefix[64 + kPortNameSize];
    const int length = std::snprintf(prefix, sizeof prefix, "%lld %s ", micros, port && port->name[0] ? port->name : "-");
    line.assign(prefix, static_cast<std::size_t>(length > 0 ? length : 0));
}

// What is not written yet: lines gather here while a batch runs, so that a long read of many
// chunks makes one system write per kBatchBytes rather than one per line.
constexpr std::size_t kBatchBytes = 256 * 1024;
std::string pending;
int batches = 0;

// The trace stops for good at the first failed write, and says so once.
void WritePending() {
    if (pending.empty() || !traceFile) return;
    const bool written = std::fwrite(pending.data(), 1, pending.size(), traceFile) == pending.size();
    pending.clear();
    if (written) return;
    const std::string reason = std::strerror(errno);
    std::fclose(traceFile);
    traceFile = nullptr;
    PrintNotice(("ZTK2: the traffic trace stopped: " + traceName + " cannot be written (" + reason + ").\r").c_str());
}

// Outside a batch, and for every event, the line goes to the file at once.
void WriteLine(const char* text, std::size_t length, bool event) {
    pending.append(text, length);
    if (event || batches == 0 || pending.size() >= kBatchBytes) WritePending();
}

// Two hex digits per byte, for copying two at a time.
constexpr std::array<std::array<char, 2>, 256> MakeHexPairs() {
    std::array<std::array<char, 2>, 256> pairs{};
    for (int byte = 0; byte < 256; ++byte) pairs[static_cast<std::size_t>(byte)] = {kHexDigits[byte >> 4], kHexDigits[byte & 15]};
    return pairs;
}

constexpr std::array<std::array<char, 2>, 256> kHexPairs = MakeHexPairs();

// Room for a line of kBytesPerLine bytes: the head, the hex column, the widest text column, the
// quotes and the line end.
constexpr std::size_t kLongestHead = 64 + kPortNameSize;
constexpr std::size_t kLongestDataLine = kLongestHead + 6 * kBytesPerLine + 4;
std::unique_ptr<char[]> dataLine;

void TraceChunk(const PortRecord* port, char direction, const unsigned char* bytes, std::size_t count) {
    BeginLine(port);
    char* out = dataLine.get();
    std::memcpy(out, line.data(), line.size());
    std::size_t at = line.size();
    at += static_cast<std::size_t>(std::snprintf(out + at, kLongestHead, "%c %zu ", direction, count));
    for (std::size_t i = 0; i < count; ++i, at += 2) std::memcpy(out + at, kHexPairs[bytes[i]].data(), 2);
    out[at++] = ' ';
    out[at++] = '"';
    for (std::size_t i = 0; i < count; ++i) {
        const TextForm& form = kTextForms[bytes[i]];
        std::memcpy(out + at, form.characters, 4);
        at += form.length;
    }
    out[at++] = '"';
    out[at++] = '\n';
    WriteLine(out, at, false);
}

}  // namespace

bool StartTrace(const char* path, std::string* reason) {
    StopTrace();
    WCHAR wide[kWidePathSize / 2];
    if (std::strlen(path) > static_cast<std::size_t>(kLongestPath) || WidenUtf8Text(path, kWidePathSize, wide) != 0) {
        *reason = "not a file name this system can use";
        return false;
    }
    static const WCHAR kAppend[] = {'a', 'b', 0};
    std::FILE* file = _wfopen(wide, kAppend);
    if (!file) {
        *reason = std::strerror(errno);
        return false;
    }
    dataLine.reset(new (std::nothrow) char[kLongestDataLine]);
    if (!dataLine || std::setvbuf(file, nullptr, _IONBF, 0) != 0) {
        std::fclose(file);
        *reason = std::strerror(ENOMEM);
        return false;
    }
    traceFile = file;
    traceName = path;
    traceStart = Clock::now();
    // The wall-clock time the trace's times count from, for matching it with other logs.
    char started[32] = "?";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* utc = std::gmtime(&now)) std::strftime(started, sizeof started, "%Y-%m-%dT%H:%M:%SZ", utc);
    TraceEvent(nullptr, "trace started %s", started);
    return true;
}

void StartTraceFromEnvironment() {
    char path[kLongestVariable];
    const DWORD length = GetEnvironmentVariableA(kTraceVariable, path, sizeof path);
    if (length == 0) return;
    std::string reason = "the name is too long";
    if (length < sizeof path && StartTrace(path, &reason)) return;
    const std::string named = length < sizeof path ? std::string(path) : std::string(kTraceVariable);
    PrintNotice(("ZTK2: no traffic trace: " + named + " cannot be opened for appending (" + reason + ").\r").c_str());
}

void StopTrace() {
    if (!traceFile) return;
    TraceEvent(nullptr, "trace stopped");
    if (traceFile) std::fclose(traceFile);
    traceFile = nullptr;
    line = std::string();
    pending = std::string();
    dataLine.reset();
}

void BeginTraceBatch() { ++batches; }

void EndTraceBatch() {
    if (--batches == 0) WritePending();
}

void FlushTrace() { WritePending(); }

void TraceBytes(const PortRecord* port, char direction, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t done = 0; done < count && traceFile; done += kBytesPerLine)
        TraceChunk(port, direction, bytes + done, count - done < kBytesPerLine ? count - done : kBytesPerLine);
}

void TraceEvent(const PortRecord* port, const char* format, ...) {
    if (!traceFile) return;
    BeginLine(port);
    char text[kLongestEvent];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length > 0) line.append(text, std::min(static_cast<std::size_t>(length), sizeof text - 1));
    line.push_back('\n');
    WriteLine(line.data(), line.size(), true);
}

}  // namespace ztk
