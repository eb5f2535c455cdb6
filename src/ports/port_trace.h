// The traffic trace: what went over the wire, for bug reports. With ZTK2_TRACE naming a file
// when the library starts, every chunk of bytes a port sends or receives, and each open, close,
// settings change, purge and error of a port, is appended to that file as one line of text
// (format in docs/ARCHITECTURE.md). Without it, the cost is the one Tracing() test per read or
// write.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "ports/port_record.h"

namespace ztk {

constexpr char kReceived = '<';
constexpr char kSent = '>';
constexpr const char* kTraceVariable = "ZTK2_TRACE";

extern std::FILE* traceFile;
inline bool Tracing() { return traceFile != nullptr; }

// Starts the trace into the file the environment names, if it names one; a file that cannot be
// opened is said in the history, once, and the library goes on without it.
void StartTraceFromEnvironment();
// Starts the trace into `path` (UTF-8), appending: true, or false with the reason in *reason.
bool StartTrace(const char* path, std::string* reason);
void StopTrace();

// While a batch lives, data lines gather in memory and are written when they reach 256 KB, with
// the next event line, at FlushTrace and at the batch's end, rather than one system write each:
// for a long read of many chunks, which must not cost more than twice the read.
void BeginTraceBatch();
void EndTraceBatch();
void FlushTrace();
class TraceBatch {
public:
    TraceBatch() : active_(Tracing()) {
        if (active_) BeginTraceBatch();
    }
    ~TraceBatch() {
        if (active_) EndTraceBatch();
    }
    TraceBatch(const TraceBatch&) = delete;
    TraceBatch& operator=(const TraceBatch&) = delete;

private:
    bool active_;
};

// One line for the bytes (several for a long chunk); direction kReceived or kSent.
void TraceBytes(const PortRecord* port, char direction, const void* data, std::size_t count);
// One line of what happened to the port, in printf form: "open", "purge rx tx", ...
void TraceEvent(const PortRecord* port, const char* format, ...);

}  // namespace ztk
