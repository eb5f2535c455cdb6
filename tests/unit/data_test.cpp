// Number types, the load and store rules, and wave access: each case through the library's
// element routines on a plain buffer, then through its wave routines on a tarq wave of header
// layout 1 (read directly) and of layout 2 (answered by tarq through host calls).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "data/data_store.h"
#include "data/elements.h"
#include "data/error_codes.h"
#include "data/number_types.h"
#include "data/waves.h"
#include "host/host_calls.h"
#include "host/memory.h"
#include "host_fixture.h"

namespace ztk::testing {
namespace {

// Neither constant can be reached by ordinary arithmetic on the table values, and the store tables
// need both, because a conversion to an integer type has to settle on some bit pattern for them.
// NaN also compares unequal to itself, so tests that expect one compare bits instead of doubles.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Size 8 is a separate case because shifting a 64-bit value by 64 is undefined in C++. Otherwise
// the shift gives the low bytes, for example size 2 gives (1 << 16) - 1 = 0xFFFF.
std::uint64_t Mask(int size) { return size == 8 ? ~0ULL : (1ULL << (8 * size)) - 1; }

// The size is that of one component, so a point of a complex type takes twice as many bytes. The
// check is an EXPECT because ASSERT cannot be used in a function that returns a value; for a
// refused code the result stays 0.
int SizeOf(int type) {
    int size = 0, format = 0, isComplex = 0;
    EXPECT_EQ(DecodeNumberType(type, &size, &format, &isComplex), 0) << type;
    return size;
}

// Copying the bytes lets NaNs be compared and avoids the aliasing violation of a pointer cast.
std::uint64_t Bits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double FromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A value stored into a real element of the type, and the element's bits afterwards (its low
// bytes, for types narrower than 8 bytes).
struct StoreCase {
    int type;
    double value;
    // Tests mask this to the element's size before comparing, so only the low bytes count for
    // narrow types.
    std::uint64_t element;
};

// Fractions are cut toward zero, then narrow types keep the low bits: 300.9 becomes 300, and 300 -
// 256 = 44; 40000 - 65536 = -25536. The 32-bit signed type does not wrap: 3.0e9 gives the minimum
// value. NaN follows the same pattern, since the low byte of 0x80000000 is 0. For unsigned 64-bit,
// values from 2^63 up to 2^64 are kept, while 1e20, 2^64, infinity and NaN all give 2^63. Floats
// beyond range become infinity.
const StoreCase kStoreCases[] = {
    {kUInt8Type, 300.9, 44},
    {kUInt8Type, -1.5, 255},
    {kInt8Type, 127.9, 127},
    {kInt8Type, 128.0, 0x80},  // -128
    {kInt8Type, -128.9, 0x80},
    {kInt16Type, 40000, static_cast<std::uint16_t>(-25536)},
    {kUInt16Type, 70000, 4464},
    {kInt32Type, 3.0e9, 0x80000000},  // -2147483648
    {kInt32Type, -2147483648.9, 0x80000000},
    {kInt32Type, 2147483647.9, 0x7FFFFFFF},
    {kUInt32Type, 3.0e9, 3000000000},
    {kUInt32Type, -1, 4294967295},
    {kInt8Type, kNaN, 0},
    {kInt32Type, kNaN, 0x80000000},
    {kUInt32Type, kNaN, 0},
    {kInt16Type, kInf, 0},
    {kInt64Type, 0x1p63, 0x8000000000000000},
    {kInt64Type, -0x1p63, 0x8000000000000000},
    {kInt64Type, -1e300, 0x8000000000000000},
    {kInt64Type, -2.7, static_cast<std::uint64_t>(-2)},
    {kUInt64Type, 1e20, 9223372036854775808ULL},
    {kUInt64Type, -1, 18446744073709551615ULL},
    {kUInt64Type, 0x1p63 + 4096, 9223372036854779904ULL},
    {kUInt64Type, 0x1p64, 0x8000000000000000},
    {kUInt64Type, kInf, 0x8000000000000000},
    {kUInt64Type, kNaN, 0x8000000000000000},
    {kFloat32Type, 0.1, 0x3DCCCCCD},
    {kFloat32Type, 1e39, 0x7F800000},
    {kFloat32Type, -1e39, 0xFF800000},
    {kFloat64Type, FromBits(0x7FF8000000012345), 0x7FF8000000012345},  // a NaN keeps its payload
};

// Element bits loaded from a real element of the type, and the double they give.
struct LoadCase {
    int type;
    std::uint64_t element;
    double value;
};

// The second row pins down an exact rounding path. The element is 2^63 + 1025, and doubles there
// are 2048 apart, so one rounding would give 2^63 + 2048. Rounding first to a multiple of 1024
// gives 2^63 + 1024, a tie that then goes to the even neighbour, 2^63. The signed row with 2^53 +
// 1 is a plain tie that goes to 2^53.
const LoadCase kLoadCases[] = {
    {kUInt64Type, 0xFFFFFFFFFFFFFFFF, 18446744073709551616.0},
    {kUInt64Type, 9223372036854776833ULL, 9223372036854775808.0},  // rounded twice
    {kUInt64Type, 12345, 12345},
    {kInt64Type, 9007199254740993ULL, 9007199254740992.0},
    {kInt64Type, 0x8000000000000000, -0x1p63},
    {kInt8Type, 0x80, -128},
    {kUInt8Type, 0x80, 128},
    {kInt16Type, 0x8001, -32767},
    {kUInt16Type, 0xFFFF, 65535},
    {kInt32Type, 0x80000000, -2147483648.0},
    {kUInt32Type, 0xFFFFFFFF, 4294967295.0},
    {kFloat32Type, 0x3DCCCCCD, static_cast<double>(0.1f)},
    {kFloat64Type, 0x3FB999999999999A, 0.1},
};

TEST(NumberTypes, DecodeNumberType) {
    struct Case {
        int code;
        int result, size, format, isComplex;
    };
    // Adding 1 to an accepted code sets the complex flag without changing size or format; adding
    // 64 to an integer code changes format 1 to 2 at the same size, as 8 and 72 show. The complex
    // flag is written even when the code is refused, so 16385 reports 1.
    const Case cases[] = {
        {2, 0, 4, 3, 0},
        {3, 0, 4, 3, 1},
        {4, 0, 8, 3, 0},
        {5, 0, 8, 3, 1},
        {8, 0, 1, 1, 0},
        {9, 0, 1, 1, 1},
        {16, 0, 2, 1, 0},
        {17, 0, 2, 1, 1},
        {32, 0, 4, 1, 0},
        {33, 0, 4, 1, 1},
        {128, 0, 8, 1, 0},
        {129, 0, 8, 1, 1},
        {72, 0, 1, 2, 0},
        {73, 0, 1, 2, 1},
        {80, 0, 2, 2, 0},
        {81, 0, 2, 2, 1},
        {96, 0, 4, 2, 0},
        {97, 0, 4, 2, 1},
        {192, 0, 8, 2, 0},
        {193, 0, 8, 2, 1},
        // Refused: size and format keep what they held.
        {0, 374, -7, -7, 0},
        {1, 374, -7, -7, 1},
        {6, 17, -7, -7, 0},
        {64, 17, -7, -7, 0},
        {256, 17, -7, -7, 0},
        {16385, 17, -7, -7, 1},
        {-4, 17, -7, -7, 0},
    };
    for (const Case& c : cases) {
        // The value -7 is no valid output, so an output that was not written can be told from one
        // set to 0.
        int size = -7, format = -7, isComplex = -7;
        EXPECT_EQ(DecodeNumberType(c.code, &size, &format, &isComplex), c.result) << c.code;
        EXPECT_EQ(size, c.size) << c.code;
        EXPECT_EQ(format, c.format) << c.code;
        EXPECT_EQ(isComplex, c.isComplex) << c.code;
    }
}

TEST(Elements, StoreRuleOnABuffer) {
    for (const StoreCase& c : kStoreCases) {
        const int size = SizeOf(c.type);
        // Point 1 is the element at byte 8; the bytes around it must stay as they are.
        std::uint64_t buffer[3] = {0x1111111111111111, 0x2222222222222222, 0x3333333333333333};
        // The 99 is an imaginary part that a real type must ignore; if it were stored, it would
        // show up in the bytes after the element.
        const double pair[2] = {c.value, 99};
        // The base is moved back by one element so that point 1 lands on byte 8 for every size.
        // With size 2 the base is byte 6, and 6 + 1 * 2 = 8. This also shows that the index is
        // scaled by the element size.
        ASSERT_EQ(StoreElementFromDouble(c.type, reinterpret_cast<char*>(buffer) + 8 - size, 1, pair), 0);
        // The element's bytes are the low bytes of this word on a little-endian machine, which is
        // why the mask selects them.
        EXPECT_EQ(buffer[1] & Mask(size), c.element & Mask(size)) << "type " << c.type << " value " << c.value;
        EXPECT_EQ(buffer[0], 0x1111111111111111u) << c.type;
        // For 8-byte types the inverted mask is 0 and this check holds trivially; for narrower
        // ones it catches a store that is too wide.
        EXPECT_EQ(buffer[1] & ~Mask(size), 0x2222222222222222u & ~Mask(size)) << c.type;
        EXPECT_EQ(buffer[2], 0x3333333333333333u) << c.type;
    }
}

TEST(Elements, LoadRuleOnABuffer) {
    for (const LoadCase& c : kLoadCases) {
        // The 77 stands in the imaginary slot and must survive, as a real element fills only the
        // first entry.
        double pair[2] = {-1, 77};
        ASSERT_EQ(LoadElementAsDouble(c.type, &c.element, 0, pair), 0);
        EXPECT_EQ(pair[0], c.value) << "type " << c.type << " bits " << c.element;
        EXPECT_EQ(pair[1], 77);
    }
    const std::uint64_t payloadNaN = 0x7FF4000000000001;  // a signalling NaN reaches the pair bit for bit
    double pair[2] = {0, 0};
    ASSERT_EQ(LoadElementAsDouble(kFloat64Type, &payloadNaN, 0, pair), 0);
    // Comparing bits is essential: a NaN is never equal to itself, and arithmetic on a signalling
    // NaN could set its quiet bit without changing that it is a NaN.
    EXPECT_EQ(Bits(pair[0]), payloadNaN);
}

TEST(Elements, RefusedCodesTouchNothing) {
    struct Case {
        int code, result;
    };
    // These routines have their own error numbers: code 6 gives 190 here but 17 from
    // DecodeNumberType, and code 0 gives 412 instead of 374. The complex bit does not alter the
    // result, as the pairs 0 and 1, 256 and 257, and 16384 and 16385 show.
    const Case cases[] = {{0, 412},      {1, 412}, {256, 1252}, {257, 1252}, {16384, 1252},
                          {16385, 1252}, {6, 190}, {64, 190},   {512, 190}};
    for (const Case& c : cases) {
        std::uint64_t data[2] = {5, 6};
        double pair[2] = {7, 8};
        EXPECT_EQ(LoadElementAsDouble(c.code, data, 0, pair), c.result) << c.code;
        EXPECT_EQ(StoreElementFromDouble(c.code, data, 0, pair), c.result) << c.code;
        EXPECT_EQ(pair[0], 7);
        EXPECT_EQ(pair[1], 8);
        EXPECT_EQ(data[0], 5u);
        EXPECT_EQ(data[1], 6u);
    }
}

// The same cases through the wave routines, on waves in header layout 1 and 2.
class WaveAccess : public HostTest, public ::testing::WithParamInterface<int> {
protected:
    // A fatal failure here keeps the test body from running without a host.
    void SetUp() override { ASSERT_TRUE(StartHost({.waveLayout = GetParam()})); }

