// The traffic trace: its line format byte by byte, long chunks over several lines, a traced
// exchange on a pty read back to the exact bytes with the port's events, and what the platform
// does for it: the environment calls and the careful open of a file to append to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
// GCC 12 warns of an uninitialised std::function inside libstdc++'s regex compiler when built with
// the sanitizers; the warning is about the library's own code, not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "ports/port_trace.h"
#include "pty_fixture.h"
#include "scratch_folder.h"
#include "win32.h"

namespace ztk::testing {
namespace {

// Binary mode keeps each CR and LF as it stands in the file. The stream isn't checked, so a file
// that cannot be opened reads as empty text.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The line feed that ends the last line adds no empty line after it: "a\nb\n" gives two lines. The
// tests that count a trace's lines rely on that.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One unit per byte plus the terminator is always room enough, since UTF-8 never has fewer bytes
// than UTF-16 has units. The length of -1 makes the count include the terminator, so data() can be
// passed on as a wide C string.
std::vector<WCHAR> Wide(const std::string& utf8) {
    std::vector<WCHAR> units(utf8.size() + 1);
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, units.data(), static_cast<int>(units.size()));
    units.resize(static_cast<std::size_t>(count));
    return units;
}

const WCHAR kAppend[] = {'a', 'b', 0};

// For a line such as 12 COM9 < 1 41 "A" this holds COM9, <, 1, 41 and A. The text loses its outer
// quotes but keeps its escapes; the leading number is checked and then dropped.
struct DataLine {
    std::string port;
    char direction = 0;
    std::size_t count = 0;
    std::string hex;
    std::string text;
};

// Empty text needs its own test, because a search in it finds nothing forbidden and would pass.
bool AllDigits(const std::string& text, const char* allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

// The first `n` space-separated words of a line, and what follows them; false when it has fewer.
// (Split by hand: std::regex recurses once per character and overflows on a 4096-byte chunk.)
bool SplitWords(const std::string& line, std::size_t n, std::vector<std::string>* words, std::string* rest) {
    words->clear();
    std::size_t start = 0;
    // Two spaces in a row give an empty word rather than being skipped, so the words keep their
    // positions.
    while (words->size() < n) {
        const std::size_t space = line.find(' ', start);
        if (space == std::string::npos) return false;
        words->push_back(line.substr(start, space - start));
        // After a space that ends the line, start equals the line's length and the rest comes out
        // empty. The event scan below uses this for lines of exactly three words.
        start = space + 1;
    }
    *rest = line.substr(start);
    return true;
}

// A data line's fields, or false for any other line.
bool ParseDataLine(const std::string& line, DataLine* data) {
    std::vector<std::string> words;
    std::string text;
    // Only five words are split off: a traced space stands for itself inside the quotes, so the
    // text must be taken as one piece.
    if (!SplitWords(line, 5, &words, &text)) return false;
    const bool hexOk = words[4].empty() || AllDigits(words[4], "0123456789ABCDEF");
    // The direction sign tells data from events, whose third word is a name such as purge. The
    // length of at least 2 keeps a single quote from counting as both the opening and the closing
    // one.
    if (!AllDigits(words[0], "0123456789") || words[1].empty() || (words[2] != "<" && words[2] != ">") ||
        !AllDigits(words[3], "0123456789") || !hexOk || text.size() < 2 || text.front() != '"' || text.back() != '"')
        return false;
    *data = {words[1], words[2][0], std::stoul(words[3]), words[4], text.substr(1, text.size() - 2)};
    return true;
}

// Two digits make one byte, so 41FF gives 0x41 and 0xFF. An odd last digit is dropped, and stoi
// throws on anything that isn't hex, so callers pass only digits that ParseDataLine has accepted.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The traced bytes of one port in one direction, every data line's count and hex agreeing.
std::string TracedBytes(const std::string& trace, const std::string& port, char direction) {
    std::string bytes;
    for (const std::string& line : Lines(trace)) {
        DataLine data;
        if (!ParseDataLine(line, &data) || data.port != port || data.direction != direction) continue;
        // EXPECT and not ASSERT, which can only be used in a function returning void. This
        // comparison also catches an odd digit that FromHex would drop.
        EXPECT_EQ(data.hex.size(), 2 * data.count) << line;
        bytes += FromHex(data.hex);
    }
    return bytes;
}

class TraceFileTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has left the test early, so no trace stays on for the next test.
    // Most tests have stopped theirs by then, so StopTrace must accept a call with no trace
    // running.
    void TearDown() override { StopTrace(); }
    std::string Start() {
        std::string reason;
        EXPECT_TRUE(StartTrace(path.c_str(), &reason)) << reason;
        return reason;
    }
    // Must stay above path, whose initialiser uses it: members are initialised in the order they
    // are declared.
    ScratchFolder folder;
    std::string path = folder / "trace.txt";
};

TEST_F(TraceFileTest, EachByteHasItsHexAndItsTextForm) {
    struct Case {
        unsigned char byte;
        const char* text;
    };
    // Space and ~ are the two ends of printable ASCII, and 0x7F lies just past it. The quote and
    // the backslash are printable but escaped, as they would otherwise blur where the text ends or
    // an escape begins.
    const Case cases[] = {
        {'A', "A"},        {' ', " "},        {'~', "~"},      {'\r', "\\r"},     {'\n', "\\n"},
        {'\t', "\\t"},     {'"', "\\\""},     {'\\', "\\\\"},  {0x00, "\\x00"},   {0x1B, "\\x1B"},
        {0x7F, "\\x7F"},   {0x80, "\\x80"},   {0xFF, "\\xFF"},
    };
    Start();
    PortRecord port{};
    std::strcpy(port.name, "COM9");
    for (const Case& c : cases) TraceBytes(&port, kReceived, &c.byte, 1);
    StopTrace();
    const std::vector<std::string> lines = Lines(ReadAll(path));
    ASSERT_EQ(lines.size(), std::size(cases) + 2) << "a start line, one per byte, a stop line";
    EXPECT_TRUE(std::regex_match(lines.front(), std::regex(R"(^\d+ - trace started \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)")))
        << lines.front();
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(^\d+ - trace stopped$)"))) << lines.back();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(lines[i + 1]);
        DataLine data;
        ASSERT_TRUE(ParseDataLine(lines[i + 1], &data));
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", cases[i].byte);
        EXPECT_EQ(data.port, "COM9");
        EXPECT_EQ(data.direction, '<');
        EXPECT_EQ(data.count, 1u);
        EXPECT_EQ(data.hex, hex);
        EXPECT_EQ(data.text, cases[i].text);
    }
}

