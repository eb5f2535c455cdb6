// The port layer on pseudo-terminal pairs, under an in-process tarq host: the port list and
// its scan, selections, old names and channel numbers; opening, configuring and closing; writes,
// reads with deadlines and Ctrl+Break, and a failed device ending them; cancel I/O and the drain
// before ZTK2's own cancels; the status query; test mode and its dumps. The platform's fault
// injection and a UART stand-in show what a pty cannot do.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/helpers.h"
#include "host/memory.h"
#include "host_fixture.h"
#include "ioctl_spy.h"
#include "ports/baud_table.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "ports/test_mode.h"
#include "pty_fixture.h"
#include "serial_devices.h"
#include "serial_faults.h"
#include "system_calls.h"
#include "uart_stand_in.h"

namespace ztk::testing {
namespace {

constexpr int kHostCodeBase = 100000;  // tarq's code for a Windows error: base + the error

class PortsTest : public HostTest {
protected:
    // Enters a pty under each name, then starts the library, which builds its port list.
    void StartWith(std::initializer_list<const char*> names) {
        for (const char* name : names) pty[name] = &map.AddPty(name);
        ASSERT_TRUE(StartHost());
    }

    PortRecord* Open(const char* name) {
        PortRecord* port = nullptr;
        EXPECT_EQ(OpenPortByName(name, &port), 0);
        return port;
    }

    static std::uint32_t TicksFromNow(int ticks) { return ::TickCount() + static_cast<std::uint32_t>(ticks); }

    std::vector<std::string> ListedNames() {
        std::vector<std::string> names;
        for (PortRecord* port = ports.list; port; port = port->next) names.emplace_back(port->name);
        return names;
    }

    DeviceMap map;
    std::map<std::string, PtyPair*> pty;
};

// The far end sends `bytes` after `delay`, while the test's thread waits in the library.
class LateSender {
public:
    LateSender(PtyPair& pty, std::string bytes, std::chrono::milliseconds delay)
        : thread_([&pty, bytes, delay] {
              std::this_thread::sleep_for(delay);
              pty.Send(bytes);
          }) {}
    ~LateSender() { thread_.join(); }

private:
    std::thread thread_;
};

// The far end hangs up once `ready` says so, from another thread. Should the library still wait
// two seconds later, Ctrl+Break ends the wait, so that a failing test fails rather than hangs.
class HangUpWhen {
public:
    template <typename Ready>
    HangUpWhen(PtyPair& far, Ready ready)
        : thread_([this, &far, ready] {
              const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
              while (!ready() && std::chrono::steady_clock::now() < give_up)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              far.CloseMaster();
              const auto rescue = std::chrono::steady_clock::now() + std::chrono::seconds(2);
              while (!ended_ && std::chrono::steady_clock::now() < rescue)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              if (!ended_) DesktopSetKeyDown(VK_CANCEL, 1);
          }) {}
    ~HangUpWhen() {
        ended_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

// --- The port list --------------------------------------------------------------------------

TEST_F(PortsTest, TheListFollowsTheRegistryAndKeepsItsScanText) {
    StartWith({"COM3", "COM1"});
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"COM1", "COM3"}));
    EXPECT_EQ(RegisteredPortCount(), 2);
    char text[kScanTextLength + 1];
    EXPECT_EQ(GetPortNamesText(text, kScanTextLength), 0);
    EXPECT_STREQ(text, "COM1;COM3;");
    EXPECT_EQ(GetPortNamesText(text, 9), kStringTooLong);
    EXPECT_STREQ(text, "");

    EXPECT_EQ(GetPortByName("com3"), GetPortByIndex(1));
    EXPECT_EQ(GetPortByIndex(2), nullptr);
    EXPECT_EQ(GetPortByIndex(-1), nullptr);
    EXPECT_EQ(GetPortByName("COM2"), nullptr);

    const PortRecord* port = GetPortByName("COM1");
    EXPECT_STREQ(port->name2, "COM1");
    EXPECT_STREQ(port->name3, "COM1");
    EXPECT_EQ(port->baudIndex, 5);
    EXPECT_EQ(port->twoStopBits, 1);
    EXPECT_EQ(port->eightDataBits, 1);
    EXPECT_EQ(port->echo, 1);
    EXPECT_EQ(port->bufferSize, 4096);
    EXPECT_EQ(port->parity | port->inputHandshake | port->outputHandshake | port->terminalEOL | port->rtsOff, 0);
}

TEST_F(PortsTest, AValueTooLongForItsBufferEndsTheScan) {
    map.Link("COM1", "/dev/null");
    map.Link("COM2", "/dev/null");
    map.Link("COMX" + std::string(60, 'x'), "/dev/null");  // 64 characters
    map.Link("COMZ", "/dev/null");
    ASSERT_TRUE(StartHost());
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"COM1", "COM2"}));
    EXPECT_EQ(RegisteredPortCount(), 2);
}

TEST_F(PortsTest, NamesThatDoNotFitTheTextAreCountedButEndTheList) {
    for (int i = 1; i <= 300; ++i) map.Link("COM" + std::to_string(i), "/dev/null");
    ASSERT_TRUE(StartHost());
    EXPECT_EQ(RegisteredPortCount(), 300);
    const std::vector<std::string> names = ListedNames();
    ASSERT_FALSE(names.empty());
    std::size_t length = 0;
    for (const std::string& name : names) length += name.size() + 1;
    EXPECT_EQ(length, std::strlen(ports.scanText));
    EXPECT_LT(names.size(), 300u);
    EXPECT_EQ(names.back(), "COM" + std::to_string(names.size()));

    char small[11];
    int count = 0;
    ScanPortNames(small, 10, &count);
    EXPECT_STREQ(small, "COM1;COM2;");
    EXPECT_EQ(count, 300);
}

TEST_F(PortsTest, NoRegisteredPortsGiveAnEmptyList) {
    ASSERT_TRUE(StartHost());
    EXPECT_EQ(ports.list, nullptr);
    EXPECT_EQ(RegisteredPortCount(), 0);
    EXPECT_STREQ(ports.scanText, "");
}

TEST_F(PortsTest, DuplicatesAndStrangersAreNoticedAndLeftAlone) {
    map.Link("COM1", "/dev/null");
    map.Link("com1", "/dev/null");
    ASSERT_TRUE(StartHost());
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"COM1"}));
    EXPECT_NE(history.find("BUG: AddZTKPort\r"), std::string::npos);

    PortRecord stranger{};
    DisposeZTKPort(&stranger);
    EXPECT_NE(history.find("BUG: DisposeZTKPort\r"), std::string::npos);
    EXPECT_EQ(ZTKPortIsOpen(nullptr), 0);
    EXPECT_NE(history.find("BUG: ZTKPortIsOpen\r"), std::string::npos);
}

