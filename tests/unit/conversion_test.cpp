// Element conversion, byte reversal and scaling, checked against a plain reference of the load
// and store rules written out here on its own, over every pair of element types.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/conversion.h"
#include "data/scaling.h"

namespace ztk::testing {
namespace {

using Bytes = std::vector<unsigned char>;

// Size and format go to the conversion functions, and numberType goes to ScaleElements. Format 1
// is a signed integer, 2 an unsigned integer and 3 a floating type. A new type must agree in all
// of these fields, since the reference branches on size and format while scaling is called with
// the code alone.
struct ElementType {
    int size;
    int format;
    std::int32_t numberType;
    const char* name;
};
// The unsigned codes are the signed code of the same size plus 64: 8 and 72, 16 and 80, 32 and 96,
// 128 and 192.
constexpr ElementType kInt8{1, 1, 8, "int8"}, kInt16{2, 1, 16, "int16"}, kInt32{4, 1, 32, "int32"},
    kInt64{8, 1, 128, "int64"}, kUInt8{1, 2, 72, "uint8"}, kUInt16{2, 2, 80, "uint16"},
    kUInt32{4, 2, 96, "uint32"}, kUInt64{8, 2, 192, "uint64"}, kFloat{4, 3, 2, "float"},
    kDouble{8, 3, 4, "double"};
constexpr ElementType kAllTypes[] = {kInt8,   kInt16,  kInt32,  kInt64, kUInt8,
                                     kUInt16, kUInt32, kUInt64, kFloat, kDouble};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Besides being an edge value, this is the pattern the store rule yields for failures outside the
// small signed types. Its low four bytes are zero, so an unsigned target of 1, 2 or 4 bytes ends
// up with 0.
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
// Must be at least the number of edge elements, because EdgeElements writes them without a bound
// check. The longest list is the floating one, 48 values and two extra NaNs, so 100 leaves room
// for random elements.
constexpr std::int64_t kCount = 100;  // elements in every swept block

bool IsFloating(ElementType type) { return type.format == 3; }
// Size and format together identify a type in the table, so the number code and name need no
// comparison.
bool SameType(ElementType a, ElementType b) { return a.size == b.size && a.format == b.format; }

// The tests place elements at odd addresses on purpose. Copying the bytes is defined at every
// alignment, which dereferencing a cast pointer would not be.
template <typename T>
T Read(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}
template <typename T>
void Write(unsigned char* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

// ---- The reference: the rules written out plainly, without the library's code. ----

// An integer element's value extended to 64 bits by its own signedness.
std::uint64_t ReadIntegerBits(const unsigned char* p, ElementType type) {
    // The byte 0xFF becomes 0xFFFFFFFFFFFFFFFF as int8 but 0xFF as uint8, so widening to a larger
    // target carries the right upper bytes. Eight-byte elements have nothing to extend, so
    // signedness does not matter there.
    const bool isSigned = type.format == 1;
    switch (type.size) {
        case 1: return isSigned ? std::uint64_t(std::int64_t(Read<std::int8_t>(p))) : Read<std::uint8_t>(p);
        case 2: return isSigned ? std::uint64_t(std::int64_t(Read<std::int16_t>(p))) : Read<std::uint16_t>(p);
        case 4: return isSigned ? std::uint64_t(std::int64_t(Read<std::int32_t>(p))) : Read<std::uint32_t>(p);
        default: return Read<std::uint64_t>(p);
    }
}

// Keeps the low bytes of the pattern, so a value too large for the element wraps: 300 is 0x12C,
// and an int8 keeps 0x2C, which is 44.
void WriteIntegerBits(unsigned char* p, ElementType type, std::uint64_t bits) {
    switch (type.size) {
        case 1: Write(p, std::uint8_t(bits)); break;
        case 2: Write(p, std::uint16_t(bits)); break;
        case 4: Write(p, std::uint32_t(bits)); break;
        default: Write(p, bits); break;
    }
}

double LoadRule(const unsigned char* p, ElementType type) {
    if (IsFloating(type)) return type.size == 4 ? double(Read<float>(p)) : Read<double>(p);
    const std::uint64_t bits = ReadIntegerBits(p, type);
    if (type.format == 1) return double(std::int64_t(bits));
    if (type.size < 8) return double(bits);
    const auto asSigned = std::int64_t(bits);
    // The rule rounds twice, which a direct unsigned conversion would not. For 2^63 + 1025 the
    // signed value rounds to -(2^63 - 1024), and adding 2^64 gives 2^63 + 1024, a tie that goes to
    // 2^63. Rounding once would give 2^63 + 2048.
    return asSigned < 0 ? double(asSigned) + 0x1p64 : double(asSigned);
}

// The integer store rule as a 64-bit pattern of which the target keeps its low bytes.
std::uint64_t StoreRuleBits(double value, ElementType type) {
    const bool smallSigned = type.format == 1 && type.size < 8;
    // Sign extension gives 0xFFFFFFFF80000000. An int32 keeps INT32_MIN, while int8 and int16 keep
    // two or fewer low bytes and so store 0.
    const std::uint64_t smallSignedFailure = std::uint64_t(std::int64_t{INT32_MIN});
    // NaN has to be caught first: every range comparison below is false for it, so it would reach
    // the cast to an integer, which is undefined for NaN.
    if (std::isnan(value)) return smallSigned ? smallSignedFailure : kTopBit;
    const double whole = std::trunc(value);
    // int8 and int16 are checked against the 32-bit range, not their own. So 40000 passes and
    // wraps to -25536 in an int16, while -2147483649 fails and stores 0.
    if (smallSigned) {
        if (whole < -0x1p31 || whole > 0x1p31 - 1) return smallSignedFailure;
        return std::uint64_t(std::int64_t(whole));
    }
    // The upper half of the uint64 range does not fit a signed cast, so 2^63 is taken off before
    // it and put back as the top bit. The subtraction is exact: 2^64 - 2048 becomes 2^63 - 2048,
    // then 0xFFFFFFFFFFFFF800.
    if (type.format == 2 && type.size == 8 && whole >= 0x1p63) {
        if (whole >= 0x1p64) return kTopBit;
        return std::uint64_t(std::int64_t(whole - 0x1p63)) + kTopBit;
    }
    // Unsigned targets go through a signed 64-bit value too, so -1 stores all ones and 1e10 in a
    // uint32 stores 1410065408, its remainder modulo 2^32. The upper test uses >= because 2^63 is
    // a double but 2^63 - 1 is not.
    if (whole < -0x1p63 || whole >= 0x1p63) return kTopBit;
    return std::uint64_t(std::int64_t(whole));
}

// The order of the branches matters. Equal types are settled before any arithmetic, then integer
// targets, then double, and the 64-bit integer sources are taken out before the general float
// case, whose single rounding depends on the double being exact.
void ReferenceConvert(const unsigned char* in, ElementType from, unsigned char* out,
                      ElementType to) {
    // A byte copy keeps NaN payloads and signalling NaNs, which passing through a floating value
    // might alter.
    if (SameType(from, to)) {
        std::memcpy(out, in, to.size);
    } else if (!IsFloating(to)) {
        // Integer to integer stays in integer bits, since a double would lose the low bits of
        // large 64-bit values.
        WriteIntegerBits(out, to,
                         IsFloating(from) ? StoreRuleBits(LoadRule(in, from), to)
                                          : ReadIntegerBits(in, from));
    } else if (to.size == 8) {
        Write(out, LoadRule(in, from));
    } else if (from.size == 8 && from.format == 1) {
        // For 2^54 + 2^30 + 1 the float spacing is 2^31, so the value is just above a midpoint and
        // rounds up to 2^54 + 2^31. A double would first drop the final 1, leaving a tie that goes
        // down to 2^54.
        Write(out, float(Read<std::int64_t>(in)));  // rounded once, not by way of a double
    } else if (from.size == 8 && from.format == 2) {
        const auto asSigned = Read<std::int64_t>(in);
        // Both the conversion and the sum round in float. 0xFFFFFF7FFFFFFFFF read as signed is
        // -(2^39 + 1), which rounds to -2^39. Adding 2^64 gives a tie that goes to 2^64, where
        // rounding once would give 2^64 - 2^40.
        float value = float(asSigned);
        if (asSigned < 0) value += 0x1p64f;
        Write(out, value);
    } else {
        Write(out, float(LoadRule(in, from)));  // the double is exact: one rounding
    }
}

// ---- Test data ----

std::string Hex(const unsigned char* p, int size) {
    std::string text;
    // Two hex digits, a space and the terminating zero fill the four characters exactly.
    char byte[4];
    for (int i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, "%02X ", p[i]);
        text += byte;
    }
    return text;
}

// Empty when the blocks agree, else the first element that differs.
std::string FirstMismatch(const unsigned char* actual, const Bytes& expected,
                          const unsigned char* source, ElementType from, ElementType to) {
    // The size of expected sets how many elements are compared, so actual must hold at least that
    // many bytes. Comparing bytes rather than values lets equal NaNs match and tells -0.0 from
    // 0.0.
    for (std::size_t i = 0; i * to.size < expected.size(); ++i) {
        if (std::memcmp(actual + i * to.size, expected.data() + i * to.size, to.size) != 0) {
            return "element " + std::to_string(i) + ": source " +
                   Hex(source + i * from.size, from.size) + "expected " +
                   Hex(expected.data() + i * to.size, to.size) + "got " +
                   Hex(actual + i * to.size, to.size);
        }
    }
    return "";
}

// Integer sources cut every pattern to their size, which gives each type its own extremes.
constexpr std::uint64_t kEdgePatterns[] = {
    0, 1, ~std::uint64_t{0}, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000,
    0xFFFFFFFF, 0x7FFFFFFFFFFFFFFF, kTopBit, ~std::uint64_t{1}, 300, 16777217,
    (std::uint64_t{1} << 53) + 1, (std::uint64_t{1} << 54) + (std::uint64_t{1} << 30) + 1,
    kTopBit + 1025, 0xFFFFFF7FFFFFFFFF};

// Many values sit on either side of a limit in the store rule. 2147483647.9 truncates into the
// 32-bit range and 2147483648.0 is just outside it, while 2^63 - 1024 is the largest double below
// 2^63. The last two are ties when rounded to float, one going down and one up.
const double kEdgeValues[] = {
    0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 1.5, -1.5, 3.7, 127.9, 128.0, -128.5, -129.0, 255.9, 256.0,
    300.9, 40000.0, 65535.5, 65536.0, 70000.0, 2147483647.9, 2147483648.0, -2147483648.9,
    -2147483649.0, 3.0e9, 4294967295.5, 4294967296.0, 1e10, 0x1p63 - 1024, 0x1p63, -0x1p63,
    -0x1p63 - 2048, 0x1p64 - 2048, 0x1p64, -0x1p64, 1e20, -1e20, 0x1.fffffeP127, 0x1p128,
    -1e300, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
    kNaN, -kNaN, kInf, -kInf, 1.0 + 0x1p-24, 1.0 + 0x3p-24};

// kCount elements of the type: the edge values, then random ones.
Bytes EdgeElements(ElementType type, std::mt19937_64& random) {
    Bytes bytes(kCount * type.size);
    int n = 0;
    // Hands out the next element slot and moves on, so every call must be followed by a write, and
    // the calls together must not exceed kCount.
    auto next = [&] { return bytes.data() + n++ * type.size; };
    if (!IsFloating(type)) {
        for (auto bits : kEdgePatterns) WriteIntegerBits(next(), type, bits);
    } else if (type.size == 8) {
        for (double value : kEdgeValues) Write(next(), value);
        Write(next(), std::bit_cast<double>(std::uint64_t{0x7FF8000000012345}));  // NaN payload
        Write(next(), std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}));  // signalling
    } else {
        for (double value : kEdgeValues) Write(next(), float(value));
        Write(next(), std::bit_cast<float>(std::uint32_t{0x7FC01234}));
        Write(next(), std::bit_cast<float>(std::uint32_t{0x7F800001}));
    }
    // The generator is shared by successive calls in a test, so the random part depends on the
    // order in which types are visited.
    while (n < kCount) {
        const std::uint64_t bits = random();
        if (!IsFloating(type)) {
            WriteIntegerBits(next(), type, bits);
        } else {
            // Every magnitude from about 2^-10 to 2^69, most with a fraction.
            const double value = std::ldexp(double(std::int64_t(bits)), int(random() % 80) - 73);
            if (type.size == 8) Write(next(), value);
            else Write(next(), float(value));
        }
    }
    return bytes;
}