TEST_F(TraceFileTest, ALongChunkTakesLinesOfAtMost4096BytesAndAnEventLineItsText) {
    Start();
    PortRecord port{};
    std::strcpy(port.name, "COM12");
    std::string chunk(10000, '\0');
    // The cast keeps the low eight bits: index 37 gives 259, stored as 3. As 7 is odd, every run
    // of 256 bytes holds each value once.
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 7);
    TraceBytes(&port, kSent, chunk.data(), chunk.size());
    TraceEvent(&port, "purge %s", "rx tx");
    StopTrace();
    const std::string trace = ReadAll(path);
    std::vector<std::size_t> counts;
    for (const std::string& line : Lines(trace)) {
        DataLine data;
        if (ParseDataLine(line, &data)) counts.push_back(data.count);
    }
    // 10000 bytes are two full lines of 4096 and a last one of 1808.
    EXPECT_EQ(counts, (std::vector<std::size_t>{4096, 4096, 1808}));
    EXPECT_EQ(TracedBytes(trace, "COM12", '>'), chunk);
    EXPECT_TRUE(std::regex_search(trace, std::regex(R"(\n\d+ COM12 purge rx tx\n)")));
}

TEST_F(TraceFileTest, WithoutATraceNothingIsWrittenAndAStartAppends) {
    EXPECT_FALSE(Tracing());
    PortRecord port{};
    TraceEvent(&port, "nothing");  // no file: no effect, no crash
    // The temporary stream is closed at the end of this statement, so its line is in the file
    // before the trace opens it.
    std::ofstream(path) << "earlier\n";
    Start();
    EXPECT_TRUE(Tracing());
    StopTrace();
    EXPECT_FALSE(Tracing());
    const std::vector<std::string> lines = Lines(ReadAll(path));
    // The earlier line, the start and the stop: the event sent before the start has left nothing.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier");
}