TEST_F(PortsTest, OldNamesAndChannelNumbers) {
    StartWith({"COM1", "COM2"});
    const struct {
        const char* name;
        const char* mapped;
        int replaced;
    } names[] = {{"modem", "COM1", 1}, {"MODEM", "COM1", 1}, {"Modem", "COM1", 1}, {"Printer", "COM2", 1},
                 {"printer", "COM2", 1}, {"Modems", "Modems", 0}, {"COM1", "COM1", 0}};
    for (const auto& c : names) {
        char name[kPortNameSize];
        std::strcpy(name, c.name);
        EXPECT_EQ(MapOldPortName(name), c.replaced) << c.name;
        EXPECT_STREQ(name, c.mapped) << c.name;
    }

    const struct {
        int channel;
        int result;
        const char* name;
    } channels[] = {{0, 0, "COM1"}, {1, 0, "COM2"}, {2, 0, "COM2"}, {-1, 10008, nullptr}, {3, 10008, nullptr}};
    for (const auto& c : channels) {
        PortRecord* port = nullptr;
        EXPECT_EQ(GetPortByChannel(c.channel, &port), c.result) << c.channel;
        EXPECT_EQ(port, c.name ? GetPortByName(c.name) : nullptr) << c.channel;
    }
}

TEST_F(PortsTest, AChannelWhosePortIsNotRegisteredIsNotAvailable) {
    StartWith({"COM1"});
    PortRecord* port = nullptr;
    EXPECT_EQ(GetPortByChannel(2, &port), 10039);
    EXPECT_EQ(port, nullptr);
}

TEST_F(PortsTest, ResetForgetsSelectionsSettingsAndTestMode) {
    StartWith({"COM1", "COM2"});
    PortRecord* port = Open("COM1");
    port->baudIndex = 9;
    port->errorFlags[0] = 0x40;
    SetTerminalPort(port);
    SetOperationsPort(GetPortByName("COM2"));
    SetTestMode(1);
    ASSERT_EQ(TestModeWrite(nullptr, 0, "x", 1), 0);
    const Handle testBuffer = ports.testBuffer;

    EXPECT_EQ(ResetSerialPorts(), 0);
    EXPECT_EQ(GetTerminalPort(), nullptr);
    EXPECT_EQ(GetOperationsPort(), nullptr);
    EXPECT_EQ(GetTestMode(), 0);
    EXPECT_EQ(ports.testBuffer, testBuffer);  // the test buffer outlives test mode
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"COM1", "COM2"}));
    EXPECT_EQ(GetPortByName("COM1")->baudIndex, 5);
    EXPECT_EQ(GetPortByName("COM1")->isOpen, 0);
    // The device was closed: it can be opened again.
    EXPECT_NE(Open("COM1"), nullptr);
}

TEST_F(PortsTest, CloseAllClosesEveryPortAndClearsItsFlags) {
    StartWith({"COM1", "COM2"});
    PortRecord* first = Open("COM1");
    PortRecord* second = Open("COM2");
    first->errorFlags[1] = 8;
    second->errorFlags[0] = 16;
    CloseAllPorts();
    for (PortRecord* port : {first, second}) {
        EXPECT_EQ(port->isOpen, 0);
        EXPECT_EQ(port->handle, nullptr);
        EXPECT_EQ(port->errorFlags[0] | port->errorFlags[1], 0u);
    }
}

// --- Opening, settings and closing ----------------------------------------------------------

TEST_F(PortsTest, OpenConfiguresTheDeviceAndCloseReleasesIt) {
    StartWith({"COM1"});
    PortRecord* port = Open("com1");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->isOpen, 1);
    ASSERT_NE(port->handle, nullptr);
    KernelTermios2 device = DeviceTermios(pty["COM1"]->Path());
    EXPECT_EQ(device.c_ospeed, 9600u);
    EXPECT_NE(device.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(device.c_iflag & (IXON | IXOFF), 0u);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port->handle, &dcb));
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
    EXPECT_EQ(dcb.fTXContinueOnXoff, 1u);
    EXPECT_EQ(dcb.XonLim, 2048);
    EXPECT_EQ(dcb.XoffLim, 819);
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);

    // Opening again changes nothing.
    HANDLE handle = port->handle;
    PortRecord* again = nullptr;
    EXPECT_EQ(OpenPortByName("COM1", &again), 0);
    EXPECT_EQ(again, port);
    EXPECT_EQ(port->handle, handle);

    port->baudIndex = 12;
    port->parity = 1;
    port->eightDataBits = 0;
    port->twoStopBits = 0;
    port->inputHandshake = 1;
    port->outputHandshake = 2;
    port->rtsOff = 1;
    ASSERT_EQ(ApplyPortSettings(port), 0);
    ASSERT_TRUE(GetCommState(port->handle, &dcb));
    EXPECT_EQ(dcb.BaudRate, 256000u);
    EXPECT_EQ(dcb.ByteSize, 7);  // kept, although a pty carries 8 bits
    EXPECT_EQ(dcb.Parity, ODDPARITY);
    EXPECT_EQ(dcb.fParity, 1u);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_HANDSHAKE));
    EXPECT_EQ(dcb.fOutX, 1u);
    EXPECT_EQ(dcb.fInX, 0u);
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
    device = DeviceTermios(pty["COM1"]->Path());
    EXPECT_EQ(device.c_ospeed, 256000u);
    EXPECT_EQ(device.c_cflag & CSTOPB, 0u);
    EXPECT_NE(device.c_iflag & IXON, 0u);

    port->baudIndex = 20;  // not in the table: 9600
    ASSERT_EQ(ApplyPortSettings(port), 0);
    EXPECT_EQ(DeviceTermios(pty["COM1"]->Path()).c_ospeed, 9600u);

    ASSERT_EQ(ReadAvailable(port), 0);  // makes the input buffer
    EXPECT_NE(port->inputBuffer, nullptr);
    EXPECT_EQ(ClosePortByName("COM1"), 0);
    EXPECT_EQ(port->isOpen, 0);
    EXPECT_EQ(port->handle, nullptr);
    EXPECT_EQ(port->inputBuffer, nullptr);
    EXPECT_EQ(ClosePortByName("COM1"), 0);
    EXPECT_EQ(ClosePortByName("COM9"), kUnknownPortName);
    EXPECT_EQ(ApplyPortSettings(port), 0);  // closed: nothing to do
}

