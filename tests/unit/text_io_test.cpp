// The text reads and writes run from command lines under an in-process tarq host: in test mode
// for the counting, ordering and failure rules, on a pseudo-terminal pair where the port itself
// matters (arrival in pieces, write time-outs).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/data_commands.h"
#include "console/operation_calls.h"
#include "data/data_store.h"
#include "host/kit.h"
#include "host/memory.h"
#include "host_fixture.h"
#include "language/command_line.h"
#include "language/values.h"
#include "operations/framework.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/test_mode.h"
#include "pty_fixture.h"
#include "serial_faults.h"

namespace ztk::testing {
namespace {

// Run also returns this when no operation is registered under the name. No case expects it, so a
// line that never ran cannot pass for one that was refused with an error code.
constexpr int kNotRun = -1000;  // the command line did not parse

// Each test gets a started host, a pseudo-terminal pair as COM1 and a console for data commands.
// Setup lines go through Given, the operation under test through Run, and the outcome is compared
// as text from Show and TestBuffer. Run calls the operation directly, so its raw result code comes
// back.
class TextIoTest : public HostTest {
protected:
    void SetUp() override {
        device = &map.AddPty("COM1");
        ASSERT_TRUE(StartHost());
        SetOperationsPort(GetPortByName("COM1"));
        console = std::make_unique<tarq::Console>(Host());
        // 77 is a marker no case reaches by counting. A case that still expects 77 afterwards
        // shows that the operation gave up before it set V_ZTK, while 0 shows that it set the
        // count and then stored nothing.
        Given("Variable V_ZTK = 77");
    }
    void TearDown() override {
        // The console was built on the host, so it goes before the base class takes the host down.
        console.reset();
        HostTest::TearDown();
    }

    // A data command of tarq's command language.
    void Given(const std::string& line) { ASSERT_TRUE(console->RunLine(line)) << line; }

    // Runs an operation's command line; the execute function's result.
    int Run(const std::string& line) {
        // The name ends at the first space or slash, and the separator stays with the arguments:
        // "ZTKRead2/N=3 s, t" gives the name "ZTKRead2" and the arguments "/N=3 s, t".
        const std::size_t space = line.find_first_of(" /");
        const tarq::RegisteredOperation* operation = tarq::FindOperation(Host(), line.substr(0, space));
        if (!operation) return kNotRun;
        tarq::ParameterBlock block;
        std::string problem;
        const auto values = tarq::NewStoreValues(Host().Data());
        // Without a separator there is nothing to cut, and substr(npos) would throw.
        const std::string arguments = space == std::string::npos ? "" : line.substr(space);
        // A nonzero return means the line did not parse. That is reported as a test failure here,
        // with the parser's own text, because kNotRun alone would not say why.
        if (tarq::ParseCommandLine(arguments, operation->layout, values.get(), Host().Data(), &block, &problem)) {
            ADD_FAILURE() << line << ": " << problem;
            return kNotRun;
        }
        return operation->execute(block.Data());
    }

    // A variable, string or wave as tarq prints it.
    std::string Show(const std::string& name) {
        // Names are looked up as variable, then string, then wave, and the first match wins. A
        // name that is none of them gives "(none)", which differs from the "{}" of a wave without
        // points.
        tarq::DataStore& data = Host().Data();
        if (const tarq::NumericVariable* v = data.FindVariable(name)) {
            return v->isComplex ? "cmplx(" + tarq::FormatNumber(v->real) + ", " + tarq::FormatNumber(v->imaginary) + ")"
                                : tarq::FormatNumber(v->real);
        }
        if (const std::string* s = data.FindString(name)) return tarq::FormatString(*s);
        const tarq::Wave* wave = data.FindWave(name);
        if (!wave) return "(none)";
        std::string shown = "{";
        // Points() covers all dimensions, so a matrix prints flat in storage order: the 4 by 2
        // wave m shows eight values, its first column before its second.
        for (std::int64_t i = 0; i < wave->Points(); ++i) {
            if (i) shown += ", ";
            if (wave->IsText()) {
                std::string text;
                wave->ReadText(i, &text);
                shown += tarq::FormatString(text);
            } else {
                double pair[2];
                wave->ReadNumber(i, pair);
                // The lowest bit of the type marks complex data: type 5 has it set, types 4 and 8
                // do not. For real waves pair[1] is not looked at.
                shown += wave->Type() & 1 ? "cmplx(" + tarq::FormatNumber(pair[0]) + ", " + tarq::FormatNumber(pair[1]) + ")"
                                          : tarq::FormatNumber(pair[0]);
            }
        }
        return shown + "}";
    }

