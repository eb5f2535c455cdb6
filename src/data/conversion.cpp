// Element-type conversion of whole arrays. The 100 conversion loops, and 100 more that turn each
// source element's bytes around first, are generated from one template over the source and
// destination types and picked from a table.
#include "data/conversion.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <utility>

namespace ztk {
namespace {

// Table order: signed, then unsigned integers by size, then the two floating types.
using ElementTypes = std::tuple<std::int8_t, std::int16_t, std::int32_t, std::int64_t,
                                std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t, float,
                                double>;
constexpr std::size_t kElementTypeCount = std::tuple_size_v<ElementTypes>;
static_assert(sizeof(float) == 4 && sizeof(double) == 8);

// Index into ElementTypes, or -1 for a pair that names no element type.
int ElementTypeIndex(int size, int format) {
    int bySize;
    switch (size) {
        case 1: bySize = 0; break;
        case 2: bySize = 1; break;
        case 4: bySize = 2; break;
        case 8: bySize = 3; break;
        default: return -1;
    }
    switch (format) {
        case kSignedFormat: return bySize;
        case kUnsignedFormat: return 4 + bySize;
        case kFloatFormat: return bySize >= 2 ? 8 + bySize - 2 : -1;
        default: return -1;
    }
}

using ConvertLoop = int (*)(const unsigned char*, unsigned char*, std::int64_t);

// Elements go a block at a time through arrays of their own types: all of a block is read before
// any of it is written, and a block of known length is one the compiler turns into vector code.
constexpr std::int64_t kBlockElements = 64;

// Elements first to first + count (at most a block) converted; with Reversed, the bytes of each
// source element are turned around first. Through memcpy, the arrays may sit at any address.
template <typename From, typename To, bool Reversed, std::int64_t Count = 0>
void ConvertBlock(const unsigned char* source, unsigned char* destination, std::int64_t first, std::int64_t count) {
    if constexpr (Count > 0) count = Count;
    if (count == 0) return;  // an empty wave may have no storage at all: nothing to hand to memcpy
    unsigned char raw[kBlockElements * sizeof(From)];
    std::memcpy(raw, source + first * static_cast<std::int64_t>(sizeof(From)), static_cast<std::size_t>(count) * sizeof(From));
    if constexpr (Reversed && sizeof(From) > 1) ReverseElementBytes(raw, sizeof(From), count);
    From values[kBlockElements];
    std::memcpy(values, raw, static_cast<std::size_t>(count) * sizeof(From));
    To converted[kBlockElements];
    for (std::int64_t i = 0; i < count; ++i) converted[i] = ConvertElement<To>(values[i]);
    std::memcpy(destination + first * static_cast<std::int64_t>(sizeof(To)), converted,
                static_cast<std::size_t>(count) * sizeof(To));
}

// A widening loop runs from the last block to the first and every other loop from the first to
// the last, so that with equal addresses no element is overwritten before it has been read.
template <typename From, typename To, bool Reversed>
int ConvertLoopFor(const unsigned char* source, unsigned char* destination, std::int64_t count) {
    if constexpr (std::is_same_v<From, To>) {
        if (source != destination && count > 0) {
            std::memmove(destination, source, static_cast<std::size_t>(count) * sizeof(From));
        }
        if constexpr (Reversed) ReverseElementBytes(destination, sizeof(From), count);
        return kConvertSameType;
    } else {
        const std::int64_t whole = count / kBlockElements * kBlockElements;
        if constexpr (sizeof(To) > sizeof(From)) {
            ConvertBlock<From, To, Reversed>(source, destination, whole, count - whole);
            for (std::int64_t first = whole; first > 0;)
                ConvertBlock<From, To, Reversed, kBlockElements>(source, destination, first -= kBlockElements, 0);
        } else {
            for (std::int64_t first = 0; first < whole; first += kBlockElements)
                ConvertBlock<From, To, Reversed, kBlockElements>(source, destination, first, 0);
            ConvertBlock<From, To, Reversed>(source, destination, whole, count - whole);
        }
        return kConverted;
    }
}

template <bool Reversed, typename From, std::size_t... To>
constexpr std::array<ConvertLoop, kElementTypeCount> LoopRow(std::index_sequence<To...>) {
    return {&ConvertLoopFor<From, std::tuple_element_t<To, ElementTypes>, Reversed>...};
}

template <bool Reversed, std::size_t... From>
constexpr auto LoopTable(std::index_sequence<From...>) {
    return std::array<std::array<ConvertLoop, kElementTypeCount>, kElementTypeCount>{
        LoopRow<Reversed, std::tuple_element_t<From, ElementTypes>>(
            std::make_index_sequence<kElementTypeCount>{})...};
}

constexpr auto kConvertLoops = LoopTable<false>(std::make_index_sequence<kElementTypeCount>{});
constexpr auto kConvertReversedLoops = LoopTable<true>(std::make_index_sequence<kElementTypeCount>{});

int Convert(const decltype(kConvertLoops)& loops, const void* source, void* destination, std::int64_t count,
            int sourceSize, int sourceFormat, int destinationSize, int destinationFormat) {
    const int from = ElementTypeIndex(sourceSize, sourceFormat);
    const int to = ElementTypeIndex(destinationSize, destinationFormat);
    if (from < 0 || to < 0) return kConvertBadType;
    if (count < 0) count = 0;  // a negative count must not become a huge copy
    return loops[from][to](static_cast<const unsigned char*>(source), static_cast<unsigned char*>(destination), count);
}

}  // namespace

int ConvertElements(const void* source, void* destination, std::int64_t count, int sourceSize,
                    int sourceFormat, int destinationSize, int destinationFormat) {
    return Convert(kConvertLoops, source, destination, count, sourceSize, sourceFormat, destinationSize,
                   destinationFormat);
}

int ConvertReversedElements(const void* source, void* destination, std::int64_t count, int sourceSize,
                            int sourceFormat, int destinationSize, int destinationFormat) {
    return Convert(kConvertReversedLoops, source, destination, count, sourceSize, sourceFormat, destinationSize,
                   destinationFormat);
}

}  // namespace ztk