TEST_F(PortsTest, OpenFailuresLeaveThePortClosed) {
    StartWith({"COM1"});
    map.Link("COM2", "/nonexistent/ttyUSB9");
    ASSERT_EQ(ResetSerialPorts(), 0);
    PortRecord* port = nullptr;
    EXPECT_EQ(OpenPortByName("COM7", &port), kUnknownPortName);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(OpenPortByName("COM2", &port), kPortMissing);
    EXPECT_EQ(port->isOpen, 0);
    EXPECT_EQ(port->handle, nullptr);

    // Another program holds the device.
    const int other = open(pty["COM1"]->Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(OpenPortByName("COM1", &port), kPortInUse);
    EXPECT_EQ(port->isOpen, 0);
    EXPECT_EQ(port->handle, nullptr);
    close(other);
    EXPECT_EQ(OpenPortByName("COM1", &port), 0);
}

TEST_F(PortsTest, RefusedTimeoutsOrSettingsCloseTheDeviceAgainWithTheHostCode) {
    StartWith({"COM1"});
    for (int fault : {PLATFORM_FAULT_SET_COMM_TIMEOUTS, PLATFORM_FAULT_SET_COMM_STATE}) {
        PlatformSetSerialFault("COM1", fault, ERROR_GEN_FAILURE);
        PortRecord* port = nullptr;
        EXPECT_EQ(OpenPortByName("COM1", &port), kHostCodeBase + ERROR_GEN_FAILURE) << fault;
        EXPECT_EQ(port->isOpen, 0);
        EXPECT_EQ(port->handle, nullptr);
        EXPECT_EQ(port->inputBuffer, nullptr);
        PlatformClearSerialFaults();
        EXPECT_EQ(OpenPortByName("COM1", &port), 0) << "the device was not released";
        EXPECT_EQ(ClosePortByName("COM1"), 0);
    }
}

TEST_F(PortsTest, ADeviceThatRefusesToCloseStaysOpen) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_CLOSE_HANDLE, ERROR_GEN_FAILURE);
    EXPECT_EQ(ClosePortByName("COM1"), kHostCodeBase + ERROR_GEN_FAILURE);
    EXPECT_EQ(port->isOpen, 1);
    EXPECT_NE(port->handle, nullptr);
    PlatformClearSerialFaults();
    EXPECT_EQ(ClosePortByName("COM1"), 0);
}

TEST_F(PortsTest, BufferSizeIsClampedAndTakenFromTheDriver) {
    StartWith({"COM1"});
    PortRecord* port = GetPortByName("COM1");
    const struct {
        std::int64_t asked;
        std::int32_t kept;
    } sizes[] = {{10, 32}, {31, 32}, {32, 32}, {200000000, 100000000}, {100000000, 100000000}, {8192, 8192}};
    for (const auto& size : sizes) {
        EXPECT_EQ(SetBufferSize(port, size.asked), 0);
        EXPECT_EQ(port->bufferSize, size.kept) << size.asked;
    }
    Open("COM1");
    EXPECT_EQ(SetBufferSize(port, 50000), 0);
    COMMPROP properties{};
    ASSERT_TRUE(GetCommProperties(port->handle, &properties));
    EXPECT_EQ(properties.dwCurrentRxQueue, 50000u);
    EXPECT_EQ(port->bufferSize, 50000);
}

TEST(BaudTableTest, RatesAndIndices) {
    const struct {
        std::int32_t rate;
        std::int32_t index;
        int result;
    } rates[] = {{300, 0, 0}, {9600, 5, 0}, {128000, 10, 0}, {256000, 12, 0}, {921600, 14, 0}, {110, 0, 10002},
                 {-1, 0, 10002}};
    for (const auto& r : rates) {
        std::int32_t index = -7;
        EXPECT_EQ(BaudIndexFromRate(r.rate, &index), r.result) << r.rate;
        EXPECT_EQ(index, r.index) << r.rate;
    }
    std::int32_t rate = 0;
    EXPECT_EQ(BaudRateFromIndex(11, &rate), 0);
    EXPECT_EQ(rate, 230400);
    EXPECT_EQ(BaudRateFromIndex(15, &rate), 10002);
    EXPECT_EQ(rate, 9600);
    EXPECT_EQ(BaudRateFromIndex(-1, &rate), 10002);
    EXPECT_EQ(ValidBaudIndex(14), 14);
    EXPECT_EQ(ValidBaudIndex(20), 5);
}

// --- Selections and the terminal port -------------------------------------------------------

TEST_F(PortsTest, MakingTheTerminalPortReadyOpensItOrSaysWhyNot) {
    StartWith({"COM1"});
    map.Link("COM2", "/nonexistent/ttyUSB9");
    ASSERT_EQ(ResetSerialPorts(), 0);
    PortRecord* ready = reinterpret_cast<PortRecord*>(1);
    EXPECT_EQ(MakeTerminalPortReady(0, &ready), 10036);
    EXPECT_EQ(ready, nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(MakeTerminalPortReady(1, &ready), 10036);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ZTK2 Error");

    SetTerminalPort(GetPortByName("COM1"));
    EXPECT_EQ(GetTerminalPort(), GetPortByName("COM1"));
    EXPECT_EQ(MakeTerminalPortReady(1, &ready), 0);
    EXPECT_EQ(ready, GetPortByName("COM1"));
    EXPECT_EQ(ready->isOpen, 1);
    EXPECT_EQ(MakeTerminalPortReady(1, &ready), 0);

    SetTerminalPort(GetPortByName("COM2"));
    EXPECT_EQ(MakeTerminalPortReady(1, &ready), kPortMissing);
    EXPECT_EQ(ready, nullptr);
    EXPECT_EQ(boxes.size(), 2u);
}

// --- Writes ---------------------------------------------------------------------------------

TEST_F(PortsTest, EveryByteArrivesUnchanged) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(WriteChars(port, 0, all.data(), all.size()), 0);
    EXPECT_EQ(port->writeOverlapped.hEvent, nullptr);
    EXPECT_EQ(pty["COM1"]->Receive(all.size()), all);
    EXPECT_EQ(WriteChars(port, 0, "", 0), 0);
    EXPECT_EQ(StartWrite(port, "", 0), 0);
    EXPECT_EQ(port->writeOverlapped.hEvent, nullptr);  // nothing started
    EXPECT_EQ(StartWrite(port, "x", 4294967296ull), kWriteTooLong);
}

