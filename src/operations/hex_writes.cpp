// ZTKWriteHex2 and ZTKWriteHexWave2: numbers sent as fixed-width groups of hexadecimal digits,
// back to back, and the points of waves sent as lines of such groups, one line per point number.
#include <cstring>

#include "data/number_types.h"
#include "data/waves.h"
#include "host/helpers.h"
#include "host/host_calls.h"
#include "host/memory.h"
#include "operations/framework.h"
#include "operations/hex_reads.h"
#include "operations/operations.h"
#include "ports/test_mode.h"

namespace ztk {

namespace {

constexpr std::int64_t kMaxPartLength = 255;
constexpr std::size_t kMaxLineLength = 100000;

// A line of text in a block of kMaxLineLength + 1 bytes; an append that would make it longer
// fails with 2006 and leaves it as it was.
struct Line {
    char* text;
    std::size_t length;

    int Append(const char* part, std::size_t partLength) {
        if (partLength > kMaxLineLength - length) return kStringTooLong;
        std::memcpy(text + length, part, partLength);
        length += partLength;
        return 0;
    }
    int Append(const char* part) { return Append(part, std::strlen(part)); }
};

// A part of /F, when given, replaces its default (empty).
int CopyFormatPart(std::int32_t set, Handle handle, char (&part)[kMaxPartLength + 1]) {
    part[0] = '\0';
    return set ? HandleToCString(handle, part, kMaxPartLength) : 0;
}

// One point number across the waves: leader, each value and its separator (a complex wave gives
// two values), the last separator taken off again, then the terminator.
int BuildHexLine(const WaveList& waves, std::int64_t p, HexWidth width, const char* leader, const char* separator,
                 const char* terminator, Line* line) {
    line->length = 0;
    if (const int error = line->Append(leader)) return error;
    const int error = ForEachWave(waves, [&](WaveHandle wave) {
        const int type = GetWaveNumberType(wave);
        if (type == kTextType) return kHexTextWave;
        std::int64_t indices[kDimensionIndexCount] = {};
        indices[0] = p;
        double value[2] = {0, 0};
        if (const int failed = ReadNumericPoint(wave, indices, value)) return failed;
        const int parts = type & kComplexBit ? 2 : 1;
        for (int part = 0; part < parts; ++part) {
            char digits[64];
            FormatHex(value[part], width, digits, sizeof digits);
            if (const int failed = line->Append(digits)) return failed;
            if (const int failed = line->Append(separator)) return failed;
        }
        return 0;
    });
    if (error) return error;
    const std::size_t separatorLength = std::strlen(separator);
    line->length = line->length > separatorLength ? line->length - separatorLength : 0;
    return line->Append(terminator);
}

}  // namespace

int ExecuteZTKWriteHex2(void* parameters) {
    const auto& block = *static_cast<const WriteHexBlock*>(parameters);
    PortOperation operation;
    if (const int error = BeginPortOperation(block.timeOut, &operation)) return error;
    const HexWidth width = HexWidthOf(block.wordPresent, block.longPresent);

    int count = 0;
    int error = 0;
    for (int i = 0; i < kMaxRepeats && block.numbers.set[i]; ++i) {
        char digits[32];
        const std::size_t length = FormatHex(block.numbers.numbers[i], width, digits, sizeof digits);
        error = TestModeWrite(operation.port, operation.deadline, digits, length);
        if (error) break;
        ++count;
    }
    return EndPortOperation(Direction::kWrite, count, error, block.quietPresent);
}

int ExecuteZTKWriteHexWave2(void* parameters) {
    const auto& block = *static_cast<const WriteHexWaveBlock*>(parameters);
    PortOperation operation;
    if (const int error = BeginPortOperation(block.timeOut, &operation)) return error;
    char leader[kMaxPartLength + 1];
    char separator[kMaxPartLength + 1];
    char terminator[kMaxPartLength + 1];
    if (const int error = CopyFormatPart(block.leaderSet, block.leader, leader)) return error;
    if (const int error = CopyFormatPart(block.separatorSet, block.separator, separator)) return error;
    if (const int error = CopyFormatPart(block.terminatorSet, block.terminator, terminator)) return error;
    const HexWidth width = HexWidthOf(block.wordPresent, block.longPresent);
    std::int64_t start = 0;
    std::int64_t end = 0;
    if (const int error = PointRange(block.range, block.waves.waves[0], &start, &end)) return error;
    Line line{static_cast<char*>(NewPtr(kMaxLineLength + 1)), 0};
    if (!line.text) return kNoMemory;

    // A failing line is not written; the lines before it stay written.
    const int error = ForEachPoint(start, end, [&](std::int64_t p) {
        if (const int failed = BuildHexLine(block.waves, p, width, leader, separator, terminator, &line)) return failed;
        return TestModeWrite(operation.port, operation.deadline, line.text, line.length);
    });
    DisposePtr(line.text);
    return EndPortOperation(Direction::kWrite, 0, error, block.quietPresent);
}

}  // namespace ztk
