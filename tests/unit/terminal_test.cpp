// The terminal window on a pseudo-terminal pair under an in-process tarq host: the status area,
// typed keys and what reaches the far end, received characters at idle time with their line
// ends; and the host's side of it: tarq's text windows behind the text-window calls, its key
// events and the screen mirror of terminal mode.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal_mode/arrival_view.h"
#include "terminal_mode/terminal_mode.h"
#include "core/errors.h"
#include "host/host_calls.h"
#include "host/memory.h"
#include "host_fixture.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "pty_fixture.h"
#include "serial_faults.h"
#include "terminal/terminal_window.h"

namespace ztk::testing {
namespace {

// Drives the terminal window from both ends: keys enter as host key events, bytes arrive through a
// pseudo-terminal, and the tests compare the window's text, its status text and what the far end
// reads. The fixture maps the port names to devices, starts the host and then looks up COM1, which
// most of the port tests use. Received bytes reach the window only during an idle message, so a
// test has to wait until they are queued and then idle. The TextWindowTest and TerminalModeTest
// suites need no port: they work directly on text windows, key events, the screen mirror, the byte
// views and the splitting of the status text.
class TerminalTest : public HostTest {
protected:
    void SetUp() override {
        com1 = &map.AddPty("COM1");
        map.AddPty("COM2");
        // A path that does not exist, so that opening COM3 fails; COM1 and COM2 get working
        // pseudo-terminals.
        map.Link("COM3", "/nonexistent/ttyUSB9");
        ASSERT_TRUE(StartHost());
        port = GetPortByName("COM1");
        ASSERT_NE(port, nullptr);
        // Collects what the dialogs print, so that a test can check their titles.
        Host().UserDialogs().SetOutput([this](const std::string& line) { dialogLines.push_back(line); });
    }

    // Dereferences the result unchecked, so it may be used only after the host has started and
    // made its terminal window.
    tarq::TextWindow& Window() { return *tarq::FindTerminalWindow(Host()); }
    Handle Text() { return extension.terminalText; }

    // Sends one key event that may carry several characters, with the special code chosen by the
    // caller.
    void Key(std::int16_t special, std::string_view typed) {
        tarq::SendKey(Host(), Window(), tarq::MakeKeyEvent(special, typed));
    }
    void Type(std::string_view keys) {
        // One event per byte, with the special code derived from the byte, so '\r' arrives as
        // Return. The cast keeps bytes above 0x7F from turning negative.
        for (const char key : keys) tarq::SendKey(Host(), Window(), tarq::KeyEventOfByte(static_cast<unsigned char>(key)));
    }
    // The terminal port on line and open, with these settings.
    void OnLine(int echo, int terminalEOL = 0) {
        // Selecting the port does not open it; the call to MakeTerminalPortReady below does.
        SetTerminalPort(port);
        PortRecord* ready = nullptr;
        ASSERT_EQ(MakeTerminalPortReady(0, &ready), 0);
        // Written straight into the record of the open port; the next key or idle message works
        // with the new values.
        port->echo = static_cast<std::int16_t>(echo);
        port->terminalEOL = static_cast<std::int16_t>(terminalEOL);
    }
    // The far end sends the bytes; one idle message once they have reached the port.
    void Receive(const std::string& bytes) {
        com1->Send(bytes);
        // Without the wait the idle message could run before the bytes have crossed the
        // pseudo-terminal and find only some of them. A failure here leaves only this helper, and
        // the calling test goes on.
        ASSERT_TRUE(com1->WaitQueued(static_cast<int>(bytes.size())));
        Host().Idle();
    }
    int CallsOf(std::int32_t code) {
        int count = 0;
        // The comparison yields 0 or 1, so the sum is the number of logged calls with this code.
        for (const auto& call : Host().CallLog()) count += call.code == code;
        return count;
    }