TEST_F(PortsTest, AWriteThatStaysPendingIsPolledToCompletion) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, 3);
    ASSERT_EQ(StartWrite(port, "held", 4), 0);
    int done = -1;
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_EQ(PollWrite(port, &done), 0);
        EXPECT_EQ(done, 0);
        EXPECT_NE(port->writeOverlapped.hEvent, nullptr);
    }
    EXPECT_EQ(PollWrite(port, &done), 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(port->writeOverlapped.hEvent, nullptr);
    EXPECT_EQ(pty["COM1"]->Receive(4), "held");

    // A waiting write collects its write once a second: three looks show it goes on looking
    // without making the test wait for fifty of them.
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, 3);
    EXPECT_EQ(WriteChars(port, 0, "later", 5), 0);
    EXPECT_EQ(pty["COM1"]->Receive(5), "later");
}

TEST_F(PortsTest, AWriteStartedWhileAnotherRunsWaitsForItAndKeepsTheOrder) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
    static const char kChunk[] = "chunk;";
    ASSERT_EQ(StartWrite(port, kChunk, 6), 0);  // a transfer's chunk, polled at idle
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, 0);
    });
    EXPECT_EQ(WriteChars(port, 0, "key", 3), 0);  // a typed key
    release.join();
    EXPECT_EQ(pty["COM1"]->Receive(9), "chunk;key");
    int done = 0;
    EXPECT_EQ(PollWrite(port, &done), 0);
    EXPECT_EQ(done, 1);
}

// Mended: a write given up purged the port's input too, and with it what had been received and
// not yet read, which had nothing to do with the write.
TEST_F(PortsTest, AbortOrDeadlineWhileWritingGivesUpTheOutputAndKeepsTheInput) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    pty["COM1"]->Send("answer");
    ASSERT_TRUE(pty["COM1"]->WaitQueued(6));
    ASSERT_EQ(ReadAvailable(port), 6);
    pty["COM1"]->Send("more");
    ASSERT_TRUE(pty["COM1"]->WaitQueued(4));
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
    EXPECT_EQ(WriteChars(port, TicksFromNow(3), "late", 4), kWriteTimeout);
    EXPECT_EQ(port->writeOverlapped.hEvent, nullptr);

    ASSERT_EQ(StartWrite(port, "first", 5), 0);
    DesktopTapKey(VK_CANCEL);
    EXPECT_EQ(WriteChars(port, 0, "second", 6), kUserAbort);  // ends the wait for the first
    EXPECT_EQ(port->writeOverlapped.hEvent, nullptr);
    PlatformClearSerialFaults();
    EXPECT_EQ(pty["COM1"]->Receive(1, std::chrono::milliseconds(50)), "");
    char got[10] = {};
    std::uint64_t count = sizeof got;
    EXPECT_EQ(ReadChars(port, TicksFromNow(60), got, &count), 0);
    EXPECT_EQ(std::string(got, count), "answermore");
}

// --- Reads ----------------------------------------------------------------------------------

TEST_F(PortsTest, ReadsTakeWhatCameWaitForTheRestAndStopAtTheDeadline) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    PtyPair& far = *pty["COM1"];
    char buffer[16] = {};
    std::uint64_t count = 0;
    EXPECT_EQ(ReadChars(port, 0, buffer, &count), 0);

    far.Send("ab");
    {
        LateSender later(far, "cd", std::chrono::milliseconds(40));
        count = 4;
        EXPECT_EQ(ReadChars(port, TicksFromNow(60), buffer, &count), 0);
    }
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");

    far.Send("efg");
    count = 5;
    EXPECT_EQ(ReadChars(port, TicksFromNow(3), buffer, &count), kReadTimeout);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(buffer, 3), "efg");

    far.Send("hijkl");
    ASSERT_TRUE(far.WaitQueued(5));
    count = 2;
    EXPECT_EQ(ReadChars(port, 0, buffer, &count), 0);
    EXPECT_EQ(std::string(buffer, 2), "hi");
    EXPECT_EQ(port->inputCount, 3);  // the rest waits in the input buffer
    count = 3;
    EXPECT_EQ(ReadChars(port, 0, buffer, &count), 0);
    EXPECT_EQ(std::string(buffer, 3), "jkl");
}

TEST_F(PortsTest, APassedDeadlineEndsAReadBeforeItTakesWaitingBytes) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    pty["COM1"]->Send("xy");
    ASSERT_TRUE(pty["COM1"]->WaitQueued(2));
    tarq::HoldTickCount(1000);
    char buffer[4];
    std::uint64_t count = 2;
    EXPECT_EQ(ReadChars(port, 999, buffer, &count), kReadTimeout);
    EXPECT_EQ(count, 0u);
    count = 2;
    EXPECT_EQ(ReadChars(port, 0, buffer, &count), 0);  // no clock check within 6 ticks
    EXPECT_EQ(std::string(buffer, 2), "xy");
}

TEST_F(PortsTest, AReadWhoseDeadlineLiesBeyondTheClocksWrapWaitsForIt) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    tarq::StartTickCountAt(4294967295u - 5);  // 100 ms before the counter wraps to 0
    char buffer[4];
    std::uint64_t count = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadChars(port, TicksFromNow(18), buffer, &count), kReadTimeout);  // 300 ms
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    EXPECT_LT(::TickCount(), 1000u) << "the clock has wrapped";
}

// A read that times out while the driver reports received bytes lost (its buffer full, or the
// device's own overrun) says so in the history, once for each loss; a time-out without one, or
// a loss already told, adds nothing to the time-out.
TEST_F(PortsTest, AReadThatTimesOutAfterTheDriverLostBytesSaysSoOnce) {
    pty["COM1"] = &map.AddPty("COM1");
    UartStandIn uart;  // the driver's counters, before the port opens
    ASSERT_TRUE(StartHost());
    PortRecord* port = Open("COM1");
    const std::string told =
        "Bytes received on COM1 were lost: its input overran while they waited to be read. Give the port a larger "
        "buffer (ZTK2 buffer=100000) or a handshake (ZTK2 in=1 or in=2).\r";
    struct Case {
        int serial_icounter_struct::*counter;  // what the driver counts, or none
        std::string notice;
    };
    const Case cases[] = {{nullptr, ""},
                          {&serial_icounter_struct::overrun, told},
                          {nullptr, ""},
                          {&serial_icounter_struct::buf_overrun, told},
                          {&serial_icounter_struct::frame, ""}};
    for (const Case& c : cases) {
        if (c.counter) UartQueue::counters.*c.counter += 2;
        history.clear();
        char buffer[4];
        std::uint64_t count = 4;
        EXPECT_EQ(ReadChars(port, TicksFromNow(3), buffer, &count), kReadTimeout);
        EXPECT_EQ(history, c.notice);
    }
    // Kept for the status query all the same.
    EXPECT_EQ(GetErrorFlags(port, 0), 0x0001u | 0x0020u | 0x0040u);
}

