// ZTKRead2 and ZTKReadWave2: items of text from the operations port, each ended by a terminator
// character or a character count, into numeric and string variables, or point by point across
// numeric and text waves. A number is parsed out of its item; a text is the item itself.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "data/number_types.h"
#include "data/waves.h"
#include "host/helpers.h"
#include "host/host_calls.h"
#include "host/memory.h"
#include "operations/framework.h"
#include "operations/number_text.h"
#include "operations/operations.h"
#include "operations/parameter_blocks.h"
#include "ports/port_io.h"

namespace ztk {

namespace {

constexpr std::int64_t kDefaultMaxChars = 255;
constexpr std::int64_t kTerminatorsMax = 255;
constexpr int kBadMaxChars = 10050;
// The largest /N the error's text promises, below 2^63 - 1 so that maxChars + 1 still fits.
constexpr double kLargestMaxChars = 9.2e18;

// How items are read: their longest length, the deadline and the terminator set.
struct ItemRules {
    std::int64_t maxChars = kDefaultMaxChars;
    std::uint32_t deadline = 0;
    char terminators[kTerminatorsMax + 1] = ",\t\r";
};

// /N is a count of characters: a whole number, 0 included (every item is then empty). Anything
// else used to become an item of 0 characters, or of a few, with no word of the mistake.
int TakeItemRules(const NumberFlag& maxChars, std::uint32_t deadline, ItemRules* rules) {
    if (maxChars.present) {
        const double value = maxChars.value;
        if (!(value >= 0 && value <= kLargestMaxChars && value == std::trunc(value))) return kBadMaxChars;
        rules->maxChars = static_cast<std::int64_t>(value);
    }
    rules->deadline = deadline;
    return 0;
}

// /T's string becomes the terminator set. A zero byte ends every item anyway, so one in the
// string is dropped from the set instead of cutting off the characters after it.
int TakeTerminators(const StringFlag& flag, ItemRules* rules) {
    if (!flag.present) return 0;
    const Handle text = flag.text;
    if (const int error = HandleToCString(text, rules->terminators, kTerminatorsMax)) return error;
    const std::int64_t length = GetHandleSize(text);
    char* kept = rules->terminators;
    for (std::int64_t i = 0; i < length; ++i)
        if (rules->terminators[i] != '\0') *kept++ = rules->terminators[i];
    *kept = '\0';
    return 0;
}

struct ItemReader {
    PortRecord* port;
    const ItemRules& rules;
    GrowingItem& item;  // grows with what arrives, never to /N's size ahead of it
    ItemEnds ends = MakeItemEnds(rules.terminators);  // built once, not once per item
    std::int64_t count = 0;  // values parsed (each part of a complex one) and texts stored

    int ReadOne() { return ReadItem(port, rules.deadline, &item, rules.maxChars, ends); }

    // The items of one number: the real part, then for a complex one the imaginary part. Each
    // part counts as soon as it is parsed, even if the number is never stored.
    int ReadNumber(bool isComplex, double value[2]) {
        value[1] = 0;
        for (int part = 0; part < (isComplex ? 2 : 1); ++part) {
            if (const int error = ReadOne()) return error;
            value[part] = ParseNumber(item.Text());
            ++count;
        }
        return 0;
    }

    int ReadVariable(const char* name) {
        int type = 0;
        if (const int error = GetNamedVariableType(name, &type)) return error;
        if (type != kTextType) {
            double value[2];
            if (const int error = ReadNumber(type & kComplexBit, value)) return error;
            return StoreNumberInVariable(name, value[0], value[1]);
        }
        // What came before the read ended (a time-out, Ctrl+Break, a failed device) is kept,
        // though not counted.
        const int error = ReadOne();
        const int stored = StoreTextInVariable(name, item.Text(), static_cast<std::int64_t>(std::strlen(item.Text())));
        if (error) return error;
        if (stored) return stored;
        ++count;
        return 0;
    }

    int ReadPoint(WaveHandle wave, std::int64_t point, bool isFirstPoint) {
        std::int64_t indices[kDimensionIndexCount] = {point};
        const int type = GetWaveNumberType(wave);
        if (type == kTextType) {
            if (const int error = ReadOne()) return error;
            const std::size_t length = std::strlen(item.Text());
            Handle text = NewHandle(static_cast<std::int64_t>(length));
            if (!text) return kNoMemory;
            if (length > 0) std::memcpy(*text, item.Text(), length);
            const int error = WriteTextPoint(wave, indices, text);
            DisposeHandle(text);
            if (error) return error;
            ++count;
        } else {
            double value[2];
            if (const int error = ReadNumber(type & kComplexBit, value)) return error;
            if (const int error = WriteNumericPoint(wave, indices, value)) return error;
        }
        if (isFirstPoint) NotifyWaveChanged(wave);
        return 0;
    }
};

}  // namespace

int ExecuteZTKRead2(void* parameters) {
    const auto& block = *static_cast<const ReadBlock*>(parameters);
    PortOperation operation;
    if (const int error = BeginPortOperation(block.timeOut, &operation)) return error;
    ItemRules rules;
    if (const int error = TakeItemRules(block.maxChars, operation.deadline, &rules)) return error;
    if (const int error = TakeTerminators(block.terminator, &rules)) return error;
    GrowingItem item;
    if (!item.Room(1)) return kNoMemory;

    ItemReader reader{operation.port, rules, item};
    int result = 0;
    for (int i = 0; i < kMaxRepeats && block.varNames.set[i] && result == 0; ++i)
        result = reader.ReadVariable(block.varNames.names[i]);
    return EndPortOperation(Direction::kRead, static_cast<double>(reader.count), result, block.quietPresent);
}

int ExecuteZTKReadWave2(void* parameters) {
    const auto& block = *static_cast<const ReadWaveBlock*>(parameters);
    PortOperation operation;
    if (const int error = BeginPortOperation(block.timeOut, &operation)) return error;
    ItemRules rules;
    if (const int error = TakeItemRules(block.maxChars, operation.deadline, &rules)) return error;
    std::int64_t start = 0;
    std::int64_t end = 0;
    if (const int error = PointRange(block.range, block.waves.waves[0], &start, &end)) return error;
    if (const int error = TakeTerminators(block.terminator, &rules)) return error;
    GrowingItem item;
    if (!item.Room(1)) return kNoMemory;

    // Point by point across the waves, as the columns of a table are read row by row.
    ItemReader reader{operation.port, rules, item};
    const int result = ForEachPoint(start, end, [&](std::int64_t point) {
        return ForEachWave(block.waves, [&](WaveHandle wave) { return reader.ReadPoint(wave, point, point == start); });
    });
    return EndPortOperation(Direction::kRead, static_cast<double>(reader.count), result, block.quietPresent);
}

}  // namespace ztk
