// How a floating value becomes an integer element (truncation, with fixed patterns for NaN, the
// infinities and values out of range), and how an unsigned 64-bit element becomes a double. Every
// routine that stores a double into an integer element goes through these.
#pragma once

#include <cstdint>
#include <type_traits>

namespace ztk {

constexpr double kTwoTo31 = 2147483648.0;
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// Truncated toward zero to a signed 32-bit integer; NaN, the infinities and every truncation
// outside the 32-bit range give 0x80000000. Signed targets of 1, 2 and 4 bytes keep the low bytes.
inline std::int32_t StoreRuleToInt32Pattern(double value) {
    // Both bounds are exclusive so that the truncation, not the value, decides; NaN fails both.
    if (value > -kTwoTo31 - 1.0 && value < kTwoTo31) return static_cast<std::int32_t>(value);
    return INT32_MIN;
}

// Truncated toward zero to a signed 64-bit integer; NaN, the infinities and every value outside
// the 64-bit range give 0x8000000000000000. Unsigned targets of 1, 2 and 4 bytes keep the low
// bytes; signed 64-bit targets keep all of it.
inline std::int64_t StoreRuleToInt64Pattern(double value) {
    // No double lies strictly between -2^63 - 1 and -2^63, so -2^63 is the exact lower bound.
    if (value >= -kTwoTo63 && value < kTwoTo63) return static_cast<std::int64_t>(value);
    return INT64_MIN;
}

// Below 2^63 (NaN included) as the signed 64-bit rule; from 2^63 up to 2^64 shifted down by 2^63,
// truncated, and shifted back; 2^64 or more, and positive infinity, give 0x8000000000000000.
inline std::uint64_t StoreRuleToUInt64(double value) {
    constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
    if (!(value >= kTwoTo63)) return static_cast<std::uint64_t>(StoreRuleToInt64Pattern(value));
    if (value >= kTwoTo64) return kTopBit;
    return static_cast<std::uint64_t>(StoreRuleToInt64Pattern(value - kTwoTo63)) + kTopBit;
}

// The rule for any integer element type: the pattern of the matching rule, cut to the type's size.
template <typename Integer>
inline Integer StoreRuleToInteger(double value) {
    static_assert(std::is_integral_v<Integer>);
    if constexpr (sizeof(Integer) == 8) {
        if constexpr (std::is_signed_v<Integer>) return StoreRuleToInt64Pattern(value);
        else return StoreRuleToUInt64(value);
    } else if constexpr (std::is_signed_v<Integer>) {
        return static_cast<Integer>(StoreRuleToInt32Pattern(value));
    } else {
        return static_cast<Integer>(StoreRuleToInt64Pattern(value));
    }
}

// The bit pattern taken as a signed 64-bit integer to the nearest double, plus 2^64 when that
// is negative: the addition rounds a second time, which a direct unsigned conversion would not.
inline double LoadRuleFromUInt64(std::uint64_t element) {
    const auto asSigned = static_cast<std::int64_t>(element);
    // Adding 0 changes no value an integer converts to (never -0); without a branch, a loop does
    // not stall on every other element of random data.
    return static_cast<double>(asSigned) + kTwoTo64 * static_cast<double>(element >> 63);
}

}  // namespace ztk