TEST_F(PortsTest, CtrlBreakEndsAWaitingRead) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    DesktopSetKeyDown(VK_CANCEL, 1);
    char buffer[4];
    std::uint64_t count = 3;
    EXPECT_EQ(ReadChars(port, 0, buffer, &count), kUserAbort);
    EXPECT_EQ(count, 0u);
    DesktopSetKeyDown(VK_MENU, 1);  // Alt+Break is no abort
    LateSender later(*pty["COM1"], "zz", std::chrono::milliseconds(150));
    count = 2;
    EXPECT_EQ(ReadChars(port, 0, buffer, &count), 0);
    EXPECT_EQ(std::string(buffer, 2), "zz");
}

TEST_F(PortsTest, ReadsThatGoPendingAreCancelledWithoutLosingAByte) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_READS_PEND, 1);
    EXPECT_EQ(ReadAvailable(port), 0);
    EXPECT_EQ(port->readOverlapped.hEvent, nullptr);
    {
        LateSender later(*pty["COM1"], "hello", std::chrono::milliseconds(30));
        char buffer[5];
        std::uint64_t count = 5;
        EXPECT_EQ(ReadChars(port, TicksFromNow(60), buffer, &count), 0);
        EXPECT_EQ(std::string(buffer, count), "hello");
    }
}

// The system's reads, counted; the first `empty` of them find nothing although bytes are
// queued, so that bytes arrive while a read is pending.
std::atomic<int> readCalls{0};
std::atomic<int> emptyReads{0};
ssize_t CountingRead(int fd, void* buffer, size_t size) {
    ++readCalls;
    if (emptyReads > 0) {
        --emptyReads;
        errno = EAGAIN;
        return -1;
    }
    return ::read(fd, buffer, size);
}

class CountedReads {
public:
    CountedReads() {
        readCalls = 0;
        PlatformSetSystemCall("read", reinterpret_cast<void*>(&CountingRead));
    }
    ~CountedReads() {
        PlatformSetSystemCall("read", nullptr);
        emptyReads = 0;
    }
};

// A waiting read sleeps in the system until input comes or the next clock and keyboard check:
// it still ends with 134 once its deadline has passed (within the 6 ticks between checks) and
// as soon as Ctrl+Break is seen, yet asks the system for a read only to start and to sleep: the
// read it sleeps on stays under way from one check (a tenth of a second) to the next.
TEST_F(PortsTest, AWaitingReadSleepsYetEndsOnTimeAtItsDeadlineOrAtCtrlBreak) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    char buffer[4];
    for (const bool pressBreak : {false, true}) {
        SCOPED_TRACE(pressBreak ? "Ctrl+Break" : "deadline");
        std::thread press;
        if (pressBreak)
            press = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                DesktopSetKeyDown(VK_CANCEL, 1);
            });
        const unsigned long long requestsBefore = PlatformSerialReadRequests();
        const std::uint32_t deadline = pressBreak ? 0 : TicksFromNow(30);  // 500 ms, five checks
        const auto start = std::chrono::steady_clock::now();
        std::uint64_t count = 3;
        const int result = ReadChars(port, deadline, buffer, &count);
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (press.joinable()) press.join();
        DesktopSetKeyDown(VK_CANCEL, 0);
        EXPECT_EQ(result, pressBreak ? kUserAbort : kReadTimeout);
        EXPECT_EQ(count, 0u);
        if (!pressBreak) {
            EXPECT_LE(static_cast<std::int32_t>(deadline - ::TickCount()), 0);
        }
        EXPECT_GE(waited.count(), pressBreak ? 100 : 450);
        EXPECT_LT(waited.count(), pressBreak ? 1000 : 1500);
        // One attempt that finds nothing and the read that sleeps; a read started afresh at every
        // check makes one more per check, and a loop that sleeps a millisecond at a time hundreds.
        EXPECT_LE(PlatformSerialReadRequests() - requestsBefore, 3u) << waited.count() << " ms";
    }
    // A byte that comes while the read sleeps is taken, and nothing is lost or doubled.
    LateSender later(*pty["COM1"], "ok!", std::chrono::milliseconds(30));
    std::uint64_t count = 3;
    EXPECT_EQ(ReadChars(port, TicksFromNow(120), buffer, &count), 0);
    EXPECT_EQ(std::string(buffer, count), "ok!");
}

// A large read that has to wait asks the system once for all it still needs, straight into its
// destination: bytes that come in pieces over several checks of the clock need no further
// request. At its deadline it keeps what came, and the next read starts after it.
TEST_F(PortsTest, ALargeReadWaitsForAllItNeedsInOneRequestAndKeepsWhatCameAtItsDeadline) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    PtyPair& far = *pty["COM1"];
    std::string sent(6000, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>((i * 13 + i / 255) & 0xFF);
    std::string got(5000, '\0');
    {
        const unsigned long long requestsBefore = PlatformSerialReadRequests();
        std::thread sender([&far, &sent] {
            for (std::size_t at = 0; at < 5000; at += 1000) {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                far.Send(sent.substr(at, 1000));
            }
        });
        std::uint64_t count = got.size();
        EXPECT_EQ(ReadChars(port, TicksFromNow(300), got.data(), &count), 0);
        sender.join();
        EXPECT_EQ(count, got.size());
        EXPECT_TRUE(got == sent.substr(0, 5000));
        // One attempt that finds nothing, and the read that waits.
        EXPECT_LE(PlatformSerialReadRequests() - requestsBefore, 2u);
    }
    far.Send(sent.substr(5000, 600));
    std::uint64_t count = got.size();
    EXPECT_EQ(ReadChars(port, TicksFromNow(15), got.data(), &count), kReadTimeout);
    EXPECT_EQ(count, 600u);
    EXPECT_TRUE(got.substr(0, 600) == sent.substr(5000, 600));
    EXPECT_EQ(port->readOverlapped.hEvent, nullptr);
    far.Send(sent.substr(5600));
    count = 400;
    EXPECT_EQ(ReadChars(port, TicksFromNow(60), got.data(), &count), 0);
    EXPECT_TRUE(got.substr(0, 400) == sent.substr(5600));
}

TEST_F(PortsTest, BytesThatCompleteAPendingReadAreKept) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_READS_PEND, 1);
    // 1: they come before the first look at the pending read; 2: only at its cancel.
    for (int missed : {1, 2}) {
        pty["COM1"]->Send("xy");
        ASSERT_TRUE(pty["COM1"]->WaitQueued(2));
        CountedReads counted;
        emptyReads = missed;
        EXPECT_EQ(ReadAvailable(port), 2) << missed;
        EXPECT_EQ(std::string(port->inputBuffer, 2), "xy");
        EXPECT_EQ(port->readOverlapped.hEvent, nullptr);
        port->inputCount = 0;
    }
}