// Covers exactly kCount elements, so source must hold that many; tests with other counts call
// ReferenceConvert themselves.
Bytes ReferenceConvertAll(const Bytes& source, ElementType from, ElementType to) {
    Bytes expected(kCount * to.size);
    for (std::int64_t i = 0; i < kCount; ++i) {
        ReferenceConvert(source.data() + i * from.size, from, expected.data() + i * to.size, to);
    }
    return expected;
}

// The result reports what was done: 0 for a conversion, -1 when both types are the same and 1 when
// a type is refused.
int Convert(const void* source, void* destination, std::int64_t count, ElementType from,
            ElementType to) {
    return ConvertElements(source, destination, count, from.size, from.format, to.size,
                           to.format);
}

// ---- ConvertElements ----

constexpr unsigned char kGuard = 0xA5;
// An overrun shows up if it reaches no further than this many bytes past the block and writes
// something other than the guard value.
constexpr std::size_t kGuardBytes = 16;

// True for an empty range, which is what the checks in front of a block at offset 0 rely on.
bool AllGuard(Bytes::const_iterator first, Bytes::const_iterator last) {
    return std::all_of(first, last, [](unsigned char b) { return b == kGuard; });
}

TEST(ConvertElementsTest, EveryPairFollowsItsRuleOutOfPlaceAndInPlace) {
    // A fixed seed gives the same elements on every run, so a reported mismatch can be reproduced.
    std::mt19937_64 random(8);
    for (ElementType from : kAllTypes) {
        const Bytes source = EdgeElements(from, random);
        for (ElementType to : kAllTypes) {
            SCOPED_TRACE(std::string(from.name) + " to " + to.name);
            const Bytes expected = ReferenceConvertAll(source, from, to);
            // Equal types report -1, yet the destination is still expected to hold a full copy, as
            // the comparison with the reference below shows.
            const int result = SameType(from, to) ? -1 : 0;

            // Out of place at odd addresses: neither the source nor the bytes around the
            // destination may change.
            Bytes in(1 + source.size());
            std::memcpy(in.data() + 1, source.data(), source.size());
            Bytes out(1 + expected.size() + kGuardBytes, kGuard);
            EXPECT_EQ(Convert(in.data() + 1, out.data() + 1, kCount, from, to), result);
            EXPECT_EQ(FirstMismatch(out.data() + 1, expected, source.data(), from, to), "");
            EXPECT_EQ(out[0], kGuard);
            EXPECT_TRUE(AllGuard(out.begin() + 1 + expected.size(), out.end()));
            EXPECT_TRUE(std::equal(source.begin(), source.end(), in.begin() + 1));

            // In place: the source at the start of a block that holds the larger array.
            const std::size_t span = kCount * std::max(from.size, to.size);
            // When widening, the direction of the walk matters. Converting int8 to double writes
            // element 1 over bytes 8 to 15, which still hold sources 8 to 15 if the walk starts at
            // the front.
            Bytes block(1 + span + kGuardBytes, kGuard);
            std::memcpy(block.data() + 1, source.data(), source.size());
            EXPECT_EQ(Convert(block.data() + 1, block.data() + 1, kCount, from, to), result);
            // The mismatch text must quote the saved source, because the block's own copy has been
            // overwritten by now.
            EXPECT_EQ(FirstMismatch(block.data() + 1, expected, source.data(), from, to), "");
            EXPECT_EQ(block[0], kGuard);
            // When narrowing, the bytes between the end of the result and the end of the span are
            // left over from the source, so the guard check starts after the span.
            EXPECT_TRUE(AllGuard(block.begin() + 1 + span, block.end()));
        }
    }
}

