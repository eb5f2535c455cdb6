// What the four binary operations share: the element type on the line taken from /TYPE, a wave
// seen as one block of elements, and the 4-billion-byte limit of a single port read or write.
#pragma once

#include <cstdint>

#include "operations/parameter_blocks.h"

namespace ztk {

constexpr int kBadBinaryType = 10046;
constexpr int kWaveReadTooLong = 10047;
constexpr int kWaveWriteTooLong = 10048;
constexpr std::uint64_t kLongestTransfer = 4294967295u;

struct ElementType {
    int size = 0;    // bytes
    int format = 0;  // element format code
    int isComplex = 0;
};

// The number-type code of /TYPE: 8 when absent, else the value truncated toward zero to 32 bits
// (NaN and out-of-range values fall on a code that names nothing). `dropComplex` clears bit 1.
int LineNumberType(const NumberFlag& dataType, bool dropComplex);

// A numeric wave as one block: its number-type code, its element type and the number of
// elements (the point count, doubled for a complex wave). 374 for a text wave, or the code of
// DecodeNumberType.
struct WaveElements {
    int numberType = 0;
    ElementType type;
    std::int64_t count = 0;
};
int GetWaveElements(Handle wave, WaveElements* elements);

// The bytes of `count` elements of `size` bytes each; false when that is more than one port
// read or write may move.
bool TransferByteCount(std::int64_t count, int size, std::uint64_t* bytes);

}  // namespace ztk
