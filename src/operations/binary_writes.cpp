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

constexpr std::int64_t kWriteBlockBytes = 64 * 1024;  // each of the two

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
    PortOperation operation;
    if (const int error = BeginPortOperation(timeOut, &operation)) return error;
    write->port = operation.port;
    write->deadline = operation.deadline;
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
// otherwise it is converted and byte-turned a block at a time into two blocks in turn: while the
// system sends one, the next is made in the other, so the line never waits for the conversion,
// and a wave of any size needs two blocks of memory. Every block has been sent, or its write
// cancelled, before the memory is given back.
int SendWave(const BinaryWrite& write, Handle wave) {
    WaveElements elements;
    if (const int error = GetWaveElements(wave, &elements)) return error;
    std::uint64_t bytes = 0;
    if (!TransferByteCount(elements.count, write.line.size, &bytes)) return kWaveWriteTooLong;
    const auto* data = static_cast<const unsigned char*>(GetWaveDataStart(wave));
    const bool asItIs = elements.type.size == write.line.size && elements.type.format == write.line.format;
    if ((asItIs && write.lowByteFirst) || bytes == 0) return TestModeWrite(write.port, write.deadline, data, bytes);

    const std::int64_t perBlock = kWriteBlockBytes / write.line.size;
    const std::int64_t blockElements = elements.count < perBlock ? elements.count : perBlock;
    const std::int64_t blockBytes = blockElements * write.line.size;
    Ptr blocks = NewPtr(2 * blockBytes);
    if (!blocks) return kNoMemory;
    int error = 0;
    int next = 0;  // the block made next: the other one may still be on its way out
    for (std::int64_t first = 0; first < elements.count && error == 0; first += blockElements, next ^= 1) {
        const std::int64_t count = elements.count - first < blockElements ? elements.count - first : blockElements;
        char* block = blocks + next * blockBytes;
        // The types are the same for every block, so a refusal comes before anything is sent.
        if (ConvertElements(data + first * elements.type.size, block, count, elements.type.size, elements.type.format,
                            write.line.size, write.line.format) == kConvertBadType) {
            error = kBadBinaryType;
            break;
        }
        if (!write.lowByteFirst) ReverseElementBytes(block, write.line.size, count);  // while it is in the cache
        error = TestModeStartWrite(write.port, write.deadline, block, static_cast<std::uint64_t>(count * write.line.size));
    }
    // A failure has ended the write under way already; else the last block is still going.
    if (error == 0) error = TestModeFinishWrite(write.port, write.deadline);
    DisposePtr(blocks);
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
    return EndPortOperation(Direction::kWrite, count, error, block.quietPresent);
}

int ExecuteZTKWriteBinaryWave2(void* parameters) {
    const auto& block = *static_cast<const WriteBinaryWaveBlock*>(parameters);
    BinaryWrite write;
    if (const int error = StartBinaryWrite(block.byteSwapPresent, block.timeOut, block.dataType, &write)) return error;
    int count = 0;
    const int error = ForEachWave(block.waves, [&](Handle wave) {
        if (const int failed = SendWave(write, wave)) return failed;
        ++count;
        return 0;
    });
    return EndPortOperation(Direction::kWrite, count, error, block.quietPresent);
}

}  // namespace ztk
