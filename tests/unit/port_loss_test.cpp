// A device that goes away, on pseudo-terminal pairs: which failures count as "gone", the port let
// go at once with its record, settings and selections kept, the code and words while it waits,
// the next use taking a new device under the same name with the port's settings, and a rescan
// that adds the ports that appeared without touching the known ones.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "device_gone.h"
#include "host_fixture.h"
#include "operations/framework.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/port_loss.h"
#include "ports/port_settings.h"
#include "pty_fixture.h"
#include "serial_faults.h"
#include "system_calls.h"

namespace ztk::testing {
namespace {

constexpr int kHostCodeBase = 100000;  // tarq's code for a Windows error: base + the error
constexpr std::int16_t kBaudIndex19200 = 6;

class PortLossTest : public HostTest {
protected:
    void SetUp() override {
        device = &map.AddPty("COM1");
        ASSERT_TRUE(StartHost());
        port = GetPortByName("COM1");
        ASSERT_NE(port, nullptr);
    }

    // A new pair entered under the name, as a returning adapter appears under its old link.
    PtyPair& PlugBack(const char* name) {
        std::filesystem::remove(std::filesystem::path(map.Directory()) / name);
        return map.AddPty(name);
    }

    int Occurrences(const std::string& text) const {
        int count = 0;
        for (std::size_t at = history.find(text); at != std::string::npos; at = history.find(text, at + 1)) ++count;
        return count;
    }

