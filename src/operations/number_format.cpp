// Checking and applying the numeric format of the text wave writes. The conversion itself is done
// here rather than by the C library's printf family, so that the decimal point is a point whatever
// the process locale says, and so that no format can make the formatting read a value it was not
// given or write past its buffer.
#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace ztk {

namespace {

// Width and precision stop growing here: beyond it they change none of the characters that show.
constexpr std::uint32_t kFieldLimit = 1'000'000;
// A double's exact decimal expansion has at most 1074 digits after the point (and fewer than
// 800 significant ones), so digits asked for beyond this many are zeros and need not be computed.
constexpr std::uint32_t kComputedDigits = 1100;
// Room for a fixed-point double with kComputedDigits decimals: 309 integer digits, the point.
constexpr std::size_t kDigitBufferSize = 1536;

bool IsOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void ReadField(const char* format, std::size_t* i, std::uint32_t* field) {
    for (; IsDigit(format[*i]); ++*i) {
        const std::uint32_t grown = *field * 10 + static_cast<std::uint32_t>(format[*i] - '0');
        *field = grown < kFieldLimit ? grown : kFieldLimit;
    }
}

// Collects output, keeping only the characters that fit but counting nothing beyond them.
class Output {
public:
    Output(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}
    void Put(std::string_view text) {
        for (char c : text) Put(c);
    }
    void Put(char c) {
        if (length_ < capacity_) buffer_[length_++] = c;
    }
    void Repeat(char c, std::uint64_t count) {
        for (; count > 0 && length_ < capacity_; --count) buffer_[length_++] = c;
    }
    std::size_t Length() const { return length_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

// A converted value before it is padded to the width: a sign or "0x", zeros, the digits, zeros
// that were not computed, and an exponent.
struct Converted {
    char sign[3] = {};
    std::size_t signLength = 0;
    std::uint64_t leadingZeros = 0;
    std::string_view digits;
    std::uint64_t trailingZeros = 0;
    std::string_view exponent;
    bool zeroPadAllowed = true;

    void SetSign(std::string_view text) {
        signLength = text.size();
        std::memcpy(sign, text.data(), text.size());
    }
    std::uint64_t Length() const { return signLength + leadingZeros + digits.size() + trailingZeros + exponent.size(); }
};

void Emit(const NumericFormat& format, const Converted& converted, Output* output) {
    const std::uint64_t length = converted.Length();
    const std::uint64_t padding = format.width > length ? format.width - length : 0;
    const bool zeroPad = format.zeroPad && !format.leftAlign && converted.zeroPadAllowed;
    if (!format.leftAlign && !zeroPad) output->Repeat(' ', padding);
    output->Put(std::string_view(converted.sign, converted.signLength));
    output->Repeat('0', converted.leadingZeros + (zeroPad ? padding : 0));
    output->Put(converted.digits);
    output->Repeat('0', converted.trailingZeros);
    output->Put(converted.exponent);
    if (format.leftAlign) output->Repeat(' ', padding);
}

void SetNumberSign(const NumericFormat& format, bool negative, Converted* converted) {
    if (negative) {
        converted->SetSign("-");
    } else if (format.plusSign) {
        converted->SetSign("+");
    } else if (format.spaceSign) {
        converted->SetSign(" ");
    }
}

void ToUpper(char* first, char* last) {
    for (; first != last; ++first) {
        if (*first >= 'a' && *first <= 'z') *first = static_cast<char>(*first - 32);
    }
}

// Digits of `magnitude` (not negative, finite) in the fixed or scientific style with `precision`
// decimals, as printf makes them in the "C" locale; decimals beyond kComputedDigits are left to
// the caller as trailing zeros. Returns the end of the text written to `digits`.
char* WriteDigits(double magnitude, bool scientific, std::uint64_t precision, char* digits,
                  std::uint64_t* trailingZeros) {
    const std::uint64_t computed = precision < kComputedDigits ? precision : kComputedDigits;
    *trailingZeros = precision - computed;
    const auto result = std::to_chars(digits, digits + kDigitBufferSize, magnitude,
                                      scientific ? std::chars_format::scientific : std::chars_format::fixed,
                                      static_cast<int>(computed));
    return result.ptr;
}

// The exponent that `magnitude` shows in the scientific style with `precision` decimals.
int ScientificExponent(double magnitude, std::uint64_t precision, char* scratch) {
    std::uint64_t unused = 0;
    char* end = WriteDigits(magnitude, true, precision, scratch, &unused);
    const char* e = static_cast<const char*>(std::memchr(scratch, 'e', static_cast<std::size_t>(end - scratch)));
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    return exponent;
}

// %g without '#' in one conversion: to_chars's general style is printf's, trailing zeros and
// all, and saves the second conversion that finding the exponent first costs. False when the
// digits do not fit the buffer; the caller then works them out the long way.
bool ConvertGeneral(double magnitude, std::uint64_t precision, bool upper, char* digits, Converted* converted) {
    if (precision > kComputedDigits) return false;
    const auto result = std::to_chars(digits, digits + kDigitBufferSize, magnitude, std::chars_format::general,
                                      static_cast<int>(precision == 0 ? 1 : precision));
    if (result.ec != std::errc()) return false;
    char* exponent = static_cast<char*>(std::memchr(digits, 'e', static_cast<std::size_t>(result.ptr - digits)));
    if (!exponent) exponent = result.ptr;
    if (upper) ToUpper(exponent, result.ptr);
    converted->digits = std::string_view(digits, static_cast<std::size_t>(exponent - digits));
    converted->exponent = std::string_view(exponent, static_cast<std::size_t>(result.ptr - exponent));
    return true;
}

void ConvertFloating(const NumericFormat& format, double value, char* digits, Converted* converted) {
    const bool upper = format.conversion == 'E' || format.conversion == 'G';
    SetNumberSign(format, std::signbit(value), converted);
    const double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude)) {
        converted->digits = std::isnan(magnitude) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        converted->zeroPadAllowed = false;
        return;
    }
    std::uint64_t precision = format.hasPrecision ? format.precision : 6;
    bool scientific = format.conversion == 'e' || format.conversion == 'E';
    const bool general = format.conversion == 'g' || format.conversion == 'G';
    if (general && !format.alternate && ConvertGeneral(magnitude, precision, upper, digits, converted)) return;
    if (general) {
        if (precision == 0) precision = 1;
        const int exponent = ScientificExponent(magnitude, precision - 1, digits);
        scientific = !(exponent >= -4 && static_cast<std::int64_t>(precision) > exponent);
        precision = scientific ? precision - 1
                               : static_cast<std::uint64_t>(static_cast<std::int64_t>(precision) - 1 - exponent);
    }
    char* end = WriteDigits(magnitude, scientific, precision, digits, &converted->trailingZeros);
    char* mantissaEnd = end;
    if (scientific) mantissaEnd = static_cast<char*>(std::memchr(digits, 'e', static_cast<std::size_t>(end - digits)));
    // The exponent moves to the end of the buffer, out of the way of a point the mantissa may get.
    char* exponent = digits + kDigitBufferSize - (end - mantissaEnd);
    std::memmove(exponent, mantissaEnd, static_cast<std::size_t>(end - mantissaEnd));
    const bool hasPoint = std::memchr(digits, '.', static_cast<std::size_t>(mantissaEnd - digits)) != nullptr;
    if (general && !format.alternate) {
        converted->trailingZeros = 0;
        if (hasPoint) {
            while (mantissaEnd[-1] == '0') --mantissaEnd;
            if (mantissaEnd[-1] == '.') --mantissaEnd;
        }
    } else if (format.alternate && !hasPoint) {
        *mantissaEnd++ = '.';
    }
    if (upper) ToUpper(exponent, digits + kDigitBufferSize);
    converted->digits = std::string_view(digits, static_cast<std::size_t>(mantissaEnd - digits));
    converted->exponent = std::string_view(exponent, static_cast<std::size_t>(digits + kDigitBufferSize - exponent));
}

void ConvertInteger(const NumericFormat& format, double value, char* digits, Converted* converted) {
    const std::int32_t integer = TruncateToInt32(value);
    std::uint32_t pattern = static_cast<std::uint32_t>(integer);
    const char conversion = format.conversion;
    if (conversion == 'c') {
        digits[0] = static_cast<char>(static_cast<unsigned char>(pattern));
        converted->digits = std::string_view(digits, 1);
        converted->zeroPadAllowed = false;
        return;
    }
    if (conversion == 'd' || conversion == 'i') {
        SetNumberSign(format, integer < 0, converted);
        if (integer < 0) pattern = 0u - pattern;
    }
    const int base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
    char* end = std::to_chars(digits, digits + kDigitBufferSize, pattern, base).ptr;
    if (conversion == 'X') ToUpper(digits, end);
    if (format.hasPrecision) {
        converted->zeroPadAllowed = false;
        if (format.precision == 0 && pattern == 0) end = digits;
        const std::uint64_t count = static_cast<std::uint64_t>(end - digits);
        if (format.precision > count) converted->leadingZeros = format.precision - count;
    }
    if (format.alternate && conversion == 'o' && converted->leadingZeros == 0 && (end == digits || digits[0] != '0')) {
        converted->leadingZeros = 1;
    }
    if (format.alternate && (conversion == 'x' || conversion == 'X') && pattern != 0) {
        converted->SetSign(conversion == 'x' ? "0x" : "0X");
    }
    converted->digits = std::string_view(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

int CheckNumericFormat(const char* format, NumericFormat* checked) {
    *checked = NumericFormat{};
    const std::size_t length = format ? std::strlen(format) : 0;
    if (length == 0 || !IsOneOf(format[length - 1], "eEfgGdiocuxX")) return kInvalidNumericFormat;
    auto keep = [checked](char c) {
        if (checked->leadingLength < kFormattedNumberMax) checked->leading[checked->leadingLength++] = c;
    };
    for (std::size_t i = 0; i < length; ++i) {
        if (format[i] != '%') {
            keep(format[i]);
            continue;
        }
        if (format[i + 1] == '%') {
            keep('%');
            ++i;
            continue;
        }
        // The one conversion: it must run to the end of the format.
        for (++i; IsOneOf(format[i], "-+ #0"); ++i) {
            checked->leftAlign |= format[i] == '-';
            checked->plusSign |= format[i] == '+';
            checked->spaceSign |= format[i] == ' ';
            checked->alternate |= format[i] == '#';
            checked->zeroPad |= format[i] == '0';
        }
        ReadField(format, &i, &checked->width);
        if (format[i] == '.') {
            checked->hasPrecision = true;
            ++i;
            ReadField(format, &i, &checked->precision);
        }
        while (IsOneOf(format[i], "hlL")) ++i;
        if (i != length - 1) return kInvalidNumericFormat;
        checked->conversion = format[i];
        return 0;
    }
    return kInvalidNumericFormat;
}

std::int32_t TruncateToInt32(double value) {
    // Written so that NaN fails the test as well.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

std::size_t FormatNumber(const NumericFormat& format, double value, char* buffer, std::size_t bufferSize) {
    if (bufferSize == 0) return 0;
    Output output(buffer, bufferSize - 1 < kFormattedNumberMax ? bufferSize - 1 : kFormattedNumberMax);
    output.Put(std::string_view(format.leading, format.leadingLength));
    char digits[kDigitBufferSize];
    Converted converted;
    if (IsOneOf(format.conversion, "eEfgG")) {
        ConvertFloating(format, value, digits, &converted);
    } else {
        ConvertInteger(format, value, digits, &converted);
    }
    Emit(format, converted, &output);
    buffer[output.Length()] = '\0';
    return output.Length();
}

}  // namespace ztk
