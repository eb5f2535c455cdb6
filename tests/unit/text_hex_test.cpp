// Numbers as text and as hexadecimal digits: reading a number out of an item, checking and
// applying a numeric format, and the hexadecimal digit groups.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "operations/hex_text.h"
#include "operations/number_format.h"
#include "operations/number_text.h"

namespace ztk::testing {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The bit pattern ParseNumber must return when a text holds no number. The tests compare it
// through Bits, because a NaN is unequal even to itself under ==.
constexpr std::uint64_t kItemNaNBits = 0x7FF8000000000000;

// Comparing bits instead of values also keeps -0.0 apart from 0.0, which == treats as equal.
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Checks the format, applies it and returns the text. The checks here are EXPECT_ ones because
// ASSERT_ needs a function that returns void. bufferSize must be at least 1, since the terminator
// is read back; the zero-size case therefore calls FormatNumber directly.
std::string Format(const char* format, double value, std::size_t bufferSize = 64) {
    NumericFormat checked;
    EXPECT_EQ(CheckNumericFormat(format, &checked), 0) << format;
    // The 8 extra bytes lie beyond the size given to FormatNumber and act as a guard: if one is no
    // longer '#', the call wrote too far.
    std::vector<char> buffer(bufferSize + 8, '#');
    const std::size_t length = FormatNumber(checked, value, buffer.data(), bufferSize);
    EXPECT_LT(length, bufferSize);
    EXPECT_EQ(buffer[length], '\0');
    for (std::size_t i = bufferSize; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << "written past the buffer";
    return std::string(buffer.data(), length);
}

// Builds the string from the returned length after checking that the terminator stands exactly
// there, so a wrong length shows up even when the digits are right.
std::string Hex(double value, HexWidth width) {
    char buffer[kHexTextSize];
    const std::size_t length = FormatHex(value, width, buffer, sizeof buffer);
    EXPECT_EQ(buffer[length], '\0');
    return std::string(buffer, length);
}

// Makes the decimal separator a comma for the life of the object, if the host has such a locale.
class CommaLocale {
public:
    CommaLocale() {
        // The name is copied into a string because later setlocale calls may overwrite the storage
        // that the returned pointer refers to.
        saved_ = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "fr_FR",
                                 "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
            // A locale that can be set is not enough: its decimal point must really be a comma, or
            // the test would prove nothing. A locale that fails this check stays set only until
            // the next name succeeds or the saved locale is restored after the loop.
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                active_ = true;
                return;
            }
        }
        std::setlocale(LC_ALL, saved_.c_str());
    }
    // The locale belongs to the whole process, so it must be put back even when a test ends early.
    // MatchesPrintfInTheCLocale, for one, requires the "C" numeric locale. After a failed search
    // this merely sets the saved locale a second time.
    ~CommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool Active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

// ---- ParseNumber ------------------------------------------------------------------------------

TEST(ParseNumber, StartsAtADigitOrASignedNumberAndIgnoresWhatFollows) {
    struct Case {
        // A std::string rather than a char pointer, so that the case with an embedded zero byte
        // keeps all four of its bytes and ParseNumber itself has to stop at the zero.
        std::string text;
        double expected;
    };
    const Case cases[] = {
        {"1.5", 1.5},
        {"2.5", 2.5},
        {".5", 5},  // a point without a sign does not start a number
        {"-.5", -0.5},
        {"+.5", 0.5},
        {"abc12", 12},
        {"12volts", 12},
        {"x-.5", -0.5},
        {"- 5", 5},  // a sign starts a number only right before a digit or a point
        {"--5", -5},
        {"+-3", -3},
        {"e5", 5},
        {"-inf1", 1},
        {"12.5.3", 12.5},
        {"  -7.25e2 V", -725},
        {"1.5e-3x", 0.0015},
        {"1e", 1},  // an exponent letter without digits is not part of the number
        {"1e+", 1},
        {"-0", -0.0},
        {"0x1A", 26},  // hexadecimal floating point, as the standard conversion reads it
        {"-0x1p4", -16},
        {"0x.8", 0.5},
        {"0x", 0},
        {"0xg", 0},
        {"0x-1", 0},
        {"1e999", kInf},
        {"-1e999", -kInf},
        {"0x1p99999", kInf},
        {"1e-999", 0},
        {"-1e-999", -0.0},
        {"0.0000000001e-400", 0},
        {"4.9e-324", 4.9e-324},
        {std::string("5\0 7", 4), 5},                  // the text ends at a zero byte
        {std::string(300, '9').append("e-300"), 1.0},  // long items convert exactly
    };
    for (const Case& c : cases) {
        // The comparison is on bits so that "-0" and "-1e-999" must keep their sign: -0.0 == 0.0
        // would let a lost sign pass.
        EXPECT_EQ(Bits(ParseNumber(c.text)), Bits(c.expected)) << '"' << c.text << "\" gave " << ParseNumber(c.text);
    }
}

TEST(ParseNumber, NoNumberGivesTheQuietNaN) {
    EXPECT_EQ(Bits(ItemNaN()), kItemNaNBits);
    // "+.e5" has a digit, yet gives NaN: a sign followed by a point fixes the start of the number,
    // and when no digits follow the point the search does not go on to the 5. In "e5" nothing
    // fixes the start earlier, so that text gives 5. The last text has its 7 behind a zero byte,
    // where reading ends.
    const std::string_view texts[] = {"",    "abc",  ".",   "-.", "-.x", "+.e5",
                                      "inf", "-inf", "nan", "-",  "+",   std::string_view("\0 7", 3)};
    for (std::string_view text : texts) EXPECT_EQ(Bits(ParseNumber(text)), kItemNaNBits) << '"' << text << '"';
}

// ---- Numeric format ---------------------------------------------------------------------------

TEST(NumericFormat, CheckAcceptsOneFinalConversionAndRefusesTheRest) {
    // The accepted order is flags, width, precision, length letters, conversion, with literal text
    // allowed only in front. A doubled percent sign is literal, so "%% %d" still has exactly one
    // conversion.
    const char* accepted[] = {"%g",  "%e",  "%E",  "%f",   "%G",    "%d",          "%i",    "%c",
                              "%o",  "%u",  "%x",  "%X",   "%5.2f", "%-+ #010.3e", "%.f",   "%5.d",
                              "%lf", "%Lg", "%hd", "%hhd", "%lld",  "Value: %g",   "%% %d", "100%%=%.1f"};
    for (const char* format : accepted) {
        NumericFormat checked;
        EXPECT_EQ(CheckNumericFormat(format, &checked), 0) << format;
    }
    // Each of these breaks the pattern in some way: "%%d" is a literal percent sign and a letter
    // with no conversion, "%-d x" has text after the conversion, "%5-d" has a flag after the width
    // and "%l5d" a length letter before it. "%*d" would take its width from a further argument,
    // and a format is applied to a single number.
    const char* refused[] = {"",     "%s",     "%5.2",   "%d%d",  "%g %g", "%%d", "abc", "d",     "%%",
                             "%F",   "%a",     "%n",     "%*d",   "%1$d",  "%'d", "%dd", "%-d x", "%5-d",
                             "%l5d", "%.2.3f", "%5.2.f", "%.l2f", "%",     "%d%", "%ls"};
    for (const char* format : refused) {
        NumericFormat checked;
        EXPECT_EQ(CheckNumericFormat(format, &checked), kInvalidNumericFormat) << '"' << format << '"';
    }
    // A null format is reported with the same error code as a malformed one.
    NumericFormat checked;
    EXPECT_EQ(CheckNumericFormat(nullptr, &checked), kInvalidNumericFormat);
}

// The integer conversions cut the fraction off toward zero and then need a value that fits 32
// signed bits. NaN, the infinities and anything out of range become -2147483648. The limit applies
// after truncation: -2147483648.9 still fits, while 2147483648.0 does not. Unsigned conversions
// show the same 32 bits, so -1 under %u prints 4294967295.
TEST(NumericFormat, IntegerConversionsTruncateToThe32BitRange) {
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    const double nan = ItemNaN();
    const Case cases[] = {
        {"%d", 2.9, "2"},
        {"%d", -2.9, "-2"},
        {"%x", -1, "ffffffff"},
        {"%5.2f", 3.14159, " 3.14"},
        {"%g", 1.5, "1.5"},
        {"%d", nan, "-2147483648"},
        {"%d", kInf, "-2147483648"},
        {"%d", -kInf, "-2147483648"},
        {"%d", 2147483648.0, "-2147483648"},
        {"%d", 2147483647.9, "2147483647"},
        {"%d", -2147483648.9, "-2147483648"},
        {"%d", -2147483649.0, "-2147483648"},
        {"%d", -0.9, "0"},
        {"%i", 1e10, "-2147483648"},
        {"%u", -1, "4294967295"},
        {"%u", 3e9, "2147483648"},  // out of range: the pattern of -2147483648
        {"%X", -2, "FFFFFFFE"},
        {"%o", -1, "37777777777"},
        {"%x", nan, "80000000"},
        {"%c", 65.7, "A"},
        {"%hd", 70000, "70000"},  // length letters change nothing
        {"%hhu", 300, "300"},
        {"%Lf", 1.5, "1.500000"},
        {"%ld", -5, "-5"},
        {"V=%%%+d", 7, "V=%+7"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.value), c.expected) << c.format << " on " << c.value;
}

// The cut keeps the front of the full result. "%070d" of 1 is 69 zeros and a 1, so the 63
// characters left are all zeros; right-aligned numbers vanish behind their padding in the same
// way.
TEST(NumericFormat, ResultIsCutTo63CharactersAndToTheBuffer) {
    EXPECT_EQ(Format("%070d", 1), std::string(63, '0'));
    EXPECT_EQ(Format("%-70g", 1), "1" + std::string(62, ' '));
    EXPECT_EQ(Format("%70.1f", -1), std::string(63, ' '));
    EXPECT_EQ(Format("%.80f", 1), "1." + std::string(61, '0'));
    EXPECT_EQ(Format("%99999999999999d", 5), std::string(63, ' '));  // a width beyond any int
    EXPECT_EQ(Format("%.99999999999e", 2), "2." + std::string(61, '0'));
    // Width larger than the computed digits but smaller than the precision: no padding shows.
    EXPECT_EQ(Format("%1500.2000f", 0.25), "0.25" + std::string(59, '0'));
    // The number has 2002 characters (a zero, the point and 2000 decimals), so a width of 3000
    // puts 998 spaces in front and the cut leaves nothing but spaces.
    EXPECT_EQ(Format("%3000.2000f", 0.25), std::string(63, ' '));
    // The limit covers the literal text as well: 70 letters use up all 63 places and the number
    // never appears.
    const std::string literal(70, 'L');
    EXPECT_EQ(Format((literal + "%d").c_str(), 1), literal.substr(0, 63));
    // The terminator takes one byte of the buffer: size 4 leaves room for "123" out of "123.25",
    // and size 1 for an empty string only.
    EXPECT_EQ(Format("%g", 123.25, 4), "123");
    EXPECT_EQ(Format("abc%d", 12345, 1), "");
    NumericFormat checked;
    ASSERT_EQ(CheckNumericFormat("%d", &checked), 0);
    // With a size of 0 there is no room even for the terminator, so the byte must stay as it was.
    char untouched = '#';
    EXPECT_EQ(FormatNumber(checked, 1, &untouched, 0), 0u);
    EXPECT_EQ(untouched, '#');
}

// Zero under %c produces a real zero byte, which counts as a character: '<', two spaces of padding
// and the zero byte make 4. Callers have to go by the returned length, because strlen would stop
// at 3.
TEST(NumericFormat, CharacterConversionOfZeroKeepsTheZeroByte) {
    NumericFormat checked;
    ASSERT_EQ(CheckNumericFormat("<%3c", &checked), 0);
    char buffer[64];
    const std::size_t length = FormatNumber(checked, 0, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, length), std::string("<  \0", 4));
}