// Conversions between separate arrays run many elements at a time (the compiler's vector code),
// in place one at a time in the safe direction, and ConvertReversedElements turns each source
// element around on the way: every count around the vector and block lengths, at every
// alignment, out of place and in place, against the reference element by element (after a plain
// reversal).
TEST(ConvertElementsTest, EveryBlockLengthAndAlignmentMatchesTheReferenceWithAndWithoutReversal) {
    std::mt19937_64 random(9);
    const std::int64_t counts[] = {0, 1, 2, 63, 64, 65, 127, 128, 129, 300};
    for (ElementType from : kAllTypes) {
        const Bytes edges = EdgeElements(from, random);
        for (ElementType to : kAllTypes) {
            for (bool reversed : {false, true}) {
                for (std::int64_t count : counts) {
                    for (std::size_t offset : {0, 1, 3, 7}) {
                        SCOPED_TRACE(std::string(from.name) + " to " + to.name + (reversed ? " reversed" : "") +
                                     ", count " + std::to_string(count) + ", offset " + std::to_string(offset));
                        Bytes source(static_cast<std::size_t>(count) * from.size);
                        // Repeats the 100 edge elements to fill longer blocks. The edge block is a
                        // whole number of elements long, so wrapping around does not split one.
                        for (std::size_t i = 0; i < source.size(); ++i) source[i] = edges[i % edges.size()];
                        // The function under test receives source as it is, and the reference
                        // receives this reversed copy. Reversing single bytes changes nothing, so
                        // one-byte sources give the same result either way.
                        Bytes turned = source;
                        for (std::size_t i = 0; i < turned.size(); i += from.size)
                            std::reverse(turned.begin() + i, turned.begin() + i + from.size);
                        Bytes expected(static_cast<std::size_t>(count) * to.size);
                        const Bytes& input = reversed ? turned : source;
                        for (std::int64_t i = 0; i < count; ++i)
                            ReferenceConvert(input.data() + i * from.size, from, expected.data() + i * to.size, to);
                        const auto convert = reversed ? ConvertReversedElements : ConvertElements;
                        // With equal types the reversing function also reports -1, although its
                        // output is then the reversed elements and not a plain copy.
                        const int result = SameType(from, to) ? -1 : 0;

                        Bytes in(offset + source.size());
                        std::copy(source.begin(), source.end(), in.begin() + offset);
                        Bytes out(offset + expected.size() + kGuardBytes, kGuard);
                        EXPECT_EQ(convert(in.data() + offset, out.data() + offset, count, from.size, from.format,
                                          to.size, to.format),
                                  result);
                        EXPECT_EQ(FirstMismatch(out.data() + offset, expected, input.data(), from, to), "");
                        EXPECT_TRUE(AllGuard(out.begin(), out.begin() + offset));
                        EXPECT_TRUE(AllGuard(out.begin() + offset + expected.size(), out.end()));
                        // The reversing conversion must turn elements on their way out and leave
                        // the separate source array in its original order.
                        EXPECT_TRUE(std::equal(source.begin(), source.end(), in.begin() + offset));

                        const std::size_t span = static_cast<std::size_t>(count) * std::max(from.size, to.size);
                        Bytes block(offset + span + kGuardBytes, kGuard);
                        std::copy(source.begin(), source.end(), block.begin() + offset);
                        EXPECT_EQ(convert(block.data() + offset, block.data() + offset, count, from.size,
                                          from.format, to.size, to.format),
                                  result);
                        EXPECT_EQ(FirstMismatch(block.data() + offset, expected, input.data(), from, to), "");
                        EXPECT_TRUE(AllGuard(block.begin() + offset + span, block.end()));
                    }
                }
            }
        }
    }
}