    // Layout 1 is read from the header, so tests expect no host calls for numeric access; with
    // layout 2 they expect one per access.
    bool Direct() const { return GetParam() == 1; }

    // Sizes left at 0 mark unused dimensions. The counter gives each wave a fresh name, which
    // matters because overwriting is off and a repeated name would be refused. A failed creation
    // returns null after recording the failure.
    tarq::Wave* Make(int type, std::int64_t s0, std::int64_t s1 = 0, std::int64_t s2 = 0, std::int64_t s3 = 0) {
        const std::int64_t sizes[4] = {s0, s1, s2, s3};
        tarq::Wave* wave = nullptr;
        EXPECT_EQ(Host().Data().MakeWave("w" + std::to_string(++made_), type, sizes, false, &wave), 0);
        return wave;
    }

    // Leaves the log intact, so several codes can be counted after one run of calls.
    int CallsOf(std::int32_t code) {
        int count = 0;
        for (const auto& call : Host().CallLog()) count += call.code == code;
        return count;
    }

    // Host calls since the last look; the wave routines make them only on the host-call path.
    int TakeCalls(std::int32_t code) {
        // The count must be taken before the log is cleared. Clearing drops calls of every code,
        // so use CallsOf when more than one code is to be checked.
        const int count = CallsOf(code);
        Host().ClearCallLog();
        return count;
    }