class TracedPortTest : public HostTest {
protected:
    void TearDown() override {
        // Stopping first keeps whatever the host's teardown does with the ports out of the trace.
        StopTrace();
        HostTest::TearDown();
    }
    DeviceMap map;
    ScratchFolder folder;
};

TEST_F(TracedPortTest, AnExchangeReadsBackToTheExactBytesWithTheEventsAround) {
    PtyPair& pty = map.AddPty("COM1");
    const std::string trace = folder / "trace.txt";
    setenv(kTraceVariable, trace.c_str(), 1);
    // The result is kept and asserted only after the variable is removed; a failing ASSERT here
    // would leave it set for later tests in this process.
    const bool started = StartHost();
    unsetenv(kTraceVariable);
    ASSERT_TRUE(started);
    ASSERT_TRUE(Tracing());
    PortRecord* port = nullptr;
    ASSERT_EQ(OpenPortByName("COM1", &port), 0);
    std::string sent;
    for (int byte = 0; byte < 256; ++byte) sent.push_back(static_cast<char>(byte));
    ASSERT_EQ(WriteChars(port, 0, sent.data(), sent.size()), 0);
    EXPECT_EQ(pty.Receive(sent.size()), sent);
    // 0x13 and 0x11 are XOFF and XON, which a software handshake would swallow. With the 3000
    // bytes after them the answer is 3009 bytes long.
    const std::string answer = "\x13\x11reply\r\n" + std::string(3000, '\xA5');
    pty.Send(answer);
    std::string got(answer.size(), '\0');
    std::uint64_t count = got.size();
    ASSERT_EQ(ReadChars(port, ::TickCount() + 120, got.data(), &count), 0);
    EXPECT_EQ(got, answer);
    CancelPortIO(port);
    ASSERT_EQ(ClosePortByName("COM1"), 0);
    StopTrace();

    const std::string text = ReadAll(trace);
    EXPECT_EQ(TracedBytes(text, "COM1", '>'), sent);
    EXPECT_EQ(TracedBytes(text, "COM1", '<'), answer);
    std::vector<std::string> events;
    for (const std::string& line : Lines(text)) {
        DataLine data;
        std::vector<std::string> words;
        std::string rest;
        if (ParseDataLine(line, &data)) {
            // A line of just three words, such as 12 COM1 open, has no space after the third and
            // fails the first split; with a space added it passes. The trace's own start and stop
            // lines have - in place of a port and are left out.
            events.push_back(std::string(1, data.direction));
        } else if ((SplitWords(line, 3, &words, &rest) || SplitWords(line + " ", 3, &words, &rest)) &&
                   AllDigits(words[0], "0123456789") && words[1] == "COM1") {
            events.push_back(words[2]);
        }
    }
    // Each kind once, in this order (a run of data lines counts once).
    events.erase(std::unique(events.begin(), events.end()), events.end());
    // Only equal neighbours were merged, so an event that came again later, after another kind,
    // would make this fail.
    EXPECT_EQ(events, (std::vector<std::string>{"open", "settings", ">", "<", "purge", "close"}));
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(COM1 settings baud=9600 databits=8 parity=\w+ stopbits=[12] in=none out=none buffer=\d+\n)")));
}