// Lets one table mix integer and floating examples. Encode picks bits or number by the element
// type, not by the floating flag, so an example must use Int or UInt with integer types and Real
// with floating ones.
struct Value {
    bool floating;
    std::uint64_t bits;
    double number;
};
constexpr Value Int(std::int64_t v) { return {false, std::uint64_t(v), 0.0}; }
constexpr Value UInt(std::uint64_t v) { return {false, v, 0.0}; }
constexpr Value Real(double v) { return {true, 0, v}; }

// Integers are cut to the element size and reals are rounded to float for a four-byte type, so
// Int(-1) as uint32 and UInt(4294967295) give the same bytes.
Bytes Encode(ElementType type, Value value) {
    Bytes bytes(type.size);
    if (!IsFloating(type)) WriteIntegerBits(bytes.data(), type, value.bits);
    else if (type.size == 4) Write(bytes.data(), float(value.number));
    else Write(bytes.data(), value.number);
    return bytes;
}

// The expected values are literals, so these examples also hold the conversion to account where
// the reference itself might be mistaken.
TEST(ConvertElementsTest, WorkedExamples) {
    const struct {
        ElementType from;
        Value in;
        ElementType to;
        Value out;
    } kExamples[] = {
        // Integers between themselves by bit pattern.
        {kInt8, Int(-1), kUInt32, UInt(4294967295)},
        {kUInt8, UInt(255), kInt16, Int(255)},
        {kInt32, Int(300), kInt8, Int(44)},
        {kInt32, Int(-1), kUInt16, UInt(65535)},
        {kUInt16, UInt(65535), kInt16, Int(-1)},
        {kUInt32, UInt(0xFFFFFFFF), kInt64, Int(4294967295)},
        {kInt64, Int(0x123456789A), kUInt8, UInt(0x9A)},
        // Floating values into integers by the store rule.
        {kDouble, Real(1e10), kInt32, Int(INT32_MIN)},
        {kDouble, Real(1e10), kUInt32, UInt(1410065408)},
        {kFloat, Real(3.7), kUInt8, UInt(3)},
        {kDouble, Real(-0.5), kInt8, Int(0)},
        {kDouble, Real(300.9), kUInt8, UInt(44)},
        {kDouble, Real(-1.5), kUInt8, UInt(255)},
        {kDouble, Real(127.9), kInt8, Int(127)},
        {kDouble, Real(128.0), kInt8, Int(-128)},
        {kDouble, Real(40000), kInt16, Int(-25536)},
        {kDouble, Real(-2147483649.0), kInt16, Int(0)},  // out of the 32-bit range first
        {kDouble, Real(70000), kUInt16, UInt(4464)},
        {kDouble, Real(4294967301.0), kUInt16, UInt(5)},
        {kDouble, Real(3e9), kInt32, Int(INT32_MIN)},
        {kDouble, Real(3e9), kUInt32, UInt(3000000000)},
        {kDouble, Real(-1), kUInt32, UInt(4294967295)},
        {kDouble, Real(kNaN), kInt8, Int(0)},
        {kDouble, Real(kNaN), kInt32, Int(INT32_MIN)},
        {kDouble, Real(kNaN), kUInt32, UInt(0)},
        {kDouble, Real(0x1p63), kInt64, Int(INT64_MIN)},
        {kDouble, Real(-kInf), kInt64, Int(INT64_MIN)},
        {kDouble, Real(1e20), kUInt64, UInt(kTopBit)},
        {kDouble, Real(-1), kUInt64, UInt(UINT64_MAX)},
        {kDouble, Real(0x1p63), kUInt64, UInt(kTopBit)},
        {kDouble, Real(0x1p64 - 2048), kUInt64, UInt(0xFFFFFFFFFFFFF800)},
        {kDouble, Real(0x1p64), kUInt64, UInt(kTopBit)},
        {kDouble, Real(kInf), kUInt64, UInt(kTopBit)},
        {kDouble, Real(kNaN), kUInt64, UInt(kTopBit)},
        {kFloat, Real(-0x1p63), kUInt64, UInt(kTopBit)},
        // Integers into floating types.
        {kUInt64, UInt(UINT64_MAX), kDouble, Real(0x1p64)},
        {kUInt64, UInt(kTopBit + 1025), kDouble, Real(0x1p63)},  // rounded twice
        {kUInt64, UInt(0xFFFFFF7FFFFFFFFF), kFloat, Real(0x1p64)},  // the sum rounds in float
        {kInt64, Int((std::int64_t{1} << 54) + (1 << 30) + 1), kFloat, Real(0x1p54 + 0x1p31)},
        {kInt32, Int(16777217), kFloat, Real(16777216.0)},
        {kInt16, Int(-32768), kFloat, Real(-32768.0)},
        // Double to single precision: nearest, ties to even, overflow to infinity.
        {kDouble, Real(1.0 + 0x1p-24), kFloat, Real(1.0)},
        {kDouble, Real(1.0 + 0x3p-24), kFloat, Real(1.0 + 0x1p-22)},
        {kDouble, Real(1e300), kFloat, Real(kInf)},
        {kDouble, Real(-1e300), kFloat, Real(-kInf)},
        {kDouble, Real(kNaN), kFloat, Real(kNaN)},
    };
    for (const auto& example : kExamples) {
        const Bytes in = Encode(example.from, example.in);
        const Bytes expected = Encode(example.to, example.out);
        Bytes out(example.to.size);
        EXPECT_EQ(Convert(in.data(), out.data(), 1, example.from, example.to), 0);
        // Compares encoded bytes, so the NaN example can match, which comparing floating values
        // would not allow.
        EXPECT_EQ(out, expected) << example.from.name << " " << Hex(in.data(), example.from.size)
                                 << "to " << example.to.name << ": got "
                                 << Hex(out.data(), example.to.size);
    }
}

