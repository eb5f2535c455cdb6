// Whole arrays of elements converted from one numeric element type to another (in place when both
// start at the same address) and byte-reversed, as the binary operations need them between the
// line and a variable or wave. An element type is a size in bytes and an element format code.
#pragma once

#include <cstdint>
#include <type_traits>

#include "data/store_rules.h"

namespace ztk {

constexpr int kSignedFormat = 1;
constexpr int kUnsignedFormat = 2;
constexpr int kFloatFormat = 3;

// Results of ConvertElements; callers treat only kConvertBadType as a failure.
constexpr int kConverted = 0;
constexpr int kConvertBadType = 1;
constexpr int kConvertSameType = -1;

// Converts count elements from source to destination, element by element. Source and destination
// may be the same block at the same address (any other overlap is not supported). Returns
// kConvertBadType before touching anything for a size other than 1, 2, 4 or 8, a format other
// than 1, 2 or 3, or a floating format below 4 bytes; kConvertSameType when the two types are
// equal (the bytes are copied, nothing is done when the addresses are equal); else kConverted.
// A count of 0 or less converts nothing. The arrays need no alignment.
int ConvertElements(const void* source, void* destination, std::int64_t count, int sourceSize,
                    int sourceFormat, int destinationSize, int destinationFormat);

// ConvertElements on source elements whose bytes stand in the other order: exactly what
// ReverseElementBytes on the source and then ConvertElements give, in one pass, except that a
// source block of its own is left as it was.
int ConvertReversedElements(const void* source, void* destination, std::int64_t count, int sourceSize,
                            int sourceFormat, int destinationSize, int destinationFormat);

// Reverses the order of the bytes inside each of count elements of the given size, in place. A
// size of 1 or less, or a count of 0 or less, does nothing.
void ReverseElementBytes(void* data, std::int32_t size, std::int64_t count);

// One element of type From as type To: integers between themselves by their bit patterns (sign
// or zero extension by the source's signedness, low bytes kept when narrowing); floating values
// into integers by the store rule; integers into floating types to the nearest value, the
// unsigned 64-bit ones by way of their signed pattern; double to single-precision to nearest.
template <typename To, typename From>
inline To ConvertElement(From value) {
    if constexpr (std::is_same_v<To, From>) {
        return value;
    } else if constexpr (std::is_integral_v<To>) {
        // Integer to integer is modular in C++20, which is exactly the pattern rule.
        if constexpr (std::is_integral_v<From>) return static_cast<To>(value);
        else return StoreRuleToInteger<To>(static_cast<double>(value));
    } else if constexpr (std::is_same_v<From, std::uint64_t>) {
        if constexpr (std::is_same_v<To, double>) {
            return LoadRuleFromUInt64(value);
        } else {
            // The correction is added in the destination's own precision, rounding again.
            const auto asSigned = static_cast<std::int64_t>(value);
            return static_cast<To>(asSigned) + static_cast<To>(kTwoTo64) * static_cast<To>(value >> 63);
        }
    } else {
        // Every other source reaches a floating destination by one correctly rounded conversion.
        return static_cast<To>(value);
    }
}

}  // namespace ztk