// A read waiting on a device that fails (the far end hangs up) ends at once with the failure,
// keeping what it took: with a deadline or without, through the input buffer or straight into
// a large destination, and also where reads on the dead device find nothing rather than fail
// (Wine's go pending): then the device's status shows the failure.
TEST_F(PortsTest, AFailedDeviceEndsAWaitingReadWithItsFailure) {
    struct Case {
        const char* name;
        std::uint64_t wanted;
        bool deadline;
        bool readsFindNothing;
    };
    const Case cases[] = {
        {"COM1", 16, false, false}, {"COM2", 16, true, false}, {"COM3", 4096, false, false},
        {"COM4", 4096, true, false}, {"COM5", 16, false, true},  {"COM6", 4096, true, true},
    };
    StartWith({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair& far = *pty[c.name];
        PortRecord* port = Open(c.name);
        far.Send("ab");
        ASSERT_TRUE(far.WaitQueued(2));
        std::vector<char> buffer(c.wanted);
        std::uint64_t count = c.wanted;
        int result = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            CountedReads counted;
            HangUpWhen gone(far, [&far, &c] {
                if (far.QueuedAtSlave() != 0) return false;
                if (c.readsFindNothing) emptyReads = 1 << 30;
                return true;
            });
            result = ReadChars(port, c.deadline ? TicksFromNow(600) : 0, buffer.data(), &count);
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result, kHostCodeBase + ERROR_GEN_FAILURE);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(std::string(buffer.data(), 2), "ab");
        EXPECT_LT(waited, std::chrono::milliseconds(1500));
        EXPECT_EQ(port->readOverlapped.hEvent, nullptr);
    }
}

// The same for a write the line cannot take: the far end reads nothing, then hangs up. Also
// where the write on the dead device neither ends nor fails but stays pending (Wine's on a pty):
// then the device's status shows the failure.
TEST_F(PortsTest, AFailedDeviceEndsAWaitingWriteWithItsFailure) {
    struct Case {
        const char* name;
        bool deadline;
        bool writeStaysPending;
    };
    const Case cases[] = {{"COM1", false, false}, {"COM2", true, false}, {"COM3", false, true}, {"COM4", true, true}};
    StartWith({"COM1", "COM2", "COM3", "COM4"});
    const std::string block(256 * 1024, 'w');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair& far = *pty[c.name];
        PortRecord* port = Open(c.name);
        if (c.writeStaysPending) PlatformSetSerialFault(c.name, PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
        int result = 0;
        {
            HangUpWhen gone(far, [&far, &c] { return c.writeStaysPending || far.QueuedAtMaster() > 0; });
            result = WriteChars(port, c.deadline ? TicksFromNow(600) : 0, block.data(), block.size());
        }
        EXPECT_EQ(result, kHostCodeBase + ERROR_GEN_FAILURE);
        EXPECT_EQ(port->writeOverlapped.hEvent, nullptr);
    }
    PlatformClearSerialFaults();
}

std::atomic<int> queueCountQueries{0};  // FIONREAD: the first system call of a status query

int CountingIoctl(int fd, unsigned long request, void* argument) {
    if (request == FIONREAD) ++queueCountQueries;
    return ::ioctl(fd, request, argument);
}

// A write that waits looks for Ctrl+Break and its deadline ten times a second; the device is
// asked for its status only once a second, so those looks cost the write no system call.
TEST_F(PortsTest, AWaitingWriteDoesNotAskTheDeviceAtEveryLook) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
    queueCountQueries = 0;
    PlatformSetSystemCall("ioctl", reinterpret_cast<void*>(&IoctlThrough<&CountingIoctl>));
    EXPECT_EQ(WriteChars(port, TicksFromNow(30), "held", 4), kWriteTimeout);  // five looks
    PlatformSetSystemCall("ioctl", nullptr);
    PlatformClearSerialFaults();
    EXPECT_EQ(queueCountQueries, 0);
}

TEST_F(PortsTest, ReadingAMegabyteByteByByteMakesOneSystemReadPerKilobyte) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    constexpr std::size_t kTotal = 1 << 20;
    std::string sent(kTotal, '\0');
    for (std::size_t i = 0; i < kTotal; ++i) sent[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    PtyPair& far = *pty["COM1"];
    // Far more than the input queue holds: the line holds the far end back meanwhile.
    std::thread writer([&] { far.Send(sent); });
    std::string got(kTotal, '\0');
    {
        const unsigned long long requestsBefore = PlatformSerialReadRequests();
        for (std::size_t i = 0; i < kTotal; ++i) {
            // Each system read should find a full kilobyte: wait for the pty to hold one.
            if (port->inputCount == 0) {
                ASSERT_TRUE(far.WaitQueued(static_cast<int>(std::min<std::size_t>(1024, kTotal - i))));
            }
            std::uint64_t count = 1;
            ASSERT_EQ(ReadChars(port, 0, &got[i], &count), 0);
        }
        EXPECT_LE(PlatformSerialReadRequests() - requestsBefore, kTotal / 1024);
    }
    writer.join();
    EXPECT_TRUE(got == sent);
}

TEST_F(PortsTest, CancelEmptiesTheInputBufferAndBothQueues) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    PtyPair& far = *pty["COM1"];
    far.Send("abc");
    ASSERT_TRUE(far.WaitQueued(3));
    ASSERT_EQ(ReadAvailable(port), 3);
    far.Send("def");
    ASSERT_TRUE(far.WaitQueued(3));
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
    ASSERT_EQ(StartWrite(port, "out", 3), 0);
    port->errorFlags[0] = 1;

    CancelPortIO(port);
    EXPECT_EQ(port->inputCount, 0);
    EXPECT_EQ(port->writeOverlapped.hEvent, nullptr);
    EXPECT_EQ(port->errorFlags[0], 1u);
    DWORD errors = 0;
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(port->handle, &errors, &status));
    EXPECT_EQ(status.cbInQue, 0u);
    EXPECT_EQ(status.cbOutQue, 0u);
    PlatformClearSerialFaults();
    EXPECT_EQ(far.Receive(1, std::chrono::milliseconds(50)), "");
    char buffer[4];
    std::uint64_t count = 1;
    EXPECT_EQ(ReadChars(port, TicksFromNow(1), buffer, &count), kReadTimeout);
    EXPECT_EQ(count, 0u);

    CancelPortIOAndClearFlags(port);
    EXPECT_EQ(port->errorFlags[0], 0u);
}

// --- What was written reaches the line ------------------------------------------------------

