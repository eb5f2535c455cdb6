// ZTKWrite2 and ZTKWriteWave2: a string sent as it is, and waves sent as the columns of a text
// table, one line per point number: a leader, each wave's value formatted and followed by a
// separator (the last one dropped), and a terminator. Whole lines are gathered into one block
// and go out together, so a long table costs one port write per block, not one per point.
#include <cstring>

#include "data/number_types.h"
#include "data/waves.h"
#include "host/helpers.h"
#include "host/host_calls.h"
#include "host/memory.h"
#include "operations/framework.h"
#include "operations/number_format.h"
#include "operations/operations.h"
#include "operations/parameter_blocks.h"
#include "ports/test_mode.h"

namespace ztk {

namespace {

constexpr std::int64_t kFormatMax = 15;
constexpr std::int64_t kTextPartMax = 255;
constexpr std::int64_t kLineMax = 100'000;

// A leader, separator or terminator: all the bytes given, zero bytes included.
struct TextPart {
    char bytes[kTextPartMax + 1];
    std::int64_t length;
};

// A part of /F that was given replaces its default.
int TakeTextPart(Handle text, std::int32_t set, TextPart* part) {
    if (!set) return 0;
    if (const int error = HandleToCString(text, part->bytes, kTextPartMax)) return error;
    part->length = GetHandleSize(text);
    return 0;
}

// One line of the table, in a block allocated once for the run.
class Line {
public:
    Line() : bytes_(NewPtr(kLineMax + 1)) {}
    ~Line() { DisposePtr(bytes_); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    bool Allocated() const { return bytes_ != nullptr; }
    const char* Data() const { return bytes_; }
    std::int64_t Length() const { return length_; }
    void Clear() { length_ = 0; }

    // 2006, with nothing appended, when the line would grow beyond kLineMax bytes.
    int Append(const char* bytes, std::int64_t count) {
        if (count > kLineMax - length_) return kStringTooLong;
        if (count > 0) std::memcpy(bytes_ + length_, bytes, static_cast<std::size_t>(count));
        length_ += count;
        return 0;
    }
    int Append(const TextPart& part) { return Append(part.bytes, part.length); }
    void DropLast(std::int64_t count) { length_ = count < length_ ? length_ - count : 0; }

private:
    Ptr bytes_;
    std::int64_t length_ = 0;
};

// Finished lines waiting to go out together. The lines before a failure go out before it is
// reported, so the line gives the same bytes in the same order as one write per line would.
class Batch {
public:
    Batch(PortRecord* port, std::uint32_t deadline) : port_(port), deadline_(deadline), bytes_(NewPtr(kCapacity)) {}
    ~Batch() { DisposePtr(bytes_); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    int Add(const Line& line) {
        const std::int64_t length = line.Length();
        // Without a block (the host had none to give) every line goes out on its own.
        const std::int64_t capacity = bytes_ ? kCapacity : 0;
        if (length > capacity - length_)
            if (const int error = Flush()) return error;
        if (length > capacity) return Write(line.Data(), length);
        std::memcpy(bytes_ + length_, line.Data(), static_cast<std::size_t>(length));
        length_ += length;
        return 0;
    }

    int Flush() {
        const std::int64_t length = length_;
        length_ = 0;
        return Write(bytes_, length);
    }

private:
    static constexpr std::int64_t kCapacity = 64 * 1024;

    int Write(const char* data, std::int64_t length) {
        return length > 0 ? TestModeWrite(port_, deadline_, data, static_cast<std::uint64_t>(length)) : 0;
    }

    PortRecord* port_;
    std::uint32_t deadline_;
    Ptr bytes_;
    std::int64_t length_ = 0;
};

struct TableWriter {
    const NumericFormat& format;
    const TextPart& separator;
    Line& line;

    int AppendValue(double value) {
        char text[kFormattedNumberMax + 1];
        const std::size_t length = FormatNumber(format, value, text, sizeof text);
        if (const int error = line.Append(text, static_cast<std::int64_t>(length))) return error;
        return line.Append(separator);
    }

    int AppendText(WaveHandle wave, const std::int64_t indices[kDimensionIndexCount]) {
        Handle text = NewHandle(0);
        if (!text) return kNoMemory;
        int error = ReadTextPoint(wave, indices, text);
        if (!error) error = line.Append(*text, GetHandleSize(text));
        DisposeHandle(text);
        return error ? error : line.Append(separator);
    }

    int AppendPoint(WaveHandle wave, std::int64_t point) {
        std::int64_t indices[kDimensionIndexCount] = {point};
        const int type = GetWaveNumberType(wave);
        if (type == kTextType) return AppendText(wave, indices);
        double value[2] = {};
        if (const int error = ReadNumericPoint(wave, indices, value)) return error;
        if (const int error = AppendValue(value[0])) return error;
        return type & kComplexBit ? AppendValue(value[1]) : 0;
    }
};

}  // namespace

int ExecuteZTKWrite2(void* parameters) {
    const auto& block = *static_cast<const WriteBlock*>(parameters);
    PortOperation operation;
    if (const int error = BeginPortOperation(block.timeOut, &operation)) return error;
    const Handle text = block.str;
    if (!text) return kNullStringHandle;
    const std::int64_t size = GetHandleSize(text);
    const int result = TestModeWrite(operation.port, operation.deadline, *text, static_cast<std::uint64_t>(size));
    return EndPortOperation(Direction::kWrite, result == 0 ? 1 : 0, result, block.quietPresent);
}

int ExecuteZTKWriteWave2(void* parameters) {
    const auto& block = *static_cast<const WriteWaveBlock*>(parameters);
    PortOperation operation;
    if (const int error = BeginPortOperation(block.timeOut, &operation)) return error;
    char formatText[kFormatMax + 1] = "%g";
    TextPart leader{"", 0};
    TextPart separator{"\t", 1};
    TextPart terminator{"\r", 1};
    if (block.numericFormatSet) {
        if (const int error = HandleToCString(block.numericFormat, formatText, kFormatMax)) return error;
    }
    if (const int error = TakeTextPart(block.leader, block.leaderSet, &leader)) return error;
    if (const int error = TakeTextPart(block.separator, block.separatorSet, &separator)) return error;
    if (const int error = TakeTextPart(block.terminator, block.terminatorSet, &terminator)) return error;
    std::int64_t start = 0;
    std::int64_t end = 0;
    if (const int error = PointRange(block.range, block.waves.waves[0], &start, &end)) return error;
    NumericFormat format;
    if (const int error = CheckNumericFormat(formatText, &format)) return error;
    Line line;
    if (!line.Allocated()) return kNoMemory;

    TableWriter writer{format, separator, line};
    Batch batch(operation.port, operation.deadline);
    int result = ForEachPoint(start, end, [&](std::int64_t point) {
        line.Clear();
        if (const int error = line.Append(leader)) return error;
        const auto appendPoint = [&](WaveHandle wave) { return writer.AppendPoint(wave, point); };
        if (const int error = ForEachWave(block.waves, appendPoint)) return error;
        line.DropLast(separator.length);
        if (const int error = line.Append(terminator)) return error;
        return batch.Add(line);
    });
    // The lines before a failure still go out. A write that failed emptied the batch; a failing
    // flush wins, as the write of an earlier line would have failed before the later line did.
    if (const int flushed = batch.Flush()) result = flushed;
    return EndPortOperation(Direction::kWrite, 0, result, block.quietPresent);
}

}  // namespace ztk