    DeviceMap map;
    PtyPair* device = nullptr;
    PortRecord* port = nullptr;
};

TEST(DeviceGoneErrors, OnlyTheFailuresOfAGoneDeviceCount) {
    for (unsigned long error : {21ul, 22ul, 31ul, 55ul, 109ul, 433ul, 1167ul})
        EXPECT_TRUE(WindowsErrorMeansDeviceGone(error)) << error;
    // Success, a missing or busy port, an unsupported call, a bad parameter, our own cancel and
    // the states of a request under way say nothing about the device being there.
    for (unsigned long error : {0ul, 1ul, 2ul, 5ul, 6ul, 50ul, 87ul, 995ul, 996ul, 997ul})
        EXPECT_FALSE(WindowsErrorMeansDeviceGone(error)) << error;
}

TEST_F(PortLossTest, AGoneDeviceIsLetGoAndTheNextUseTakesTheNewOne) {
    SetOperationsPort(port);
    SetTerminalPort(nullptr);
    port->baudIndex = kBaudIndex19200;
    PortRecord* opened = nullptr;
    ASSERT_EQ(OpenOperationsPort(&opened), 0);
    ASSERT_EQ(WriteChars(port, 0, "a", 1), 0);
    EXPECT_EQ(device->Receive(1), "a");

    device->CloseMaster();
    const int gone = WriteChars(port, 0, "b", 1);
    EXPECT_EQ(gone, kHostCodeBase + 31);
    // Let go at once: no handle, not open, waiting; the record, settings and selection stay.
    EXPECT_EQ(port->handle, nullptr);
    EXPECT_EQ(port->isOpen, 0);
    EXPECT_TRUE(WaitingForDevice(port));
    EXPECT_EQ(GetPortByName("COM1"), port);
    EXPECT_EQ(GetOperationsPort(), port);
    EXPECT_EQ(port->baudIndex, kBaudIndex19200);
    const std::string words = "COM1 (" + device->Path() + ") went away: unplugged or switched off?\r";
    EXPECT_EQ(Occurrences(words), 1) << history;

    // While it is gone the next use fails at once with the same code, and says so again.
    EXPECT_EQ(OpenOperationsPort(&opened), gone);
    EXPECT_TRUE(WaitingForDevice(port));
    EXPECT_EQ(Occurrences(words), 2) << history;

    PtyPair& back = PlugBack("COM1");
    ASSERT_EQ(OpenOperationsPort(&opened), 0);
    EXPECT_EQ(opened, port);
    EXPECT_FALSE(WaitingForDevice(port));
    EXPECT_EQ(WriteChars(port, 0, "c", 1), 0);
    EXPECT_EQ(back.Receive(1), "c");
    EXPECT_EQ(DeviceTermios(back.Path()).c_ospeed, 19200u);
}

TEST_F(PortLossTest, AReadThatFindsTheDeviceGoneKeepsWhatItTookAndLetsGo) {
    SetOperationsPort(port);
    PortRecord* opened = nullptr;
    ASSERT_EQ(OpenOperationsPort(&opened), 0);
    device->Send("part");
    ASSERT_TRUE(device->WaitQueued(4));
    device->CloseMaster();
    char got[16] = {};
    std::uint64_t count = 10;
    EXPECT_EQ(ReadChars(port, ::TickCount() + 120, got, &count), kHostCodeBase + 31);
    EXPECT_EQ(std::string(got, count), "part");
    EXPECT_TRUE(WaitingForDevice(port));
    EXPECT_EQ(port->handle, nullptr);
}

ssize_t GoneWrite(int, const void*, size_t) {
    errno = EIO;
    return -1;
}

// Mended: the status query collected a write that had failed with the device's loss and went on
// as if nothing had happened, keeping the gone device's handle.
TEST_F(PortLossTest, AStatusQueryThatFindsAWriteEndedByTheLossLetsGo) {
    SetOperationsPort(port);
    PortRecord* opened = nullptr;
    ASSERT_EQ(OpenOperationsPort(&opened), 0);
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
    ASSERT_EQ(StartWrite(port, "abc", 3), 0);
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, 0);
    PlatformSetSystemCall("write", reinterpret_cast<void*>(&GoneWrite));
    std::int32_t answers[6] = {};
    int clearToSend = 0;
    const int result = QueryPortStatus(port, answers, &clearToSend);
    PlatformSetSystemCall("write", nullptr);
    EXPECT_EQ(result, kHostCodeBase + 31);
    EXPECT_TRUE(WaitingForDevice(port));
    EXPECT_EQ(port->handle, nullptr);
    EXPECT_EQ(port->writeOverlapped.hEvent, nullptr);
}

TEST_F(PortLossTest, AWaitingPortThatIsClosedIsAnOrdinaryClosedPort) {
    SetOperationsPort(port);
    PortRecord* opened = nullptr;
    ASSERT_EQ(OpenOperationsPort(&opened), 0);
    device->CloseMaster();
    std::int32_t answers[6] = {};
    int clearToSend = 0;
    EXPECT_EQ(QueryPortStatus(port, answers, &clearToSend), kHostCodeBase + 31);
    ASSERT_TRUE(WaitingForDevice(port));
    EXPECT_EQ(ClosePortByName("COM1"), 0);
    EXPECT_FALSE(WaitingForDevice(port));
    std::filesystem::remove(std::filesystem::path(map.Directory()) / "COM1");
    EXPECT_EQ(OpenOperationsPort(&opened), kPortMissing);
}

TEST_F(PortLossTest, ARescanAddsThePortsThatAppearedAndKeepsTheKnownOnes) {
    port->baudIndex = kBaudIndex19200;
    SetTerminalPort(port);
    map.AddPty("COM2");
    EXPECT_EQ(GetPortByName("COM2"), nullptr);
    EXPECT_EQ(AddAppearedPorts(), 0);
    PortRecord* added = GetPortByName("COM2");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->baudIndex, 5);  // the defaults
    EXPECT_EQ(GetPortByName("COM1"), port);
    EXPECT_EQ(port->baudIndex, kBaudIndex19200);
    EXPECT_EQ(GetTerminalPort(), port);
    char text[kScanTextLength + 1];
    EXPECT_EQ(GetPortNamesText(text, kScanTextLength), 0);
    EXPECT_STREQ(text, "COM1;COM2;");

    // A port whose device has gone from the map keeps its record and its selection.
    std::filesystem::remove(std::filesystem::path(map.Directory()) / "COM1");
    EXPECT_EQ(AddAppearedPorts(), 0);
    EXPECT_EQ(GetPortByName("COM1"), port);
    EXPECT_EQ(GetTerminalPort(), port);
    EXPECT_EQ(GetPortNamesText(text, kScanTextLength), 0);
    EXPECT_STREQ(text, "COM2;");
}

}  // namespace
}  // namespace ztk::testing