// Covers odd sizes, unknown formats and floating types of one or two bytes, which are valid sizes
// for integers but not for format 3.
TEST(ConvertElementsTest, RefusesInvalidTypesWithoutTouchingAnything) {
    const struct {
        int size, format;
    } kInvalid[] = {{3, 1}, {0, 2}, {16, 1}, {-1, 1}, {4, 0}, {8, 4}, {1, 3}, {2, 3}, {8, -1}};
    for (const auto& bad : kInvalid) {
        const Bytes source(32, 0x11);
        Bytes destination(32, kGuard);
        EXPECT_EQ(ConvertElements(source.data(), destination.data(), 4, bad.size, bad.format, 4, 1), 1);
        EXPECT_EQ(ConvertElements(source.data(), destination.data(), 4, 4, 1, bad.size, bad.format), 1);
        // The same invalid type on both sides must give 1 and not -1, so validity has to be
        // decided before the types are compared.
        EXPECT_EQ(ConvertElements(source.data(), destination.data(), 4, bad.size, bad.format,
                                  bad.size, bad.format), 1);
        EXPECT_TRUE(AllGuard(destination.begin(), destination.end()))
            << "size " << bad.size << " format " << bad.format;
    }
}

TEST(ConvertElementsTest, EmptyOrNegativeCountsConvertNothing) {
    const Bytes source(16, 0x11);
    Bytes destination(16, kGuard);
    EXPECT_EQ(Convert(source.data(), destination.data(), 0, kInt8, kDouble), 0);
    EXPECT_EQ(Convert(source.data(), destination.data(), -5, kDouble, kInt8), 0);
    // The result for equal types does not depend on the count, even when there is nothing to copy.
    EXPECT_EQ(Convert(source.data(), destination.data(), -5, kInt32, kInt32), -1);
    EXPECT_TRUE(AllGuard(destination.begin(), destination.end()));
}

