// tarq's command-line parser: blocks filled byte for byte as the library's block records lay
// them out, for lines of several operations; string handles and their disposal; every syntax
// error it reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/data_commands.h"
#include "data/data_store.h"
#include "data/error_codes.h"
#include "host/host.h"  // tarq's memory routines and their call counts
#include "host/memory.h"
#include "language/command_line.h"
#include "language/template_compiler.h"
#include "operations/parameter_blocks.h"
#include "operations/registration.h"

namespace ztk::testing {
namespace {

using tarq::ParameterBlock;

// Each test parses one line through Parse and compares the resulting block with a library record
// filled by hand. All names the lines refer to come from SetUp: the number x, the string s and the
// waves wa and wb.
class CommandLineTest : public ::testing::Test {
protected:
    // An ASSERT that fails in here keeps the test body from running, so no test works with half
    // the store.
    void SetUp() override {
        for (const OperationSpec& operation : kOperations) {
            tarq::TemplateLayout layout;
            ASSERT_EQ(tarq::CompileTemplate(operation.cmdTemplate, &layout, nullptr), 0);
            // The key is the name the compiled template gives, so a test asks Parse for an
            // operation exactly as its template spells it.
            layouts_[layout.operationName] = layout;
        }
        // Real, with value 2: a line that says x where a number is due must give 2 in the block.
        ASSERT_EQ(data.SetVariable("x", {false, 2, 0}), 0);
        // The explicit length 3 keeps the zero byte in the middle; built from the literal alone
        // the string would end after "a".
        ASSERT_EQ(data.SetString("s", std::string("a\0b", 3)), 0);
        // Both waves get three points in one dimension; the zeros leave the other dimensions
        // unused.
        const std::int64_t sizes[tarq::kWaveDimensions] = {3, 0, 0, 0};
        tarq::Wave* wave = nullptr;
        ASSERT_EQ(data.MakeWave("wa", 4, sizes, false, &wave), 0);
        // WriteNumber takes a real and an imaginary part, so a real wave still needs a pair here.
        // Point 1 is what wa[1] reads back as 7.5.
        const double point[2] = {7.5, 0};
        ASSERT_EQ(wave->WriteNumber(1, point), 0);
        ASSERT_EQ(data.MakeWave("wb", 0x48, sizes, false, &wave), 0);
        values_ = tarq::NewStoreValues(data);
    }

    // Parses the line for the operation; the problem text is kept in `problem`.
    int Parse(const std::string& operation, const std::string& line) {
        // Each call starts with a fresh block and lets the previous one go, together with the
        // string handles the parser made for it. A handle taken by HandleAt is therefore good only
        // until the next Parse.
        block = std::make_unique<ParameterBlock>();
        problem.clear();
        // The at() throws for an operation without a compiled template, so a misspelt name in a
        // test fails at once and does not add an empty layout.
        return tarq::ParseCommandLine(line, layouts_.at(operation), values_.get(), data, block.get(), &problem);
    }

    // The bytes the library's record holds, after the handles the parser made are put into it.
    template <typename Block>
    void ExpectBlock(const Block& expected) {
        // The sizes must agree before memcmp runs, or it would read past the shorter record. A
        // failure here leaves only this helper; the calling test goes on.
        ASSERT_EQ(block->Bytes().size(), sizeof(Block));
        // Every byte counts, also the fields a test never mentions: expected blocks start from {}
        // so that whatever the line did not give must be zero in the parsed block too.
        // FirstDifference runs only when the comparison fails.
        EXPECT_EQ(std::memcmp(block->Bytes().data(), &expected, sizeof(Block)), 0) << FirstDifference(expected);
    }

    template <typename Block>
    std::string FirstDifference(const Block& expected) {
        // Turns a failed comparison into an offset that can be matched with the record's fields;
        // both byte values are printed in decimal.
        const auto* want = reinterpret_cast<const unsigned char*>(&expected);
        for (std::size_t i = 0; i < sizeof(Block); ++i)
            if (want[i] != block->Bytes()[i])
                return "first difference at byte " + std::to_string(i) + ": " + std::to_string(block->Bytes()[i]) +
                       " where " + std::to_string(want[i]) + " was expected";
        // Reached only when all bytes agree.
        return {};
    }