    // Each entry is reset, so values left by an earlier step cannot leak into the next access.
    // Taking the array by reference fixes its length at compile time. Tests that need higher
    // dimensions set those entries after this call.
    static std::int64_t* Point(std::int64_t (&indices)[kDimensionIndexCount], std::int64_t i0, std::int64_t i1 = 0) {
        std::fill(std::begin(indices), std::end(indices), 0);
        indices[0] = i0;
        indices[1] = i1;
        return indices;
    }

private:
    int made_ = 0;
};

TEST_P(WaveAccess, StoreRule) {
    for (const StoreCase& c : kStoreCases) {
        tarq::Wave* wave = Make(c.type, 3);
        const int size = SizeOf(c.type);
        // The fill byte makes a write outside the middle point visible in the neighbours checked
        // below.
        std::memset(wave->Data(), 0x5A, static_cast<std::size_t>(3 * size));
        std::int64_t indices[kDimensionIndexCount];
        const double pair[2] = {c.value, 99};
        // Starts the count at zero so that only the write below is measured.
        Host().ClearCallLog();
        ASSERT_EQ(WriteNumericPoint(wave->GetHandle(), Point(indices, 1), pair), 0);
        EXPECT_EQ(TakeCalls(zep::kCallWriteNumericPoint), Direct() ? 0 : 1);
        // Starting from zero leaves the upper bytes clear after a narrow copy, so only the
        // expected value needs masking.
        std::uint64_t element = 0;
        std::memcpy(&element, wave->Data() + size, static_cast<std::size_t>(size));
        EXPECT_EQ(element, c.element & Mask(size)) << "type " << c.type << " value " << c.value;
        EXPECT_EQ(static_cast<unsigned char>(wave->Data()[0]), 0x5A);
        EXPECT_EQ(static_cast<unsigned char>(wave->Data()[2 * size]), 0x5A);
    }
}

TEST_P(WaveAccess, LoadRule) {
    for (const LoadCase& c : kLoadCases) {
        tarq::Wave* wave = Make(c.type, 2);
        // The element goes into point 1, so a read that ignored the index would return the wrong
        // value.
        std::memcpy(wave->Data() + SizeOf(c.type), &c.element, static_cast<std::size_t>(SizeOf(c.type)));
        std::int64_t indices[kDimensionIndexCount];
        double pair[2] = {-1, 77};
        Host().ClearCallLog();
        ASSERT_EQ(ReadNumericPoint(wave->GetHandle(), Point(indices, 1), pair), 0);
        EXPECT_EQ(TakeCalls(zep::kCallReadNumericPoint), Direct() ? 0 : 1);
        EXPECT_EQ(pair[0], c.value) << "type " << c.type << " bits " << c.element;
        EXPECT_EQ(pair[1], 77) << "the imaginary part of a real wave is left alone";
    }
}

TEST_P(WaveAccess, ComplexPointsAreTwoElements) {
    tarq::Wave* wave = Make(kFloat32Type | kComplexBit, 5);
    float* elements = reinterpret_cast<float*>(wave->Data());
    // Point p holds its real part in element 2p and its imaginary part in 2p + 1, so point 3 reads
    // 6 and 7. Elements 5 and 8 are the neighbours that the write must leave alone.
    for (int e = 0; e < 10; ++e) elements[e] = static_cast<float>(e);
    std::int64_t indices[kDimensionIndexCount];
    double pair[2] = {0, 0};
    ASSERT_EQ(ReadNumericPoint(wave->GetHandle(), Point(indices, 3), pair), 0);
    EXPECT_EQ(pair[0], 6);
    EXPECT_EQ(pair[1], 7);
    const double written[2] = {-1.5, 0.1};
    ASSERT_EQ(WriteNumericPoint(wave->GetHandle(), Point(indices, 3), written), 0);
    EXPECT_EQ(elements[5], 5);
    EXPECT_EQ(elements[6], -1.5f);
    EXPECT_EQ(elements[7], 0.1f);
    EXPECT_EQ(elements[8], 8);

    // Both parts follow the unsigned 64-bit rules separately: -1 is stored as all ones and reads
    // back rounded to 2^64, while 1e20 is stored as 2^63 and does not survive the round trip.
    tarq::Wave* u64 = Make(kUInt64Type | kComplexBit, 1);
    const double big[2] = {-1, 1e20};
    ASSERT_EQ(WriteNumericPoint(u64->GetHandle(), Point(indices, 0), big), 0);
    ASSERT_EQ(ReadNumericPoint(u64->GetHandle(), Point(indices, 0), pair), 0);
    EXPECT_EQ(pair[0], 18446744073709551616.0);
    EXPECT_EQ(pair[1], 9223372036854775808.0);
}

TEST_P(WaveAccess, IndicesAndDimensions) {
    tarq::Wave* wave = Make(kFloat64Type, 2, 3);
    double* elements = reinterpret_cast<double*>(wave->Data());
    // The first dimension varies fastest. In this 2 by 3 wave, point (1, 2) is element 1 + 2 * 2 =
    // 5, which holds 15, and (0, 1) is element 2, which holds 12.
    for (int e = 0; e < 6; ++e) elements[e] = 10 + e;
    std::int64_t indices[kDimensionIndexCount];
    double pair[2] = {0, 0};
    ASSERT_EQ(ReadNumericPoint(wave->GetHandle(), Point(indices, 1, 2), pair), 0);
    EXPECT_EQ(pair[0], 15);
    // Entries beyond the wave's dimensions are never looked at.
    Point(indices, 0, 1);
    for (int d = 2; d < kDimensionIndexCount; ++d) indices[d] = -99;
    ASSERT_EQ(ReadNumericPoint(wave->GetHandle(), indices, pair), 0);
    EXPECT_EQ(pair[0], 12);

    struct Refused {
        std::int64_t i0, i1;
    };
    // Each index is checked against its own dimension, not just the total. Point (2, 0) would be
    // element 2, inside the six elements, yet it must be refused.
    for (const Refused& r : {Refused{0, 3}, Refused{2, 0}, Refused{-1, 0}, Refused{0, -1}}) {
        double untouched[2] = {-5, -6};
        const double value[2] = {1, 2};
        EXPECT_EQ(ReadNumericPoint(wave->GetHandle(), Point(indices, r.i0, r.i1), untouched), 414);
        EXPECT_EQ(WriteNumericPoint(wave->GetHandle(), Point(indices, r.i0, r.i1), value), 414);
        EXPECT_EQ(untouched[0], -5);
        EXPECT_EQ(untouched[1], -6);
    }
    // Refused writes must leave the data as it was.
    for (int e = 0; e < 6; ++e) EXPECT_EQ(elements[e], 10 + e);

    // With no points, even index 0 is out of range.
    tarq::Wave* empty = Make(kFloat64Type, 0);
    EXPECT_EQ(ReadNumericPoint(empty->GetHandle(), Point(indices, 0), pair), 414);

    tarq::Wave* four = Make(kInt16Type, 2, 3, 4, 5);
    const double value[2] = {321, 0};
    ASSERT_EQ(WriteNumericPoint(four->GetHandle(), Point(indices, 1, 2), value), 0);
    // The first two entries still hold 1 and 2 from the previous write, so this addresses (1, 2,
    // 3, 4). Its element is 1 + 4 + 18 + 96 = 119, the last of 120.
    indices[2] = 3;
    indices[3] = 4;
    ASSERT_EQ(WriteNumericPoint(four->GetHandle(), indices, value), 0);
    EXPECT_EQ(reinterpret_cast<std::int16_t*>(four->Data())[1 + 2 * 2 + 3 * 6 + 4 * 24], 321);
    indices[3] = 5;
    EXPECT_EQ(WriteNumericPoint(four->GetHandle(), indices, value), 414);
}

// Uses the plain fixture with layout 1 alone, since the routine is tested here only on a header it
// can read directly.
TEST_F(HostTest, LinearPointIndexFromTheHeader) {
    ASSERT_TRUE(StartHost({.waveLayout = 1}));
    const std::int64_t twoByThree[4] = {2, 3, 0, 0}, empty[4] = {0, 0, 0, 0};
    tarq::Wave* wave = nullptr;
    tarq::Wave* emptyWave = nullptr;
    ASSERT_EQ(Host().Data().MakeWave("matrix", kFloat64Type, twoByThree, false, &wave), 0);
    ASSERT_EQ(Host().Data().MakeWave("none", kFloat64Type, empty, false, &emptyWave), 0);
    std::int64_t indices[kDimensionIndexCount] = {1, 2};
    std::int64_t point = -1;
    ASSERT_EQ(LinearPointIndex(wave->GetHandle(), indices, &point), 0);
    EXPECT_EQ(point, 5);
    point = -1;
    indices[0] = 0;
    indices[1] = 3;
    EXPECT_EQ(LinearPointIndex(wave->GetHandle(), indices, &point), 414);
    // On refusal the output keeps its previous value.
    EXPECT_EQ(point, -1);
    indices[1] = 0;
    EXPECT_EQ(LinearPointIndex(emptyWave->GetHandle(), indices, &point), 414);
}

TEST_P(WaveAccess, TextAndReferenceWavesRefuseNumbers) {
    struct Case {
        int type, result;
    };
    for (const Case& c : {Case{0, 412}, Case{256, 1252}, Case{16385, 1252}}) {
        tarq::Wave* wave = Make(c.type, 2);
        std::int64_t indices[kDimensionIndexCount];
        double pair[2] = {3, 4};
        // The type is checked before the index.
        EXPECT_EQ(ReadNumericPoint(wave->GetHandle(), Point(indices, 7), pair), c.result);
        EXPECT_EQ(WriteNumericPoint(wave->GetHandle(), Point(indices, 0), pair), c.result);
        EXPECT_EQ(pair[0], 3);
        EXPECT_EQ(pair[1], 4);
    }
}

TEST_P(WaveAccess, TypeCountAndDataStart) {
    tarq::Wave* wave = Make(kUInt16Type | kComplexBit, 4, 3);
    Host().ClearCallLog();
    EXPECT_EQ(GetWaveNumberType(wave->GetHandle()), kUInt16Type | kComplexBit);
    // A complex point counts once, so 4 * 3 gives 12 and not 24.
    EXPECT_EQ(GetWavePointCount(wave->GetHandle()), 12);
    EXPECT_EQ(GetWaveDataStart(wave->GetHandle()), wave->Data());
    EXPECT_EQ(GetWaveNumberType(Make(kTextType, 2)->GetHandle()), kTextType);
    const int expected = Direct() ? 0 : 1;
    // The type is asked twice, once for each wave, while the count and data start are asked once.
    EXPECT_EQ(CallsOf(zep::kCallWaveType), 2 * expected);
    EXPECT_EQ(CallsOf(zep::kCallWavePoints), expected);
    EXPECT_EQ(CallsOf(zep::kCallWaveData), expected);
    if (!Direct()) {
        // The first logged call must be the type query, and its only argument is the wave handle.
        EXPECT_EQ(Host().CallLog()[0].items,
                  std::vector<std::int64_t>{reinterpret_cast<std::int64_t>(wave->GetHandle())});
    }
}

TEST_P(WaveAccess, NotifyWaveChangedAlwaysAsksTheHost) {
    tarq::Wave* wave = Make(kFloat64Type, 1);
    Host().ClearCallLog();
    EXPECT_EQ(NotifyWaveChanged(wave->GetHandle()), 0);
    // The count is 1 in both layouts, since a change has to reach the host even when the data was
    // written directly.
    ASSERT_EQ(TakeCalls(zep::kCallNotifyWaveChanged), 1);
}

TEST_P(WaveAccess, TextPointsThroughHandles) {
    tarq::Wave* wave = Make(kTextType, 3);
    std::int64_t indices[kDimensionIndexCount];
    // The length is given explicitly because the text holds a zero byte, which would otherwise end
    // it at one character.
    const std::string text("a\0b\xFF", 4);
    Handle handle = ztk::NewHandle(static_cast<std::int64_t>(text.size()));
    std::memcpy(*handle, text.data(), text.size());
    Host().ClearCallLog();
    ASSERT_EQ(WriteTextPoint(wave->GetHandle(), Point(indices, 2), handle), 0);
    // Unlike numeric access, text goes through the host in both layouts.
    EXPECT_EQ(TakeCalls(zep::kCallWriteTextPoint), 1);
    // Disposing before the check shows that the wave holds its own copy of the text.
    ztk::DisposeHandle(handle);
    std::string stored;
    ASSERT_EQ(wave->ReadText(2, &stored), 0);
    EXPECT_EQ(stored, text);

    // The handle starts empty, so the read has to grow it to 4 bytes; reading the unset point 0
    // later has to shrink it back to 0.
    Handle read = ztk::NewHandle(0);
    ASSERT_EQ(ReadTextPoint(wave->GetHandle(), Point(indices, 2), read), 0);
    EXPECT_EQ(TakeCalls(zep::kCallReadTextPoint), 1);
    ASSERT_EQ(ztk::GetHandleSize(read), 4);
    EXPECT_EQ(std::string(*read, 4), text);
    ASSERT_EQ(ReadTextPoint(wave->GetHandle(), Point(indices, 0), read), 0);
    EXPECT_EQ(ztk::GetHandleSize(read), 0);

    EXPECT_EQ(ReadTextPoint(wave->GetHandle(), Point(indices, 3), read), 414);
    // A numeric wave refuses text with 413, the counterpart of the 412 that a text wave gives for
    // numbers.
    EXPECT_EQ(ReadTextPoint(Make(kFloat64Type, 1)->GetHandle(), Point(indices, 0), read), 413);
    ztk::DisposeHandle(read);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaveAccess, ::testing::Values(1, 2), [](const ::testing::TestParamInfo<int>& info) {
    return info.param == 1 ? std::string("Direct") : std::string("HostCalls");
});

TEST(TarqDataStore, NamesAndKinds) {
    tarq::DataStore data;
    // Besides malformed names, some words made only of letters are refused.
    for (const char* bad : {"", "1x", "_x", "a-b", "cmplx", "NaN", "inf"})
        EXPECT_EQ(data.SetVariable(bad, {}), tarq::kBadName) << bad;
    EXPECT_EQ(data.SetVariable(std::string(255, 'a'), {}), 0);
    // The longest accepted name has 255 characters.
    EXPECT_EQ(data.SetVariable(std::string(256, 'a'), {}), tarq::kBadName);
    ASSERT_EQ(data.SetVariable("Gain_2", {false, 4, 0}), 0);
    EXPECT_EQ(data.FindVariable("gain_2")->real, 4);
    // Variables, strings and waves share one set of names, compared without regard to case. Even a
    // wave made with overwriting on cannot replace a variable.
    EXPECT_EQ(data.SetString("GAIN_2", "x"), tarq::kNameInUse);
    const std::int64_t sizes[4] = {3, 0, 0, 0};
    EXPECT_EQ(data.MakeWave("gain_2", 4, sizes, true, nullptr), tarq::kNameInUse);
    // Killing an object as the wrong kind gives a different error from killing a name that does
    // not exist, and leaves the object in place for the next check.
    EXPECT_EQ(data.KillString("gain_2"), tarq::kNameInUse);
    EXPECT_EQ(data.KillString("other"), tarq::kUnknownName);
    EXPECT_EQ(data.KillVariable("GAIN_2"), 0);
    EXPECT_EQ(data.KindOf("gain_2"), tarq::ObjectKind::kNone);
}

TEST(TarqDataStore, WaveBlocksAndRemaking) {
    for (int layout : {1, 2}) {
        tarq::DataStore data(layout);
        const std::int64_t sizes[4] = {3, 2, 0, 0};
        tarq::Wave* wave = nullptr;
        ASSERT_EQ(data.MakeWave("w", kInt32Type | kComplexBit, sizes, false, &wave), 0);
        const Handle handle = wave->GetHandle();
        zep::WaveHeader header;
        std::memcpy(&header, *handle, sizeof header);
        EXPECT_EQ(header.layoutVersion, layout);
        // Measured from the block's start, since the data follows the header within the same
        // handle.
        const std::ptrdiff_t dataOffset = wave->Data() - *handle;
        if (layout == 1) {
            EXPECT_EQ(header.pointCount, 6);
            EXPECT_EQ(header.numberType, kInt32Type | kComplexBit);
            EXPECT_EQ(header.dimensionSizes[0], 3);
            EXPECT_EQ(header.dimensionSizes[1], 2);
            EXPECT_EQ(header.dimensionSizes[2], 0);
            EXPECT_EQ(dataOffset, 400);
        } else {
            // In layout 2 these fields do not hold the layout 1 values, so code that ignored the
            // version would get wrong answers here.
            EXPECT_NE(header.pointCount, 6);
            EXPECT_NE(header.numberType, kInt32Type | kComplexBit);
            EXPECT_NE(dataOffset, 400);
        }
        // Six points of two 4-byte components add 48 bytes to the data offset.
        EXPECT_EQ(ztk::GetHandleSize(handle), dataOffset + 6 * 2 * 4);

        EXPECT_EQ(data.MakeWave("W", kFloat64Type, sizes, false, nullptr), tarq::kWaveExists);
        const std::int64_t bigger[4] = {100, 0, 0, 0};
        ASSERT_EQ(data.MakeWave("W", kFloat64Type, bigger, true, &wave), 0);
        // The same handle must survive although the block grows to 100 * 8 = 800 data bytes, so
        // callers can keep it across a remake.
        EXPECT_EQ(wave->GetHandle(), handle) << "Make/O keeps the wave's handle";
        EXPECT_EQ(data.WaveByHandle(handle), wave);
        EXPECT_EQ(wave->Points(), 100);
        EXPECT_EQ(ztk::GetHandleSize(handle), dataOffset + 800);

        // A used dimension may not follow an unused one, sizes may not be negative, and 2^40
        // points are too many.
        const std::int64_t gap[4] = {2, 0, 3, 0}, negative[4] = {-1, 0, 0, 0}, huge[4] = {1 << 20, 1 << 20, 0, 0};
        for (const auto* refused : {gap, negative, huge})
            EXPECT_EQ(data.MakeWave("v", 4, refused, false, nullptr), tarq::kBadDimensions);
        EXPECT_EQ(data.MakeWave("v", 6, sizes, false, nullptr), tarq::kInvalidNumberType);
        // None of the refused attempts may leave a partly made object behind.
        EXPECT_EQ(data.KindOf("v"), tarq::ObjectKind::kNone);
    }
}

// The output and named variables the operations store through host calls 188 to 192.
class Variables : public HostTest {
protected:
    void SetUp() override { ASSERT_TRUE(StartHost()); }
    tarq::DataStore& Data() { return Host().Data(); }
};

TEST_F(Variables, OutputVariablesAreCreatedAndSet) {
    EXPECT_EQ(StoreOutputNumber("V_ZTK", 3.5), 0);
    ASSERT_NE(Data().FindVariable("v_ztk"), nullptr);
    EXPECT_EQ(Data().FindVariable("V_ZTK")->real, 3.5);
    // A second store replaces the value of the existing variable.
    EXPECT_EQ(StoreOutputNumber("V_ZTK", -1), 0);
    EXPECT_EQ(Data().FindVariable("V_ZTK")->real, -1);
    EXPECT_EQ(StoreOutputString("S_ZTK", "COM1;COM2"), 0);
    ASSERT_NE(Data().FindString("S_ZTK"), nullptr);
    EXPECT_EQ(*Data().FindString("S_ZTK"), "COM1;COM2");
    // An output name already used by a string cannot become a number.
    EXPECT_EQ(StoreOutputNumber("S_ZTK", 1), tarq::kNameInUse);
}

TEST_F(Variables, NamedVariableTypes) {
    ASSERT_EQ(Data().SetVariable("real", {false, 1, 0}), 0);
    ASSERT_EQ(Data().SetVariable("both", {true, 1, 2}), 0);
    ASSERT_EQ(Data().SetString("text", "x"), 0);
    const std::int64_t sizes[4] = {1, 0, 0, 0};
    ASSERT_EQ(Data().MakeWave("wave", 4, sizes, false, nullptr), 0);
    struct Case {
        const char* name;
        int result, type;
    };
    // Real variables report 4, complex ones 5 and strings 0. A wave or unknown name leaves the
    // output at -9, so the caller must look at the result before the type.
    for (const Case& c : {Case{"real", 0, 4}, Case{"BOTH", 0, 5}, Case{"text", 0, 0},
                          Case{"wave", tarq::kNameInUse, -9}, Case{"nothing", tarq::kUnknownName, -9}}) {
        int type = -9;
        EXPECT_EQ(GetNamedVariableType(c.name, &type), c.result) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
}

TEST_F(Variables, StoringNumbersAndTexts) {
    ASSERT_EQ(Data().SetVariable("real", {false, 1, 0}), 0);
    ASSERT_EQ(Data().SetVariable("both", {true, 1, 2}), 0);
    ASSERT_EQ(Data().SetString("text", "x"), 0);
    EXPECT_EQ(StoreNumberInVariable("real", 7, 8), 0);
    EXPECT_EQ(Data().FindVariable("real")->real, 7);
    // A real variable drops the imaginary part; only a complex one takes the 8.
    EXPECT_EQ(Data().FindVariable("real")->imaginary, 0);
    EXPECT_EQ(StoreNumberInVariable("both", 7, 8), 0);
    EXPECT_EQ(Data().FindVariable("both")->imaginary, 8);
    EXPECT_EQ(StoreNumberInVariable("text", 7, 8), tarq::kWrongValueType);
    EXPECT_EQ(StoreNumberInVariable("nothing", 7, 8), tarq::kUnknownName);

    // The explicit length lets the embedded zero byte through.
    EXPECT_EQ(StoreTextInVariable("text", "a\0b", 3), 0);
    EXPECT_EQ(*Data().FindString("text"), std::string("a\0b", 3));
    // A null pointer with length 0 clears the string.
    EXPECT_EQ(StoreTextInVariable("text", nullptr, 0), 0);
    EXPECT_EQ(*Data().FindString("text"), "");
    EXPECT_EQ(StoreTextInVariable("real", "a", 1), tarq::kWrongValueType);
    EXPECT_EQ(StoreTextInVariable("nothing", "a", 1), tarq::kUnknownName);
}

}  // namespace
}  // namespace ztk::testing