    DeviceMap map;
    // Borrowed from the device map, like the port record below from the port list; the fixture
    // frees neither.
    PtyPair* com1 = nullptr;
    PortRecord* port = nullptr;
    std::vector<std::string> dialogLines;
};

// --- The status area ------------------------------------------------------------------------

TEST_F(TerminalTest, TheStatusAreaFollowsTheSelectionsAndWhetherTheirPortsAreOpen) {
    // Nothing is selected at start-up, so both ports read as off line.
    EXPECT_EQ(Window().statusText, "Terminal port: Off line.  Operations port: Off line.");
    SetTerminalPort(port);
    EXPECT_EQ(Window().statusText, "Terminal port: COM1 (closed).  Operations port: Off line.  COM1 closed: type a key, "
                                   "or choose it under Terminal Port, to open it.");
    PortRecord* opened = nullptr;
    // Opened by name and not through the terminal: the status has to follow the port's state,
    // whoever changes it. The hint about opening it disappears at the same time.
    ASSERT_EQ(OpenPortByName("COM1", &opened), 0);
    EXPECT_EQ(Window().statusText, "Terminal port: COM1 (open).  Operations port: Off line.");
    SetOperationsPort(GetPortByName("COM2"));
    // A closed operations port gets no hint; only the terminal port is opened by typing.
    EXPECT_EQ(Window().statusText, "Terminal port: COM1 (open).  Operations port: COM2 (closed).");
    ASSERT_EQ(ClosePortByName("COM1"), 0);
    SetTerminalPort(nullptr);
    EXPECT_EQ(Window().statusText, "Terminal port: Off line.  Operations port: COM2 (closed).");
    EXPECT_EQ(Window().statusWidth, 300) << "later refreshes keep the width given at start-up";
}

TEST_F(TerminalTest, ATypedKeyOpensTheTerminalPortAndTheStatusSaysSo) {
    SetTerminalPort(port);
    // The port is selected but still closed. The key first opens it and is then sent, so it is not
    // lost.
    Type("x");
    EXPECT_EQ(port->isOpen, 1);
    EXPECT_EQ(com1->Receive(1), "x");
    EXPECT_EQ(Window().statusText, "Terminal port: COM1 (open).  Operations port: Off line.");
}

// --- Typed keys -----------------------------------------------------------------------------

TEST_F(TerminalTest, KeysGoOutAsTheirBytesWithReturnAsThePortsLineEnd) {
    struct Case {
        int terminalEOL;
        std::int16_t special;
        std::string typed;
        std::string sent;
    };
    // Return (200) and code 201 send the port's line end: '\r' for 0, '\n' for 1, both for 2, and
    // '\r' again for the unlisted value 7. Code 201 does so even with no typed text. A '\r' inside
    // ordinary text is converted as well, so with setting 2 "a\rb" leaves as "a\r\nb". Codes 203
    // and 100 send nothing, even when they carry an "x".
    const Case cases[] = {
        {0, 200, "\r", "\r"},     {1, 200, "\r", "\n"},   {2, 200, "\r", "\r\n"}, {2, 201, "", "\r\n"},
        {7, 200, "\r", "\r"},     {0, 202, "\t", "\t"},   {0, 204, "\x1b", "\x1b"}, {0, 0, "hi", "hi"},
        {2, 0, "a\rb", "a\r\nb"}, {0, 203, "x", ""},      {0, 100, "x", ""},
    };
    OnLine(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "special " << c.special << ", terminalEOL " << c.terminalEOL);
        // Changed while the port is open: the line end is looked up when a key is sent, not fixed
        // at opening.
        port->terminalEOL = static_cast<std::int16_t>(c.terminalEOL);
        Key(c.special, c.typed);
        Key(0, "|");  // a marker: whatever the key sent comes before it
        // Reading one byte more than expected takes in the marker, so a case that sends nothing
        // still has something to read and stray bytes show up before it.
        EXPECT_EQ(com1->Receive(c.sent.size() + 1), c.sent + "|");
    }
    EXPECT_EQ(Window().text, "") << "with echo off the window never sees the keys";
    // Without echo the text-window call for keys is not made at all.
    EXPECT_EQ(CallsOf(zep::kCallTUKey), 0);
    EXPECT_TRUE(boxes.empty());
}

// A host that asks gets the received bytes before the window's line ends hide them, and the
// keys typed into the window; the window's text is the same either way.
TEST_F(TerminalTest, AHostThatAsksGetsTheReceivedBytesAsTheyCame) {
    using Arrivals = std::vector<tarq::TextWindow::Arrival>;
    // Swapping with an empty list hands over the arrivals and clears them, so that each check sees
    // only what came since the last one.
    const auto arrivals = [this] {
        Arrivals taken;
        taken.swap(Window().arrivals);
        return taken;
    };
    OnLine(1);
    // Keeping arrivals in the window is not enough by itself: the library passes the bytes on only
    // after the message sent below.
    Window().keepArrivals = true;
    Receive("A\n");
    EXPECT_TRUE(arrivals().empty()) << "nobody asked";
    Host().SendMessage(zep::kMessageTellReceivedBytes, {1, 0});
    Receive("B\rC\r\n");
    Type("k\r");
    EXPECT_EQ(com1->Receive(2), "k\r");
    Receive("\x1b[1m");
    // Received and typed bytes form separate entries in the order they came, with their own line
    // ends still in place.
    const Arrivals expected = {{false, "B\rC\r\n"}, {true, "k\r"}, {false, "\x1b[1m"}};
    const Arrivals got = arrivals();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].typed, expected[i].typed) << i;
        EXPECT_EQ(got[i].bytes, expected[i].bytes) << i;
    }
    Host().SendMessage(zep::kMessageTellReceivedBytes, {0, 0});
    Receive("D\n");
    EXPECT_TRUE(arrivals().empty()) << "asked to stop";
    // Conversion to '\r' is the same before, during and after the request: the text holds the
    // lines A and D as well, which were never reported as arrivals.
    EXPECT_EQ(Window().text, "A\rB\rC\rk\r\x1b[1mD\r");
}

TEST_F(TerminalTest, WithEchoTheWindowShowsEveryKeyEvenOneThatSendsNothing) {
    // Echo on and line end 2, so that the far end gets "ok\r\n" while the window stores a single
    // '\r'.
    OnLine(1, 2);
    Type("ok\r");
    EXPECT_EQ(com1->Receive(4), "ok\r\n");
    EXPECT_EQ(Window().text, "ok\r");
    EXPECT_EQ(extension.windowModified, 1);

    // Clears the log so that the count below covers only the two keys that follow.
    Host().ClearCallLog();
    Key(203, "");
    Key(0, "|");
    // The marker is the first byte to arrive, which shows that code 203 sent nothing.
    EXPECT_EQ(com1->Receive(1), "|");
    EXPECT_EQ(CallsOf(zep::kCallTUKey), 2) << "code 203 goes to the window as well";
}

TEST_F(TerminalTest, OffLineTheWindowIsATextEditorAndNothingIsSent) {
    // No terminal port is selected here, so the keys edit the window directly.
    Type("ab\rc");
    EXPECT_EQ(Window().text, "ab\rc");
    EXPECT_EQ(port->isOpen, 0);
    const tarq::KeyEvent event = tarq::MakeKeyEvent(0, "d");
    // Returns 1 off line too: the key was handled, although nothing was sent.
    EXPECT_EQ(HandleTerminalKey(event.data()), 1);
    EXPECT_EQ(Window().text, "ab\rcd");
}

TEST_F(TerminalTest, OnlyKeyEventsAreHandled) {
    OnLine(1);
    tarq::KeyEvent event = tarq::MakeKeyEvent(0, "k");
    // The first two bytes hold the kind of event, which is 1 for a key; with 2 the library must
    // decline it.
    event[0] = 2;
    EXPECT_EQ(HandleTerminalKey(event.data()), 0);
    EXPECT_EQ(HandleTerminalKey(nullptr), 0);
    // The second argument is the event, so 0 here is a key message without one; it must be
    // declined and not dereferenced.
    EXPECT_EQ(Host().SendMessage(zep::kMessageKey, {reinterpret_cast<std::intptr_t>(extension.terminalWindow), 0}), 0);
    Key(0, "|");
    EXPECT_EQ(com1->Receive(1), "|");
    // With echo on, a wrongly handled event would have left a "k" before the marker.
    EXPECT_EQ(Window().text, "|");
}

