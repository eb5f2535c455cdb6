// Numbers as fixed-width groups of hexadecimal digits, as the hex reads and writes exchange them.
#pragma once

#include <cstddef>

namespace ztk {

// Digits per value: a byte, a 16-bit word or a 32-bit long.
enum class HexWidth { kByte = 2, kWord = 4, kLong = 8 };

constexpr std::size_t kHexTextSize = 9;  // the longest hexadecimal text and its zero byte

// The number that `count` characters hold, taken as hexadecimal digits with 32-bit arithmetic.
// Nothing is refused: every character, a zero byte included, gets the digit value of the rule
// (a to f fold to A to F; from 'A' on a character counts c - 55, below it c - 48, taking
// characters as signed bytes), so "G" counts 16 and a space -16. The low 8, 16 or 32 bits,
// as `width` says, are then taken as a two's-complement or unsigned integer.
double ParseHexDigits(const char* text, std::size_t count, HexWidth width, bool isSigned);

// Writes the hexadecimal text of `value` to `buffer` (at most bufferSize - 1 characters and a
// zero byte; kHexTextSize is always enough): uppercase, zero-padded to at least `width` digits.
// A value of 0 or more gives the low 32 bits of its truncation to a 64-bit integer; a negative
// value or NaN gives the 32-bit pattern of its truncation to a 32-bit integer plus 256 for a byte
// or 65536 for a word. Returns the number of characters written before the zero byte.
std::size_t FormatHex(double value, HexWidth width, char* buffer, std::size_t bufferSize);

}  // namespace ztk
