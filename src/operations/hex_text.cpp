// Hexadecimal digit groups: reading any characters as digits and writing a number's 32-bit
// pattern, both independent of the C library's conversions.
#include "hex_text.h"

#include <cstdint>

#include "number_format.h"

namespace ztk {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// What a value of 2^63 or more turns into when truncated to a signed 64-bit integer, as the
// processor's conversion does it.
std::int64_t TruncateToInt64(double value) {
    if (!(value < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

}  // namespace

double ParseHexDigits(const char* text, std::size_t count, HexWidth width, bool isSigned) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        int c = static_cast<std::int8_t>(text[i]);
        if (c >= 'a') c -= 32;
        const int digit = c >= 'A' ? c - 55 : c - 48;
        v = v * 16 + static_cast<std::uint32_t>(digit);
    }
    switch (width) {
        case HexWidth::kByte:
            return isSigned ? static_cast<double>(static_cast<std::int8_t>(v)) : static_cast<double>(v & 0xFFu);
        case HexWidth::kWord:
            return isSigned ? static_cast<double>(static_cast<std::int16_t>(v)) : static_cast<double>(v & 0xFFFFu);
        case HexWidth::kLong: break;
    }
    return isSigned ? static_cast<double>(static_cast<std::int32_t>(v)) : static_cast<double>(v);
}

std::size_t FormatHex(double value, HexWidth width, char* buffer, std::size_t bufferSize) {
    if (bufferSize == 0) return 0;
    std::uint32_t pattern;
    if (value >= 0) {
        pattern = static_cast<std::uint32_t>(static_cast<std::uint64_t>(TruncateToInt64(value)));
    } else {
        std::int32_t integer = TruncateToInt32(value);
        if (width == HexWidth::kByte) integer += 256;
        if (width == HexWidth::kWord) integer += 65536;
        pattern = static_cast<std::uint32_t>(integer);
    }
    int digits = 8;
    while (digits > 1 && (pattern >> (4 * (digits - 1))) == 0) --digits;
    const int minimum = static_cast<int>(width);
    if (minimum > digits && minimum <= 8) digits = minimum;
    std::size_t length = 0;
    for (int i = digits - 1; i >= 0 && length + 1 < bufferSize; --i)
        buffer[length++] = kHexDigits[(pattern >> (4 * i)) & 0xF];
    buffer[length] = '\0';
    return length;
}

}  // namespace ztk
