// The host kit: call forms, version, start-up calls, the main-thread check, memory slots and
// the shared helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "host/helpers.h"
#include "host/host_calls.h"
#include "host/memory.h"
#include "host_fixture.h"

namespace ztk::testing {
namespace {

using tarq::CallForm;

// Starts the library under hosts with different options and checks what its kit layer did, from
// the host's call log, the shared I/O record and the captured message boxes. StartHost throws away
// the old host and the library's state first, so one test can run through several configurations.
// The timed tests hold the tick count by hand, which makes pace, deadlines and the wrap of the
// counter exact. Key states and the time of the last poll carry over between calls, so the order
// of steps inside those tests matters.
bool Logged(tarq::Host& host, std::int32_t code) {
    for (const auto& call : host.CallLog())
        if (call.code == code) return true;
    return false;
}

class KitTest : public HostTest {};

TEST_F(KitTest, CallRecordFormLeavesTheIORecordAlone) {
    ASSERT_TRUE(StartHost({.callForm = CallForm::kRecord}));
    EXPECT_EQ(kit.useCallRecords, 1);
    // Fills the record with values that a call would overwrite and then compares the whole record
    // with a copy, so a write to any field shows, not only to these.
    Record().message = 4321;
    Record().result = 55;
    Record().itemCount = 1;
    Record().items[0] = 66;
    const zep::IORecord before = Record();
    PrintNotice("hello\r");
    EXPECT_EQ(history, "hello\r");
    EXPECT_EQ(std::memcmp(&before, &Record(), sizeof before), 0);
    EXPECT_EQ(Host().CallLog().back().form, CallForm::kRecord);
}

// A long session keeps no record of its host calls, so its memory does not grow with them.
TEST_F(KitTest, CallsAreAnsweredButNotLoggedWhenTheLogIsOff) {
    ASSERT_TRUE(StartHost({.keepCallLog = false}));
    PrintNotice("hello\r");
    EXPECT_EQ(history, "hello\r");
    EXPECT_TRUE(Host().CallLog().empty());
}

TEST_F(KitTest, IORecordFormWritesTheRecordAndTheMessageResultComesAfterTheLastCall) {
    ASSERT_TRUE(StartHost({.callForm = CallForm::kIORecord}));
    EXPECT_EQ(kit.useCallRecords, 0);
    PrintNotice("x\r");
    // In this form a host call uses the same record in which the host delivers its messages, so
    // the call replaces the message number and the items that were there. Whatever a handler still
    // needs from them must be read before its first call.
    EXPECT_EQ(Record().message, zep::kCallPrintNotice);
    EXPECT_EQ(Record().itemCount, 1);
    // Page setup makes a host call this host answers with a nonzero result (it cannot print),
    // and the message itself answers 0.
    EXPECT_EQ(Host().SendMessage(zep::kMessagePageSetup, {1}), 0);
    // The dialog call left its nonzero result in the shared record. The message can answer 0 only
    // because its own result is written after that last call.
    EXPECT_EQ(Host().CallLog().back().code, zep::kCallTUPageSetupDialog);
}

TEST_F(KitTest, HostVersionFromTheQueryOrTheExecutable) {
    struct Case {
        tarq::HostOptions options;
        std::int32_t version;
        bool runs;
    };
    // A version from the executable is built from the first three numbers as hundreds, tens and
    // units, and the fourth is ignored: 8, 0, 4 gives 804, and 8, 10, 0 gives 800 + 100 + 0 = 900.
    // The library runs from 800 on and refuses 799, whichever way it learned the version.
    const Case cases[] = {
        {{.hostVersion = 804}, 804, true},
        {{.hostVersion = 800}, 800, true},
        {{.hostVersion = 799}, 799, false},
        {{.versionFromFile = true, .fileVersion = {8, 0, 4, 7}}, 804, true},
        {{.versionFromFile = true, .fileVersion = {8, 10, 0, 2}}, 900, true},
        {{.versionFromFile = true, .fileVersion = {7, 9, 9, 0}}, 799, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(StartHost(c.options), c.runs);
        EXPECT_EQ(kit.hostVersion, c.version);
    }
}

TEST_F(KitTest, RefusedHostGets10018AndNothingElse) {
    ASSERT_FALSE(StartHost({.hostVersion = 799}));
    EXPECT_EQ(Host().StartResult(), 10018);
    // The refusal comes before anything is registered or opened, so a refused library leaves no
    // operations or windows behind.
    EXPECT_TRUE(Host().Operations().empty());
    EXPECT_TRUE(Host().Windows().empty());
    EXPECT_FALSE(Logged(Host(), zep::kCallTUNew2));
}

TEST_F(KitTest, ProbeAndMemoryTableNeedTheirVersions) {
    // 6.1.0 reads as 610, too old even for the probe; 6.2.0 reads as 620 and gets it. Both hosts
    // are refused in the end, so the log shows that the probe is made before the refusal.
    ASSERT_FALSE(StartHost({.versionFromFile = true, .fileVersion = {6, 1, 0, 0}}));
    EXPECT_FALSE(Logged(Host(), zep::kCallProbeCallRecords));
    EXPECT_FALSE(Logged(Host(), zep::kCallMemoryFunctions));
    EXPECT_EQ(kit.useCallRecords, 0);

    ASSERT_FALSE(StartHost({.versionFromFile = true, .fileVersion = {6, 2, 0, 0}}));
    EXPECT_TRUE(Logged(Host(), zep::kCallProbeCallRecords));
    EXPECT_FALSE(Logged(Host(), zep::kCallMemoryFunctions));

    ASSERT_TRUE(StartHost({.hostVersion = 800}));
    EXPECT_TRUE(Logged(Host(), zep::kCallMemoryFunctions));
    // The version query and the probe always travel in the I/O-record form.
    EXPECT_EQ(Host().CallLog()[0].form, CallForm::kIORecord);
    EXPECT_EQ(Host().CallLog()[1].form, CallForm::kIORecord);
}

TEST_F(KitTest, OffTheMainThreadNothingReachesTheHostAndOneWarningAMinute) {
    ASSERT_TRUE(StartHost());
    const std::size_t callsBefore = Host().CallLog().size();
    tarq::HoldTickCount(3599);
    // Joining inside the helper makes every call finish before the next line, so results, boxes
    // and the tick count are never touched by two threads at once.
    auto offThread = [](auto work) { std::thread(work).join(); };
    int selectAll = -1, registered = -1, newWindow = -1;
    // The results start at -1 and the two pointers at a value that isn't null, so the zeros, codes
    // and nulls below show that the refused calls set them.
    Handle text = reinterpret_cast<Handle>(1);
    WindowRef window = reinterpret_cast<WindowRef>(1);
    offThread([&] { selectAll = TUSelectAll(extension.terminalText); });
    EXPECT_TRUE(boxes.empty()) << "no warning before tick 3600";
    // With no warning given yet, the first is due at tick 3600. RegisterOperation uses it up, so
    // TUNew2 at the same tick is refused without a box.
    tarq::HoldTickCount(3600);
    offThread([&] { registered = RegisterOperation("X", "", "", 4, nullptr, 0); });
    offThread([&] { newWindow = TUNew2("W", nullptr, &text, &window); });
    EXPECT_EQ(selectAll, 0);
    EXPECT_EQ(registered, 978);
    EXPECT_EQ(newWindow, 978);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(Host().CallLog().size(), callsBefore);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Emergency");
    EXPECT_EQ(boxes[0].text, "BUG: RegisterOperation is not threadsafe.\r");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    // 3599 ticks after the first warning is still too early; at 7200, a full 3600 later, the next
    // one is shown and names the routine called then.
    tarq::HoldTickCount(3600 + 3599);
    offThread([] { GetZEPMessage(); });
    EXPECT_EQ(boxes.size(), 1u);
    tarq::HoldTickCount(7200);
    offThread([] { GetZEPMessage(); });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "BUG: GetZEPMessage is not threadsafe.\r");
}

TEST_F(KitTest, MemorySlotsAndFallbacks) {
    auto& calls = tarq::MemoryCalls();
    ASSERT_TRUE(StartHost({.memoryTable = tarq::MemoryTableMode::kFull}));
    // Start-up may allocate as well, so the counters are set to zero only after it. They keep
    // calls through the host's table apart from calls to the exported functions.
    calls = {};
    Handle handle = NewHandle(10);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetHandleSize(handle), 10);
    EXPECT_EQ(SetHandleSize(handle, 20), 0);
    DisposeHandle(handle);
    DisposeHandle(nullptr);
    DisposePtr(nullptr);
    EXPECT_EQ(calls.table[tarq::kNewHandle], 1);
    EXPECT_EQ(calls.table[tarq::kSetHandleSize], 1);
    // Two handles were passed to DisposeHandle but one call was counted: the null one is dropped
    // before it reaches the host.
    EXPECT_EQ(calls.table[tarq::kDisposeHandle], 1);
    EXPECT_EQ(calls.exported[tarq::kNewHandle] + calls.exported[tarq::kDisposeHandle], 0);

