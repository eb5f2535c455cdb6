// Numbers in received text: where a number starts, and its conversion with the "C" rules whatever
// the process locale is.
#include "number_text.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>

namespace ztk {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether a number whose conversion was out of range lies above the doubles (rather than below
// them): the position of its first nonzero digit plus its exponent, both in powers of the base
// that the exponent counts (ten, or two for hexadecimal), tells.
bool TooLarge(std::string_view mantissaAndExponent, bool hex) {
    const int digitWeight = hex ? 4 : 1;  // a hexadecimal digit is four binary places
    const char exponentLetter = hex ? 'p' : 'e';
    std::int64_t magnitude = 0;
    bool seenPoint = false;
    bool seenNonzero = false;
    std::size_t i = 0;
    for (; i < mantissaAndExponent.size(); ++i) {
        const char c = mantissaAndExponent[i];
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if ((c | 0x20) == exponentLetter) break;
        // Digits before the point count up from the first nonzero one; zeros after the point
        // before the first nonzero digit count down.
        if (!seenNonzero && c != '0') seenNonzero = true;
        if (seenNonzero && !seenPoint) magnitude += digitWeight;
        if (!seenNonzero && seenPoint) magnitude -= digitWeight;
    }
    std::int64_t exponent = 0;
    bool negativeExponent = false;
    if (i < mantissaAndExponent.size()) {
        ++i;
        if (i < mantissaAndExponent.size() && (mantissaAndExponent[i] == '+' || mantissaAndExponent[i] == '-')) {
            negativeExponent = mantissaAndExponent[i] == '-';
            ++i;
        }
        for (; i < mantissaAndExponent.size() && IsDigit(mantissaAndExponent[i]); ++i) {
            if (exponent < 1'000'000'000'000'000) exponent = exponent * 10 + (mantissaAndExponent[i] - '0');
        }
    }
    return magnitude + (negativeExponent ? -exponent : exponent) > 0;
}

// Converts the unsigned number at the start of `text` (a digit or a point comes first).
// Returns false when no number is there.
bool ConvertUnsigned(std::string_view text, double* value) {
    const char* first = text.data();
    const char* last = first + text.size();
    bool hex = false;
    // "0x" counts only when hexadecimal digits follow it; otherwise the number is the zero.
    if (text.size() > 2 && text[0] == '0' && (text[1] | 0x20) == 'x' &&
        (IsHexDigit(text[2]) || (text[2] == '.' && text.size() > 3 && IsHexDigit(text[3])))) {
        hex = true;
        first += 2;
    }
    const auto result = std::from_chars(first, last, *value, hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        *value = TooLarge(std::string_view(first, static_cast<std::size_t>(result.ptr - first)), hex)
                     ? std::numeric_limits<double>::infinity()
                     : 0.0;
        return true;
    }
    return result.ec == std::errc();
}

}  // namespace

double ItemNaN() { return std::bit_cast<double>(std::uint64_t{0x7FF8000000000000}); }

double ParseNumber(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            double value = 0;
            return ConvertUnsigned(text.substr(i), &value) ? value : ItemNaN();
        }
        if ((c == '+' || c == '-') && i + 1 < text.size() && (IsDigit(text[i + 1]) || text[i + 1] == '.')) {
            double value = 0;
            if (!ConvertUnsigned(text.substr(i + 1), &value)) return ItemNaN();
            return c == '-' ? -value : value;
        }
    }
    return ItemNaN();
}

}  // namespace ztk
