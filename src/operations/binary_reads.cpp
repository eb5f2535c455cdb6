// ZTKReadBinary2 and ZTKReadBinaryWave2: raw elements of the /TYPE type from the line, high byte
// first unless /B, converted into numeric variables (or, with /S, bytes into string variables)
// and into whole waves, with /Y's offset and multiplier applied to what was read.
//
// In test mode a read may take fewer bytes than asked and still succeed; the bytes that did not
// come are taken as zero bytes at their place on the line, before the byte order is turned.
#include <algorithm>
#include <cstring>

#include "data/conversion.h"
#include "data/number_types.h"
#include "data/scaling.h"
#include "data/store_rules.h"
#include "data/waves.h"
#include "host/helpers.h"
#include "host/host_calls.h"
#include "host/memory.h"
#include "operations/binary_elements.h"
#include "operations/framework.h"
#include "operations/operations.h"
#include "operations/parameter_blocks.h"
#include "ports/port_io.h"
#include "ports/test_mode.h"

namespace ztk {

namespace {

constexpr int kNumericVariableWithS = 94;
constexpr int kStringVariableWithoutS = 95;
constexpr int kLongestTerminatorSet = 255;
constexpr int kBadStringLength = 10051;
// /S is truncated to a 32-bit count: what truncates outside 0 to 2^31 - 1 (NaN too) is no length.
constexpr double kLongestString = 2147483647.0;
constexpr std::int64_t kFirstStringBlock = 4096;

// How this invocation reads: where from, until when, and what it does to each value.
struct BinaryRead {
    PortRecord* port = nullptr;
    std::uint32_t deadline = 0;
    bool lowByteFirst = false;
    bool scaled = false;
    double offset = 0;
    double multiplier = 1;
};

BinaryRead ReadSettings(const PortOperation& operation, std::int32_t byteSwapPresent,
                        const OffsetMultiplierFlag& scaling) {
    BinaryRead read;
    read.port = operation.port;
    read.deadline = operation.deadline;
    read.lowByteFirst = byteSwapPresent != 0;
    if (scaling.present) {
        read.scaled = true;
        read.offset = scaling.offset;
        read.multiplier = scaling.multiplier;
    }
    return read;
}

// Reads `bytes` bytes; a short read that still succeeded leaves the rest zero.
int ReadBlock(const BinaryRead& read, void* destination, std::uint64_t bytes) {
    std::uint64_t taken = bytes;
    if (const int error = TestModeRead(read.port, read.deadline, destination, &taken)) return error;
    if (taken < bytes) std::memset(static_cast<char*>(destination) + taken, 0, static_cast<std::size_t>(bytes - taken));
    return 0;
}

// One element from the line as a double, scaled with /Y.
int ReadElement(const BinaryRead& read, const ElementType& line, double* value) {
    unsigned char element[8] = {};
    if (const int error = ReadBlock(read, element, static_cast<std::uint64_t>(line.size))) return error;
    if (!read.lowByteFirst) ReverseElementBytes(element, line.size, 1);
    if (ConvertElements(element, value, 1, line.size, line.format, 8, kFloatFormat) == kConvertBadType)
        return kBadBinaryType;
    if (read.scaled) ScaleElements(kFloat64Type, value, &read.offset, &read.multiplier, 1);
    return 0;
}

// A numeric variable: one element, or two for a complex type (real part first). The variable
// is stored only when everything arrived.
int ReadValue(const BinaryRead& read, const ElementType& line, const char* name) {
    double real = 0;
    double imaginary = 0;
    if (const int error = ReadElement(read, line, &real)) return error;
    if (line.isComplex)
        if (const int error = ReadElement(read, line, &imaginary)) return error;
    return StoreNumberInVariable(name, real, imaginary);
}

// A string variable: `length` bytes, or fewer when a byte of the terminator set (or a zero
// byte) comes first; that byte is taken from the line but not kept. What arrived before the read
// ended (a time-out, Ctrl+Break, a failed device) is stored all the same.
int ReadString(const BinaryRead& read, const char* name, GrowingItem* text, std::int32_t length,
               const char* terminators) {
    const std::size_t terminatorCount = std::strlen(terminators);
    std::int64_t kept = 0;
    int error = 0;
    if (terminatorCount == 0) {
        // Read into a block that doubles as the bytes come, so that a large /S asks for memory
        // only for what arrives. A short read that succeeded (test mode) ends the string.
        while (kept < length && error == 0) {
            const std::int64_t room = std::min<std::int64_t>(length, std::max<std::int64_t>(2 * kept, kFirstStringBlock));
            char* buffer = text->Room(room);
            if (!buffer) return kNoMemory;
            const std::uint64_t asked = static_cast<std::uint64_t>(room - kept);
            std::uint64_t taken = asked;
            error = TestModeRead(read.port, read.deadline, buffer + kept, &taken);
            kept += static_cast<std::int64_t>(taken);
            if (taken < asked) break;
        }
    } else {
        while (kept < length) {
            char byte = 0;
            std::uint64_t one = 1;
            if ((error = TestModeRead(read.port, read.deadline, &byte, &one))) break;
            if (byte == '\0' || std::memchr(terminators, byte, terminatorCount)) break;
            char* buffer = text->Room(kept + 1);
            if (!buffer) return kNoMemory;
            buffer[kept++] = byte;
        }
    }
    const int stored = StoreTextInVariable(name, text->Text(), kept);
    return error ? error : stored;
}

// Reads all of a wave's elements at once: into the wave's own data when the line's elements are
// not larger than the wave's (they are then widened or narrowed in place), else through a
// temporary block. The host hears that the wave changed even when the read failed; the bytes
// that came then stand unconverted at the start of an in-place wave.
int FillWave(const BinaryRead& read, const ElementType& line, Handle wave) {
    WaveElements elements;
    if (const int error = GetWaveElements(wave, &elements)) return error;
    std::uint64_t bytes = 0;
    if (!TransferByteCount(elements.count, line.size, &bytes)) return kWaveReadTooLong;
    void* data = GetWaveDataStart(wave);
    Ptr temporary = nullptr;
    if (line.size > elements.type.size && bytes > 0) {
        temporary = NewPtr(static_cast<std::int64_t>(bytes));
        if (!temporary) return kNoMemory;
    }
    void* arrived = temporary ? temporary : data;
    int error = bytes > 0 ? ReadBlock(read, arrived, bytes) : 0;
    if (!error) {
        // The byte order is turned on the way, in the same pass as the conversion.
        const auto convert = read.lowByteFirst ? ConvertElements : ConvertReversedElements;
        if (convert(arrived, data, elements.count, line.size, line.format, elements.type.size, elements.type.format) ==
            kConvertBadType) {
            error = kBadBinaryType;
        } else {
            // Real and imaginary parts alike: the element code, not the complex one.
            ScaleElements(elements.numberType & ~kComplexBit, data, &read.offset, &read.multiplier, elements.count);
        }
    }
    NotifyWaveChanged(wave);
    if (temporary) DisposePtr(temporary);
    return error;
}

// A name field of the block as a C string; a name that fills the field is cut, never overrun.
void CopyName(const char* field, char* name) {
    const std::size_t length = strnlen(field, kNameSize - 1);
    std::memcpy(name, field, length);
    name[length] = '\0';
}

}  // namespace

int ExecuteZTKReadBinary2(void* parameters) {
    const auto& block = *static_cast<const ReadBinaryBlock*>(parameters);
    PortOperation operation;
    if (const int error = BeginPortOperation(block.timeOut, &operation)) return error;
    const BinaryRead read = ReadSettings(operation, block.byteSwapPresent, block.scaling);

    char terminators[kLongestTerminatorSet + 1] = "";
    if (block.terminators.present) {
        if (const int error = HandleToCString(block.terminators.text, terminators, kLongestTerminatorSet)) {
            StoreVZTK(0);
            return error;
        }
    }
    const bool stringMode = block.strLen.present != 0;
    std::int32_t length = 0;
    GrowingItem stringBuffer;
    ElementType line;
    if (stringMode) {
        const double asked = block.strLen.value;
        if (!(asked > -1 && asked < kLongestString + 1)) {
            StoreVZTK(0);
            return kBadStringLength;
        }
        length = StoreRuleToInt32Pattern(asked);
        if (!stringBuffer.Room(1)) {
            StoreVZTK(0);
            return kNoMemory;
        }
    } else if (const int error = DecodeNumberType(LineNumberType(block.dataType, false), &line.size, &line.format,
                                                  &line.isComplex)) {
        StoreVZTK(0);
        return error;
    }

    int count = 0;
    int error = 0;
    for (int i = 0; i < kMaxRepeats && block.varNames.set[i]; ++i) {
        char name[kNameSize];
        CopyName(block.varNames.names[i], name);
        int variableType = 0;
        if ((error = GetNamedVariableType(name, &variableType))) break;
        const bool isString = variableType == kTextType;
        if (isString != stringMode) {
            error = isString ? kStringVariableWithoutS : kNumericVariableWithS;
            break;
        }
        if (stringMode) {
            if ((error = ReadString(read, name, &stringBuffer, length, terminators))) break;
            count += 1;
        } else {
            if ((error = ReadValue(read, line, name))) break;
            count += line.isComplex ? 2 : 1;
        }
    }
    return EndPortOperation(Direction::kRead, count, error, block.quietPresent);
}

int ExecuteZTKReadBinaryWave2(void* parameters) {
    const auto& block = *static_cast<const ReadBinaryWaveBlock*>(parameters);
    PortOperation operation;
    if (const int error = BeginPortOperation(block.timeOut, &operation)) return error;
    const BinaryRead read = ReadSettings(operation, block.byteSwapPresent, block.scaling);
    ElementType line;
    if (const int error = DecodeNumberType(LineNumberType(block.dataType, true), &line.size, &line.format,
                                           &line.isComplex)) {
        StoreVZTK(0);
        return error;
    }
    int count = 0;
    const int error = ForEachWave(block.waves, [&](Handle wave) {
        if (const int failed = FillWave(read, line, wave)) return failed;
        ++count;
        return 0;
    });
    return EndPortOperation(Direction::kRead, count, error, block.quietPresent);
}

}  // namespace ztk