TEST_F(TerminalTest, APortThatCannotBeOpenedDropsTheKeyWithAnAlert) {
    // COM3 leads to the missing device, so the attempt to open it, made by the key below, fails.
    SetTerminalPort(GetPortByName("COM3"));
    Type("a");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ZTK2 Error");
    EXPECT_EQ(Window().text, "") << "the key is neither shown nor sent";
    EXPECT_EQ(Window().statusText, "Terminal port: COM3 (closed).  Operations port: Off line.  COM3 closed: type a key, "
                                   "or choose it under Terminal Port, to open it.");
}

TEST_F(TerminalTest, AFailedOrBrokenOffWriteIsReportedOnce) {
    OnLine(0);
    // Keeps the write pending so that it cannot finish by itself; the held Ctrl+Break key,
    // VK_CANCEL, then breaks it off.
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
    DesktopSetKeyDown(VK_CANCEL, 1);
    Type("a");
    // Released before the checks, or the writes further down would be broken off as well.
    DesktopSetKeyDown(VK_CANCEL, 0);
    EXPECT_EQ(history, "ZTK2 Error: error -1: User abort.\r");
    // The second half must depend only on the lost device, not on the fault set above.
    PlatformClearSerialFaults();

    // A device that went away is told once, in words, by the window itself; keys typed while the
    // port waits for it are not sent, and the first says why.
    history.clear();
    boxes.clear();
    // Closing the master side makes the port's side hang up, as when a device is unplugged.
    com1->CloseMaster();
    // Three characters in one event, followed by an idle message, still give only one box.
    Key(0, "abc");
    Host().Idle();
    EXPECT_EQ(history, "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "COM1 (" + com1->Path() + ") went away: unplugged or switched off?");
    Key(0, "d");
    Key(0, "e");
    Host().Idle();
    // Two more keys add a single box: the first says that keys are not sent, the second is dropped
    // without a word.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, boxes[0].text + " Typed keys are not sent until it is back.");
    EXPECT_EQ(history, "");
}

// --- Received characters --------------------------------------------------------------------

TEST_F(TerminalTest, LineEndsBecomeOneCROverAnyIdleMessages) {
    struct Case {
        // Every chunk is sent and idled separately, so a line end can be split between two idle
        // messages.
        std::vector<std::string> chunks;
        std::string shown;
    };
    // A '\n' directly after a '\r' is the second half of one line end and adds nothing. In the
    // case of '\r', '\n', '\n' the first shows a '\r', the second is swallowed and the third
    // starts a new line, giving "\r\r". A tab and a bell pass through unchanged.
    const Case cases[] = {
        {{"A\r", "\nB"}, "A\rB"},     {{"a\nb"}, "a\rb"},        {{"\r\r"}, "\r\r"},
        {{"\n\n"}, "\r\r"},           {{"x\r\n\r\ny"}, "x\r\ry"}, {{"\r", "\n", "\n"}, "\r\r"},
        {{"tab\there\x07"}, "tab\there\x07"},
    };
    OnLine(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Host().SendMessage(zep::kMessageClear);
        // The port remembers the last received byte between idle messages. Without this reset the
        // '\r' that ends the third case would swallow the first '\n' of the fourth, which would
        // then show one line end instead of two.
        port->lastReceived = 0;
        for (const std::string& chunk : c.chunks) Receive(chunk);
        EXPECT_EQ(Window().text, c.shown);
        EXPECT_EQ(extension.windowModified, 1);
    }
}

// tarq sends idle messages about every tick, and every millisecond while they move bytes (a
// transfer, or a stream being shown), until the line has been still for a while.
TEST_F(TerminalTest, TheHostIdlesFasterWhileIdleMessagesMoveBytes) {
    OnLine(0);
    // Runs one idle message with nothing to move, so that the interval starts from the quiet
    // value.
    Host().Idle();
    EXPECT_EQ(Host().IdleInterval(), std::chrono::milliseconds(16));  // a quiet line
    Receive("data");
    EXPECT_EQ(Host().IdleInterval(), std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    // Ends when the host slows down again; the limit of five seconds keeps a host that never does
    // from hanging the test.
    while (Host().IdleInterval() == std::chrono::milliseconds(1) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        Host().Idle();
        std::this_thread::sleep_for(Host().IdleInterval());
    }
    EXPECT_EQ(Host().IdleInterval(), std::chrono::milliseconds(16));
    // The fast interval has to outlast the last byte by at least 200 milliseconds, so that short
    // pauses in a stream do not slow it down.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST_F(TerminalTest, AtMost256BytesAreShownPerIdleMessage) {
    OnLine(1);
    std::string bytes;
    // The letters repeat in order, so lost, doubled or swapped bytes change the text and not just
    // its length.
    for (int i = 0; i < 300; ++i) bytes += static_cast<char>('a' + i % 26);
    Receive(bytes);
    EXPECT_EQ(Window().text, bytes.substr(0, 256));
    Host().Idle();
    // The remaining 44 bytes were kept and follow with the next idle message.
    EXPECT_EQ(Window().text, bytes);
}

TEST_F(TerminalTest, ReceivedTextGoesInBeforeASelectionWithoutReplacingIt) {
    OnLine(1);
    Window().Insert("abcdef", 6);
    // Selects "bc". Ordinary typing would replace it, which received text must not do.
    Window().Select(1, 3);
    EXPECT_FALSE(TerminalSelectionIsEmpty());
    Receive("XY");
    EXPECT_EQ(Window().text, "aXYbcdef");
    // The insertion point moves behind the new text, from 1 to 3, and the selection is gone.
    EXPECT_EQ(Window().selectionStart, 3u);
    EXPECT_TRUE(TerminalSelectionIsEmpty());
}

TEST_F(TerminalTest, IdleTimeNeverOpensThePort) {
    SetTerminalPort(port);
    com1->Send("hi");
    // The port is selected and bytes are waiting, yet two idle messages leave it closed; opening
    // takes a key or an explicit call.
    Host().Idle();
    Host().Idle();
    EXPECT_EQ(port->isOpen, 0);
    EXPECT_EQ(Window().text, "");
    EXPECT_EQ(extension.windowModified, 0);
}

// --- tarq's text windows behind the text-window calls ----------------------------------------

TEST_F(TerminalTest, LocationsAreParagraphsAndPositions) {
    tarq::TextWindow& window = Window();
    // Four paragraphs starting at offsets 0, 3, 7 and 8; the third is empty. A '\r' belongs to the
    // paragraph it ends, so offset 2 is position 2 of paragraph 0 and offset 3 begins paragraph 1.
    window.Insert("ab\rcde\r\rf", 9);
    const std::pair<std::size_t, zep::TextLocation> cases[] = {
        {0, {0, 0, 0}}, {2, {0, 2, 0}}, {3, {1, 0, 0}}, {6, {1, 3, 0}}, {7, {2, 0, 0}}, {9, {3, 1, 0}},
    };
    for (const auto& [offset, location] : cases) {
        SCOPED_TRACE(offset);
        const zep::TextLocation found = window.LocationOf(offset);
        EXPECT_EQ(found.paragraph, location.paragraph);
        EXPECT_EQ(found.position, location.position);
        EXPECT_EQ(window.OffsetOf(location), offset);
    }
    EXPECT_EQ(window.OffsetOf({1, 99, 0}), 6u) << "a position past its paragraph's end";
    // A paragraph past the last one means the end of the text, here 9.
    EXPECT_EQ(window.OffsetOf({9, 0, 0}), 9u);
    // A negative position means the start of its paragraph.
    EXPECT_EQ(window.OffsetOf({1, -4, 0}), 3u);

    // Through the calls: an end before the start is put in order.
    const zep::TextLocation start{1, 1, 0}, end{0, 1, 0};
    EXPECT_EQ(TUSetSelLocs(Text(), &start, &end, 0), 0);
    // The two locations are offsets 4 and 1. Put in order they select offsets 1 up to 4, which
    // includes the '\r' between the paragraphs.
    EXPECT_EQ(window.SelectedText(), "b\rc");
    zep::TextLocation gotStart{}, gotEnd{};
    EXPECT_EQ(TUGetSelLocs(Text(), &gotStart, &gotEnd), 0);
    // Packs paragraph and position into one number: {0,1} gives 1 and {1,1} gives 101.
    EXPECT_EQ(gotStart.paragraph * 100 + gotStart.position, 1);
    EXPECT_EQ(gotEnd.paragraph * 100 + gotEnd.position, 101);

    const std::string longParagraph(40000, 'x');
    window.Select(window.text.size(), window.text.size());
    window.Insert(longParagraph.data(), longParagraph.size());
    // A position is a 16-bit value, so in a longer paragraph it stops at 32767 and does not wrap
    // to a negative number.
    EXPECT_EQ(window.LocationOf(window.text.size()).position, 32767);
}

// Where a scan of the text finds an offset, and the offset of a location: what the window's
// paragraph index must answer after any edit.
zep::TextLocation ScannedLocation(const std::string& text, std::size_t offset) {
    zep::TextLocation location{};
    // Start of the paragraph that holds the offset; it moves behind each '\r' found before the
    // offset.
    std::size_t start = 0;
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\r') ++location.paragraph, start = i + 1;
    // Applies the same limit as the window, or paragraphs longer than 32767 characters would be
    // reported as different.
    location.position = static_cast<std::int16_t>(std::min<std::size_t>(offset - start, 32767));
    return location;
}

TEST(TextWindowTest, TheParagraphIndexFollowsEveryKindOfEdit) {
    tarq::TextWindow window;
    // A fixed seed: std::mt19937 gives the same sequence everywhere, so a failing round can be
    // repeated.
    std::mt19937 random(5);
    // Includes the upper bound, so the end of the text can be picked, and an empty text does not
    // lead to a division by zero.
    const auto pick = [&](std::size_t below) { return static_cast<std::size_t>(random() % (below + 1)); };
    for (int round = 0; round < 600; ++round) {
        const std::size_t a = pick(window.text.size()), b = pick(window.text.size());
        // The two ends are passed as drawn, so the start may lie after the end.
        window.Select(a, b);
        switch (random() % 8) {
            case 0: window.Insert("ab\rc\r", 5); break;
            case 1: window.Insert("xyz", 3); break;
            case 2: window.DeleteSelection(); break;
            case 3: window.Key(tarq::kSpecialReturn, "\r"); break;
            case 4: window.DeleteBackward(); break;
            case 5: window.Undo(); break;
            case 6: random() % 2 ? window.IndentRight() : window.IndentLeft(); break;
            // Replacing the whole text happens only in rounds divisible by 50; in the others this
            // choice leaves the text alone, so that the edits can build up. Up to 20 leading '\r'
            // give runs of empty paragraphs.
            default: if (round % 50 == 0) window.SetText(std::string(pick(20), '\r') + "tail"); break;
        }
        // A text with n '\r' has n + 1 paragraphs, so even an empty text has one.
        ASSERT_EQ(window.ParagraphCount(), static_cast<std::size_t>(std::count(window.text.begin(), window.text.end(), '\r')) + 1);
        // Checks all offsets, including the end, after each round: an index that missed one edit
        // fails at once and not many rounds later.
        for (std::size_t offset = 0; offset <= window.text.size(); ++offset) {
            const zep::TextLocation expected = ScannedLocation(window.text, offset);
            const zep::TextLocation found = window.LocationOf(offset);
            ASSERT_EQ(found.paragraph, expected.paragraph) << "round " << round << " offset " << offset;
            ASSERT_EQ(found.position, expected.position) << "round " << round << " offset " << offset;
            ASSERT_EQ(window.OffsetOf(found), offset) << "round " << round;
        }
    }
}

// Past the scrollback limit the oldest lines go, down to 7/8 of it; the insertion point stays at
// the end, where the next line goes, and every line inserted was in the text until then.
TEST(TextWindowTest, TheScrollbackKeepsTheNewestLines) {
    tarq::TextWindow window;
    window.scrollbackLines = 16;
    for (int line = 0; line < 100; ++line) {
        const std::string text = "line " + std::to_string(line) + "\r";
        window.Insert(text.data(), text.size());
        window.KeepScrollback();
        ASSERT_LE(window.ParagraphCount(), 16u);
        // Each inserted line ends in '\r', so the text always has one empty paragraph at the end,
        // which the 1 takes off. What was dropped plus what is left must be the lines inserted so
        // far.
        ASSERT_EQ(window.droppedParagraphs + window.ParagraphCount() - 1, static_cast<std::uint64_t>(line + 1));
        ASSERT_EQ(window.selectionStart, window.text.size());
    }
    // Lines are numbered from 0, so the number dropped is also the number of the first line kept.
    // With 100 lines and at most 16 paragraphs that number has two digits, and "line NN\r" is
    // exactly 8 characters.
    EXPECT_EQ(window.text.substr(0, 8), "line " + std::to_string(window.droppedParagraphs) + "\r");
    window.Undo();
    EXPECT_EQ(window.text.substr(window.text.size() - 8), "line 98\r") << "the last line's insert can be undone";

    // A selection in what goes moves to the end; a paragraph longer than the byte limit loses its
    // front, whole characters at a time.
    window.scrollbackBytes = 64;
    // Sixteen characters of two bytes each. The four copies inserted below make 128 bytes without
    // a '\r', well over the limit, so the cut has to fall inside a paragraph.
    const std::string accents = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                                "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";
    window.Select(window.text.size(), window.text.size());
    for (int i = 0; i < 4; ++i) window.Insert(accents.data(), accents.size());
    // Lies in the part about to be removed, so both ends have to find a new place.
    window.Select(0, 3);
    window.KeepScrollback();
    EXPECT_LE(window.text.size(), 56u);
    // The earlier lines went first, and only the front of this one paragraph had to be cut after
    // that.
    EXPECT_EQ(window.ParagraphCount(), 1u);
    EXPECT_EQ(window.text.size() % 2, 0u) << "no half of a character is left";
    EXPECT_EQ(window.text.substr(0, 2), "\xc3\xa9");
    EXPECT_EQ(window.selectionStart, window.text.size());
    EXPECT_EQ(window.selectionEnd, window.text.size());
}

// The library's received lines go through the same limit, and typing does not.
TEST_F(TerminalTest, ReceivedLinesKeepTheWindowWithinItsScrollback) {
    OnLine(0);
    Window().scrollbackLines = 10;
    // One idle message per line. The "\r\n" becomes a single '\r', so 40 lines make 40 paragraphs
    // plus the empty one at the end.
    for (int line = 0; line < 40; ++line) Receive("answer " + std::to_string(line) + "\r\n");
    EXPECT_LE(Window().ParagraphCount(), 10u);
    EXPECT_EQ(Window().droppedParagraphs + Window().ParagraphCount() - 1, 40u);
    // "answer 39\r" is 10 characters long.
    EXPECT_EQ(Window().text.substr(Window().text.size() - 10), "answer 39\r");
}

TEST_F(TerminalTest, EditMessagesCutCopyPasteClearAndUndoOnce) {
    tarq::TextWindow& window = Window();
    window.Insert("hello world", 11);
    window.Select(5, 11);
    // Messages carry the window's address as an integer.
    const std::intptr_t item = reinterpret_cast<std::intptr_t>(extension.terminalWindow);
    auto edit = [&](std::int16_t message) { return Host().SendMessage(message, {item, 0}); };

    EXPECT_EQ(edit(zep::kMessageCut), 0);
    EXPECT_EQ(window.text, "hello");
    EXPECT_EQ(Host().Clipboard(), " world");
    // The undo brings back the selection as well as the text; there is one level of undo, so the
    // next one reverses it.
    edit(zep::kMessageUndo);
    EXPECT_EQ(window.text, "hello world");
    EXPECT_EQ(window.SelectedText(), " world");
    edit(zep::kMessageUndo);
    EXPECT_EQ(window.text, "hello") << "a second undo redoes";
    edit(zep::kMessagePaste);
    // Two pastes in a row both go in: after the first the insertion point lies behind the pasted
    // text.
    edit(zep::kMessagePaste);
    EXPECT_EQ(window.text, "hello world world");
    edit(zep::kMessageSelectAll);
    edit(zep::kMessageCopy);
    EXPECT_EQ(Host().Clipboard(), "hello world world");
    edit(zep::kMessageClearSelection);
    EXPECT_EQ(window.text, "");
    EXPECT_EQ(extension.windowModified, 1);

    window.Insert("one\rtwo", 7);
    Handle whole = nullptr;
    Handle part = nullptr;
    const zep::TextLocation from{0, 1, 0}, to{1, 1, 0};
    // Null for both ends fetches the whole text.
    ASSERT_EQ(TUFetchText2(Text(), nullptr, nullptr, &whole, 0, 0), 0);
    ASSERT_EQ(TUFetchText2(Text(), &from, &to, &part, 0, 0), 0);
    // The length comes from the handle's size; the data is not treated as a C string.
    EXPECT_EQ(std::string(*whole, static_cast<std::size_t>(GetHandleSize(whole))), "one\rtwo");
    // From offset 1 up to 5, not including the character at the end location.
    EXPECT_EQ(std::string(*part, static_cast<std::size_t>(GetHandleSize(part))), "ne\rt");
    // Handles returned by the fetch calls belong to the caller.
    DisposeHandle(whole);
    DisposeHandle(part);
    window.Select(4, 7);
    Handle selected = nullptr;
    ASSERT_EQ(TUFetchSelectedText(Text(), &selected, 0, 0), 0);
    EXPECT_EQ(std::string(*selected, static_cast<std::size_t>(GetHandleSize(selected))), "two");
    DisposeHandle(selected);
}

TEST_F(TerminalTest, KeysEditTheTextWindow) {
    struct Case {
        std::int16_t special;
        std::string typed;
        std::string text;  // after the key, starting from "ab|cd" with the insertion point at |
    };
    // Codes 200 and 201 both insert '\r'. Backspace is accepted as 0x7F and as '\b', while code
    // 203 deletes forward. Escape, other control characters and unknown codes such as 150 change
    // nothing, even with typed text. Characters of one event are applied in turn: in "z\x7fq" the
    // z goes in, is taken out again, and only the q stays.
    const Case cases[] = {
        {0, "xy", "abxy|cd"},   {200, "\r", "ab\r|cd"}, {201, "", "ab\r|cd"}, {202, "\t", "ab\t|cd"},
        {204, "\x1b", "ab|cd"}, {0, "\x7f", "a|cd"},    {0, "\b", "a|cd"},     {203, "", "ab|d"},
        {0, "\x01", "ab|cd"},   {150, "x", "ab|cd"},    {0, "z\x7fq", "abq|cd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tarq::TextWindow window;
        window.Insert("abcd", 4);
        window.Select(2, 2);
        window.Key(c.special, c.typed);
        // Puts a '|' at the insertion point, so that text and position are compared in one string.
        EXPECT_EQ(window.text.substr(0, window.selectionStart) + "|" + window.text.substr(window.selectionStart), c.text);
    }
    tarq::TextWindow window;
    // Three bytes, two characters: the accented letter takes two bytes, and removing only the last
    // would leave broken UTF-8.
    window.Insert("a\xc3\xa9", 3);
    window.Key(0, "\x7f");
    EXPECT_EQ(window.text, "a") << "backspace takes a whole UTF-8 character";
}

TEST_F(TerminalTest, IndentingAddsAndTakesATabAtEveryTouchedParagraph) {
    tarq::TextWindow& window = Window();
    window.Insert("a\rb\rc", 5);
    window.Select(1, 3);  // from the end of "a" into "b"
    const std::intptr_t item = reinterpret_cast<std::intptr_t>(extension.terminalWindow);
    Host().SendMessage(zep::kMessageIndentRight, {item, 0});
    EXPECT_EQ(window.text, "\ta\r\tb\rc");
    Host().SendMessage(zep::kMessageIndentLeft, {item, 0});
    EXPECT_EQ(window.text, "a\rb\rc");
    Host().SendMessage(zep::kMessageIndentLeft, {item, 0});
    // Without a leading tab there is nothing to take away, and the text itself is not eaten.
    EXPECT_EQ(window.text, "a\rb\rc");

    // Undo puts back the paragraphs from the first touched one on, and a second undo redoes.
    window.Select(0, 0);
    window.Insert("x\r", 2);
    // After the insert the text is "x\ra\rb\rc", in which b is at offset 4.
    window.Select(4, 5);  // "b" alone
    Host().SendMessage(zep::kMessageIndentRight, {item, 0});
    EXPECT_EQ(window.text, "x\ra\r\tb\rc");
    Host().SendMessage(zep::kMessageUndo, {item, 0});
    EXPECT_EQ(window.text, "x\ra\rb\rc");
    // The selection as it was before the indent comes back too, without the tab.
    EXPECT_EQ(window.SelectedText(), "b");
    Host().SendMessage(zep::kMessageUndo, {item, 0});
    EXPECT_EQ(window.text, "x\ra\r\tb\rc");
}

std::string FileContents(const std::string& path) {
    // Binary mode, so that the line ends are compared exactly as written. A file that cannot be
    // opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// A temporary directory for the test's files, removed afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ztk2-files-XXXXXX").string();
        // mkdtemp fills in the X characters in place and creates the directory. If it fails, the
        // path stays empty, which the test checks before it uses it.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST_F(TerminalTest, FilesAreWrittenAndInsertedThroughTheFileDialog) {
    ScratchDirectory scratch;
    const std::filesystem::path& directory = scratch.Path();
    ASSERT_FALSE(directory.empty());
    const std::string saved = (directory / "saved.txt").string();
    Window().Insert("one\rtwo", 7);
    // The answer is queued before the call, because the dialog asks for it while the call runs.
    Host().UserDialogs().QueueFileAnswer({.path = saved});
    EXPECT_EQ(TUSFWriteFile(Text(), "Save ZTK text as:", FourCharCode("TEXT"), 1), 0);
    // The window separates lines with '\r'; the file gets '\n'.
    EXPECT_EQ(FileContents(saved), "one\ntwo");
    EXPECT_EQ(dialogLines.at(0), "== Save file: Save ZTK text as: ==");

    const std::string source = (directory / "source.txt").string();
    // The temporary stream closes at the end of this statement, so the contents are on disk before
    // the insert reads them.
    std::ofstream(source, std::ios::binary) << "x\r\ny\nz";
    Window().Select(3, 3);
    Host().UserDialogs().QueueFileAnswer({.path = source});
    const std::uint32_t anyType = FourCharCode("????");
    EXPECT_EQ(TUSFInsertFile(Text(), "File to insert in ZTK window:", &anyType, 1), 0);
    // Both "\r\n" and '\n' from the file become a single '\r', and the text goes in at offset 3,
    // behind "one".
    EXPECT_EQ(Window().text, "onex\ry\rz\rtwo");

    tarq::FileAnswer cancel;
    cancel.cancel = true;
    Host().UserDialogs().QueueFileAnswer(cancel);
    // Cancelling returns 1, which a caller can tell from the 606 of a file that cannot be opened
    // or created.
    EXPECT_EQ(TUSFInsertFile(Text(), "File to insert in ZTK window:", &anyType, 1), 0);
    Host().UserDialogs().QueueFileAnswer({.path = (directory / "missing.txt").string()});
    EXPECT_EQ(TUSFInsertFile(Text(), "File to insert in ZTK window:", &anyType, 1), 606);
    Host().UserDialogs().QueueFileAnswer({.path = (directory / "no" / "such.txt").string()});
    EXPECT_EQ(TUSFWriteFile(Text(), "Save ZTK text as:", FourCharCode("TEXT"), 1), 606);
    EXPECT_EQ(Window().text, "onex\ry\rz\rtwo");
}

TEST_F(TerminalTest, WindowPlaceStateAndActivation) {
    WindowRef window = extension.terminalWindow;
    const zep::HostRect rect{10, 20, 300, 400};
    // The lowest bit of the state is visibility: 0x103 shows the window and 0x102 hides it. The
    // whole value is read back unchanged.
    SetTarqWindowPositionAndState(window, &rect, 0x103);
    zep::HostRect got{};
    int state = 0;
    GetTarqWindowPositionAndState(window, &got, &state);
    EXPECT_EQ(std::memcmp(&got, &rect, sizeof rect), 0);
    EXPECT_EQ(state, 0x103);
    EXPECT_TRUE(Window().visible);
    SetTarqWindowPositionAndState(window, &rect, 0x102);
    GetTarqWindowPositionAndState(window, &got, &state);
    EXPECT_EQ(state, 0x102);
    EXPECT_FALSE(Window().visible);

    // Making the window visible or hiding it did not activate it; that takes the call below.
    EXPECT_EQ(IsTarqWindowActive(window), 0);
    ShowAndActivateTarqWindow(window);
    EXPECT_EQ(IsTarqWindowActive(window), 1);
    EXPECT_TRUE(Window().visible);
}

// --- Terminal mode's key events and screen ---------------------------------------------------

TEST(TerminalModeTest, KeyEventsCarryKindSpecialCodeAndTypedText) {
    struct Case {
        unsigned char byte;
        std::int16_t special;
    };
    for (const Case c : {Case{'\r', 200}, Case{'\t', 202}, Case{0x1B, 204}, Case{'a', 0}, Case{0x7F, 0}}) {
        const tarq::KeyEvent event = tarq::KeyEventOfByte(c.byte);
        std::int16_t kind, special;
        // Copied out because the event is a plain byte array: the kind is at 0, the special code
        // at 40 and the typed text from 74 on.
        std::memcpy(&kind, event.data(), 2);
        std::memcpy(&special, event.data() + 40, 2);
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(special, c.special);
        EXPECT_EQ(event[74], c.byte);
        EXPECT_EQ(event[75], 0);
    }
    const tarq::KeyEvent cut = tarq::MakeKeyEvent(0, std::string(500, 'x'));
    // The text starts at byte 74 and the last byte stays zero, so at most kKeyEventSize - 75
    // characters fit and the rest is cut off.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(cut.data() + 74)), tarq::kKeyEventSize - 75);
}

TEST(TerminalModeTest, TheScreenShowsWhatTheTextGains) {
    tarq::ScreenMirror mirror(3);
    tarq::TextWindow window;
    window.SetText("1\r2\r3\r4");
    // Only the end of the text is drawn at the start, with '\r' written as "\r\n" for the console.
    EXPECT_EQ(mirror.Start(window), "3\r\n4");
    // The steps build on one another, as the mirror compares with what it drew last. Added text is
    // written alone, and text removed at the end is rubbed out with "\b \b" per column: the bell
    // was shown as "^G", so it takes two. A removed line end cannot be rubbed out by backspacing,
    // so the screen is cleared and drawn again, as it is when the text changes altogether.
    const std::pair<std::string, std::string> steps[] = {
        {"1\r2\r3\r4", ""},
        {"1\r2\r3\r4ab", "ab"},
        {"1\r2\r3\r4ab\rc\x07", "\r\nc^G"},
        {"1\r2\r3\r4ab\rc", "\b \b\b \b"},
        {"1\r2\r3\r4ab\r", "\b \b"},
        {"1\r2\r3\r4ab", "\x1b[H\x1b[2J3\r\n4ab"},
        {"x", "\x1b[H\x1b[2Jx"},
    };
    for (const auto& [text, written] : steps) {
        window.SetText(text);
        EXPECT_EQ(mirror.Update(window), written);
    }
}

// Controls the console would act on are shown, C1 ones as C0 ones are; a UTF-8 character whose
// later bytes lie in the C1 range is no control, also when it comes in two pieces.
TEST(TerminalModeTest, TheTextViewShowsC1ControlsAsItShowsC0Ones) {
    struct Case {
        std::vector<std::string> pieces;
        std::string shown;
    };
    // A C1 byte is shown as "M-" and the caret form of the byte less 0x80: 0x9B less 0x80 is 0x1B,
    // hence "M-^[". The pair C2 9B encodes the same control and is shown the same way. A lead byte
    // that a '\r' follows begins no character, so it comes out as it is, and the '\r' still ends
    // the line. The split literals keep the digits after an escape from being read as part of it.
    const Case cases[] = {
        {{"a\x1b[31mb"}, "a^[[31mb"},
        {{"a\x9b" "31mb"}, "aM-^[31mb"},
        {{"\x9d" "0;t\x07"}, "M-^]0;t^G"},
        {{"\x80\x9f"}, "M-^@M-^_"},
        {{"\xc2\x9b" "1m"}, "M-^[1m"},                  // U+009B, CSI in UTF-8
        {{"\xc2\xb5 \xc2\xb0"}, "\xc2\xb5 \xc2\xb0"},      // µ °
        {{"\xe2\x82\xac"}, "\xe2\x82\xac"},                // €: 0x82 within a character
        {{"\xe2", "\x82", "\xac!"}, "\xe2\x82\xac!"},
        {{"x\xc2", "\x9b"}, "xM-^["},
        {{"x\xc2", "\xb5"}, "x\xc2\xb5"},
        {{"\xc2\r"}, "\xc2\r\n"},
    };
    for (const Case& c : cases) {
        // Keeps an unfinished character from one byte to the next, so each case needs a fresh one.
        tarq::CaretText caret;
        std::string out;
        for (const std::string& piece : c.pieces)
            for (const char byte : piece) caret.Append(&out, static_cast<unsigned char>(byte));
        EXPECT_EQ(out, c.shown) << ::testing::PrintToString(c.pieces);
    }
}

// The raw and hex views show the bytes as they came, which the window's text holds with line
// ends converted; typed bytes (the echo) told apart in hex.
TEST(TerminalModeTest, TheRawAndHexViewsShowEachByteAsItCame) {
    using Arrivals = std::vector<tarq::TextWindow::Arrival>;
    struct Case {
        bool hex;
        std::vector<Arrivals> steps;
        std::string written;
    };
    // In hex a line end is followed by a break. After a '\r' the break waits for the next byte,
    // since a '\n' belongs to the same line end: "C\r" and then "\nD" gives "43 0d 0a", a break
    // and "44". Typed bytes stand in brackets. In the raw view received bytes pass unchanged,
    // while a typed '\r' is written as "\r\n" so that the cursor moves down.
    const Case cases[] = {
        {true, {{{false, "A\nB\rC\r\n"}}}, "41 0a \r\n42 0d \r\n43 0d 0a \r\n"},
        {true, {{{false, "C\r"}}, {{false, "\nD"}}}, "43 0d 0a \r\n44 "},
        {true, {{{false, "C\r"}}, {{false, "D"}}}, "43 0d \r\n44 "},
        {true, {{{false, "x"}, {true, "k\r"}, {false, "y"}}}, "78 [6b 0d] 79 "},
        {true, {{{false, "\r"}, {true, "\x1b[A"}}}, "0d \r\n[1b 5b 41] "},
        {false, {{{false, "\x1b[32mok\x1b[0m a\bb\x07 \xc2\xb5 xx\ryy\r\n"}}},
         "\x1b[32mok\x1b[0m a\bb\x07 \xc2\xb5 xx\ryy\r\n"},
        {false, {{{false, "\x9b" "1m"}, {true, "hi\r"}}}, "\x9b" "1mhi\r\n"},
    };
    for (const Case& c : cases) {
        // Created once per case and used for all its steps, because a '\r' at the end of one step
        // is judged by the first byte of the next.
        tarq::ArrivalView view;
        tarq::TextView shown;
        shown.hex = c.hex;
        bool atLineStart = true;
        std::string written;
        for (const Arrivals& step : c.steps) written += view.Show(step, shown, &atLineStart);
        EXPECT_EQ(written, c.written);
    }
}

// A terminal that takes in lines all day trims its scrollback every so many of them: the lines
// that came with a trim still reach the screen and the session log, and nothing is redrawn.
TEST(TerminalModeTest, LinesThatComeWithAScrollbackTrimAreShownAndLogged) {
    tarq::ScreenMirror mirror(3);
    tarq::TextWindow window;
    // A limit of 8 with two lines per tick makes trims frequent within the 40 ticks.
    window.scrollbackLines = 8;
    EXPECT_EQ(mirror.Start(window), "");
    std::string logged;
    for (int tick = 0; tick < 40; ++tick) {
        const std::string lines = "line " + std::to_string(2 * tick) + "\rline " + std::to_string(2 * tick + 1) + "\r";
        window.Insert(lines.data(), lines.size());
        window.KeepScrollback();
        // Comes after the trim, so the mirror meets a text that has lost lines at the front and
        // gained two at the end. It has to write just those two.
        const std::string written = mirror.Update(window);
        ASSERT_EQ(written, "line " + std::to_string(2 * tick) + "\r\nline " + std::to_string(2 * tick + 1) + "\r\n")
            << "tick " << tick << ", " << window.droppedBytes << " bytes trimmed so far";
        // Added gives the text that the last update gained, in the form meant for the log.
        logged += mirror.Added();
    }
    EXPECT_GT(window.droppedParagraphs, 40u) << "the scrollback was trimmed";
    EXPECT_EQ(logged.substr(0, 16), "line 0\r\nline 1\r\n");
    // The last two lines are 9 characters each with their line ends, hence 18; together with the
    // count of 80 this shows that no line was lost or logged twice.
    EXPECT_EQ(logged.substr(logged.size() - 18), "line 78\r\nline 79\r\n");
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 80);

    // After the trims the screen still knows the text: a backspace at the end is rubbed out.
    window.Insert("ab", 2);
    EXPECT_EQ(mirror.Update(window), "ab");
    window.DeleteBackward();
    EXPECT_EQ(mirror.Update(window), "\b \b");
    // Rubbing out changes the screen but adds nothing to the log.
    EXPECT_EQ(mirror.Added(), "");
}

// Terminal mode reads the port, a running transfer and news of the line from the status area; a
// part it misreads turns into a port taken off line, or into news printed as a transfer.
TEST(TerminalModeTest, TheStatusAreaSplitsIntoPortTransferAndNews) {
    const std::string ports = "Terminal port: COM1 (open).  Operations port: COM2 (closed).";
    const std::string closed = "Terminal port: COM1 (closed).  Operations port: COM2 (closed).";
    const std::string lost = "Received bytes were lost: the line was faster than the computer read it.";
    struct Case {
        std::string status, terminal, transfer, news;
    };
    // Parts are separated by two spaces after a full stop, but a file name may contain the same:
    // in "a.  b.txt" it stands within quotes and must not end the transfer. A transfer and news
    // can follow each other and still come apart. A status that does not begin with the terminal
    // port gives three empty parts, so nothing is guessed from it.
    const Case cases[] = {
        {ports, "Terminal port: COM1 (open)", "", ""},
        {"Terminal port: Off line.  Operations port: Off line.", "Terminal port: Off line", "", ""},
        {ports + "  COM1 is back.", "Terminal port: COM1 (open)", "", "COM1 is back."},
        {ports + "  " + lost, "Terminal port: COM1 (open)", "", lost},
        {ports + "  Sending \"a.  b.txt\": 10 of 20 bytes.", "Terminal port: COM1 (open)",
         "Sending \"a.  b.txt\": 10 of 20 bytes.", ""},
        {ports + "  Receiving into \"c.txt\": 5 bytes.  " + lost, "Terminal port: COM1 (open)",
         "Receiving into \"c.txt\": 5 bytes.", lost},
        {ports + "  Sending text: 1 of 2 bytes.", "Terminal port: COM1 (open)", "Sending text: 1 of 2 bytes.", ""},
        {"COM1 is back.  " + ports, "", "", ""},
        // The closed port's hint is the line's state, which the banner tells; news after it is news.
        {closed + "  COM1 closed: type a key, or choose it under Terminal Port, to open it.", "Terminal port: COM1 (closed)",
         "", ""},
        {closed + "  COM1 closed: type a key, or choose it under Terminal Port, to open it.  " + lost,
         "Terminal port: COM1 (closed)", "", lost},
    };
    for (const Case& c : cases) {
        const tarq::StatusParts parts = tarq::SplitStatus(c.status);
        EXPECT_EQ(parts.terminal, c.terminal) << c.status;
        EXPECT_EQ(parts.transfer, c.transfer) << c.status;
        EXPECT_EQ(parts.news, c.news) << c.status;
    }
}

}  // namespace
}  // namespace ztk::testing