// ---- ReverseElementBytes ----

TEST(ReverseElementBytesTest, ReversesEachElementAndNothingBeyond) {
    // Expected lists all twelve bytes, so the tail after the last element is checked as well:
    // three elements of size 3 reverse nine bytes and leave 10, 11 and 12. A size of 0 or a count
    // of 0 or less changes nothing.
    const struct {
        std::int32_t size;
        std::int64_t count;
        Bytes expected;
    } kCases[] = {
        {1, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {2, 4, {2, 1, 4, 3, 6, 5, 8, 7, 9, 10, 11, 12}},
        {3, 3, {3, 2, 1, 6, 5, 4, 9, 8, 7, 10, 11, 12}},
        {4, 2, {4, 3, 2, 1, 8, 7, 6, 5, 9, 10, 11, 12}},
        {5, 2, {5, 4, 3, 2, 1, 10, 9, 8, 7, 6, 11, 12}},
        {6, 2, {6, 5, 4, 3, 2, 1, 12, 11, 10, 9, 8, 7}},
        {8, 1, {8, 7, 6, 5, 4, 3, 2, 1, 9, 10, 11, 12}},
        {4, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {4, -1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {0, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const auto& test : kCases) {
        Bytes data{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // starts at an odd address
        ReverseElementBytes(data.data() + 1, test.size, test.count);
        EXPECT_EQ(Bytes(data.begin() + 1, data.end()), test.expected)
            << "size " << test.size << " count " << test.count;
        EXPECT_EQ(data[0], 0);
    }
}

// The 2-, 4- and 8-byte sizes go 16 bytes at a time: every count around the block, at every
// alignment, against a plain element-by-element reversal, and nothing beyond the last element.
TEST(ReverseElementBytesTest, BlocksOfEveryLengthAndAlignmentMatchAPlainReversal) {
    std::mt19937 random(3);
    // Size 3 is outside the block sizes and checks the general path with the same sweep. Forty
    // elements make five full blocks at size 2 and twenty at size 8.
    for (std::int32_t size : {2, 3, 4, 8}) {
        for (std::int64_t count = 0; count <= 40; ++count) {
            for (std::size_t offset = 0; offset < 16; ++offset) {
                Bytes data(offset + static_cast<std::size_t>(count * size) + kGuardBytes, kGuard);
                for (std::size_t i = offset; i < data.size() - kGuardBytes; ++i) data[i] = static_cast<unsigned char>(random());
                // The copy includes the bytes before the offset and the guard after the last
                // element, so the one comparison below also catches writes outside the elements.
                Bytes expected = data;
                for (std::int64_t i = 0; i < count; ++i) {
                    const auto first = expected.begin() + static_cast<std::ptrdiff_t>(offset + i * size);
                    std::reverse(first, first + size);
                }
                ReverseElementBytes(data.data() + offset, size, count);
                EXPECT_EQ(data, expected) << "size " << size << " count " << count << " offset " << offset;
            }
        }
    }
}

// ---- ScaleElements ----

void Scale(ElementType type, unsigned char* data, double offset, double multiplier,
           std::int64_t count) {
    // Offset and multiplier are passed by address, and the type by its number code alone.
    ScaleElements(type.numberType, data, &offset, &multiplier, count);
}

TEST(ScaleElementsTest, OffsetZeroAndMultiplierOneLeaveEveryBitAlone) {
    // Scaling these would change them: negative zero and signalling NaNs in the floating
    // types, and 64-bit integers that a double cannot hold.
    std::mt19937_64 random(73);
    for (ElementType type : kAllTypes) {
        const Bytes original = EdgeElements(type, random);
        // Negative zero compares equal to zero, so it must count as no offset too. Adding it to a
        // signalling NaN would still be arithmetic that could change the bits.
        for (double offset : {0.0, -0.0}) {
            Bytes data = original;
            Scale(type, data.data(), offset, 1.0, kCount);
            EXPECT_EQ(data, original) << type.name;
        }
    }
}

// The offset is added before multiplying: 100 with offset 0.5 and multiplier 2 gives 201, where
// the other order would give 200. For float elements the sum is made in double and rounded when
// stored: 16777216 + 3 is a tie between 16777218 and 16777220 and goes to the even one.
TEST(ScaleElementsTest, WorkedExamples) {
    const struct {
        ElementType type;
        std::vector<Value> in;
        double offset, multiplier;
        std::vector<Value> out;
    } kExamples[] = {
        {kInt16, {Int(100), Int(-100)}, 0.5, 2.0, {Int(201), Int(-199)}},
        {kInt16, {Int(3), Int(-3)}, 0.0, 0.5, {Int(1), Int(-1)}},
        {kUInt8, {UInt(200)}, 100.0, 1.0, {UInt(44)}},
        {kDouble, {Real(1.0), Real(-2.5), Real(kInf)}, 0.0, kNaN, {Real(kNaN), Real(kNaN), Real(kNaN)}},
        {kInt32, {Int(5)}, kNaN, 1.0, {Int(INT32_MIN)}},
        {kUInt8, {UInt(5)}, kNaN, 1.0, {UInt(0)}},
        {kDouble, {Real(1.0)}, 0x1p-53, 3.0, {Real(3.0)}},  // the sum is rounded first
        {kFloat, {Real(16777216.0), Real(16777216.0)}, 1.0, 1.0, {Real(16777216.0), Real(16777216.0)}},
        {kFloat, {Real(16777216.0)}, 3.0, 1.0, {Real(16777220.0)}},
        {kUInt64, {UInt(UINT64_MAX)}, 1.0, 1.0, {UInt(kTopBit)}},
        {kInt64, {Int(INT64_MAX)}, 1.0, 1.0, {Int(INT64_MIN)}},
    };
    for (const auto& example : kExamples) {
        // The single leading byte puts the first element at an odd address.
        Bytes data(1), expected;
        for (Value v : example.in) for (auto b : Encode(example.type, v)) data.push_back(b);
        for (Value v : example.out) for (auto b : Encode(example.type, v)) expected.push_back(b);
        Scale(example.type, data.data() + 1, example.offset, example.multiplier,
              std::int64_t(example.in.size()));
        EXPECT_EQ(Bytes(data.begin() + 1, data.end()), expected)
            << example.type.name << " offset " << example.offset << " multiplier "
            << example.multiplier;
    }
}

TEST(ScaleElementsTest, EveryTypeStoresByItsRule) {
    std::mt19937_64 random(7);
    const struct {
        double offset, multiplier;
    } kScalings[] = {{0.5, 2.0}, {-1.0, -3.0}, {1e10, 1.0}, {0.0, 0.5}, {kNaN, 1.0}, {0.0, kInf}};
    for (ElementType type : kAllTypes) {
        const Bytes original = EdgeElements(type, random);
        for (const auto& scaling : kScalings) {
            SCOPED_TRACE(std::string(type.name) + " offset " + std::to_string(scaling.offset) +
                         " multiplier " + std::to_string(scaling.multiplier));
            Bytes expected(original.size());
            for (std::int64_t i = 0; i < kCount; ++i) {
                // Kept as two steps because the sum is rounded to double before the
                // multiplication; a rearranged formula could differ in the last bit.
                double value = LoadRule(original.data() + i * type.size, type) + scaling.offset;
                value *= scaling.multiplier;
                unsigned char asDouble[8];
                Write(asDouble, value);
                // The scaled double is stored by the same rules as a conversion from double, so
                // scaling and conversion must agree on wrapping and failures.
                ReferenceConvert(asDouble, kDouble, expected.data() + i * type.size, type);
            }
            Bytes data(1 + original.size() + kGuardBytes, kGuard);
            std::memcpy(data.data() + 1, original.data(), original.size());
            Scale(type, data.data() + 1, scaling.offset, scaling.multiplier, kCount);
            EXPECT_EQ(FirstMismatch(data.data() + 1, expected, original.data(), type, type), "");
            EXPECT_EQ(data[0], kGuard);
            EXPECT_TRUE(AllGuard(data.begin() + 1 + original.size(), data.end()));
        }
    }
}

TEST(ScaleElementsTest, OtherCodesLeaveTheBlockAlone) {
    // None of these is a number code in the type table. Several are near misses: 3, 5, 9 and 193
    // are each one above a code in use, and 64 is the step between signed and unsigned codes.
    for (std::int32_t code : {0, 1, 3, 5, 9, 193, 6, 64, 256, 16384, -4}) {
        Bytes data(64);
        // Sixty-four bytes hold the eight elements at the largest size in the table. The bytes all
        // differ, so a swap or a shift would show as well as a scaling.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
        const Bytes original = data;
        double offset = 1.0, multiplier = 2.0;
        ScaleElements(code, data.data(), &offset, &multiplier, 8);
        EXPECT_EQ(data, original) << "code " << code;
    }
}

}  // namespace
}  // namespace ztk::testing