    ASSERT_TRUE(StartHost({.memoryTable = tarq::MemoryTableMode::kPartial}));
    calls = {};
    handle = NewHandle(4);
    EXPECT_EQ(SetHandleSize(handle, 8), 0);
    // The table for this host has no entry for resizing, so both tries go to the exported
    // function, the refused one included. Its error is then fetched from MemError and handed to
    // the caller.
    const int refused = SetHandleSize(handle, -1);
    EXPECT_NE(refused, 0);
    EXPECT_EQ(refused, ::MemError());
    EXPECT_EQ(calls.table[tarq::kNewHandle], 1);
    EXPECT_EQ(calls.exported[tarq::kSetHandleSize], 2);
    DisposeHandle(handle);

    ASSERT_TRUE(StartHost({.memoryTable = tarq::MemoryTableMode::kNone}));
    calls = {};
    Ptr pointer = NewPtr(16);
    EXPECT_EQ(GetPtrSize(pointer), 16);
    DisposePtr(pointer);
    EXPECT_EQ(calls.exported[tarq::kNewPtr], 1);
    EXPECT_EQ(calls.table[tarq::kNewPtr], 0);
}

TEST_F(KitTest, ItemsPastTheCountReadAsZero) {
    ASSERT_TRUE(StartHost());
    // Item 2 holds 12, but with a count of 2 only items 0 and 1 belong to the message. Reading
    // past the count must give 0 and not what an earlier message left there.
    Record().itemCount = 2;
    Record().items[0] = 10;
    Record().items[1] = 11;
    Record().items[2] = 12;
    EXPECT_EQ(GetZEPItem(1), 11);
    EXPECT_EQ(GetZEPItem(2), 0);
    EXPECT_EQ(GetZEPItem(-1), 0);
    Record().message = -3;
    EXPECT_EQ(GetZEPMessage(), -3);
}

class PollTest : public HostTest {
protected:
    void SetUp() override { ASSERT_TRUE(StartHost()); }
};

TEST_F(PollTest, LooksAtMostEverySixTicks) {
    tarq::HoldTickCount(1000);
    EXPECT_EQ(PollUserAbort(999), 1);
    // The deadline 999 has passed, yet the answer is 0: within 6 ticks of the last look neither
    // the deadline nor the keys are checked. A caller may learn of a time-out up to 5 ticks late.
    tarq::HoldTickCount(1005);
    EXPECT_EQ(PollUserAbort(999), 0) << "5 ticks after the last poll";
    DesktopSetKeyDown(VK_CANCEL, 1);
    EXPECT_EQ(PollUserAbort(0), 0) << "Ctrl+Break held, still within 6 ticks";
    tarq::HoldTickCount(1006);
    EXPECT_EQ(PollUserAbort(0), -1);
}

TEST_F(PollTest, DeadlineAndBreakRules) {
    struct Case {
        std::uint32_t now, deadline;
        bool breakKey, altKey;
        int result;
    };
    const Case cases[] = {
        {2000, 0, false, false, 0},  // no deadline never times out
        {2000, 2000, false, false, 0},  // the deadline tick itself has not passed
        {2000, 1999, false, false, 1},
        {2000, 1999, true, false, 1},   // the time-out is seen first
        {2000, 0, true, false, -1},
        {2000, 0, true, true, 0},       // Alt+Break is not an abort
    };
    // Each case starts 100 ticks after the one before, so the limit of one look in 6 ticks never
    // hides a result.
    std::uint32_t base = 10000;
    for (const Case& c : cases) {
        base += 100;
        tarq::HoldTickCount(base + c.now);
        DesktopSetKeyDown(VK_CANCEL, c.breakKey);
        DesktopSetKeyDown(VK_MENU, c.altKey);
        // A deadline of 0 means none and must stay 0; adding the base would turn it into a real
        // deadline.
        EXPECT_EQ(PollUserAbort(c.deadline ? base + c.deadline : 0), c.result) << c.now << " " << c.deadline;
        DesktopSetKeyDown(VK_CANCEL, 0);
        DesktopSetKeyDown(VK_MENU, 0);
        // Windows also remembers a press since the last query, and reading the state clears that
        // mark. Without these reads, made after the release, a press from one case could count in
        // the next.
        GetAsyncKeyState(VK_CANCEL);
        GetAsyncKeyState(VK_MENU);
    }
}

TEST_F(PollTest, ABreakTappedBetweenPollsCounts) {
    tarq::HoldTickCount(5000);
    // The key is already up again when the poll runs, so only the remembered press can report it.
    // The poll 6 ticks later finds it gone.
    DesktopTapKey(VK_CANCEL);
    EXPECT_EQ(PollUserAbort(0), -1);
    tarq::HoldTickCount(5006);
    EXPECT_EQ(PollUserAbort(0), 0) << "the press was consumed";
}

// The counter wraps to 0 every 828 days: the checks go on every 6 ticks, Ctrl+Break still
// counts and a deadline beyond the wrap is kept, polled step by step as a wait would.
TEST_F(PollTest, TheTickCountersWrapKeepsThePaceTheDeadlinesAndCtrlBreak) {
    constexpr std::uint32_t kWrap = 0;  // the tick after 4294967295
    struct Step {
        std::uint32_t now, deadline;
        bool tapBreak;
        int result;
        const char* why;
    };
    // The steps are one continuous run with no reset between them. The tap at wrap - 11 comes 5
    // ticks after the first look and is reported one tick later. From wrap - 1 to wrap + 5 the
    // difference in 32 bits is again 6, so a look is due. The last deadline, 4294967292, is a
    // larger number than the time 56 but lies 60 ticks behind it.
    const Step steps[] = {
        {kWrap - 16, kWrap + 44, false, 0, "a deadline beyond the wrap has not passed"},
        {kWrap - 11, kWrap + 44, true, 0, "5 ticks since the last check: no look at the keys"},
        {kWrap - 10, kWrap + 44, false, -1, "the press waited for the next check"},
        {kWrap - 1, kWrap + 44, false, 0, ""},
        {kWrap + 5, kWrap + 44, true, -1, "across the wrap the checks go on"},
        {kWrap + 11, 0, true, -1, ""},
        {kWrap + 44, kWrap + 44, false, 0, "the deadline tick itself has not passed"},
        {kWrap + 50, kWrap + 44, false, 1, ""},
        {kWrap + 56, kWrap - 4, false, 1, "a deadline before the wrap has passed after it"},
    };
    for (const Step& step : steps) {
        tarq::HoldTickCount(step.now);
        if (step.tapBreak) DesktopTapKey(VK_CANCEL);
        EXPECT_EQ(PollUserAbort(step.deadline), step.result) << step.now << " " << step.why;
    }
}

TEST_F(KitTest, TheThreadWarningKeepsItsPaceAcrossTheWrap) {
    ASSERT_TRUE(StartHost());
    auto offThread = [] { std::thread([] { GetZEPMessage(); }).join(); };
    tarq::HoldTickCount(4294967295u - 4000);
    offThread();
    ASSERT_EQ(boxes.size(), 1u);
    tarq::HoldTickCount(4294967295u - 500);
    offThread();
    EXPECT_EQ(boxes.size(), 1u) << "3500 ticks after the last warning";
    // The counter passed 0 on the way: 4001 ticks from the first warning to the wrap and 3000
    // after it make 7001. A plain comparison of the two numbers would take the new time for the
    // earlier one and hold back the warning.
    tarq::HoldTickCount(3000);
    offThread();
    EXPECT_EQ(boxes.size(), 2u) << "7001 ticks after it, across the wrap";
}

TEST(CompareNoCase, FoldsOnlyAsciiLetters) {
    struct Case {
        const char *a, *b;
        int result;
    };
    // The '[' case pins the direction of folding: against 'A' (65) it is the larger, against 'a'
    // (97) it would be the smaller. Letters outside ASCII stay as they are, so the two accented
    // bytes differ, and a name that is the start of another sorts before it.
    const Case cases[] = {
        {"com1", "COM1", 0},     {"COM1", "COM10", -1}, {"COM10", "COM1", 1}, {"", "", 0},
        {"a", "B", -1},          {"[", "a", 1},  // '[' (91) against 'A' (65) after folding
        {"\xE9", "\xC9", 1},     {"\xC9", "\xE9", -1}, {"None", "NONE", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareNoCase(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

class HandleTextTest : public HostTest {
protected:
    void SetUp() override { ASSERT_TRUE(StartHost()); }
};

TEST_F(HandleTextTest, CopiesCutsAndRefuses) {
    char buffer[256];
    // Filling the buffer with x means that a missing terminator would show. The limit of 255
    // leaves the last of the 256 bytes for it.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(HandleToCString(nullptr, buffer, 255), 185);
    EXPECT_EQ(buffer[0], '\0');

    std::string long300(300, 'a');
    Handle handle = tarq::NewHandleWithBytes(long300.data(), 300);
    // Too long a text is reported with 2006, but its first 255 characters are still delivered as a
    // proper string, so the caller can choose to use them.
    EXPECT_EQ(HandleToCString(handle, buffer, 255), 2006);
    EXPECT_EQ(std::strlen(buffer), 255u);
    DisposeHandle(handle);

    handle = tarq::NewHandleWithBytes("COM1", 4);
    EXPECT_EQ(HandleToCString(handle, buffer, 255), 0);
    EXPECT_STREQ(buffer, "COM1");
    DisposeHandle(handle);

    // An empty handle is not a missing one: it gives an empty string and 0, where null gave an
    // empty string and 185.
    handle = tarq::NewHandleWithBytes("", 0);
    EXPECT_EQ(HandleToCString(handle, buffer, 255), 0);
    EXPECT_STREQ(buffer, "");
    DisposeHandle(handle);
}

}  // namespace
}  // namespace ztk::testing