TEST_F(TracedPortTest, AFileThatCannotBeOpenedIsToldOnceInTheHistoryAndTheLibraryGoesOn) {
    map.AddPty("COM1");
    const std::string trace = folder / "missing folder/trace.txt";
    setenv(kTraceVariable, trace.c_str(), 1);
    const bool started = StartHost();
    unsetenv(kTraceVariable);
    ASSERT_TRUE(started);
    EXPECT_FALSE(Tracing());
    // Comparing the whole history, not searching it, is what proves that the message came once and
    // alone.
    EXPECT_EQ(history, "ZTK2: no traffic trace: " + trace + " cannot be opened for appending (" +
                           std::strerror(ENOENT) + ").\r");
    PortRecord* port = nullptr;
    EXPECT_EQ(OpenPortByName("COM1", &port), 0);
}

// --- The platform's part ----------------------------------------------------------------------

TEST(PlatformEnvironmentTest, VariablesAnswerAsWindowsDoes) {
    ASSERT_TRUE(SetEnvironmentVariableA("ZTK2_TEST_VARIABLE", "abc"));
    char buffer[8] = "zzzzzzz";
    // The two answers count differently: too small a buffer gets the size with the terminator, 4
    // for abc, while a copy that fits gets the length without it, 3.
    EXPECT_EQ(GetEnvironmentVariableA("ZTK2_TEST_VARIABLE", buffer, 3), 4u) << "too small: the size it needs";
    EXPECT_STREQ(buffer, "zzzzzzz") << "and the buffer untouched";
    EXPECT_EQ(GetEnvironmentVariableA("ZTK2_TEST_VARIABLE", buffer, 4), 3u);
    EXPECT_STREQ(buffer, "abc");
    ASSERT_TRUE(SetEnvironmentVariableA("ZTK2_TEST_VARIABLE", nullptr));
    EXPECT_EQ(GetEnvironmentVariableA("ZTK2_TEST_VARIABLE", buffer, sizeof buffer), 0u);
    // A length of 0 could also mean a variable with an empty value; the error code tells the two
    // apart.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    EXPECT_TRUE(SetEnvironmentVariableA("ZTK2_TEST_VARIABLE", nullptr)) << "removing what is not there";
    EXPECT_FALSE(SetEnvironmentVariableA("A=B", "c"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(PlatformFilesTest, AppendingOpensOnlyThePlainFileNamedAndKeepsWhatItMakesPrivate) {
    ScratchFolder folder;
    // With nothing masked, the mode found below is exactly the one the open asked for. The mask
    // belongs to the whole process, so it is put back before any ASSERT can leave the test.
    const mode_t oldMask = umask(0);
    const std::string log = folder / "log.txt";
    std::FILE* file = _wfopen(Wide(log).data(), kAppend);
    umask(oldMask);
    ASSERT_NE(file, nullptr);
    std::fputs("one\n", file);
    std::fclose(file);
    struct stat status {};
    ASSERT_EQ(stat(log.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "not world-writable, whatever the umask";
    file = _wfopen(Wide(log).data(), kAppend);
    ASSERT_NE(file, nullptr);
    std::fputs("two\n", file);
    std::fclose(file);
    EXPECT_EQ(ReadAll(log), "one\ntwo\n");

    struct Refused {
        const char* what;
        std::string path;
        int error;
    };
    const std::string link = folder / "link.txt";
    ASSERT_EQ(symlink(log.c_str(), link.c_str()), 0);
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // ELOOP, ENXIO and EISDIR are what Linux's open itself can answer, for a link it may not
    // follow, a FIFO opened for writing without waiting, and a folder. Opening /dev/null to write
    // normally works, so its EINVAL has to come from a check of the file's kind.
    const Refused refusals[] = {
        {"a link in the file's place", link, ELOOP},
        {"a FIFO nobody reads (at once, not after a wait)", fifo, ENXIO},
        {"a folder", folder / "", EISDIR},
        {"a device", "/dev/null", EINVAL},
    };
    for (const Refused& refused : refusals) {
        SCOPED_TRACE(refused.what);
        // Cleared so that the error of the case before cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(_wfopen(Wide(refused.path).data(), kAppend), nullptr);
        EXPECT_EQ(errno, refused.error);
    }
    EXPECT_EQ(ReadAll(log), "one\ntwo\n") << "the link's target untouched";
}

}  // namespace
}  // namespace ztk::testing