// A completed write has only handed its bytes to the device. However ZTK2 ends a port's I/O on
// its own, the far end can still read them later; on a pty, where everything written is sent,
// not even the user's clearing takes them back.
TEST_F(PortsTest, EveryCancelLetsTheFarEndReadLateWhatWasWritten) {
    struct Case {
        const char* how;
        void (*end)(PortRecord*);
    };
    const Case cases[] = {
        {"closing the port", [](PortRecord* port) { ClosePortByName(port->name); }},
        {"closing every port", [](PortRecord*) { CloseAllPorts(); }},
        {"new settings", [](PortRecord* port) { DrainAndCancelPortIOAndClearFlags(port); }},
        {"the user's clearing", [](PortRecord* port) { CancelPortIOAndClearFlags(port); }},
    };
    StartWith({"COM1"});
    std::string sent(8000, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i % 251);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        PortRecord* port = Open("COM1");
        ASSERT_EQ(WriteChars(port, 0, sent.data(), sent.size()), 0);
        c.end(port);
        EXPECT_TRUE(pty["COM1"]->Receive(sent.size()) == sent);
    }
}

TEST_F(PortsTest, ClosingWaitsForAWriteStillUnderWay) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, 3);
    ASSERT_EQ(StartWrite(port, "chunk", 5), 0);
    EXPECT_EQ(ClosePortByName("COM1"), 0);
    EXPECT_EQ(port->isOpen, 0);
    EXPECT_EQ(pty["COM1"]->Receive(5), "chunk");
}

// A device with a transmit queue: closing waits while it sends, then clears nothing.
TEST_F(PortsTest, ClosingAUartWaitsUntilItHasSentItsQueue) {
    UartStandIn uart;
    StartWith({"COM1"});
    Open("COM1");
    UartQueue::unsent = 300;
    UartQueue::sentPerQuery = 100;
    EXPECT_EQ(ClosePortByName("COM1"), 0);
    EXPECT_EQ(UartQueue::unsent, 0);
    EXPECT_GE(UartQueue::queries, 4);
    EXPECT_EQ(UartQueue::outputFlushes, 0);
}

// A queue that does not move (a line held by flow control) is waited for as long as its bytes
// need at the line's rate plus a second, then cleared: 300 bytes at 9600 baud, 8N1, are 19
// ticks, so the wait still runs 70 ticks on and has ended 90 ticks on.
TEST_F(PortsTest, AUartThatStopsSendingIsClearedOnceItsBytesHadTimeAndASecondMore) {
    UartStandIn uart;
    StartWith({"COM1"});
    Open("COM1");
    UartQueue::unsent = 300;
    const std::uint32_t start = ::TickCount() + 1000;
    tarq::HoldTickCount(start);
    int flushesWhileHeld = -1;
    std::thread clock([&] {
        const auto waitForQueries = [](int more) {
            const int target = UartQueue::queries + more;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (UartQueue::queries < target && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        waitForQueries(3);
        tarq::HoldTickCount(start + 70);
        waitForQueries(3);
        flushesWhileHeld = UartQueue::outputFlushes;
        tarq::HoldTickCount(start + 90);
    });
    EXPECT_EQ(ClosePortByName("COM1"), 0);
    clock.join();
    EXPECT_EQ(flushesWhileHeld, 0);
    EXPECT_EQ(UartQueue::outputFlushes, 1);
}

// Ctrl+Break ends the wait at once: the queue is cleared and a write still held is aborted.
TEST_F(PortsTest, CtrlBreakEndsTheWaitBeforeAClose) {
    UartStandIn uart;
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    UartQueue::unsent = 300;
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
    ASSERT_EQ(StartWrite(port, "held", 4), 0);
    DesktopSetKeyDown(VK_CANCEL, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ClosePortByName("COM1"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(UartQueue::outputFlushes, 1);
    PlatformClearSerialFaults();
    EXPECT_EQ(pty["COM1"]->Receive(4, std::chrono::milliseconds(50)), "");
}

// A drain that gave up (here by Ctrl+Break, as a stopped send at quit does by its time) has
// waited for those bytes: the close after it purges at once. A write since earns a new drain.
TEST_F(PortsTest, AfterADrainGaveUpOnlyNewBytesAreWaitedForAgain) {
    const struct {
        const char* how;
        bool writtenSince;
    } cases[] = {{"nothing written since", false}, {"a write since", true}};
    StartWith({"COM1"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        UartStandIn uart;
        PortRecord* port = Open("COM1");
        UartQueue::unsent = 300;
        DesktopSetKeyDown(VK_CANCEL, 1);
        EXPECT_FALSE(DrainOutput(port));
        DesktopSetKeyDown(VK_CANCEL, 0);
        GetAsyncKeyState(VK_CANCEL);
        if (c.writtenSince) {
            ASSERT_EQ(WriteChars(port, 0, "x", 1), 0);
        }
        UartQueue::sentPerQuery = 100;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ClosePortByName("COM1"), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_EQ(UartQueue::outputFlushes, c.writtenSince ? 0 : 1);
        pty["COM1"]->Receive(1, std::chrono::milliseconds(50));
    }
}

// --- Status and error flags -----------------------------------------------------------------

TEST_F(PortsTest, TheStatusQueryMapsEveryLineErrorFlag) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    const struct {
        DWORD windows;
        std::int32_t status;
    } flags[] = {{CE_RXOVER, 0x0001}, {CE_BREAK, 0x0008}, {CE_RXPARITY, 0x0010}, {CE_OVERRUN, 0x0020},
                 {CE_FRAME, 0x0040},  {CE_DNS, 0x0100},   {CE_IOE, 0x0200},      {CE_MODE, 0x0400},
                 {CE_OOP, 0x0800},    {CE_PTO, 0x1000},   {CE_TXFULL, 0x2000},   {0x4000 | 0x0080 | 0x0020, 0}};
    std::int32_t all = 0;
    DWORD allWindows = 0;
    for (const auto& flag : flags) {
        PlatformSetSerialFault("COM1", PLATFORM_FAULT_LINE_ERRORS, flag.windows);
        std::int32_t answers[6] = {-1, -1, -1, -1, -1, -1};
        int ctsError = -1;
        ASSERT_EQ(QueryPortStatus(port, answers, &ctsError), 0);
        EXPECT_EQ(ctsError, 0);
        EXPECT_EQ(answers[0], flag.status) << std::hex << flag.windows;
        EXPECT_EQ(answers[1] | answers[2] | answers[3] | answers[4] | answers[5], 0);
        all |= flag.status;
        allWindows |= flag.windows;
    }
    EXPECT_EQ(static_cast<std::int32_t>(LineStatusFlags(allWindows)), all);
    std::int32_t answers[6];
    int ctsError = 0;
    ASSERT_EQ(QueryPortStatus(port, answers, &ctsError), 0);
    EXPECT_EQ(answers[0], 0);  // the query cleared them
}

TEST_F(PortsTest, TheStatusQueryReportsCtsAWriteUnderWayAndFailures) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    std::int32_t answers[6];
    int ctsError = 0;
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_CTS, 1);
    ASSERT_EQ(QueryPortStatus(port, answers, &ctsError), 0);
    EXPECT_EQ(answers[4], 1);
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_CTS, 0);
    ASSERT_EQ(QueryPortStatus(port, answers, &ctsError), 0);
    EXPECT_EQ(answers[4], 0);

    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, 2);
    ASSERT_EQ(StartWrite(port, "abc", 3), 0);
    ASSERT_EQ(QueryPortStatus(port, answers, &ctsError), 0);
    EXPECT_EQ(answers[3], 1);
    ASSERT_EQ(QueryPortStatus(port, answers, &ctsError), 0);
    EXPECT_EQ(answers[3], 1);
    ASSERT_EQ(QueryPortStatus(port, answers, &ctsError), 0);
    EXPECT_EQ(answers[3], 0);  // finished, and its event closed
    EXPECT_EQ(port->writeOverlapped.hEvent, nullptr);

    PlatformSetSerialFault("COM1", PLATFORM_FAULT_CTS, 1);
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_MODEM_STATUS, ERROR_NOT_SUPPORTED);
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_LINE_ERRORS, CE_FRAME);
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, 1);
    ASSERT_EQ(StartWrite(port, "d", 1), 0);
    // Without modem lines the rest is still answered, and the errors are still taken in.
    ASSERT_EQ(QueryPortStatus(port, answers, &ctsError), 0);
    EXPECT_EQ(ctsError, kHostCodeBase + ERROR_NOT_SUPPORTED);
    EXPECT_EQ(answers[0], 0x0040);
    EXPECT_EQ(answers[3], 1);
    EXPECT_EQ(answers[4], 0) << "a line that cannot be read is not on";
}

