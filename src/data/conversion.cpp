// Element-type conversion and byte reversal of whole arrays. The 100 conversion loops are
// generated from one template over the source and destination types and picked from a table.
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

// Elements are moved through memcpy: the blocks may sit at any address.
template <typename From, typename To>
inline void ConvertOne(const unsigned char* source, unsigned char* destination, std::int64_t i) {
    From value;
    std::memcpy(&value, source + i * static_cast<std::int64_t>(sizeof(From)), sizeof value);
    const To converted = ConvertElement<To>(value);
    std::memcpy(destination + i * static_cast<std::int64_t>(sizeof(To)), &converted,
                sizeof converted);
}

// A widening loop runs from the last element to the first and every other loop from the first to
// the last, so that with equal addresses no element is overwritten before it has been read.
template <typename From, typename To>
int ConvertLoopFor(const unsigned char* source, unsigned char* destination, std::int64_t count) {
    if constexpr (std::is_same_v<From, To>) {
        if (source != destination) {
            std::memmove(destination, source, static_cast<std::size_t>(count) * sizeof(From));
        }
        return kConvertSameType;
    } else {
        if constexpr (sizeof(To) > sizeof(From)) {
            for (std::int64_t i = count; i-- > 0;) ConvertOne<From, To>(source, destination, i);
        } else {
            for (std::int64_t i = 0; i < count; ++i) ConvertOne<From, To>(source, destination, i);
        }
        return kConverted;
    }
}

template <typename From, std::size_t... To>
constexpr std::array<ConvertLoop, kElementTypeCount> LoopRow(std::index_sequence<To...>) {
    return {&ConvertLoopFor<From, std::tuple_element_t<To, ElementTypes>>...};
}

template <std::size_t... From>
constexpr auto LoopTable(std::index_sequence<From...>) {
    return std::array<std::array<ConvertLoop, kElementTypeCount>, kElementTypeCount>{
        LoopRow<std::tuple_element_t<From, ElementTypes>>(
            std::make_index_sequence<kElementTypeCount>{})...};
}

constexpr auto kConvertLoops = LoopTable(std::make_index_sequence<kElementTypeCount>{});

template <std::size_t Size>
void ReverseFixedSize(unsigned char* data, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i, data += Size) {
        unsigned char element[Size];
        std::memcpy(element, data, Size);
        for (std::size_t j = 0; j < Size; ++j) data[j] = element[Size - 1 - j];
    }
}

}  // namespace

int ConvertElements(const void* source, void* destination, std::int64_t count, int sourceSize,
                    int sourceFormat, int destinationSize, int destinationFormat) {
    const int from = ElementTypeIndex(sourceSize, sourceFormat);
    const int to = ElementTypeIndex(destinationSize, destinationFormat);
    if (from < 0 || to < 0) return kConvertBadType;
    if (count < 0) count = 0;  // a negative count must not become a huge copy
    return kConvertLoops[from][to](static_cast<const unsigned char*>(source),
                                   static_cast<unsigned char*>(destination), count);
}

void ReverseElementBytes(void* data, std::int32_t size, std::int64_t count) {
    if (size <= 1 || count <= 0) return;
    auto* bytes = static_cast<unsigned char*>(data);
    switch (size) {
        case 2: ReverseFixedSize<2>(bytes, count); return;
        case 4: ReverseFixedSize<4>(bytes, count); return;
        case 8: ReverseFixedSize<8>(bytes, count); return;
        default: break;
    }
    for (std::int64_t i = 0; i < count; ++i, bytes += size) {
        for (std::int32_t low = 0, high = size - 1; low < high; ++low, --high) {
            std::swap(bytes[low], bytes[high]);
        }
    }
}

}  // namespace ztk
