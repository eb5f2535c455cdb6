// The operations' shared steps under an in-process tarq host, on pseudo-terminal pairs: reading
// items, deadlines from time-outs, port-name checks, getting the operations port ready and
// taking it off the terminal, the quiet flag; and what only the library's side can set up for
// the status query (a write still running).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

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
#include "serial_faults.h"

namespace ztk::testing {
namespace {

constexpr int kMissingDevice = 10041;

class OperationsTest : public HostTest {
protected:
    void StartWith(std::initializer_list<const char*> names) {
        for (const char* name : names) pty[name] = &map.AddPty(name);
        ASSERT_TRUE(StartHost());
    }

    // Empties the test buffer and puts `bytes` in it.
    static void FillTestBuffer(const std::string& bytes) {
        if (ports.testBuffer) SetHandleSize(ports.testBuffer, 0);
        ASSERT_EQ(TestModeWrite(nullptr, 0, bytes.data(), bytes.size()), 0);
    }

    static std::int64_t TestBufferSize() { return ports.testBuffer ? GetHandleSize(ports.testBuffer) : 0; }

    double VZTK() {
        const tarq::NumericVariable* variable = Host().Data().FindVariable("V_ZTK");
        return variable ? variable->real : std::nan("");
    }

    DeviceMap map;
    std::map<std::string, PtyPair*> pty;
};

TEST_F(OperationsTest, ReadItemEndsAtATerminatorAZeroByteOrTheMaximum) {
    StartWith({"COM1"});
    PortRecord* port = nullptr;
    ASSERT_EQ(OpenPortByName("COM1", &port), 0);
    struct Case {
        std::string input;
        std::int64_t maximum;
        const char* terminators;
        std::vector<std::string> items;
        std::string rest;  // what a further read gets before it times out
    };
    const std::string longItem(1500, 'a');  // on a port, longer than one buffer's worth
    const Case cases[] = {
        {"12,34\r", 255, ",\t\r", {"12", "34"}, ""},
        {"12345,", 3, ",\t\r", {"123", "45"}, ""},
        {std::string("ab\0cd", 5), 10, "", {"ab"}, "cd"},
        {"a;b,c;", 10, ";", {"a", "b,c"}, ""},
        {longItem + ",b,", 2000, ",", {longItem, "b"}, ""},
    };
    // The test buffer, and a port whose input buffer already holds the bytes.
    for (const bool onPort : {false, true}) {
        SetTestMode(onPort ? 0 : 1);
        for (const Case& c : cases) {
            if (onPort) {
                pty["COM1"]->Send(c.input);
                ASSERT_TRUE(pty["COM1"]->WaitQueued(static_cast<int>(std::min<std::size_t>(c.input.size(), 4095))));
            } else {
                FillTestBuffer(c.input);
            }
            PortRecord* from = onPort ? port : nullptr;
            std::vector<char> buffer(2048);
            for (const std::string& item : c.items) {
                EXPECT_EQ(ReadItem(from, TimeoutToDeadline(1, 2), buffer.data(), c.maximum, c.terminators), 0) << item;
                EXPECT_EQ(std::string(buffer.data()), item) << onPort;
            }
            std::fill(buffer.begin(), buffer.end(), 'x');
            EXPECT_EQ(ReadItem(from, TimeoutToDeadline(1, 0.05), buffer.data(), c.maximum, c.terminators), kReadTimeout);
            EXPECT_EQ(std::string(buffer.data()), c.rest) << onPort;
        }
    }

    SetTestMode(1);
    FillTestBuffer("xyz");
    char buffer[1] = {'x'};
    for (const std::int64_t maximum : {0, -5}) {
        EXPECT_EQ(ReadItem(nullptr, 0, buffer, maximum, ","), 0);
        EXPECT_EQ(buffer[0], '\0');
    }
    EXPECT_EQ(TestBufferSize(), 3);
}

TEST_F(OperationsTest, ReadItemOnAPortKeepsWhatCameBeforeTheDeadline) {
    StartWith({"COM1"});
    PortRecord* port = nullptr;
    ASSERT_EQ(OpenPortByName("COM1", &port), 0);
    pty["COM1"]->Send("ab");
    ASSERT_TRUE(pty["COM1"]->WaitQueued(2));
    char buffer[16];
    EXPECT_EQ(ReadItem(port, TimeoutToDeadline(1, 0.1), buffer, 15, ","), kReadTimeout);
    EXPECT_STREQ(buffer, "ab");
    pty["COM1"]->Send("c,d");
    ASSERT_TRUE(pty["COM1"]->WaitQueued(3));
    EXPECT_EQ(ReadItem(port, TimeoutToDeadline(1, 2), buffer, 15, ","), 0);
    EXPECT_STREQ(buffer, "c");
    EXPECT_EQ(port->inputCount, 1);  // "d" waits for the next item
}

TEST_F(OperationsTest, TimeoutToDeadline) {
    ASSERT_TRUE(StartHost());
    struct Case {
        std::uint32_t now;
        std::int32_t present;
        double seconds;
        std::uint32_t deadline;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1000, 0, 5, 0},               // no /O
        {1000, 1, 0, 0},               // /O=0
        {1000, 1, 2, 1120},            //
        {1000, 1, 0.51, 1030},         // 30.6 ticks truncate to 30
        {1000, 1, -1, 940},            // already past
        {1000, 1, nan, 1000},          // -2^63: now
        {0xFFFFFFF0u, 1, 1, 44},       // modulo 2^32
        {10, 1, -1, 0xFFFFFFCEu},      //
        {0xFFFFFFC4u, 1, 1, 1},        // a deadline landing on 0 would be none at all
        // The longest a deadline can lie ahead is 2^31 - 1 ticks; anything longer waits that
        // long rather than wrapping to a deadline near the clock (1e9 s once timed out at once).
        {1000, 1, 35791394.1, 1000u + 2147483646u},   // 2147483646 ticks: as given
        {1000, 1, 35791394.15, 1000u + 2147483647u},  // 2^31 + 1 ticks
        {1000, 1, 35791395, 1000u + 2147483647u},     // 2^31 + 53 ticks
        {1000, 1, 1e9, 1000u + 2147483647u},          //
        {1000, 1, inf, 1000u + 2147483647u},          //
        // Far back stays behind the clock: -1e9 s once wrapped to a deadline 25 days ahead.
        {1000, 1, -1e9, 1000u - 1073741824u},
        {1000, 1, -inf, 1000u - 1073741824u},
    };
    for (const Case& c : cases) {
        tarq::HoldTickCount(c.now);
        EXPECT_EQ(TimeoutToDeadline(c.present, c.seconds), c.deadline) << c.now << " " << c.present << " " << c.seconds;
    }
}

TEST_F(OperationsTest, CheckPortName) {
    StartWith({"COM1", "COM2"});
    struct Case {
        const char* name;
        bool allowNone;
        int result;
        const char* copy;
    };
    const Case cases[] = {
        {"None", true, 0, "None"},
        {"nONE", true, 0, "nONE"},
        {"NONE", false, kExpectedPortName, "NONE"},
        {"com1", false, 0, "com1"},
        {"modem", true, 0, "COM1"},
        {"Printer", false, 0, "COM2"},
        {"Modems", true, kExpectedPortNameOrNone, "Modems"},
        {"COM9", true, kExpectedPortNameOrNone, "COM9"},
        {"COM9", false, kExpectedPortName, "COM9"},
        {"", true, kExpectedPortNameOrNone, ""},
    };
    for (const Case& c : cases) {
        char field[kNameSize] = {};
        std::strcpy(field, c.name);
        char copy[kPortNameSize];
        EXPECT_EQ(CheckPortName(field, copy, c.allowNone), c.result) << c.name << " " << c.allowNone;
        EXPECT_STREQ(copy, c.copy);
    }

    char full[kNameSize];  // no terminator in the field
    std::memset(full, 'A', sizeof full);
    char copy[kPortNameSize + 8];
    std::memset(copy, 'z', sizeof copy);
    EXPECT_EQ(CheckPortName(full, copy, true), kExpectedPortNameOrNone);
    EXPECT_EQ(std::strlen(copy), static_cast<std::size_t>(kPortNameSize - 1));
}

TEST_F(OperationsTest, OpenOperationsPortOpensItAndTakesItOffTheTerminal) {
    StartWith({"COM1", "COM2"});
    PortRecord* com1 = GetPortByName("COM1");
    PortRecord* com2 = GetPortByName("COM2");
    PortRecord* port = com2;
    EXPECT_EQ(OpenOperationsPort(&port), kNoOperationsPort);
    EXPECT_EQ(port, nullptr);

    SetOperationsPort(com1);
    SetTerminalPort(com2);
    EXPECT_EQ(OpenOperationsPort(&port), 0);
    EXPECT_EQ(port, com1);
    EXPECT_EQ(com1->isOpen, 1);
    EXPECT_EQ(GetTerminalPort(), com2);  // another port stays the terminal's

    SetTerminalPort(com1);
    EXPECT_EQ(OpenOperationsPort(&port), 0);  // already open
    EXPECT_EQ(port, com1);
    EXPECT_EQ(GetTerminalPort(), nullptr);
}

TEST_F(OperationsTest, AnOperationsPortThatCannotOpenStaysOnTheTerminal) {
    map.Link("COM3", "/nonexistent/ztk2-device");
    ASSERT_TRUE(StartHost());
    PortRecord* com3 = GetPortByName("COM3");
    SetOperationsPort(com3);
    SetTerminalPort(com3);
    PortRecord* port = com3;
    EXPECT_EQ(OpenOperationsPort(&port), kMissingDevice);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(GetTerminalPort(), com3);
    EXPECT_EQ(com3->isOpen, 0);
}

TEST_F(OperationsTest, QuietTurnsOnlyTheTimeOutOfItsDirectionIntoSuccess) {
    EXPECT_EQ(QuietReadResult(kReadTimeout, 1), 0);
    EXPECT_EQ(QuietReadResult(kReadTimeout, 0), kReadTimeout);
    EXPECT_EQ(QuietReadResult(kWriteTimeout, 1), kWriteTimeout);
    EXPECT_EQ(QuietReadResult(-1, 1), -1);
    EXPECT_EQ(QuietWriteResult(kWriteTimeout, 1), 0);
    EXPECT_EQ(QuietWriteResult(kWriteTimeout, 0), kWriteTimeout);
    EXPECT_EQ(QuietWriteResult(kReadTimeout, 1), kReadTimeout);
    EXPECT_EQ(QuietWriteResult(0, 1), 0);
}

TEST_F(OperationsTest, StatusFourTellsAWriteIsStillRunning) {
    StartWith({"COM1"});
    PortRecord* com1 = GetPortByName("COM1");
    SetOperationsPort(com1);
    PortRecord* port = nullptr;
    ASSERT_EQ(OpenOperationsPort(&port), 0);
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
    static const char kData[] = "slow";
    ASSERT_EQ(StartWrite(port, kData, 4), 0);

    GetStatusBlock block{};
    block.channelNumber = {1, 0, 1};
    block.whichStatus = {1, 4, 1};
    block.options = {1, 0, 1};
    EXPECT_EQ(ExecuteZTKGetStatus2(&block), 0);
    EXPECT_EQ(VZTK(), 1);
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, 0);
    EXPECT_EQ(ExecuteZTKGetStatus2(&block), 0);
    EXPECT_EQ(VZTK(), 0);
    EXPECT_EQ(port->writeOverlapped.hEvent, nullptr);  // the ended write was collected
    EXPECT_EQ(pty["COM1"]->Receive(4), "slow");
}

}  // namespace
}  // namespace ztk::testing