// glibc's "%#g" drops the zeros it must keep when rounding carries the value up to the exponent
// where the e-style begins (it prints 1.e+06 for 999999.5); AlternateGeneralKeepsItsZeros has it.
constexpr double kGlibcAlternateG = 999999.5;

// With '#', %g keeps trailing zeros up to the precision. The exponent that chooses the style is
// the one after rounding: 99.5 at two digits becomes 100, whose exponent 2 reaches the precision,
// hence "1.0e+02". 0.0001 has exponent -4 and stays in fixed style, with 6 - 1 + 4 = 9 decimals.
TEST(NumericFormat, AlternateGeneralKeepsItsZeros) {
    EXPECT_EQ(Format("%#g", kGlibcAlternateG), "1.00000e+06");
    EXPECT_EQ(Format("%#G", kGlibcAlternateG), "1.00000E+06");
    EXPECT_EQ(Format("%g", kGlibcAlternateG), "1e+06");
    EXPECT_EQ(Format("%#.2g", 99.5), "1.0e+02");
    EXPECT_EQ(Format("%#.1g", 9.5), "1.e+01");
    EXPECT_EQ(Format("%#.3g", 1), "1.00");
    EXPECT_EQ(Format("%#g", 0.0001), "0.000100000");
}

// Every combination of flags, width, precision and conversion, against the C library's printf in
// the "C" locale with the value the conversion is meant to get.
TEST(NumericFormat, MatchesPrintfInTheCLocale) {
    // snprintf takes its decimal point from the current locale, so under any other numeric locale
    // the reference text could differ for reasons that have nothing to do with FormatNumber.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    const char* widths[] = {"", "1", "12", "70", "1500"};
    const char* precisions[] = {"", ".", ".0", ".1", ".3", ".17", ".40", ".1200", ".2000"};
    const double values[] = {
        0,    -0.0,        1,        -1,       0.5,    2.9,     -2.9,         3.14159,       123456.789, 1e-5,
        1e15, 1e300,       -1e-300,  4.9e-324, 255,    65535.7, 2147483647.5, -2147483648.7, 3e9,        -3e9,
        9.5,  0.000123456, 999999.5, 99.95,    0.0001, kInf,    -kInf,        ItemNaN(),     -ItemNaN()};
    // Large enough for the longest reference: 1e300 with 2000 decimals and a sign takes 1 + 301 +
    // 1 + 2000 = 2303 characters.
    std::vector<char> expected(4096);
    int mismatches = 0;
    // Each of the five bits switches one flag on, so 0 to 31 covers every subset. For example,
    // flags = 10 has bits 1 and 3 set and gives "+#".
    for (unsigned flags = 0; flags < 32; ++flags) {
        std::string flagText;
        for (int bit = 0; bit < 5; ++bit) {
            if (flags & (1u << bit)) flagText += "-+ #0"[bit];
        }
        for (const char* width : widths) {
            for (const char* precision : precisions) {
                for (char conversion : std::string_view("eEfgGdiocuxX")) {
                    const std::string format = "%" + flagText + width + precision + conversion;
                    NumericFormat checked;
                    ASSERT_EQ(CheckNumericFormat(format.c_str(), &checked), 0) << format;
                    for (double value : values) {
                        // Left out because glibc's own output is the wrong reference here. Only
                        // the '#' forms of %g and %G skip this value; the other conversions still
                        // compare it.
                        if (value == kGlibcAlternateG && checked.alternate &&
                            (conversion == 'g' || conversion == 'G')) {
                            continue;
                        }
                        int length;
                        // printf reads its argument by the type the conversion names, so a double
                        // cannot be passed to %d or %x. The value goes through the same truncation
                        // that FormatNumber is expected to apply, then is passed as signed or
                        // unsigned.
                        const std::int32_t integer = TruncateToInt32(value);
                        if (std::string_view("eEfgG").find(conversion) != std::string_view::npos) {
                            length = std::snprintf(expected.data(), expected.size(), format.c_str(), value);
                        } else if (conversion == 'd' || conversion == 'i' || conversion == 'c') {
                            length = std::snprintf(expected.data(), expected.size(), format.c_str(), integer);
                        } else {
                            length = std::snprintf(expected.data(), expected.size(), format.c_str(),
                                                   static_cast<std::uint32_t>(integer));
                        }
                        // A negative result means snprintf failed; converted to std::size_t on the
                        // next line it would turn into a huge length.
                        ASSERT_GE(length, 0) << format;
                        // snprintf returns the length of the full text, so it is limited here to
                        // the characters FormatNumber may keep. Both strings are built from
                        // lengths because %c can put a zero byte inside them.
                        const std::string want(expected.data(), std::min<std::size_t>(length, kFormattedNumberMax));
                        char buffer[kFormattedNumberMax + 1];
                        const std::size_t got = FormatNumber(checked, value, buffer, sizeof buffer);
                        // The counter rises only on a difference, and only the first 20 are
                        // printed. With 17280 formats and 29 values each, a single error could
                        // otherwise flood the log; the check after the loops still reports the
                        // full count.
                        if (std::string(buffer, got) != want && ++mismatches <= 20) {
                            ADD_FAILURE() << format << " on " << value << ": \"" << std::string(buffer, got)
                                          << "\" instead of \"" << want << '"';
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The one-conversion path of %g and %G against printf on values of every magnitude, with digits
// to spare and at the rounding edges (…5 and …95 cut at the precision, 9s that carry into the
// next power of ten), where a second look at the exponent would decide differently.
TEST(NumericFormat, GeneralStyleMatchesPrintfOnEveryMagnitude) {
    // The fixed seed makes a failing value come back on the next run.
    std::mt19937_64 random(11);
    std::vector<double> values;
    for (int i = 0; i < 4000; ++i) {
        // Random bit patterns spread over the whole exponent range, from subnormal numbers to the
        // largest. Infinities and NaNs turn up among them too and are filtered out below.
        std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) values.push_back(value);
        // The shift leaves 53 random bits, which a double holds exactly. Scaling by 2^-90 to 2^29
        // then keeps these values in a moderate range, where %g switches between fixed and
        // exponent style.
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 90));
    }
    for (int exponent = -12; exponent <= 20; ++exponent) {
        // Shows why the edges matter: 9.5 under "%.1g" rounds to 10, the exponent rises from 0 to
        // 1 and reaches the precision, so the result is "1e+01". An exponent taken before rounding
        // would choose the fixed style.
        for (double mantissa : {9.5, 9.95, 9.9999995, 9.99999949, 1.5, 2.5, 1.25, 0.5, 99999.95, 12345.65})
            values.push_back(mantissa * std::pow(10.0, exponent));
    }
    // None of these has the '#' flag, so the glibc exception above is not needed. "%.1100g" asks
    // for more significant digits than any finite double has, and "%.0g" counts as a precision of
    // 1.
    const char* formats[] = {"%g", "%G", "%.0g", "%.1g", "%.3g", "%.6g", "%.10g", "%.15g", "%.17g", "%.25g", "%.60g",
                             "%12g", "%-12.4G", "%+g", "% g", "%012.5g", "%+0.3G", "%.1100g"};
    int mismatches = 0;
    for (const char* format : formats) {
        NumericFormat checked;
        ASSERT_EQ(CheckNumericFormat(format, &checked), 0) << format;
        for (double value : values) {
            char expected[4096];
            const int length = std::snprintf(expected, sizeof expected, format, value);
            ASSERT_GE(length, 0);
            const std::string want(expected, std::min<std::size_t>(static_cast<std::size_t>(length), kFormattedNumberMax));
            char buffer[kFormattedNumberMax + 1];
            const std::size_t got = FormatNumber(checked, value, buffer, sizeof buffer);
            if (std::string(buffer, got) != want && ++mismatches <= 20)
                ADD_FAILURE() << format << " on " << value << ": \"" << std::string(buffer, got) << "\" instead of \""
                              << want << '"';
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// ---- Hexadecimal digits -----------------------------------------------------------------------

TEST(ParseHexDigits, EveryCharacterCountsByTheDigitRule) {
    // The expected values follow from value = value * 16 + digit. A digit is the character minus
    // 48, or from 'A' upward, after folding to upper case, the character minus 55. No character is
    // refused. "{0" gives 36 * 16 = 576, or 0x240, of which a byte keeps 0x40 = 64.
    struct Case {
        std::string_view text;
        HexWidth width;
        double asUnsigned;
        double asSigned;
    };
    const Case cases[] = {
        {"FF", HexWidth::kByte, 255, -1},
        {"ff", HexWidth::kByte, 255, -1},
        {"7F", HexWidth::kByte, 127, 127},
        {"80", HexWidth::kByte, 128, -128},
        {"7fff", HexWidth::kWord, 32767, 32767},
        {"8000", HexWidth::kWord, 32768, -32768},
        {"ffff", HexWidth::kWord, 65535, -1},
        {"FFFFFFFF", HexWidth::kLong, 4294967295.0, -1},
        {"7fffffff", HexWidth::kLong, 2147483647, 2147483647},
        {"0a0B0c0D", HexWidth::kLong, 0x0A0B0C0D, 0x0A0B0C0D},
        {"1G", HexWidth::kByte, 32, 32},                          // G counts 16
        {"1g", HexWidth::kByte, 32, 32},                          // folded to G
        {" 1", HexWidth::kWord, 65281, -255},                     // a space counts -16: -16 * 16 + 1
        {"{0", HexWidth::kByte, 64, 64},                          // '{' folds to '[' and counts 36
        {"\xFF\xFF", HexWidth::kByte, 191, -65},                  // signed bytes: -1 - 48 = -49 each
        {std::string_view("1\0", 2), HexWidth::kByte, 224, -32},  // a zero byte counts -48
        {"A", HexWidth::kByte, 10, 10},                           // fewer characters than the width
        {"", HexWidth::kLong, 0, 0},
        {"123", HexWidth::kByte, 0x23, 0x23},                    // more characters: only the low bits stay
        {"123456789", HexWidth::kLong, 0x23456789, 0x23456789},  // 32-bit arithmetic
    };
    for (const Case& c : cases) {
        // The same text is read twice, since signedness only changes how the bits kept by the
        // width are interpreted: "80" as a byte is 128 or -128. Passing the size lets a zero byte
        // count as a character.
        EXPECT_EQ(ParseHexDigits(c.text.data(), c.text.size(), c.width, false), c.asUnsigned) << '"' << c.text << '"';
        EXPECT_EQ(ParseHexDigits(c.text.data(), c.text.size(), c.width, true), c.asSigned) << '"' << c.text << '"';
    }
}

TEST(FormatHex, NegativeAndNaNValuesFollowTheWidthRule) {
    // The width is a minimum number of digits, not a limit: 300 as a byte gives "12C". A negative
    // value is truncated to 32 bits and, for a byte or word, raised once by 256 or 65536: -129
    // becomes 127, "7F", but -300 becomes -44 and shows all eight digits. NaN takes the negative
    // path, so as a byte it gives 80000000 + 100 in hexadecimal.
    struct Case {
        double value;
        HexWidth width;
        const char* expected;
    };
    const Case cases[] = {
        {255, HexWidth::kByte, "FF"},
        {10, HexWidth::kByte, "0A"},
        {0, HexWidth::kByte, "00"},
        {0, HexWidth::kWord, "0000"},
        {0, HexWidth::kLong, "00000000"},
        {1, HexWidth::kWord, "0001"},
        {300, HexWidth::kByte, "12C"},
        {4096, HexWidth::kByte, "1000"},
        {-1, HexWidth::kByte, "FF"},
        {-1, HexWidth::kWord, "FFFF"},
        {-1, HexWidth::kLong, "FFFFFFFF"},
        {-129, HexWidth::kByte, "7F"},
        {-300, HexWidth::kByte, "FFFFFFD4"},
        {65535.7, HexWidth::kWord, "FFFF"},
        {-0.5, HexWidth::kByte, "100"},  // negative: truncated to 0, then 256 added
        {-0.0, HexWidth::kByte, "00"},
        {4294967295.0, HexWidth::kLong, "FFFFFFFF"},
        {4294967301.0, HexWidth::kByte, "05"},           // low 32 bits of a 64-bit truncation
        {9223372036854775808.0, HexWidth::kByte, "00"},  // 2^63: the 64-bit truncation gives -2^63
        {kInf, HexWidth::kWord, "0000"},
        {-kInf, HexWidth::kLong, "80000000"},
        {-kInf, HexWidth::kWord, "80010000"},
        {-1e10, HexWidth::kLong, "80000000"},
        {-2147483648.5, HexWidth::kLong, "80000000"},
        {ItemNaN(), HexWidth::kByte, "80000100"},
        {ItemNaN(), HexWidth::kLong, "80000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(c.value, c.width), c.expected) << c.value;
}

TEST(FormatHex, NeverWritesPastTheBuffer) {
    char buffer[4] = {'#', '#', '#', '#'};
    // Size 3 holds two digits and the terminator. The leading digits are kept, so a shortened
    // result is not the low part of the number.
    EXPECT_EQ(FormatHex(0x12345678, HexWidth::kLong, buffer, 3), 2u);
    EXPECT_STREQ(buffer, "12");
    EXPECT_EQ(buffer[3], '#');
    EXPECT_EQ(FormatHex(255, HexWidth::kByte, buffer, 0), 0u);
    // Still the '1' from the first call: with size 0 not even a terminator is written.
    EXPECT_EQ(buffer[0], '1');
}

// ---- Locale -----------------------------------------------------------------------------------

TEST(NumberText, IgnoresTheProcessLocale) {
    CommaLocale comma;
    // The skip leaves the test at once, but the destructor of comma still runs and restores the
    // locale.
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(ParseNumber("1.5"), 1.5);
    // The comma ends the number. A conversion that followed the locale would give 1.5 here and 1
    // for "1.5" above.
    EXPECT_EQ(ParseNumber("1,5"), 1);
    EXPECT_EQ(Format("%g", 1.5), "1.5");
    EXPECT_EQ(Format("%.2e", -1234.5), "-1.23e+03");
    // The '#' flag forces a decimal point even with no decimals, which checks the separator where
    // no digit follows it.
    EXPECT_EQ(Format("%#.0f", 2), "2.");
}

}  // namespace
}  // namespace ztk::testing
