// The binary operations in-process, where the library's side must be seen: bytes a short
// test-mode read left out, what a failed wave read leaves in the wave and tells the host, and
// waves too large for one port transfer. What a user sees runs end to end in
// tests/e2e/test_binary_io.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/conversion.h"
#include "data/number_types.h"
#include "host/memory.h"
#include "host_fixture.h"
#include "operations/framework.h"
#include "operations/operations.h"
#include "operations/parameter_blocks.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "ports/test_mode.h"
#include "pty_fixture.h"

namespace ztk::testing {
namespace {

constexpr int kTooLongRead = 10047;
constexpr int kTooLongWrite = 10048;

class BinaryIoTest : public HostTest {
protected:
    void SetUp() override {
        port = &map.AddPty("COM1");
        ASSERT_TRUE(StartHost());
        SetOperationsPort(GetPortByName("COM1"));
        PortRecord* record = nullptr;
        ASSERT_EQ(OpenOperationsPort(&record), 0);  // configured raw: what the far end sends is queued at once
    }

    // Test mode with exactly `bytes` in the test buffer.
    static void TestBufferHolds(const std::string& bytes) {
        SetTestMode(1);
        if (ports.testBuffer) SetHandleSize(ports.testBuffer, 0);
        ASSERT_EQ(TestModeWrite(nullptr, 0, bytes.data(), bytes.size()), 0);
    }
    static std::string TestBuffer() {
        return ports.testBuffer ? std::string(*ports.testBuffer, static_cast<std::size_t>(GetHandleSize(ports.testBuffer)))
                                : std::string();
    }

    tarq::Wave* MakeWave(const char* name, int type, std::int64_t points) {
        const std::int64_t sizes[tarq::kWaveDimensions] = {points, 0, 0, 0};
        tarq::Wave* wave = nullptr;
        EXPECT_EQ(Host().Data().MakeWave(name, type, sizes, true, &wave), 0);
        return wave;
    }
    template <typename T>
    static std::vector<T> Elements(const tarq::Wave& wave, std::size_t count) {
        std::vector<T> values(count);
        std::memcpy(values.data(), wave.Data(), count * sizeof(T));
        return values;
    }

    double Variable(const char* name) { return Host().Data().FindVariable(name)->real; }
    int NotifyCalls() {
        int count = 0;
        for (const tarq::HostCallRecord& call : Host().CallLog()) count += call.code == zep::kCallNotifyWaveChanged;
        return count;
    }

    static ReadBinaryWaveBlock WaveRead(Handle wave, int type, bool lowByteFirst = false) {
        ReadBinaryWaveBlock block{};
        block.byteSwapPresent = lowByteFirst;
        block.dataType = {1, static_cast<double>(type), 1};
        block.waves.present = 1;
        block.waves.waves[0] = wave;
        block.waves.set[0] = 1;
        return block;
    }