    // The address of a handle the parser makes cannot be known beforehand, so tests read it from
    // the parsed block and put it into the expected one. That makes the two fields equal whatever
    // they hold, so the text behind the handle, or its not being null, needs a check of its own.
    // The copy by memcpy also works at offsets that are not aligned for a pointer.
    Handle HandleAt(std::size_t offset) const {
        Handle handle = nullptr;
        std::memcpy(&handle, block->Bytes().data() + offset, sizeof handle);
        return handle;
    }

    // The length comes from the handle, not from a terminating zero, so zero bytes inside the text
    // are kept. The handle must not be null.
    static std::string Text(Handle handle) {
        return std::string(*handle, static_cast<std::size_t>(::GetHandleSize(handle)));
    }

    // The wave must exist, since the result of the search is used unchecked.
    Handle WaveHandle(const char* name) { return data.FindWave(name)->GetHandle(); }

    // Members go in reverse order of declaration: the value source and the block, which holds
    // handles of this store's waves, are gone before the store is.
    tarq::DataStore data;
    std::unique_ptr<ParameterBlock> block;
    std::string problem;

private:
    std::map<std::string, tarq::TemplateLayout> layouts_;
    std::unique_ptr<tarq::ValueSource> values_;
};

// A number as the records hold it: the mark that it was given, the value, and the mark that the
// value is set.
NumberFlag Number(double value) { return {1, value, 1}; }

TEST_F(CommandLineTest, NumbersFromLiteralsVariablesAndWavePoints) {
    // One parameter of each kind: the literal 0, the variable x (2) and point 1 of wa (7.5).
    ASSERT_EQ(Parse("ZTKGetStatus2", " 0, x, wa[1]"), 0) << problem;
    GetStatusBlock expected{};
    expected.channelNumber = Number(0);
    expected.whichStatus = Number(2);
    expected.options = Number(7.5);
    ExpectBlock(expected);

    // Exponent and hexadecimal forms: -1.5e3 is -1500 and 0x1F is 31. A NaN has many bit patterns,
    // so this block is checked field by field and not by ExpectBlock.
    ASSERT_EQ(Parse("ZTKGetStatus2", "-1.5e3,NaN,0x1F"), 0) << problem;
    GetStatusBlock read;
    std::memcpy(&read, block->Bytes().data(), sizeof read);
    // Packed fields are read by value: a reference to one may be misaligned.
    const double channel = read.channelNumber.value, which = read.whichStatus.value, options = read.options.value;
    EXPECT_EQ(channel, -1500);
    EXPECT_TRUE(std::isnan(which));
    EXPECT_EQ(options, 31);
}

TEST_F(CommandLineTest, FlagsInAnyCaseAndRepeatedNamesInCommandLineOrder) {
    // Flags may follow each other with or without a space, and in lower case. The backslash and t
    // reach the parser as two characters and become one tab. Although s is a string variable, its
    // name is stored here, not its contents.
    ASSERT_EQ(Parse("ZTKRead2", "/n=5/O=-1 /q /T=\",\\t\" v1, V2, s"), 0) << problem;
    ReadBlock expected{};
    expected.maxChars = Number(5);
    expected.timeOut = Number(-1);
    expected.quietPresent = 1;
    expected.terminator = {1, HandleAt(offsetof(ReadBlock, terminator.text)), 1};
    expected.varNames.present = 1;
    const char* names[] = {"v1", "V2", "s"};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(expected.varNames.names[i], names[i]);
        expected.varNames.set[i] = 1;
    }
    ExpectBlock(expected);
    EXPECT_EQ(Text(HandleAt(offsetof(ReadBlock, terminator.text))), ",\t");
}

TEST_F(CommandLineTest, WavesGiveTheirHandlesAndOtherNamesNull) {
    // The range is passed on as typed: 2 to 7 is accepted though wa has three points. WB finds wb,
    // so wave names match in any case.
    ASSERT_EQ(Parse("ZTKReadWave2", "/R=[2,7] wa, nothing, x, WB"), 0) << problem;
    ReadWaveBlock expected{};
    expected.range = {1, 2, 7, 1, 1};
    expected.waves.present = 1;
    expected.waves.waves[0] = WaveHandle("wa");
    expected.waves.waves[3] = WaveHandle("wb");
    // All four places are marked as set; nothing (no such name) and x (a number) keep the null
    // handles from the zeroed block, so the operation can tell a name that is no wave from a place
    // not filled.
    for (int i = 0; i < 4; ++i) expected.waves.set[i] = 1;
    ExpectBlock(expected);
}

TEST_F(CommandLineTest, GroupsMayBeGivenInPart) {
    ASSERT_EQ(Parse("ZTKReadBinary2", "/Y={0.5} /TYPE=0x20 /B v"), 0) << problem;
    ReadBinaryBlock binary{};
    binary.byteSwapPresent = 1;
    binary.dataType = Number(32);
    // The flag is present and its first value is 0.5; the second was left out, so its value and
    // its set mark both stay 0.
    binary.scaling = {1, 0.5, 0, 1, 0};
    binary.varNames.present = 1;
    std::strcpy(binary.varNames.names[0], "v");
    binary.varNames.set[0] = 1;
    ExpectBlock(binary);

    // A place left empty between commas still counts: the "," becomes the third text and not the
    // second, and the 3 becomes the end of the range.
    ASSERT_EQ(Parse("ZTKWriteWave2", "/F={\"%d\", , \",\"} /R=[, 3] wa"), 0) << problem;
    WriteWaveBlock wave{};
    wave.formatPresent = 1;
    wave.numericFormat = HandleAt(offsetof(WriteWaveBlock, numericFormat));
    wave.separator = HandleAt(offsetof(WriteWaveBlock, separator));
    wave.numericFormatSet = 1;
    wave.separatorSet = 1;
    // Start 0 with set mark 0, end 3 with set mark 1: the mark tells a start left out from a typed
    // 0.
    wave.range = {1, 0, 3, 0, 1};
    wave.waves.present = 1;
    wave.waves.waves[0] = WaveHandle("wa");
    wave.waves.set[0] = 1;
    ExpectBlock(wave);
    EXPECT_EQ(Text(HandleAt(offsetof(WriteWaveBlock, numericFormat))), "%d");
    EXPECT_EQ(Text(HandleAt(offsetof(WriteWaveBlock, separator))), ",");

    ASSERT_EQ(Parse("ZTKWriteHexWave2", "/F={\"\", \", \", \"\\r\"} /W wb"), 0) << problem;
    WriteHexWaveBlock hex{};
    hex.formatPresent = 1;
    hex.leader = HandleAt(offsetof(WriteHexWaveBlock, leader));
    hex.separator = HandleAt(offsetof(WriteHexWaveBlock, separator));
    hex.terminator = HandleAt(offsetof(WriteHexWaveBlock, terminator));
    hex.leaderSet = hex.separatorSet = hex.terminatorSet = 1;
    hex.wordPresent = 1;
    hex.waves.present = 1;
    hex.waves.waves[0] = WaveHandle("wb");
    hex.waves.set[0] = 1;
    ExpectBlock(hex);
    // ExpectBlock cannot notice a null leader, because the expected field was copied from the
    // parsed one.
    const Handle leader = HandleAt(offsetof(WriteHexWaveBlock, leader));
    ASSERT_NE(leader, nullptr);  // an empty string is a text, not a missing one
    EXPECT_EQ(::GetHandleSize(leader), 0);
    EXPECT_EQ(Text(HandleAt(offsetof(WriteHexWaveBlock, terminator))), "\r");
}

TEST_F(CommandLineTest, KeywordsInAnyOrder) {
    // The port name is taken unquoted as a name, and killio, which has no value, may stand between
    // keywords that have one.
    ASSERT_EQ(Parse("ZTK2", "/P=Modem testMode=1, baud=9600, KILLIO, in=2"), 0) << problem;
    SettingsBlock expected{};
    expected.portFlagPresent = 1;
    std::strcpy(expected.portName, "Modem");
    expected.portNameSet = 1;
    expected.testMode = Number(1);
    expected.baud = Number(9600);
    expected.killioPresent = 1;
    expected.in = Number(2);
    ExpectBlock(expected);
}

TEST_F(CommandLineTest, OptionalNamesAndFlagsWithoutValues) {
    // An empty line is valid where every parameter is optional, and leaves the block all zero.
    ASSERT_EQ(Parse("ZTKTerminalPort2", ""), 0) << problem;
    ExpectBlock(PortNameBlock{});
    ASSERT_EQ(Parse("ZTKTerminalPort2", " com3"), 0) << problem;
    PortNameBlock named{};
    named.portNamePresent = named.portNameSet = 1;
    std::strcpy(named.portName, "com3");
    ExpectBlock(named);

    ASSERT_EQ(Parse("ZTKGetPortList2", ""), 0) << problem;
    ExpectBlock(GetPortListBlock{});
    ASSERT_EQ(Parse("ZTKGetPortList2", "/scan"), 0) << problem;
    // The flag sets only its own mark; the rest of the record stays zero.
    ExpectBlock(GetPortListBlock{1, {}});
}

TEST_F(CommandLineTest, AHundredNumbersFillTheList) {
    std::string line;
    WriteBinaryBlock expected{};
    expected.numbers.present = 1;
    for (int i = 0; i < 100; ++i) {
        // Builds "-50, -49, ..., 49", with no comma before the first number.
        line += (i ? ", " : "") + std::to_string(i - 50);
        expected.numbers.numbers[i] = i - 50;
        expected.numbers.set[i] = 1;
    }
    ASSERT_EQ(Parse("ZTKWriteBinary2", line), 0) << problem;
    ExpectBlock(expected);
    // The 101st number is refused by the parser, so it never reaches the record, whose list ends
    // at 100.
    EXPECT_EQ(Parse("ZTKWriteBinary2", line + ", 1"), tarq::kTooManyValues);
    EXPECT_EQ(problem, "ZTKWriteBinary2 takes at most 100 numbers.");
}

TEST_F(CommandLineTest, StringsHoldTheirBytesWithoutATerminatorUntilTheBlockGoes) {
    ASSERT_EQ(Parse("ZTKWrite2", "/O=2 s"), 0) << problem;
    const Handle text = HandleAt(offsetof(WriteBlock, str));
    EXPECT_EQ(Text(text), std::string("a\0b", 3));
    WriteBlock expected{};
    expected.timeOut = Number(2);
    expected.strPresent = expected.strSet = 1;
    expected.str = text;
    ExpectBlock(expected);

    // The count is taken just before the block goes, so the difference of one is the single string
    // handle made for s.
    const int disposed = tarq::MemoryCalls().exported[tarq::kDisposeHandle];
    block.reset();
    EXPECT_EQ(tarq::MemoryCalls().exported[tarq::kDisposeHandle], disposed + 1);
}

TEST_F(CommandLineTest, SyntaxErrors) {
    struct Case {
        const char* operation;
        const char* line;
        int code;
        const char* problem;
    };
    // Where a message ends in "at:", what follows is the rest of the line from where the parser
    // stopped: "0 1 2" stops at "1 2", after the 0 was read. A third place in /R=[1,2,] is already
    // too many, even with nothing in it.
    const Case cases[] = {
        {"ZTKRead2", "/X v", tarq::kUnknownFlag, "ZTKRead2 has no flag /X."},
        {"ZTKRead2", "/, v", tarq::kSyntaxError, "A flag name must follow '/', at: , v"},
        {"ZTKRead2", "/Q/Q v", tarq::kSyntaxError, "/Q is given twice."},
        {"ZTKRead2", "/Q=1 v", tarq::kSyntaxError, "/Q takes no value."},
        {"ZTKRead2", "/N v", tarq::kSyntaxError, "/N needs '=' and a value."},
        {"ZTKRead2", "v /Q", tarq::kSyntaxError, "Flags must come before the parameters, at: /Q"},
        {"ZTK2", "baudrate=9600", tarq::kUnknownKeyword, "ZTK2 has no keyword baudrate."},
        {"ZTK2", "baud=1, killio, baud=2", tarq::kSyntaxError, "baud is given twice."},
        {"ZTK2", "killio=1", tarq::kSyntaxError, "killio takes no value."},
        {"ZTK2", "baud", tarq::kSyntaxError, "baud needs '=' and a value."},
        {"ZTK2", "5", tarq::kUnknownKeyword, "ZTK2 expects a keyword, at: 5"},
        {"ZTKGetStatus2", "0, 1", tarq::kMissingParameter, "ZTKGetStatus2 needs options."},
        {"ZTKOpenPort2", "", tarq::kMissingParameter, "ZTKOpenPort2 needs portName."},
        {"ZTKRead2", "/Q", tarq::kMissingParameter, "ZTKRead2 needs varNames."},
        {"ZTKGetStatus2", "0, 1, 2, 3", tarq::kTooManyValues, "ZTKGetStatus2 takes 3 parameters."},
        {"ZTKGetPortList2", "COM1", tarq::kTooManyValues, "ZTKGetPortList2 takes no parameters."},
        {"ZTKGetStatus2", "0 1 2", tarq::kSyntaxError, "Expected ',' between parameters, at: 1 2"},
        {"ZTKGetStatus2", "0, , 2", tarq::kSyntaxError, "A parameter is missing before ',', at: , 2"},
        {"ZTKGetStatus2", "0, 1, 2,", tarq::kSyntaxError, "A parameter must follow the last ','."},
        {"ZTKGetStatus2", "\"0\", 1, 2", tarq::kWrongValueType, "channelNumber takes a number, not a string."},
        {"ZTKGetStatus2", "s, 1, 2", tarq::kWrongValueType, "channelNumber takes a number, not a string."},
        {"ZTKGetStatus2", "cmplx(1, 2), 1, 2", tarq::kWrongValueType,
         "channelNumber takes a number, not a complex number."},
        {"ZTKGetStatus2", "wa, 1, 2", tarq::kWrongValueType, "channelNumber takes a number, not a list of values."},
        {"ZTKGetStatus2", "0, y, 2", tarq::kUnknownName, "In the value of whichStatus, at: y, 2"},
        {"ZTKGetStatus2", "0, 1, 2x", tarq::kBadNumber, "The line cannot be read at: 2x"},
        {"ZTKWrite2", "5", tarq::kWrongValueType, "str takes a string, not a number."},
        {"ZTKWrite2", "\"abc", tarq::kBadString, "The line cannot be read at: \"abc"},
        {"ZTKWrite2", "\"a\\qb\"", tarq::kBadString, "The line cannot be read at: \"a\\qb\""},
        {"ZTKRead2", "/T=\"x v", tarq::kBadString, "The line cannot be read at: \"x v"},
        {"ZTKOpenPort2", "\"COM1\"", tarq::kWrongValueType, "portName takes a name, not a string."},
        {"ZTKOpenPort2", "12", tarq::kWrongValueType, "portName takes a name, not a number."},
        {"ZTKRead2", "cmplx", tarq::kBadName, "\"cmplx\" cannot be the name of varNames."},
        {"ZTKReadWave2", "/R={1,2} wa", tarq::kSyntaxError, "/R takes its values in [...]."},
        {"ZTKReadWave2", "/R=[1,2,3] wa", tarq::kTooManyValues, "/R takes at most 2 values."},
        {"ZTKReadWave2", "/R=[1,2,] wa", tarq::kTooManyValues, "/R takes at most 2 values."},
        {"ZTKReadWave2", "/R=[] wa", tarq::kMissingParameter, "/R needs at least one value in [...]."},
        {"ZTKReadWave2", "/R=[1 2] wa", tarq::kSyntaxError, "/R: expected ',' or ']', at: 2] wa"},
        {"ZTKReadBinary2", "/Y={1, 2 v", tarq::kSyntaxError, "/Y: expected ',' or '}', at: v"},
    };
    for (const Case& c : cases) {
        // EXPECT lets the remaining rows run after a failure, and the streamed operation and line
        // name the row that failed.
        EXPECT_EQ(Parse(c.operation, c.line), c.code) << c.operation << " " << c.line;
        EXPECT_EQ(problem, c.problem) << c.operation << " " << c.line;
    }

    // A name longer than a name field holds.
    EXPECT_EQ(Parse("ZTKRead2", std::string(256, 'v')), tarq::kBadName);
    // 255 characters is the longest name accepted; one more is refused and not cut short.
    EXPECT_EQ(Parse("ZTKRead2", std::string(255, 'v')), 0) << problem;
    // v and v1 to v100 make 101 names, one more than the list takes.
    std::string items = "v";
    for (int i = 1; i <= 100; ++i) items += ", v" + std::to_string(i);
    EXPECT_EQ(Parse("ZTKRead2", items), tarq::kTooManyValues);
    EXPECT_EQ(problem, "ZTKRead2 takes at most 100 varNames.");
}

TEST(OutputVariableNames, EachNameOnceWithOrWithoutTheLastSemicolon) {
    using V = std::vector<std::string>;
    EXPECT_EQ(tarq::OutputVariableNames("V_ZTK;"), V{"V_ZTK"});
    EXPECT_EQ(tarq::OutputVariableNames("V_ZTK"), V{"V_ZTK"});
    // The parentheses keep the preprocessor from splitting the macro's argument at the comma
    // inside the braces.
    EXPECT_EQ(tarq::OutputVariableNames("V_a;V_b;"), (V{"V_a", "V_b"}));
    // No text gives no names, not one empty name.
    EXPECT_EQ(tarq::OutputVariableNames(""), V{});
}

}  // namespace
}  // namespace ztk::testing
