// The numeric format of the text wave writes: checking a printf-style format that converts one
// number, and formatting one number with it into at most 63 characters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ztk {

constexpr int kInvalidNumericFormat = 10015;
constexpr std::size_t kFormattedNumberMax = 63;  // characters of one formatted value

// A format that passed CheckNumericFormat, taken apart. The width and precision saturate far
// beyond anything that shows in kFormattedNumberMax characters.
struct NumericFormat {
    char leading[kFormattedNumberMax + 1];  // ordinary text before the conversion, "%%" folded
    std::size_t leadingLength;              // characters of it kept (no more than show)
    bool leftAlign;                         // "-"
    bool plusSign;                          // "+"
    bool spaceSign;                         // " "
    bool alternate;                         // "#"
    bool zeroPad;                           // "0"
    bool hasPrecision;
    std::uint32_t width;
    std::uint32_t precision;
    char conversion;  // one of e E f g G (floating) or d i c o u x X (integer)
};

// 0 and the taken-apart format when `format` is ordinary characters and doubled percent signs
// followed by exactly one conversion that ends the format: "%", flags from "-+ #0", a width, an
// optional "." and precision, length letters from "hlL" (which change nothing), in that order,
// and a conversion character from "eEfgG" or "diocuxX". kInvalidNumericFormat for anything else,
// the empty format included.
int CheckNumericFormat(const char* format, NumericFormat* checked);

// The integer a number passes to an integer conversion: truncated toward zero; NaN, the
// infinities and numbers outside the 32-bit range give -2147483648.
std::int32_t TruncateToInt32(double value);

// Formats `value` with a checked format into `buffer`: the leading text and the converted value,
// cut to its first kFormattedNumberMax characters and to bufferSize - 1, then a zero byte. An
// integer conversion gets TruncateToInt32(value); "o", "u", "x" and "X" print its 32-bit pattern
// unsigned. "%c" on 0 writes a zero byte, which the returned length includes. Returns the number
// of characters written before the terminating zero. Independent of the process locale.
std::size_t FormatNumber(const NumericFormat& format, double value, char* buffer, std::size_t bufferSize);

}  // namespace ztk
