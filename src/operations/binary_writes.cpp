// ZTKWriteBinary2 and ZTKWriteBinaryWave2: numbers and whole waves sent as raw elements of the
// /TYPE type, high byte first unless /B.
#include <cstring>

#include "data/conversion.h"
#include "data/number_types.h"
#include "data/waves.h"
#include "host/host_calls.h"
#include "host/memory.h"
#include "operations/binary_elements.h"
#include "operations/framework.h"
#include "operations/operations.h"
#include "operations/parameter_blocks.h"
#include "ports/test_mode.h"

namespace ztk {

namespace {

struct BinaryWrite {
    PortRecord* port = nullptr;
    std::uint32_t deadline = 0;
    bool lowByteFirst = false;
    ElementType line;
};

// Opens the port and takes the flags; 0, the port's code (nothing stored) or the type's code
// (V_ZTK 0).
int StartBinaryWrite(std::int32_t byteSwapPresent, const NumberFlag& timeOut, const NumberFlag& dataType,
                     BinaryWrite* write) {
    if (const int error = OpenOperationsPort(&write->port)) return error;
    WatchCursor();
    write->deadline = TimeoutToDeadline(timeOut.present, timeOut.value);
    write->lowByteFirst = byteSwapPresent != 0;
    ElementType& line = write->line;
    if (const int error = DecodeNumberType(LineNumberType(dataType, true), &line.size, &line.format, &line.isComplex)) {
        StoreVZTK(0);
        return error;
    }
    return 0;
}

int WriteNumber(const BinaryWrite& write, double value) {
    unsigned char element[8];
    if (ConvertElements(&value, element, 1, 8, kFloatFormat, write.line.size, write.line.format) == kConvertBadType)
        return kBadBinaryType;
    if (!write.lowByteFirst) ReverseElementBytes(element, write.line.size, 1);
    return TestModeWrite(write.port, write.deadline, element, static_cast<std::uint64_t>(write.line.size));
}

// The wave's own data goes out as it is when it already has the line's type and byte order;
// otherwise a converted, byte-turned copy does.
int SendWave(const BinaryWrite& write, Handle wave) {
    WaveElements elements;
    if (const int error = GetWaveElements(wave, &elements)) return error;
    std::uint64_t bytes = 0;
    // Refused before a copy of that size is made.
    if (!TransferByteCount(elements.count, write.line.size, &bytes)) return kWaveWriteTooLong;
    const void* data = GetWaveDataStart(wave);
    const bool asItIs = elements.type.size == write.line.size && elements.type.format == write.line.format;
    if ((asItIs && write.lowByteFirst) || bytes == 0) return TestModeWrite(write.port, write.deadline, data, bytes);

    Ptr copy = NewPtr(static_cast<std::int64_t>(bytes));
    if (!copy) return kNoMemory;
    int error = 0;
    if (ConvertElements(data, copy, elements.count, elements.type.size, elements.type.format, write.line.size,
                        write.line.format) == kConvertBadType) {
        error = kBadBinaryType;
    } else {
        if (!write.lowByteFirst) ReverseElementBytes(copy, write.line.size, elements.count);
        error = TestModeWrite(write.port, write.deadline, copy, bytes);
    }
    DisposePtr(copy);
    return error;
}

}  // namespace

int ExecuteZTKWriteBinary2(void* parameters) {
    const auto& block = *static_cast<const WriteBinaryBlock*>(parameters);
    BinaryWrite write;
    if (const int error = StartBinaryWrite(block.byteSwapPresent, block.timeOut, block.dataType, &write)) return error;
    int count = 0;
    int error = 0;
    for (int i = 0; i < kMaxRepeats && block.numbers.set[i]; ++i) {
        if ((error = WriteNumber(write, block.numbers.numbers[i]))) break;
        ++count;
    }
    StoreVZTK(count);
    return QuietWriteResult(error, block.quietPresent);
}

int ExecuteZTKWriteBinaryWave2(void* parameters) {
    const auto& block = *static_cast<const WriteBinaryWaveBlock*>(parameters);
    BinaryWrite write;
    if (const int error = StartBinaryWrite(block.byteSwapPresent, block.timeOut, block.dataType, &write)) return error;
    int count = 0;
    int error = 0;
    for (int i = 0; i < kMaxRepeats && block.waves.set[i]; ++i) {
        const Handle wave = block.waves.waves[i];
        if (!wave) {
            error = kNoWave;
            break;
        }
        if ((error = SendWave(write, wave))) break;
        ++count;
    }
    StoreVZTK(count);
    return QuietWriteResult(error, block.quietPresent);
}

}  // namespace ztk