    DeviceMap map;
    PtyPair* port = nullptr;
};

TEST_F(BinaryIoTest, BytesAShortTestModeReadLeftOutAreZeroBytesOnTheLine) {
    Host().Data().SetVariable("a", {false, 5, 0});
    ReadBinaryBlock values{};
    values.dataType = {1, kInt32Type, 1};
    values.varNames.present = 1;
    std::strcpy(values.varNames.names[0], "a");
    values.varNames.set[0] = 1;
    struct Case {
        bool lowByteFirst;
        std::string bytes;
        double value;
    };
    for (const Case& c : {Case{false, "\x01\x02", 0x01020000}, Case{true, "\x01\x02", 0x0201}}) {
        TestBufferHolds(c.bytes);
        values.byteSwapPresent = c.lowByteFirst;
        EXPECT_EQ(ExecuteZTKReadBinary2(&values), 0);
        EXPECT_EQ(Variable("a"), c.value) << c.lowByteFirst;
        EXPECT_EQ(Variable("V_ZTK"), 1);
    }

    // In place (16-bit elements into doubles) and through a temporary block (into bytes).
    tarq::Wave* doubles = MakeWave("doubles", kFloat64Type, 3);
    TestBufferHolds("\x01\x02\x03");
    ReadBinaryWaveBlock block = WaveRead(doubles->GetHandle(), kInt16Type);
    EXPECT_EQ(ExecuteZTKReadBinaryWave2(&block), 0);
    EXPECT_EQ(Elements<double>(*doubles, 3), (std::vector<double>{0x0102, 0x0300, 0}));

    tarq::Wave* bytes = MakeWave("bytes", kUInt8Type, 3);
    std::memset(bytes->Data(), 0x77, 3);
    TestBufferHolds("\x01\x02\x03");
    block = WaveRead(bytes->GetHandle(), kInt16Type, true);
    EXPECT_EQ(ExecuteZTKReadBinaryWave2(&block), 0);
    EXPECT_EQ(Elements<std::uint8_t>(*bytes, 3), (std::vector<std::uint8_t>{0x01, 0x03, 0x00}));
    EXPECT_EQ(TestBuffer(), "");

    // A wave of no points asks for nothing and gets it, also from an empty test buffer.
    tarq::Wave* empty = MakeWave("empty", kFloat64Type, 0);
    block = WaveRead(empty->GetHandle(), kInt16Type);
    EXPECT_EQ(ExecuteZTKReadBinaryWave2(&block), 0);
    EXPECT_EQ(Variable("V_ZTK"), 1);
}

TEST_F(BinaryIoTest, AFailedWaveReadKeepsWhatCameInPlaceAndTellsTheHostAllTheSame) {
    tarq::Wave* doubles = MakeWave("doubles", kFloat64Type, 2);
    const double seven[2] = {7, 7};
    std::memcpy(doubles->Data(), seven, sizeof seven);
    tarq::Wave* bytes = MakeWave("bytes", kInt8Type, 2);
    std::memset(bytes->Data(), 9, 2);

    port->Send("\xA1\xA2\xA3");
    ASSERT_TRUE(port->WaitQueued(3));
    Host().ClearCallLog();
    ReadBinaryWaveBlock block = WaveRead(doubles->GetHandle(), kInt16Type);
    block.timeOut = {1, 0.1, 1};
    EXPECT_EQ(ExecuteZTKReadBinaryWave2(&block), kReadTimeout);
    EXPECT_EQ(Variable("V_ZTK"), 0);
    EXPECT_EQ(NotifyCalls(), 1);
    std::string expected = "\xA1\xA2\xA3";  // unconverted, unreversed; the rest as it was
    expected.append(reinterpret_cast<const char*>(seven) + 3, sizeof seven - 3);
    EXPECT_EQ(std::string(doubles->Data(), sizeof seven), expected);

    // Through a temporary block the wave keeps its contents; /Q hides the time-out.
    port->Send("\xB1\xB2\xB3");
    ASSERT_TRUE(port->WaitQueued(3));
    block = WaveRead(bytes->GetHandle(), kInt16Type);
    block.timeOut = {1, 0.1, 1};
    block.quietPresent = 1;
    EXPECT_EQ(ExecuteZTKReadBinaryWave2(&block), 0);
    EXPECT_EQ(NotifyCalls(), 2);
    EXPECT_EQ(Elements<std::int8_t>(*bytes, 2), (std::vector<std::int8_t>{9, 9}));
}

TEST_F(BinaryIoTest, ALargeReadTakesExactlyItsBytesAfterThoseAlreadyBuffered) {
    std::string sent(9000, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 256);
    port->Send(sent.substr(0, 2000));
    ASSERT_TRUE(port->WaitQueued(2000));
    Host().Data().SetVariable("a", {false, 0, 0});
    ReadBinaryBlock value{};
    value.dataType = {1, kUInt8Type, 1};
    value.varNames.present = 1;
    std::strcpy(value.varNames.names[0], "a");
    value.varNames.set[0] = 1;
    ASSERT_EQ(ExecuteZTKReadBinary2(&value), 0);  // the rest of the first attempt stays buffered
    EXPECT_EQ(Variable("a"), static_cast<unsigned char>(sent[0]));
    std::thread sender([&] { port->Send(sent.substr(2000)); });
    tarq::Wave* wave = MakeWave("w", kUInt8Type, 8000);
    ReadBinaryWaveBlock block = WaveRead(wave->GetHandle(), kUInt8Type);
    block.timeOut = {1, 5, 1};
    EXPECT_EQ(ExecuteZTKReadBinaryWave2(&block), 0);
    sender.join();
    EXPECT_EQ(std::string(wave->Data(), 8000), sent.substr(1, 8000));
    ASSERT_EQ(ExecuteZTKReadBinary2(&value), 0);
    EXPECT_EQ(Variable("a"), static_cast<unsigned char>(sent[8001]));
}

TEST_F(BinaryIoTest, AComplexValueIsStoredOnlyWhenBothPartsCame) {
    Host().Data().SetVariable("z", {true, 1, 2});
    TestBufferHolds(std::string("\x00\x05\x01", 3));  // the imaginary part's second byte is missing
    ReadBinaryBlock block{};
    block.dataType = {1, kInt16Type | kComplexBit, 1};
    block.varNames.present = 1;
    std::strcpy(block.varNames.names[0], "z");
    block.varNames.set[0] = 1;
    EXPECT_EQ(ExecuteZTKReadBinary2(&block), 0);
    const tarq::NumericVariable* z = Host().Data().FindVariable("z");
    EXPECT_EQ(z->real, 5);
    EXPECT_EQ(z->imaginary, 0x0100);
    EXPECT_EQ(Variable("V_ZTK"), 2);

    TestBufferHolds(std::string("\x00\x06", 2));  // the imaginary part never comes
    EXPECT_EQ(ExecuteZTKReadBinary2(&block), kReadTimeout);
    EXPECT_EQ(z->real, 5);
    EXPECT_EQ(z->imaginary, 0x0100);
    EXPECT_EQ(Variable("V_ZTK"), 0);
}

// /S is a byte count: what truncates to one is read, and memory goes only to the bytes that
// come; anything else is refused before a byte is taken, where it once asked the host for its
// size (or for a negative one) and failed as out of memory.
TEST_F(BinaryIoTest, AStringLengthIsCheckedBeforeMemoryIsAskedFor) {
    constexpr int kBadStringLength = 10051;
    const struct {
        double length;
        int result;
        const char* stored;
        const char* left;
    } cases[] = {
        {-1, kBadStringLength, "old", "abcdefgh"},
        {NAN, kBadStringLength, "old", "abcdefgh"},
        {1e12, kBadStringLength, "old", "abcdefgh"},
        {2147483648.0, kBadStringLength, "old", "abcdefgh"},
        {2.9, 0, "ab", "cdefgh"},
        {-0.5, 0, "", "abcdefgh"},
        {2147483647.0, 0, "abcdefgh", ""},  // test mode: a short read that succeeds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ASSERT_EQ(Host().Data().SetString("s", "old"), 0);
        Host().Data().SetVariable("V_ZTK", {false, 7, 0});
        TestBufferHolds("abcdefgh");
        ReadBinaryBlock block{};
        block.strLen = {1, c.length, 1};
        block.varNames.present = 1;
        std::strcpy(block.varNames.names[0], "s");
        block.varNames.set[0] = 1;
        EXPECT_EQ(ExecuteZTKReadBinary2(&block), c.result);
        EXPECT_EQ(*Host().Data().FindString("s"), c.stored);
        EXPECT_EQ(TestBuffer(), c.left);
        EXPECT_EQ(Variable("V_ZTK"), c.result ? 0 : 1);
    }
}

// A wave header claiming more points than one transfer can move; no data behind it.
struct HugeWave {
    explicit HugeWave(int type, std::int64_t points) : block(sizeof(zep::WaveHeader)) {
        zep::WaveHeader header{};
        header.pointCount = points;
        header.numberType = static_cast<std::int16_t>(type);
        header.layoutVersion = 1;
        header.dimensionSizes[0] = points;
        std::memcpy(block.data(), &header, sizeof header);
        pointer = block.data();
    }
    Handle GetHandle() { return &pointer; }
    std::vector<char> block;
    char* pointer;
};

TEST_F(BinaryIoTest, WavesBeyondFourBillionBytesAreRefusedBeforeAnythingMoves) {
    TestBufferHolds("untouched");
    struct Case {
        int waveType;
        std::int64_t points;
        int lineType;
    };
    const Case cases[] = {
        {kInt8Type, std::int64_t{1} << 32, kInt8Type},                   // 4294967296 bytes
        {kFloat64Type, std::int64_t{1} << 31, kInt16Type},               // 2^32 bytes, in place
        {kInt8Type | kComplexBit, std::int64_t{1} << 30, kFloat64Type},  // 2^34, through a copy
        {kInt8Type, INT64_MAX, kFloat64Type},                             // no wrap-around
        {kInt8Type | kComplexBit, INT64_MAX, kInt8Type},
    };
    for (const Case& c : cases) {
        HugeWave wave(c.waveType, c.points);
        Host().ClearCallLog();
        ReadBinaryWaveBlock read = WaveRead(wave.GetHandle(), c.lineType);
        EXPECT_EQ(ExecuteZTKReadBinaryWave2(&read), kTooLongRead) << c.points;
        EXPECT_EQ(NotifyCalls(), 0);

        WriteBinaryWaveBlock write{};
        write.dataType = {1, static_cast<double>(c.lineType), 1};
        write.waves.present = 1;
        write.waves.waves[0] = wave.GetHandle();
        write.waves.set[0] = 1;
        EXPECT_EQ(ExecuteZTKWriteBinaryWave2(&write), kTooLongWrite) << c.points;
        write.byteSwapPresent = 1;  // the wave's own block would go out as it is
        EXPECT_EQ(ExecuteZTKWriteBinaryWave2(&write), kTooLongWrite) << c.points;
        EXPECT_EQ(Variable("V_ZTK"), 0);
    }
    EXPECT_EQ(TestBuffer(), "untouched");
}

// Wave writes go out a block at a time, and wave reads turn the byte order in the same pass as the
// conversion: over every line type, wave types that widen, narrow and match, both byte orders
// and lengths around the block, what reaches the line (and the wave) is exactly what the plain
// path makes, ReverseElementBytes and ConvertElements on the whole array at once.
TEST_F(BinaryIoTest, WavesMoveExactlyAsTheWholeArrayConvertedAtOnceWould) {
    const int lineTypes[] = {kInt8Type,   kInt16Type,  kInt32Type,   kInt64Type,   kUInt8Type,
                             kUInt16Type, kUInt32Type, kUInt64Type,  kFloat32Type, kFloat64Type};
    const int waveTypes[] = {kFloat64Type, kInt16Type, kFloat32Type | kComplexBit, kUInt64Type};
    const std::int64_t pointCounts[] = {1, 8191, 8192, 8193, 40'000};
    std::mt19937_64 random(4);
    for (int waveType : waveTypes) {
        int waveSize = 0, waveFormat = 0, waveComplex = 0;
        ASSERT_EQ(DecodeNumberType(waveType, &waveSize, &waveFormat, &waveComplex), 0);
        for (int lineType : lineTypes) {
            int lineSize = 0, lineFormat = 0, lineComplex = 0;
            ASSERT_EQ(DecodeNumberType(lineType, &lineSize, &lineFormat, &lineComplex), 0);
            for (std::int64_t points : pointCounts) {
                for (bool lowByteFirst : {false, true}) {
                    SCOPED_TRACE("wave " + std::to_string(waveType) + ", line " + std::to_string(lineType) + ", " +
                                 std::to_string(points) + " points" + (lowByteFirst ? ", /B" : ""));
                    const std::int64_t elements = points * (waveComplex ? 2 : 1);
                    tarq::Wave* wave = MakeWave("w", waveType, points);
                    std::vector<unsigned char> values(static_cast<std::size_t>(elements * waveSize));
                    for (unsigned char& byte : values) byte = static_cast<unsigned char>(random());
                    if (waveFormat == 3) {  // floating values that every line type can hold in part
                        for (std::int64_t i = 0; i < elements; ++i) {
                            const double value = std::ldexp(static_cast<double>(static_cast<std::int32_t>(random())),
                                                            static_cast<int>(random() % 40) - 30);
                            ConvertElements(&value, values.data() + i * waveSize, 1, 8, 3, waveSize, waveFormat);
                        }
                    }
                    std::memcpy(wave->Data(), values.data(), values.size());

                    std::string line(static_cast<std::size_t>(elements * lineSize), '\0');
                    ConvertElements(values.data(), line.data(), elements, waveSize, waveFormat, lineSize, lineFormat);
                    if (!lowByteFirst) ReverseElementBytes(line.data(), lineSize, elements);
                    TestBufferHolds("");
                    WriteBinaryWaveBlock write{};
                    write.byteSwapPresent = lowByteFirst;
                    write.dataType = {1, static_cast<double>(lineType), 1};
                    write.waves.present = 1;
                    write.waves.waves[0] = wave->GetHandle();
                    write.waves.set[0] = 1;
                    ASSERT_EQ(ExecuteZTKWriteBinaryWave2(&write), 0);
                    ASSERT_EQ(TestBuffer().size(), line.size());
                    EXPECT_TRUE(TestBuffer() == line);

                    std::string received = line;
                    if (!lowByteFirst) ReverseElementBytes(received.data(), lineSize, elements);
                    std::vector<unsigned char> stored(values.size());
                    ConvertElements(received.data(), stored.data(), elements, lineSize, lineFormat, waveSize, waveFormat);
                    std::memset(wave->Data(), 0x5A, values.size());
                    ReadBinaryWaveBlock read = WaveRead(wave->GetHandle(), lineType, lowByteFirst);
                    ASSERT_EQ(ExecuteZTKReadBinaryWave2(&read), 0);
                    EXPECT_EQ(std::memcmp(wave->Data(), stored.data(), stored.size()), 0);
                    EXPECT_EQ(TestBuffer(), "");
                }
            }
        }
    }
}

// The blocks of a wave write reach a real line in order and in full while the far end reads:
// each block is made while the one before is still being sent, for line types that narrow,
// keep and widen the wave's doubles, in both byte orders.
TEST_F(BinaryIoTest, AWaveWriteManyBlocksLongReachesTheLineWhole) {
    constexpr std::int64_t kPoints = 100'000;
    tarq::Wave* wave = MakeWave("w", kFloat64Type, kPoints);
    for (std::int64_t i = 0; i < kPoints; ++i) {
        const double value = static_cast<double>(i % 30'000) - 15'000.5;
        std::memcpy(wave->Data() + i * 8, &value, 8);
    }
    const struct {
        int type;
        bool lowByteFirst;
    } cases[] = {{kInt16Type, false}, {kInt16Type, true}, {kFloat64Type, false}, {kFloat32Type, true}, {kInt64Type, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.type) + (c.lowByteFirst ? " /B" : ""));
        int size = 0, format = 0, isComplex = 0;
        ASSERT_EQ(DecodeNumberType(c.type, &size, &format, &isComplex), 0);
        std::string expected(static_cast<std::size_t>(kPoints * size), '\0');
        for (std::int64_t i = 0; i < kPoints; ++i) {  // element by element, as a plain sender would
            ConvertElements(wave->Data() + i * 8, expected.data() + i * size, 1, 8, kFloatFormat, size, format);
            if (!c.lowByteFirst) std::reverse(expected.begin() + i * size, expected.begin() + (i + 1) * size);
        }
        WriteBinaryWaveBlock write{};
        write.byteSwapPresent = c.lowByteFirst;
        write.dataType = {1, static_cast<double>(c.type), 1};
        write.waves.present = 1;
        write.waves.waves[0] = wave->GetHandle();
        write.waves.set[0] = 1;
        std::string received;
        std::thread far([&] { received = port->Receive(expected.size(), std::chrono::seconds(20)); });
        EXPECT_EQ(ExecuteZTKWriteBinaryWave2(&write), 0);
        far.join();
        EXPECT_EQ(received.size(), expected.size());
        EXPECT_TRUE(received == expected);
        EXPECT_EQ(Variable("V_ZTK"), 1);
    }
}

// A wave write that times out while a block is still on its way ends that write before its
// memory goes (the sanitizers see any later use), and the port writes again afterwards.
TEST_F(BinaryIoTest, AWaveWriteThatTimesOutMidWayLeavesNoWriteBehind) {
    tarq::Wave* wave = MakeWave("w", kFloat64Type, 400'000);  // 800 KB as 16-bit elements: far more than a pty holds
    WriteBinaryWaveBlock write{};
    write.dataType = {1, static_cast<double>(kInt16Type), 1};
    write.timeOut = {1, 0.2, 1};
    write.waves.present = 1;
    write.waves.waves[0] = wave->GetHandle();
    write.waves.set[0] = 1;
    EXPECT_EQ(ExecuteZTKWriteBinaryWave2(&write), kWriteTimeout);  // nobody reads the far end
    EXPECT_EQ(Variable("V_ZTK"), 0);
    int done = 0;
    EXPECT_EQ(PollWrite(GetPortByName("COM1"), &done), 0);
    EXPECT_EQ(done, 1);

    port->Receive(1 << 20, std::chrono::milliseconds(200));  // what did go out
    WriteBinaryBlock value{};
    value.dataType = {1, static_cast<double>(kInt16Type), 1};
    value.numbers.present = 1;
    value.numbers.numbers[0] = 258;
    value.numbers.set[0] = 1;
    EXPECT_EQ(ExecuteZTKWriteBinary2(&value), 0);
    EXPECT_EQ(port->Receive(2), "\x01\x02");
}

}  // namespace
}  // namespace ztk::testing
