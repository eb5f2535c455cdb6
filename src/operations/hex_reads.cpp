// ZTKReadHex2 and ZTKReadHexWave2: values sent as fixed-width groups of hexadecimal digits, back
// to back, into numeric variables and into the points of numeric waves.
#include "operations/hex_reads.h"

#include <cstring>

#include "data/number_types.h"
#include "data/store_rules.h"
#include "data/waves.h"
#include "host/host_calls.h"
#include "operations/framework.h"
#include "operations/operations.h"

namespace ztk {

namespace {

// One value of `width` characters. A zero byte received ends the characters early, as it ends
// every item; the group is then what came before it followed by the digit 0, so "7" and a zero
// byte give 0x70, whatever the buffer held before.
int ReadHexValue(PortRecord* port, std::uint32_t deadline, HexWidth width, bool isSigned, double* value) {
    const auto count = static_cast<std::size_t>(width);
    char digits[kHexTextSize];
    if (const int error = ReadItem(port, deadline, digits, static_cast<std::int64_t>(count), "")) return error;
    const std::size_t received = std::strlen(digits);
    std::memset(digits + received, '0', count - received);
    *value = ParseHexDigits(digits, count, width, isSigned);
    return 0;
}

// Reads a value, or a complex value's two parts, into one variable; each part counts once read.
int ReadHexIntoVariable(PortRecord* port, std::uint32_t deadline, HexWidth width, const char* nameField,
                        int* count) {
    // The field is the host's; a name that fills it without a terminator is cut, never overrun.
    char name[kNameSize];
    const std::size_t length = strnlen(nameField, kNameSize - 1);
    std::memcpy(name, nameField, length);
    name[length] = '\0';

    int type = 0;
    if (const int error = GetNamedVariableType(name, &type)) return error;
    if (type == kTextType) return kHexStringVariable;
    double value[2] = {0, 0};
    if (const int error = ReadHexValue(port, deadline, width, false, &value[0])) return error;
    ++*count;
    if (type & kComplexBit) {
        if (const int error = ReadHexValue(port, deadline, width, false, &value[1])) return error;
        ++*count;
    }
    return StoreNumberInVariable(name, value[0], value[1]);
}

// Reads one point of one wave; *stored tells whether the point was written.
int ReadHexIntoPoint(PortRecord* port, std::uint32_t deadline, HexWidth width, WaveHandle wave, std::int64_t p,
                     int* count, bool* stored) {
    *stored = false;
    const int type = GetWaveNumberType(wave);
    if (type == kTextType) return kHexTextWave;
    const bool isSigned = (type & kUnsignedBit) == 0;
    std::int64_t indices[kDimensionIndexCount] = {};
    indices[0] = p;
    double value[2] = {0, 0};
    if (const int error = ReadHexValue(port, deadline, width, isSigned, &value[0])) return error;
    ++*count;
    if (type & kComplexBit) {
        if (const int error = ReadHexValue(port, deadline, width, isSigned, &value[1])) return error;
        ++*count;
    }
    if (const int error = WriteNumericPoint(wave, indices, value)) return error;
    *stored = true;
    return 0;
}

}  // namespace

HexWidth HexWidthOf(std::int32_t wordPresent, std::int32_t longPresent) {
    if (wordPresent) return HexWidth::kWord;
    return longPresent ? HexWidth::kLong : HexWidth::kByte;
}

int ExecuteZTKReadHex2(void* parameters) {
    const auto& block = *static_cast<const ReadHexBlock*>(parameters);
    PortOperation operation;
    if (const int error = BeginPortOperation(block.timeOut, &operation)) return error;
    const HexWidth width = HexWidthOf(block.wordPresent, block.longPresent);

    int count = 0;
    int error = 0;
    for (int i = 0; i < kMaxRepeats && block.varNames.set[i] && !error; ++i)
        error = ReadHexIntoVariable(operation.port, operation.deadline, width, block.varNames.names[i], &count);
    return EndPortOperation(Direction::kRead, count, error, block.quietPresent);
}

int ExecuteZTKReadHexWave2(void* parameters) {
    const auto& block = *static_cast<const ReadHexWaveBlock*>(parameters);
    PortOperation operation;
    if (const int error = BeginPortOperation(block.timeOut, &operation)) return error;
    const HexWidth width = HexWidthOf(block.wordPresent, block.longPresent);
    std::int64_t start = 0;
    std::int64_t end = 0;
    if (const int error = PointRange(block.range, block.waves.waves[0], &start, &end)) return error;

    // Point by point across the waves, as the columns of a table.
    int count = 0;
    const int error = ForEachPoint(start, end, [&](std::int64_t p) {
        return ForEachWave(block.waves, [&](WaveHandle wave) {
            bool stored = false;
            const int failed = ReadHexIntoPoint(operation.port, operation.deadline, width, wave, p, &count, &stored);
            if (stored && p == start) NotifyWaveChanged(wave);
            return failed;
        });
    });
    return EndPortOperation(Direction::kRead, count, error, block.quietPresent);
}

}  // namespace ztk