    // Test mode with `bytes` waiting in the test buffer.
    static void TestInput(const std::string& bytes) {
        // One buffer serves both directions: reads take their input from it and writes append to
        // it. It hangs off the global ports, not off the fixture, so it is emptied before the new
        // bytes go in. With an empty string this simply starts a write test from nothing.
        SetTestMode(1);
        if (ports.testBuffer) SetHandleSize(ports.testBuffer, 0);
        ASSERT_EQ(TestModeWrite(nullptr, 0, bytes.data(), bytes.size()), 0);
    }
    // What is in the test buffer.
    static std::string TestBuffer() {
        // The length is taken from the handle, not from a terminator, so zero bytes in the data
        // count and are compared too.
        return ports.testBuffer ? std::string(*ports.testBuffer, static_cast<std::size_t>(GetHandleSize(ports.testBuffer)))
                                : std::string();
    }

    int NotifyCount() {
        int count = 0;
        // The comparison adds 1 for each matching record. The log holds everything since it was
        // last cleared, so clear it right before the operation to be measured.
        for (const tarq::HostCallRecord& call : Host().CallLog()) count += call.code == zep::kCallNotifyWaveChanged;
        return count;
    }

    DeviceMap map;
    // The far end of COM1: Send supplies what the port reads, Receive collects what it wrote.
    PtyPair* device = nullptr;
    std::unique_ptr<tarq::Console> console;
};

// One command line with its input and everything it may change. Besides the result and V_ZTK, a
// case lists variables that must keep their old value, and the unread rest, which shows exactly
// how many characters were taken.
struct ReadCase {
    const char* setup;  // data commands, ";" between them
    std::string line;
    std::string input;
    int result;
    double vztk;
    std::vector<std::pair<const char*, const char*>> values;  // name, as printed
    std::string rest;                                         // input left unread
};

// GoogleTest finds this by the type's namespace and names a failing case by its command line
// instead of dumping the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.line; }

class TextReads : public TextIoTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TextReads, StoreCountAndStopAsTheRulesSay) {
    const ReadCase& c = GetParam();
    Given(c.setup);
    TestInput(c.input);
    EXPECT_EQ(Run(c.line), c.result);
    EXPECT_EQ(Show("V_ZTK"), tarq::FormatNumber(c.vztk));
    for (const auto& [name, shown] : c.values) EXPECT_EQ(Show(name), shown) << name;
    EXPECT_EQ(TestBuffer(), c.rest);
}

// The starting values differ from anything the inputs store, so a 7 or "old" in a result means the
// variable was left alone.
const char kVariables[] = "Variable a = 7; Variable b = 7; Variable/C z = cmplx(7, 7); String s = \"old\"; String t";
// An item longer than the first block a large /N starts with: the block grows as it comes.
const std::string kLongItem(1000, 'x');
// ReadCase keeps bare pointers to the expected text, so this must stay a named object that
// outlives the tests; c_str() of a temporary would dangle.
const std::string kLongItemShown = "\"" + kLongItem + "\"";

// An item's terminator is consumed but not stored: "1.5,2.5\rnext" leaves "next". A complex
// variable takes two items and counts 2. An empty or unreadable number becomes NaN and still
// counts. When input runs out, the result is 134, or 0 with /Q, and the unfinished item is not
// counted: "12,ab" gives 1. A string still receives its partial text, while a number keeps its old
// value, as b does after "12,34". With /N=0 each item is empty and no input is consumed.
INSTANTIATE_TEST_SUITE_P(Variables, TextReads, ::testing::Values(
    ReadCase{kVariables, "ZTKRead2 a, b", "1.5,2.5\rnext", 0, 2, {{"a", "1.5"}, {"b", "2.5"}}, "next"},
    ReadCase{kVariables, "ZTKRead2 z", "1.5,2.5\r", 0, 2, {{"z", "cmplx(1.5, 2.5)"}}, ""},
    ReadCase{kVariables, "ZTKRead2 a, b, z", "1,,x\t-.5e1,", 0, 4,
             {{"a", "1"}, {"b", "NaN"}, {"z", "cmplx(NaN, -5)"}}, ""},
    // An item that reaches /N ends there: the comma after it starts the next item.
    ReadCase{kVariables, "ZTKRead2/N=3 s, t", "abcdef,", 0, 2, {{"s", "\"abc\""}, {"t", "\"def\""}}, ","},
    ReadCase{kVariables, "ZTKRead2 a, s", "12,ab", 134, 1, {{"a", "12"}, {"s", "\"ab\""}}, ""},
    ReadCase{kVariables, "ZTKRead2/Q a, s", "12,ab", 0, 1, {{"a", "12"}, {"s", "\"ab\""}}, ""},
    ReadCase{kVariables, "ZTKRead2/Q a, b", "12,34", 0, 1, {{"a", "12"}, {"b", "7"}}, ""},
    // The real part was counted; the variable keeps its value.
    ReadCase{kVariables, "ZTKRead2 z", "1.5,", 134, 1, {{"z", "cmplx(7, 7)"}}, ""},
    ReadCase{kVariables, "ZTKRead2/T=\"\"/N=4 s, t", "ab,\rcd\tef", 0, 2, {{"s", "\"ab,\\r\""}, {"t", "\"cd\\te\""}}, "f"},
    ReadCase{kVariables, "ZTKRead2/T=\";\" s, t", "a,b\t\r;c;d", 0, 2, {{"s", "\"a,b\\t\\r\""}, {"t", "\"c\""}}, "d"},
    ReadCase{kVariables, "ZTKRead2/T=\"\" s, t", std::string("ab\0cd\0e", 7), 0, 2, {{"s", "\"ab\""}, {"t", "\"cd\""}}, "e"},
    // A zero byte in /T drops out of the set without cutting off what follows it.
    ReadCase{kVariables, "ZTKRead2/T=\"\\x00;\" s, t", "a,b;c;", 0, 2, {{"s", "\"a,b\""}, {"t", "\"c\""}}, ""},
    ReadCase{kVariables, "ZTKRead2/N=0 a, s", "1,2", 0, 2, {{"a", "NaN"}, {"s", "\"\""}}, "1,2"},
    // A count of characters that is not a whole number, 0 or more, is refused before the loop,
    // where it once became empty items or a count cut down.
    ReadCase{kVariables, "ZTKRead2/N=-1 a, s", "1,2", 10050, 77, {{"a", "7"}, {"s", "\"old\""}}, "1,2"},
    ReadCase{kVariables, "ZTKRead2/N=NaN a", "1,2", 10050, 77, {{"a", "7"}}, "1,2"},
    ReadCase{kVariables, "ZTKRead2/N=2.9 a, b", "1234", 10050, 77, {{"a", "7"}, {"b", "7"}}, "1234"},
    ReadCase{kVariables, "ZTKRead2/N=9.3e18 s", "1,2", 10050, 77, {{"s", "\"old\""}}, "1,2"},
    ReadCase{kVariables, "ZTKRead2/N=Inf s", "1,2", 10050, 77, {{"s", "\"old\""}}, "1,2"},
    // A large /N asks for no memory ahead of the characters that come.
    ReadCase{kVariables, "ZTKRead2/N=1e12 s, a", "abc,12,x", 0, 2, {{"s", "\"abc\""}, {"a", "12"}}, "x"},
    ReadCase{kVariables, "ZTKRead2/N=4294967297 s", kLongItem + ",y", 0, 1, {{"s", kLongItemShown.c_str()}}, "y"},
    ReadCase{kVariables, "ZTKRead2/N=1e12/Q s", kLongItem, 0, 0, {{"s", kLongItemShown.c_str()}}, ""},
    // A name that is no variable ends the list; what came before stays stored and counted.
    ReadCase{kVariables, "ZTKRead2 a, nothing, b", "1,2,3", 2104, 1, {{"a", "1"}, {"b", "7"}}, "2,3"},
    // Before the loop: V_ZTK untouched.
    ReadCase{kVariables, "ZTKRead2/T=\"" + std::string(256, ';') + "\" a", "1,", 2006, 77, {{"a", "7"}}, "1,"},
    ReadCase{kVariables, "ZTKRead2/T=\"" + std::string(255, ';') + "\" a", "1,2;", 0, 1, {{"a", "1"}}, ""}));

// No wave is given data, so the expected values lean on new numeric points being 0 and new text
// points being empty.
const char kWaves[] =
    "Make/N=3 w3; Make/N=5 w5; Make/T/N=2 tw; Make/Y=5/N=2 cw; Make/N=(4,2) m; Make/Y=8/N=2 bytes";

// Items go round the waves point by point: 1 to w3, 2 to w5, 3 to w3 again. The default range
// comes from the first wave, so w3 first stops after three points, while w5 first runs on until w3
// has no point 3. That item is read and counted before 414 is returned, hence 8 with only 7
// stored. A missing first wave leaves V_ZTK at 77 unless /R gives the range. Unlike a string
// variable, a text wave gets no partial text. The byte wave wraps 300 to 300 - 256 = 44.
INSTANTIATE_TEST_SUITE_P(Waves, TextReads, ::testing::Values(
    ReadCase{kWaves, "ZTKReadWave2 w3, w5", "1,2,3,4,5,6,7,8", 0, 6, {{"w3", "{1, 3, 5}"}, {"w5", "{2, 4, 6, 0, 0}"}}, "7,8"},
    ReadCase{kWaves, "ZTKReadWave2 w5, w3", "1,2,3,4,5,6,7,8,9,10", 414, 8,
             {{"w5", "{1, 3, 5, 7, 0}"}, {"w3", "{2, 4, 6}"}}, "9,10"},
    ReadCase{kWaves, "ZTKReadWave2/R=[2,1] w3", "1,", 0, 0, {{"w3", "{0, 0, 0}"}}, "1,"},
    ReadCase{kWaves, "ZTKReadWave2/R=[1,2] w3", "1,2,3", 0, 2, {{"w3", "{0, 1, 2}"}}, "3"},
    ReadCase{kWaves, "ZTKReadWave2 tw, cw", "a,1,2,b,3,4,", 0, 6,
             {{"tw", "{\"a\", \"b\"}"}, {"cw", "{cmplx(1, 2), cmplx(3, 4)}"}}, ""},
    ReadCase{kWaves, "ZTKReadWave2/Q tw, cw", "a,1,2,b,3,", 0, 5,
             {{"tw", "{\"a\", \"b\"}"}, {"cw", "{cmplx(1, 2), cmplx(0, 0)}"}}, ""},
    ReadCase{kWaves, "ZTKReadWave2 tw", "abc", 134, 0, {{"tw", "{\"\", \"\"}"}}, ""},
    // Only dimension 0 is indexed: the default range runs to point 7, and point 4 is outside.
    ReadCase{kWaves, "ZTKReadWave2 m", "1,2,3,4,5,6", 414, 5, {{"m", "{1, 2, 3, 4, 0, 0, 0, 0}"}}, "6"},
    ReadCase{kWaves, "ZTKReadWave2 bytes", "300,-1.5,", 0, 2, {{"bytes", "{44, -1}"}}, ""},
    ReadCase{kWaves, "ZTKReadWave2 w3, missing", "1,2", 330, 1, {{"w3", "{1, 0, 0}"}}, "2"},
    ReadCase{kWaves, "ZTKReadWave2 missing, w3", "1,2", 330, 77, {{"w3", "{0, 0, 0}"}}, "1,2"},
    ReadCase{kWaves, "ZTKReadWave2/R=[0,0] missing, w3", "1,2", 330, 0, {{"w3", "{0, 0, 0}"}}, "1,2"},
    ReadCase{kWaves, "ZTKReadWave2/R=[0,0]/T=\"\\x00\\x00\" missing", "", 330, 0, {}, ""},
    ReadCase{kWaves, "ZTKReadWave2 tw, w3", "a,", 134, 1, {{"tw", "{\"a\", \"\"}"}}, ""},
    ReadCase{kWaves, "ZTKReadWave2/N=-1 w3", "1,2", 10050, 77, {{"w3", "{0, 0, 0}"}}, "1,2"},
    ReadCase{kWaves, "ZTKReadWave2/N=1e12 tw", "a,b,c", 0, 2, {{"tw", "{\"a\", \"b\"}"}}, "c"}));

TEST_F(TextIoTest, EachWaveIsNotifiedOnceAtItsFirstPoint) {
    Given("Make/N=3 w3; Make/T/N=3 tw");
    TestInput("1,a,2,b,3,c,");
    // Cleared after the setup, so that only calls made by the read count. Six items go into two
    // waves, so a notice per item would give 6 instead of 2.
    Host().ClearCallLog();
    EXPECT_EQ(Run("ZTKReadWave2 w3, tw"), 0);
    EXPECT_EQ(NotifyCount(), 2);
    EXPECT_EQ(Show("tw"), "{\"a\", \"b\", \"c\"}");
}

TEST_F(TextIoTest, ReadsFailBeforeTouchingVZTKWithoutAPortOrMemory) {
    Given("Variable a; Make/N=2 w");
    // With no port chosen, all four operations must return 10035 and leave V_ZTK at its marker.
    SetOperationsPort(nullptr);
    EXPECT_EQ(Run("ZTKRead2 a"), 10035);
    EXPECT_EQ(Run("ZTKReadWave2 w"), 10035);
    EXPECT_EQ(Run("ZTKWrite2 \"x\""), 10035);
    EXPECT_EQ(Run("ZTKWriteWave2 w"), 10035);
    EXPECT_EQ(Show("V_ZTK"), "77");

    SetOperationsPort(GetPortByName("COM1"));
    TestInput("1,2,");
    // From here on this allocator returns null for every request. The unchanged "1,2," at the end
    // proves that the reads gave up before taking a character and that the wave write added
    // nothing.
    kit.memory.newPtr = [](std::int64_t) -> Ptr { return nullptr; };
    EXPECT_EQ(Run("ZTKRead2 a"), 1);
    EXPECT_EQ(Run("ZTKReadWave2 w"), 1);
    EXPECT_EQ(Run("ZTKWriteWave2 w"), 1);
    EXPECT_EQ(Show("V_ZTK"), "77");
    EXPECT_EQ(TestBuffer(), "1,2,");
}

TEST_F(TextIoTest, ItemsArrivingInPiecesAreReadAsTheyCome) {
    Given("Variable a; String s; Make/N=2 w");
    // TestInput is not called here, so the bytes travel through the pseudo-terminal. The number is
    // cut in the middle: "3.2" now and "5e-3" later must join to 3.25e-3, which is 0.00325.
    device->Send("3.2");
    std::thread later([this] {
        usleep(30'000);
        // The trailing "4" arrives during the first command but belongs to the second. It must
        // stay unread after the comma that ends "hello", so that "4" and the later "2," make 42.
        device->Send("5e-3\rhello,4");
        usleep(30'000);
        device->Send("2,17,");
    });
    EXPECT_EQ(Run("ZTKRead2/O=5 a, s"), 0);
    EXPECT_EQ(Run("ZTKReadWave2/O=5 w"), 0);
    later.join();
    EXPECT_EQ(Show("a"), "0.00325");
    EXPECT_EQ(Show("s"), "\"hello\"");
    EXPECT_EQ(Show("w"), "{42, 17}");
    // This is the second command's count. V_ZTK starts afresh with each run and does not add up to
    // 4.
    EXPECT_EQ(Show("V_ZTK"), "2");

    // A time-out on the port keeps the partial text, and the bytes after the item stay.
    device->Send("par");
    EXPECT_EQ(Run("ZTKRead2/O=0.05 s"), 134);
    EXPECT_EQ(Show("s"), "\"par\"");
    EXPECT_EQ(Show("V_ZTK"), "0");
}

TEST_F(TextIoTest, CtrlBreakKeepsThePartialTextAndIsNoTimeOut) {
    Given("Variable a = 5; String s");
    device->Send("1,ab");
    std::thread user([] {
        usleep(30'000);
        // The pause lets the read store the 1 and wait inside the second item before the key goes
        // down.
        DesktopSetKeyDown(VK_CANCEL, 1);
    });
    // /Q turns a time-out into 0 but does not hide the break, which still returns -1. The finished
    // item counts, and the partial "ab" is stored uncounted.
    EXPECT_EQ(Run("ZTKRead2/Q a, s"), -1);
    user.join();
    EXPECT_EQ(Show("a"), "1");
    EXPECT_EQ(Show("s"), "\"ab\"");
    EXPECT_EQ(Show("V_ZTK"), "1");
}

// Here vztk is text as Show prints it. In these cases a successful ZTKWrite2 gives 1, a
// ZTKWriteWave2 that got as far as its lines gives 0 even when it then fails, and 77 means it was
// refused earlier.
struct WriteCase {
    const char* setup;
    std::string line;
    int result;
    std::string sent;
    const char* vztk;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.line; }

class TextWrites : public TextIoTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(TextWrites, SendWhatTheRulesSay) {
    const WriteCase& c = GetParam();
    Given(c.setup);
    // Switches test mode on with an empty buffer, so that afterwards the buffer holds exactly what
    // was sent.
    TestInput("");
    EXPECT_EQ(Run(c.line), c.result);
    EXPECT_EQ(TestBuffer(), c.sent);
    EXPECT_EQ(Show("V_ZTK"), c.vztk);
}

// The values are chosen for conversion: 2.9 and -2.9 show which way %d cuts, 1e30 does not fit an
// int, and NaN must print as text.
const char kTable[] =
    "Make/N=3 a = {1, 2.5, -3}; Make/N=3 b = {1e30, NaN, 0.1}; Make/Y=5/N=2 c = {cmplx(1, 2), cmplx(3, -4)}; "
    "Make/T/N=2 t = {\"x\", \"\"}; Make/N=4 v = {2.9, -2.9, -1, 3.14159}; String big";

// The four parts of /F are number format, line start, separator and line end; left out, the last
// three are nothing, a tab and "\r". A complex wave fills two columns, and text ignores the number
// format. %d and %x cut toward zero first, so -2.9 gives -2 and fffffffe. A formatted number stops
// at 63 characters: "%.70f" of 1 gives "1." and 61 zeros. A format with no number conversion, or
// with two, is refused with 10015 before anything is sent; the 17-character one gets 2006.
INSTANTIATE_TEST_SUITE_P(Lines, TextWrites, ::testing::Values(
    WriteCase{kTable, "ZTKWrite2 \"abc\"", 0, "abc", "1"},
    WriteCase{kTable, "ZTKWrite2 \"a\\x00b\\r\\n\"", 0, std::string("a\0b\r\n", 5), "1"},
    WriteCase{kTable, "ZTKWrite2 \"\"", 0, "", "1"},
    WriteCase{kTable, "ZTKWriteWave2 a, b", 0, "1\t1e+30\r2.5\tnan\r-3\t0.1\r", "0"},
    WriteCase{kTable, "ZTKWriteWave2 c, t", 0, "1\t2\tx\r3\t-4\t\r", "0"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%.1f\", \"> \", \"\", \"\\n\"}/R=[0,1] a, c", 0, "> 1.01.02.0\n> 2.53.0-4.0\n", "0"},
    // Parts left out keep their defaults.
    WriteCase{kTable, "ZTKWriteWave2/F={, , \";\"}/R=[0,1] a, a", 0, "1;1\r2.5;2.5\r", "0"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%g\", \"\", \"\", \"\\x00\"}/R=[1,1] a", 0, std::string("2.5\0", 4), "0"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%g\", \"ab\", \"--------\"}/R=[0,0] a", 0, "ab1\r", "0"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%d\"} v", 0, "2\r-2\r-1\r3\r", "0"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%x\"} v", 0, "2\rfffffffe\rffffffff\r3\r", "0"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%5.2f\"}/R=[3,3] v", 0, " 3.14\r", "0"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%%%d\"}/R=[0,0] b", 0, "%-2147483648\r", "0"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%d%%\"}/R=[0,0] b", 10015, "", "77"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%.70f\"}/R=[0,0] a", 0,
              "1." + std::string(61, '0') + "\r", "0"},
    WriteCase{kTable, "ZTKWriteWave2/R=[5,2] a", 0, "", "0"},
    WriteCase{kTable, "ZTKWriteWave2/R=[2,5] a", 414, "-3\r", "0"},
    WriteCase{kTable, "ZTKWriteWave2 a, missing", 330, "", "0"},
    WriteCase{kTable, "ZTKWriteWave2 missing", 330, "", "77"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%s\"} a", 10015, "", "77"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%5.2\"} a", 10015, "", "77"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%d%d\"} a", 10015, "", "77"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"\"} a", 10015, "", "77"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%12345678901234\"} a", 10015, "", "77"},
    WriteCase{kTable, "ZTKWriteWave2/F={\"%1234567890123456\"} a", 2006, "", "77"}));

TEST_F(TextIoTest, ALineLongerThanTheLimitIsNotWrittenAtAll) {
    Given("Make/T/N=3 t; Make/N=3 n = {1, 2, 3}");
    Host().Data().FindWave("t")->WriteText(0, std::string(99'997, 'x'));
    Host().Data().FindWave("t")->WriteText(1, std::string(99'998, 'y'));
    Host().Data().FindWave("t")->WriteText(2, std::string(100'001, 'z'));
    TestInput("");
    // 99,997 + "\t1" + "\r" is exactly the limit; one more byte is refused.
    EXPECT_EQ(Run("ZTKWriteWave2 t, n"), 2006);
    // The first line had already gone out whole when the second, at 99,998 + 2 + 1 = 100,001
    // bytes, was refused. No part of the second line may follow it.
    EXPECT_EQ(TestBuffer(), std::string(99'997, 'x') + "\t1\r");
    EXPECT_EQ(Show("V_ZTK"), "0");

    SetHandleSize(ports.testBuffer, 0);
    // The text alone is over the limit here, before any line end is added.
    EXPECT_EQ(Run("ZTKWriteWave2/R=[2,2] t"), 2006);
    EXPECT_EQ(TestBuffer(), "");
}

// Lines go out a batch at a time: a table many batches long reaches the test buffer and the line
// exactly as one write per line would send it, and the lines before a failure still go out.
TEST_F(TextIoTest, ALongTableGoesOutLineForLineAndTheLinesBeforeAFailureStillGo) {
    constexpr std::int64_t kPoints = 20'000;
    // The remaining dimensions are initialised to 0, which makes the waves one-dimensional.
    const std::int64_t sizes[tarq::kWaveDimensions] = {kPoints};
    tarq::Wave* waves[2] = {};
    ASSERT_EQ(Host().Data().MakeWave("a", 4, sizes, false, &waves[0]), 0);
    ASSERT_EQ(Host().Data().MakeWave("b", 4, sizes, false, &waves[1]), 0);
    std::string expected;
    for (std::int64_t p = 0; p < kPoints; ++p) {
        // Line lengths vary with p, so batch ends do not fall at a fixed place within a line.
        // Point 0 gives "#0;0.125" and point 7 gives "#1;-699999.875".
        const double values[2] = {static_cast<double>(p) / 7.0, -1e5 * static_cast<double>(p) + 0.125};
        char line[96];
        // snprintf returns the length it wanted to write, which is the length written only while
        // the line fits. Two %.15g numbers stay well under 96 bytes; a longer format needs a
        // larger array.
        expected.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "#%.15g;%.15g\n", values[0], values[1])));
        // Type 4 waves hold 8-byte doubles, so point p starts at byte p * 8.
        for (int w = 0; w < 2; ++w) std::memcpy(waves[w]->Data() + p * 8, &values[w], 8);
    }
    const std::string command = "ZTKWriteWave2/F={\"%.15g\", \"#\", \";\", \"\\n\"}";
    TestInput("");
    EXPECT_EQ(Run(command + " a, b"), 0);
    EXPECT_EQ(TestBuffer(), expected);
    // Point 20,000 is past the end: everything before it was sent.
    SetHandleSize(ports.testBuffer, 0);
    // The range end is inclusive and the last point is 19,999, so the failure comes one step after
    // the whole table.
    EXPECT_EQ(Run(command + "/R=[0, 20000] a, b"), 414);
    EXPECT_EQ(TestBuffer(), expected);

    SetTestMode(0);
    std::string received;
    // The far end has to read while the command writes. The table is far larger than what a
    // pseudo-terminal buffers, so without a reader the write could not finish.
    std::thread far([&] { received = device->Receive(expected.size(), std::chrono::seconds(20)); });
    EXPECT_EQ(Run(command + "/R=[0, 20000] a, b"), 414);
    far.join();
    EXPECT_EQ(received.size(), expected.size());
    // Compared as a bool, so that a mismatch does not print two strings of hundreds of kilobytes.
    EXPECT_TRUE(received == expected);
}

TEST_F(TextIoTest, WriteTimeOutsAreQuietOnlyWithQ) {
    Given("Make/N=2 w = {1, 2}");
    PortRecord* port = nullptr;
    ASSERT_EQ(OpenOperationsPort(&port), 0);
    // With -1 the writes stay pending until the value is set back to 0 below, so each of the four
    // runs in between must end through its 0.05 time-out.
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
    EXPECT_EQ(Run("ZTKWrite2/O=0.05 \"stuck\""), 135);
    EXPECT_EQ(Show("V_ZTK"), "0");
    // The previous run left 0, so the marker is put back; otherwise the next check would pass even
    // if V_ZTK were never set.
    Given("V_ZTK = 77");
    EXPECT_EQ(Run("ZTKWrite2/O=0.05/Q \"stuck\""), 0);
    EXPECT_EQ(Show("V_ZTK"), "0");
    Given("V_ZTK = 77");
    EXPECT_EQ(Run("ZTKWriteWave2/O=0.05 w"), 135);
    EXPECT_EQ(Show("V_ZTK"), "0");
    EXPECT_EQ(Run("ZTKWriteWave2/O=0.05/Q w"), 0);
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, 0);

    EXPECT_EQ(Run("ZTKWriteWave2/F={\"%g\", \"\", \",\"} w"), 0);
    // The first four bytes to arrive are the new lines, so nothing of the timed-out writes came
    // out ahead of them. With a single wave the "," separator never appears.
    EXPECT_EQ(device->Receive(4), "1\r2\r");
}

}  // namespace
}  // namespace ztk::testing