TEST_F(PortsTest, ErrorFlagsPerChannel) {
    StartWith({"COM1"});
    PortRecord* port = GetPortByName("COM1");
    OrErrorFlags(port, 0, 0x40);
    OrErrorFlags(port, 0, 0x08);
    OrErrorFlags(port, 1, 0x10);
    OrErrorFlags(port, 2, 0xFF);
    EXPECT_EQ(GetErrorFlags(port, 0), 0x48u);
    EXPECT_EQ(GetErrorFlags(port, 1), 0x10u);
    EXPECT_EQ(GetErrorFlags(port, 2), 0u);
    ClearErrorFlags(port);
    EXPECT_EQ(GetErrorFlags(port, 0) | GetErrorFlags(port, 1), 0u);
}

// --- Test mode ------------------------------------------------------------------------------

TEST_F(PortsTest, TestModeRoundTripsThroughTheTestBuffer) {
    ASSERT_TRUE(StartHost());
    SetTestMode(1);
    ASSERT_EQ(TestModeWrite(nullptr, 0, "ABC", 3), 0);
    char buffer[8] = {};
    std::uint64_t count = 2;
    EXPECT_EQ(TestModeRead(nullptr, 0, buffer, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(buffer, 2), "AB");
    count = 5;
    EXPECT_EQ(TestModeRead(nullptr, 0, buffer, &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(buffer[0], 'C');
    count = 5;
    EXPECT_EQ(TestModeRead(nullptr, TicksFromNow(600), buffer, &count), kReadTimeout);
    EXPECT_EQ(count, 0u);
}

TEST_F(PortsTest, WithTestModeOffTheOperationsUseThePort) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    SetTestMode(1);
    ASSERT_EQ(TestModeWrite(port, 0, "buffer", 6), 0);
    SetTestMode(0);
    ASSERT_EQ(TestModeWrite(port, 0, "port", 4), 0);
    EXPECT_EQ(pty["COM1"]->Receive(4), "port");
    pty["COM1"]->Send("in");
    char buffer[2];
    std::uint64_t count = 2;
    EXPECT_EQ(TestModeRead(port, TicksFromNow(60), buffer, &count), 0);
    EXPECT_EQ(std::string(buffer, 2), "in");
    EXPECT_EQ(GetHandleSize(ports.testBuffer), 6);
}

struct DumpCase {
    const char* title;
    std::string contents;
    std::string printed;  // after the size line
};

std::string Lines(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\r";
    return text;
}

TEST_F(PortsTest, DumpsPrintTheBufferAsHexOrText) {
    std::string hexRows;
    std::string longBinary(401, '\x01');
    for (int row = 0; row < 25; ++row) {
        char line[8];
        std::snprintf(line, sizeof line, "%02d: ", row);
        hexRows += line;
        for (int i = 0; i < 16; ++i) hexRows += i < 15 ? "01 " : "01\r";
    }
    const DumpCase cases[] = {
        {"control bytes", std::string("AB\r\n\0", 5), "00: 41 42 0D 0A 00\r"},
        {"a full row and more", std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10", 17),
         "00: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r01: 10\r"},
        {"only the first 400 bytes", longBinary, hexRows},
        {"text of 30 lines", Lines(1, 30), Lines(1, 25)},
        {"text without a last CR", "one\r\ttwo\nthree", "one\r\ttwo\nthree\r"},
    };
    for (const DumpCase& c : cases) {
        ASSERT_TRUE(StartHost());
        history.clear();
        SetTestMode(1);
        ASSERT_EQ(TestModeWrite(nullptr, 0, c.contents.data(), c.contents.size()), 0);
        DumpTestBuffer();
        EXPECT_EQ(history, "Number of bytes in buffer: " + std::to_string(c.contents.size()) + "\r" + c.printed)
            << c.title;
        EXPECT_EQ(GetHandleSize(ports.testBuffer), static_cast<std::int64_t>(c.contents.size())) << c.title;
    }
}

TEST_F(PortsTest, DumpsOfNoOrAnEmptyTestBuffer) {
    ASSERT_TRUE(StartHost());
    history.clear();
    DumpTestBuffer();
    EXPECT_EQ(history, "ZTK2 Test Buffer is NULL.\r");
    SetTestMode(1);
    ASSERT_EQ(TestModeWrite(nullptr, 0, "AB", 2), 0);
    char buffer[2];
    std::uint64_t count = 2;
    ASSERT_EQ(TestModeRead(nullptr, 0, buffer, &count), 0);
    history.clear();
    DumpTestBuffer();
    EXPECT_EQ(history, "Number of bytes in buffer: 0\r");
}

}  // namespace
}  // namespace ztk::testing
