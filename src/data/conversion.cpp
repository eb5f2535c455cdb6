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

// The bytes of a value turned around, for the integer types of every element size.
template <typename Word>
Word SwapBytes(Word value) {
    if constexpr (sizeof(Word) == 2) return static_cast<Word>(__builtin_bswap16(value));
    if constexpr (sizeof(Word) == 4) return static_cast<Word>(__builtin_bswap32(value));
    if constexpr (sizeof(Word) == 8) return static_cast<Word>(__builtin_bswap64(value));
}

// Element i of the source as type To; with Reversed, its bytes are turned around first. Through
// memcpy, so the arrays may sit at any address.
template <typename From, typename To, bool Reversed>
inline void ConvertOne(const unsigned char* source, unsigned char* destination, std::int64_t i) {
    From value;
    if constexpr (Reversed && sizeof(From) > 1) {
        using Word = std::conditional_t<sizeof(From) == 2, std::uint16_t,
                                        std::conditional_t<sizeof(From) == 4, std::uint32_t, std::uint64_t>>;
        Word word;
        std::memcpy(&word, source + i * static_cast<std::int64_t>(sizeof(From)), sizeof word);
        word = SwapBytes(word);
        std::memcpy(&value, &word, sizeof value);
    } else {
        std::memcpy(&value, source + i * static_cast<std::int64_t>(sizeof(From)), sizeof value);
    }
    const To converted = ConvertElement<To>(value);
    std::memcpy(destination + i * static_cast<std::int64_t>(sizeof(To)), &converted, sizeof converted);
}

// Two separate arrays: nothing written can be read later, so the compiler may take the loop
// many elements at a time.
template <typename From, typename To, bool Reversed>
void ConvertApart(const unsigned char* __restrict source, unsigned char* __restrict destination, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) ConvertOne<From, To, Reversed>(source, destination, i);
}

// One array converted in place, element by element: a widening loop from the last element to the
// first and every other loop from the first to the last, so that no element is overwritten
// before it has been read.
template <typename From, typename To, bool Reversed>
void ConvertInPlace(unsigned char* data, std::int64_t count) {
    if constexpr (sizeof(To) > sizeof(From)) {
        for (std::int64_t i = count; i-- > 0;) ConvertOne<From, To, Reversed>(data, data, i);
    } else {
        for (std::int64_t i = 0; i < count; ++i) ConvertOne<From, To, Reversed>(data, data, i);
    }
}

template <typename From, typename To, bool Reversed>
int ConvertLoopFor(const unsigned char* source, unsigned char* destination, std::int64_t count) {
    if constexpr (std::is_same_v<From, To>) {
        if (source == destination) {
            if constexpr (Reversed) ReverseElementBytes(destination, sizeof(From), count);
        } else if constexpr (Reversed && sizeof(From) > 1) {
            ConvertApart<From, To, Reversed>(source, destination, count);  // turned on the way: one pass
        } else if (count > 0) {
            std::memmove(destination, source, static_cast<std::size_t>(count) * sizeof(From));
        }
        return kConvertSameType;
    } else {
        if (source == destination)
            ConvertInPlace<From, To, Reversed>(destination, count);
        else
            ConvertApart<From, To, Reversed>(source, destination, count);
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
