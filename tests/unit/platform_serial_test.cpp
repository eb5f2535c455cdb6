// The POSIX stand-in for the Win32 serial and registry calls, on pseudo-terminals: the device
// map and the registry key it answers, exclusive opening, the DCB over termios, overlapped
// reads and writes, line status, purging with the Windows meaning, and the injected faults.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <future>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pty_fixture.h"
#include "serial_devices.h"
#include "serial_faults.h"
#include "system_calls.h"
#include "uart_stand_in.h"
#include "win32.h"

namespace ztk::testing {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

void Collect(void* context, const char* name, const char* device) {
    static_cast<Entries*>(context)->emplace_back(name, device);
}

struct RegistryValue {
    LSTATUS status;
    std::string name;
    std::string data;
};

RegistryValue EnumValue(HKEY key, DWORD index, DWORD nameSize = 64, DWORD dataSize = 64) {
    char name[256] = {};
    BYTE data[256] = {};
    DWORD nameLength = nameSize, dataLength = dataSize, type = 0;
    const LSTATUS status = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength);
    return {status, name, reinterpret_cast<char*>(data)};
}

HANDLE Open(const char* name) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

// An open port on a pty, with its overlapped blocks and their events.
class PortTest : public ::testing::Test {
protected:
    void SetUp() override {
        pty = &map.AddPty("COM3");
        port = Open("COM3");
        ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
        COMMTIMEOUTS atOnce{MAXDWORD, 0, 0, 0, 0};
        ASSERT_TRUE(SetCommTimeouts(port, &atOnce));
        readBlock.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        writeBlock.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override {
        PlatformClearSerialFaults();
        if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
        CloseHandle(readBlock.hEvent);
        CloseHandle(writeBlock.hEvent);
    }

    DeviceMap map;
    PtyPair* pty = nullptr;
    HANDLE port = INVALID_HANDLE_VALUE;
    OVERLAPPED readBlock{};
    OVERLAPPED writeBlock{};
};

TEST(DeviceMapTest, RegistryListsTheMapInNaturalOrderWithPortNamesAsData) {
    DeviceMap map;
    map.Link("COM10", "/dev/ttyUSB3");
    map.Link("COM2", "/dev/pts/7");
    map.Link("COM1", "/dev/ttyS0");
    map.Link(".hidden", "/dev/null");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "hardware\\devicemap\\serialcomm", 0, KEY_READ, &key), ERROR_SUCCESS);
    const RegistryValue first = EnumValue(key, 0), second = EnumValue(key, 1), third = EnumValue(key, 2);
    EXPECT_EQ(first.status, ERROR_SUCCESS);
    EXPECT_EQ(first.name, "\\Device\\ttyS0");
    EXPECT_EQ(first.data, "COM1");
    EXPECT_EQ(second.data, "COM2");
    EXPECT_EQ(third.data, "COM10");
    EXPECT_EQ(EnumValue(key, 3).status, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    Entries listed;
    PlatformListSerialDevices(&Collect, &listed);
    EXPECT_EQ(listed, (Entries{{"COM1", "/dev/ttyS0"}, {"COM2", "/dev/pts/7"}, {"COM10", "/dev/ttyUSB3"}}));
}

TEST(DeviceMapTest, NamesAndDataThatDoNotFitGiveMoreData) {
    DeviceMap map;
    const std::string longest(63, 'P'), tooLong(64, 'Q');
    map.Link(longest, "/dev/a");
    map.Link(tooLong, "/dev/b");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(EnumValue(key, 0).data, longest);
    EXPECT_EQ(EnumValue(key, 1).status, ERROR_MORE_DATA);
    EXPECT_EQ(EnumValue(key, 0, /*nameSize=*/8).status, ERROR_MORE_DATA);  // "\Device\a" needs 10
    RegCloseKey(key);
}

TEST(DeviceMapTest, AnEmptyMapOrAnotherKeyIsMissing) {
    DeviceMap map;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    map.Link("COM1", "/dev/null");
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
}

TEST(DeviceMapTest, KernelDevicesWithHardwareBehindThemUartsFirstWithoutEmptySlots) {
    DeviceMap scratch;  // only for its temporary directory
    namespace fs = std::filesystem;
    const fs::path classDirectory = fs::path(scratch.Directory()) / "class";
    auto entry = [&](const std::string& name, bool device, const char* type) {
        fs::create_directories(classDirectory / name);
        if (device) fs::create_directories(classDirectory / name / "device");
        if (type) std::ofstream(classDirectory / name / "type") << type << "\n";
    };
    entry("ttyUSB0", true, nullptr);
    entry("ttyS10", true, "4");
    entry("ttyS2", true, "4");
    entry("ttyS1", true, "0");  // a slot without a UART
    entry("tty5", false, nullptr);
    entry("ttyACM0", true, nullptr);
    Entries listed;
    PlatformListKernelSerialDevices(classDirectory.c_str(), "/dev", &Collect, &listed);
    EXPECT_EQ(listed, (Entries{{"COM1", "/dev/ttyS2"},
                               {"COM2", "/dev/ttyS10"},
                               {"COM3", "/dev/ttyUSB0"},
                               {"COM4", "/dev/ttyACM0"}}));
}

TEST(SerialOpenTest, OpensByNameOrDevicePathExclusivelyAndMissingDevicesAreNotFound) {
    DeviceMap map;
    map.AddPty("COM12");
    map.Link("COM4", "/nonexistent/device");
    HANDLE first = Open("\\\\.\\com12");
    ASSERT_NE(first, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(Open("COM12"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(CloseHandle(first));
    HANDLE again = Open("COM12");
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);

    for (const char* missing : {"COM4", "COM5", "\\\\.\\COM5"}) {
        EXPECT_EQ(Open(missing), INVALID_HANDLE_VALUE) << missing;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << missing;
    }
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(PortTest, EveryTableRateReachesTheDeviceAndReadsBack) {
    // A rate with a constant of its own is set with it, so that tcgetattr readers (stty) see it.
    const struct {
        DWORD rate;
        speed_t constant;
    } rates[] = {{300, B300},       {9600, B9600},     {115200, B115200}, {128000, kOtherBaud},
                 {230400, B230400}, {256000, kOtherBaud},  {921600, B921600}, {19200, B19200}};
    for (const auto [rate, constant] : rates) {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        ASSERT_TRUE(GetCommState(port, &dcb));
        dcb.BaudRate = rate;
        ASSERT_TRUE(SetCommState(port, &dcb)) << rate << " " << GetLastError();
        DCB back{};
        ASSERT_TRUE(GetCommState(port, &back));
        EXPECT_EQ(back.BaudRate, rate);
        EXPECT_EQ(DeviceTermios(pty->Path()).c_ospeed, rate);
        EXPECT_EQ(DeviceSpeedConstant(pty->Path()), constant) << rate;
    }
}

TEST_F(PortTest, SettingsAPtyCannotCarryAreAcceptedAndKeptLikeEveryOtherField) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.ByteSize = 7;
    dcb.Parity = EVENPARITY;
    dcb.fParity = 1;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fOutX = 1;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fTXContinueOnXoff = 1;
    dcb.XonLim = 1234;
    dcb.XoffLim = 321;
    dcb.fDummy2 = 0x1ABCD;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    ASSERT_TRUE(SetCommState(port, &dcb)) << GetLastError();
    DCB back{};
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_EQ(std::memcmp(&back, &dcb, sizeof dcb), 0);

    // Bytes still pass unchanged, bit 7 included.
    std::string all;
    for (int c = 0; c < 256; ++c)
        if (c != 0x11 && c != 0x13) all += static_cast<char>(c);  // XON/XOFF are flow control now
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(port, all.data(), static_cast<DWORD>(all.size()), &written, &writeBlock));
    EXPECT_EQ(pty->Receive(all.size()), all);

    dcb.ByteSize = 9;
    EXPECT_FALSE(SetCommState(port, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PortTest, ReadsReturnAtOnceWithWhatHasArrivedAndWritesComplete) {
    char buffer[64];
    DWORD count = 99;
    ASSERT_TRUE(ReadFile(port, buffer, sizeof buffer, &count, &readBlock));
    EXPECT_EQ(count, 0u);

    pty->Send("hello");
    ASSERT_TRUE(pty->WaitQueued(5));
    ASSERT_TRUE(ReadFile(port, buffer, 3, &count, &readBlock));
    EXPECT_EQ(std::string(buffer, count), "hel");
    ASSERT_TRUE(GetOverlappedResult(port, &readBlock, &count, TRUE));
    EXPECT_EQ(count, 3u);
    ASSERT_TRUE(ReadFile(port, buffer, sizeof buffer, &count, &readBlock));
    EXPECT_EQ(std::string(buffer, count), "lo");

    ASSERT_TRUE(WriteFile(port, "world", 5, &count, &writeBlock));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(pty->Receive(5), "world");
}

TEST_F(PortTest, AHeldWriteIsIncompleteUntilItsPollsAreUsedUp) {
    PlatformSetSerialFault("com3", PLATFORM_FAULT_WRITE_PENDING_POLLS, 2);
    EXPECT_FALSE(WriteFile(port, "abc", 3, nullptr, &writeBlock));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    DWORD count = 0, errors = 0;
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(port, &errors, &status));
    EXPECT_EQ(status.cbOutQue, 3u);
    for (int poll = 0; poll < 2; ++poll) {
        EXPECT_FALSE(GetOverlappedResult(port, &writeBlock, &count, FALSE));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
    }
    EXPECT_FALSE(WriteFile(port, "x", 1, nullptr, &writeBlock));  // one write at a time
    EXPECT_TRUE(GetOverlappedResult(port, &writeBlock, &count, FALSE));
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(HasOverlappedIoCompleted(&writeBlock));
    EXPECT_EQ(pty->Receive(3), "abc");
}

TEST_F(PortTest, AbortingAWriteEndsItAsCancelled) {
    PlatformSetSerialFault("COM3", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
    EXPECT_FALSE(WriteFile(port, "abc", 3, nullptr, &writeBlock));
    ASSERT_TRUE(PurgeComm(port, PURGE_TXABORT | PURGE_TXCLEAR));
    DWORD count = 7;
    EXPECT_FALSE(GetOverlappedResult(port, &writeBlock, &count, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(count, 0u);
}

TEST_F(PortTest, AReadThatPendsCompletesWhenBytesComeAndACancelKeepsWhatCame) {
    PlatformSetSerialFault("COM3", PLATFORM_FAULT_READS_PEND, 1);
    char buffer[16];
    DWORD count = 0;
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &count, &readBlock));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    EXPECT_FALSE(GetOverlappedResult(port, &readBlock, &count, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
    pty->Send("A");
    ASSERT_TRUE(pty->WaitQueued(1));
    ASSERT_TRUE(GetOverlappedResult(port, &readBlock, &count, FALSE));
    EXPECT_EQ(std::string(buffer, count), "A");

    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &count, &readBlock));
    pty->Send("BC");
    ASSERT_TRUE(pty->WaitQueued(2));
    ASSERT_TRUE(CancelIoEx(port, &readBlock));
    EXPECT_FALSE(GetOverlappedResult(port, &readBlock, &count, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(std::string(buffer, count), "BC");
    EXPECT_FALSE(CancelIoEx(port, &readBlock));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
}

// The polls of the one thread that counts them: the caller that waits. The port's reader thread
// polls through the same table, whenever it is woken or first gets to run.
std::atomic<int> pollCalls{0};
std::thread::id pollingThread;
int CountingPoll(pollfd* descriptors, nfds_t count, int timeout) {
    if (std::this_thread::get_id() == pollingThread) ++pollCalls;
    return ::poll(descriptors, count, timeout);
}

void CountThisThreadsPolls() {
    pollingThread = std::this_thread::get_id();
    pollCalls = 0;
    PlatformSetSystemCall("poll", reinterpret_cast<void*>(&CountingPoll));
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(PortTest, ACommEventWaitWakesWhenAByteArrivesAndSleepsMeanwhile) {
    DWORD events = 99;
    EXPECT_FALSE(WaitCommEvent(port, &events, &readBlock));  // no mask yet
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    DWORD mask = 0;
    ASSERT_TRUE(GetCommMask(port, &mask));
    EXPECT_EQ(mask, EV_RXCHAR);

    // A silent line: the wait times out, having slept in one poll (a last millisecond may take a
    // second) rather than in slices or spinning.
    EXPECT_FALSE(WaitCommEvent(port, &events, &readBlock));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    CountThisThreadsPolls();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(readBlock.hEvent, 40), WAIT_TIMEOUT);
    EXPECT_GE(MillisecondsSince(start), 39.0);
    EXPECT_LE(pollCalls.load(), 2);
    PlatformSetSystemCall("poll", nullptr);

    // The same wait ends when a byte comes, long before its time-out.
    std::thread sender([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pty->Send("!");
    });
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(readBlock.hEvent, 5000), WAIT_OBJECT_0);
    const double woke = MillisecondsSince(start);
    sender.join();
    EXPECT_GE(woke, 25.0);
    EXPECT_LT(woke, 2500.0);
    DWORD count = 7;
    ASSERT_TRUE(GetOverlappedResult(port, &readBlock, &count, FALSE));
    EXPECT_EQ(events, EV_RXCHAR);

    // With the byte still queued the next wait ends at once; the byte is not taken.
    EXPECT_TRUE(WaitCommEvent(port, &events, &readBlock));
    EXPECT_EQ(events, EV_RXCHAR);
    char buffer[4];
    ASSERT_TRUE(ReadFile(port, buffer, sizeof buffer, &count, &readBlock));
    EXPECT_EQ(std::string(buffer, count), "!");

    // A cancel ends a waiting one as aborted; a new mask ends it with no event.
    EXPECT_FALSE(WaitCommEvent(port, &events, &readBlock));
    ASSERT_TRUE(CancelIoEx(port, &readBlock));
    EXPECT_FALSE(GetOverlappedResult(port, &readBlock, &count, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_FALSE(WaitCommEvent(port, &events, &readBlock));
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    EXPECT_EQ(WaitForSingleObject(readBlock.hEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(events, 0u);
}

// A read that waits for its full count sleeps in one poll on the input queue, and ends when the
// reader has queued the last byte it needs, whatever the wait's time-out.
TEST_F(PortTest, APendingReadSleepsUntilTheQueueHasItsBytes) {
    COMMTIMEOUTS fullCount{0, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &fullCount));
    char buffer[3];
    DWORD count = 0;
    pty->Send("a");
    ASSERT_TRUE(pty->WaitQueued(1));
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &count, &readBlock));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    CountThisThreadsPolls();
    EXPECT_EQ(WaitForSingleObject(readBlock.hEvent, 40), WAIT_TIMEOUT);
    EXPECT_LE(pollCalls.load(), 2);
    PlatformSetSystemCall("poll", nullptr);

    std::thread sender([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pty->Send("bc");
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(readBlock.hEvent, 5000), WAIT_OBJECT_0);
    const double woke = MillisecondsSince(start);
    sender.join();
    EXPECT_GE(woke, 25.0);
    EXPECT_LT(woke, 2500.0);
    ASSERT_TRUE(GetOverlappedResult(port, &readBlock, &count, FALSE));
    EXPECT_EQ(std::string(buffer, count), "abc");
}

TEST_F(PortTest, WaitingOnAWritesEventEndsWithTheWriteAndCountsNoPoll) {
    PlatformSetSerialFault("COM3", PLATFORM_FAULT_WRITE_PENDING_POLLS, 1);
    EXPECT_FALSE(WriteFile(port, "abc", 3, nullptr, &writeBlock));
    EXPECT_EQ(WaitForSingleObject(writeBlock.hEvent, 5), WAIT_TIMEOUT);  // held, and still held
    DWORD count = 0;
    EXPECT_FALSE(GetOverlappedResult(port, &writeBlock, &count, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
    EXPECT_EQ(WaitForSingleObject(writeBlock.hEvent, 1000), WAIT_OBJECT_0);  // let go: it goes out
    ASSERT_TRUE(GetOverlappedResult(port, &writeBlock, &count, FALSE));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(pty->Receive(3), "abc");
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

TEST_F(PortTest, LineStatusQueuesInjectedErrorsOnceAndModemLines) {
    pty->Send("12345");
    ASSERT_TRUE(pty->WaitQueued(5));
    PlatformSetSerialFault("COM3", PLATFORM_FAULT_LINE_ERRORS, CE_FRAME | CE_BREAK);
    DWORD errors = 0;
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(port, &errors, &status));
    EXPECT_EQ(errors, static_cast<DWORD>(CE_FRAME | CE_BREAK));
    EXPECT_EQ(status.cbInQue, 5u);
    ASSERT_TRUE(ClearCommError(port, &errors, nullptr));
    EXPECT_EQ(errors, 0u);

    ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR));
    ASSERT_TRUE(ClearCommError(port, &errors, &status));
    EXPECT_EQ(status.cbInQue, 0u);

    DWORD lines = 99;
    ASSERT_TRUE(GetCommModemStatus(port, &lines));  // a pty has no lines; that is no failure
    EXPECT_EQ(lines, 0u);
    PlatformSetSerialFault("COM3", PLATFORM_FAULT_CTS, 1);
    ASSERT_TRUE(GetCommModemStatus(port, &lines));
    EXPECT_EQ(lines, MS_CTS_ON);
    PlatformSetSerialFault("COM3", PLATFORM_FAULT_MODEM_STATUS, ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(GetCommModemStatus(port, &lines));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(PortTest, QueueSizesAreKeptAndReported) {
    COMMPROP properties{};
    ASSERT_TRUE(GetCommProperties(port, &properties));
    EXPECT_EQ(properties.dwCurrentRxQueue, 4096u);
    ASSERT_TRUE(SetupComm(port, 10000, 2048));
    ASSERT_TRUE(GetCommProperties(port, &properties));
    EXPECT_EQ(properties.dwCurrentRxQueue, 10000u);
    EXPECT_EQ(properties.dwCurrentTxQueue, 2048u);
}

TEST_F(PortTest, InjectedRefusalsAndAFailingClose) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    PlatformSetSerialFault("COM3", PLATFORM_FAULT_SET_COMM_STATE, ERROR_GEN_FAILURE);
    PlatformSetSerialFault("COM3", PLATFORM_FAULT_SET_COMM_TIMEOUTS, ERROR_INVALID_PARAMETER);
    PlatformSetSerialFault("COM3", PLATFORM_FAULT_CLOSE_HANDLE, ERROR_GEN_FAILURE);
    EXPECT_FALSE(SetCommState(port, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    COMMTIMEOUTS timeouts{};
    EXPECT_FALSE(SetCommTimeouts(port, &timeouts));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(CloseHandle(port));
    EXPECT_TRUE(GetCommState(port, &dcb));  // still open
    PlatformClearSerialFaults();
    EXPECT_TRUE(CloseHandle(port));
    port = INVALID_HANDLE_VALUE;
}

TEST_F(PortTest, AfterTheFarEndHangsUpEveryCallFails) {
    pty->CloseSlave();
    pty->CloseMaster();
    char buffer[8];
    DWORD count = 0;
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &count, &readBlock));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_FALSE(WriteFile(port, "x", 1, &count, &writeBlock));
    EXPECT_FALSE(ClearCommError(port, nullptr, nullptr));
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    DWORD events = 0;
    EXPECT_FALSE(WaitCommEvent(port, &events, &readBlock));  // at once, so a reader sleeps instead
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    DCB dcb{};
    EXPECT_FALSE(GetCommState(port, &dcb));
}

// A pty has sent everything written to it: clearing its output drops nothing the far end can
// still read (more than the 4 KiB the far end's line discipline takes in at once). An unfinished
// write is still aborted, and input is still cleared.
TEST_F(PortTest, ClearingTheOutputOfAPtyTakesBackNothingWritten) {
    const std::string sent(8000, 's');
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(port, sent.data(), static_cast<DWORD>(sent.size()), &count, &writeBlock));
    pty->Send("in");
    ASSERT_TRUE(pty->WaitQueued(2));
    PlatformSetSerialFault("COM3", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
    EXPECT_FALSE(WriteFile(port, "held", 4, nullptr, &writeBlock));
    ASSERT_TRUE(PurgeComm(port, PURGE_TXABORT | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_RXCLEAR));
    EXPECT_FALSE(GetOverlappedResult(port, &writeBlock, &count, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_TRUE(pty->Receive(sent.size() + 4, std::chrono::milliseconds(200)) == sent);
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(port, nullptr, &status));
    EXPECT_EQ(status.cbInQue, 0u);
    EXPECT_EQ(status.cbOutQue, 0u);
}

// On a device whose driver holds a transmit queue, the output count is the kernel's plus what a
// write under way has still to hand over, and clearing the output drops the kernel's queue
// without ending the write; aborting ends it.
TEST(UartStandInTest, TheOutputQueueIsCountedAndClearedAsWindowsDoes) {
    DeviceMap map;
    map.AddPty("COM3");
    UartStandIn uart;
    HANDLE port = Open("COM3");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    OVERLAPPED writeBlock{};
    writeBlock.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    UartQueue::unsent = 100;
    PlatformSetSerialFault("COM3", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);
    EXPECT_FALSE(WriteFile(port, "abc", 3, nullptr, &writeBlock));
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(port, nullptr, &status));
    EXPECT_EQ(status.cbOutQue, 103u);

    ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR));
    EXPECT_EQ(UartQueue::outputFlushes, 0);
    ASSERT_TRUE(PurgeComm(port, PURGE_TXCLEAR));
    EXPECT_EQ(UartQueue::outputFlushes, 1);
    ASSERT_TRUE(ClearCommError(port, nullptr, &status));
    EXPECT_EQ(status.cbOutQue, 3u);
    EXPECT_FALSE(HasOverlappedIoCompleted(&writeBlock));
    ASSERT_TRUE(PurgeComm(port, PURGE_TXABORT));
    EXPECT_TRUE(HasOverlappedIoCompleted(&writeBlock));
    ASSERT_TRUE(ClearCommError(port, nullptr, &status));
    EXPECT_EQ(status.cbOutQue, 0u);
    CloseHandle(port);
    CloseHandle(writeBlock.hEvent);
}

// The line errors come from the driver's counters, each once, as a change between two queries:
// bytes lost because the driver's buffer was full (buf_overrun) are CE_RXOVER, a UART's own
// overrun CE_OVERRUN. A pty keeps no counters (TIOCGICOUNT fails there) and reports none.
TEST(UartStandInTest, LineErrorsAreTheChangesOfTheDriversCounters) {
    DeviceMap map;
    map.AddPty("COM3");
    UartStandIn uart;
    HANDLE port = Open("COM3");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DWORD errors = 99;
    ASSERT_TRUE(ClearCommError(port, &errors, nullptr));
    EXPECT_EQ(errors, 0u);
    struct Case {
        int serial_icounter_struct::*counter;
        DWORD error;
    };
    const Case cases[] = {{&serial_icounter_struct::buf_overrun, CE_RXOVER},
                          {&serial_icounter_struct::overrun, CE_OVERRUN},
                          {&serial_icounter_struct::frame, CE_FRAME},
                          {&serial_icounter_struct::parity, CE_RXPARITY},
                          {&serial_icounter_struct::brk, CE_BREAK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        UartQueue::counters.*c.counter += 3;
        ASSERT_TRUE(ClearCommError(port, &errors, nullptr));
        EXPECT_EQ(errors, c.error);
        ASSERT_TRUE(ClearCommError(port, &errors, nullptr));
        EXPECT_EQ(errors, 0u) << "told once";
    }
    UartQueue::counters.overrun += 1;
    UartQueue::counters.buf_overrun += 1;
    ASSERT_TRUE(ClearCommError(port, &errors, nullptr));
    EXPECT_EQ(errors, static_cast<DWORD>(CE_RXOVER | CE_OVERRUN));
    CloseHandle(port);
}

// --- Modem lines and the break ------------------------------------------------------------------

// Each line call reaches the device as the one ioctl that does it, and a 16550 in loop mode reads
// DTR back as DSR and RTS as CTS.
TEST(UartStandInTest, LinesAndTheBreakReachTheDeviceAndReadBack) {
    DeviceMap map;
    map.AddPty("COM3");
    UartStandIn uart;
    HANDLE port = Open("COM3");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    const struct {
        DWORD function;
        int lines;       // TIOCM_DTR | TIOCM_RTS after the call
        int breakOn;
        DWORD modemStatus;  // what GetCommModemStatus reads then
    } cases[] = {
        {CLRDTR, 0, 0, 0},
        {SETDTR, TIOCM_DTR, 0, MS_DSR_ON},
        {SETRTS, TIOCM_DTR | TIOCM_RTS, 0, MS_DSR_ON | MS_CTS_ON},
        {CLRDTR, TIOCM_RTS, 0, MS_CTS_ON},
        {SETBREAK, TIOCM_RTS, 1, MS_CTS_ON},
        {CLRBREAK, TIOCM_RTS, 0, MS_CTS_ON},
        {CLRRTS, 0, 0, 0},
    };
    UartQueue::lines = TIOCM_DTR;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        const int calls = UartQueue::lineCalls;
        ASSERT_TRUE(EscapeCommFunction(port, c.function)) << GetLastError();
        EXPECT_EQ(UartQueue::lineCalls, calls + 1);
        EXPECT_EQ(UartQueue::lines, c.lines);
        EXPECT_EQ(UartQueue::breakOn, c.breakOn);
        DWORD status = 0;
        ASSERT_TRUE(GetCommModemStatus(port, &status));
        EXPECT_EQ(status, c.modemStatus);
    }
    ASSERT_TRUE(SetCommBreak(port));
    EXPECT_EQ(UartQueue::breakOn, 1);
    ASSERT_TRUE(ClearCommBreak(port));
    EXPECT_EQ(UartQueue::breakOn, 0);
    EXPECT_FALSE(EscapeCommFunction(port, RESETDEV));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(port);
}

// A handshake in force drives its line: setting it is refused, as the Windows driver refuses it,
// and nothing reaches the device. Without the handshake the same call goes through.
TEST(UartStandInTest, AHandshakeOwnsItsLine) {
    DeviceMap map;
    map.AddPty("COM3");
    UartStandIn uart;
    HANDLE port = Open("COM3");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DCB plain{};
    ASSERT_TRUE(GetCommState(port, &plain));
    plain.fOutxCtsFlow = 0;
    plain.fRtsControl = RTS_CONTROL_ENABLE;
    plain.fDtrControl = DTR_CONTROL_ENABLE;
    const struct {
        void (*handshake)(DCB&);
        DWORD refused[2];
        DWORD allowed[2];
    } cases[] = {
        {[](DCB& dcb) { dcb.fOutxCtsFlow = 1; }, {SETRTS, CLRRTS}, {SETDTR, CLRDTR}},
        {[](DCB& dcb) { dcb.fRtsControl = RTS_CONTROL_HANDSHAKE; }, {SETRTS, CLRRTS}, {SETDTR, CLRDTR}},
        {[](DCB& dcb) { dcb.fDtrControl = DTR_CONTROL_HANDSHAKE; }, {SETDTR, CLRDTR}, {SETRTS, CLRRTS}},
    };
    for (const auto& c : cases) {
        DCB dcb = plain;
        c.handshake(dcb);
        ASSERT_TRUE(SetCommState(port, &dcb));
        for (DWORD function : c.refused) {
            SCOPED_TRACE(function);
            const int calls = UartQueue::lineCalls;
            EXPECT_FALSE(EscapeCommFunction(port, function));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
            EXPECT_EQ(UartQueue::lineCalls, calls);
        }
        for (DWORD function : c.allowed) EXPECT_TRUE(EscapeCommFunction(port, function)) << function;
    }
    CloseHandle(port);
}

// A pty has no modem lines and sends no break: each call fails with the error Windows gives for
// a port without them, rather than report done what was not.
TEST_F(PortTest, APtyRefusesEveryLineAndTheBreak) {
    for (DWORD function : {SETDTR, CLRDTR, SETRTS, CLRRTS, SETBREAK, CLRBREAK}) {
        SCOPED_TRACE(function);
        SetLastError(0);
        EXPECT_FALSE(EscapeCommFunction(port, function));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    }
    EXPECT_FALSE(SetCommBreak(port));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_FALSE(ClearCommBreak(port));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

// Whether the lines drop at close is termios' HUPCL, set and cleared on the device.
TEST_F(PortTest, HangUpOnCloseIsTheDevicesHupcl) {
    for (BOOL drop : {FALSE, TRUE, FALSE}) {
        ASSERT_TRUE(PlatformSetHangUpOnClose(port, drop));
        EXPECT_EQ((DeviceTermios(pty->Path()).c_cflag & HUPCL) != 0, drop != FALSE);
    }
}

// Every byte value passes whole, 0xFF and NUL among them, though the line marks breaks.
TEST_F(PortTest, EveryByteValuePassesWholeThroughTheBreakMarking) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.fOutX = dcb.fInX = 0;  // XON and XOFF are data too
    ASSERT_TRUE(SetCommState(port, &dcb));
    std::string all;
    for (int value = 0; value < 256; ++value) all += static_cast<char>(value);
    const std::string sent = all + "\xff\xff\x00\x00\xff" + all;
    pty->Send(sent);
    std::string got;
    char buffer[1024];
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < sent.size() && std::chrono::steady_clock::now() < give_up) {
        DWORD count = 0;
        if (ReadFile(port, buffer, sizeof buffer, &count, &readBlock) || GetOverlappedResult(port, &readBlock, &count, TRUE))
            got.append(buffer, count);
    }
    EXPECT_EQ(got, sent);
    DWORD errors = 0;
    ASSERT_TRUE(ClearCommError(port, &errors, nullptr));
    EXPECT_EQ(errors, 0u) << "no break among them";
}

// Bytes the far end sent before the port opened came before the marking, and pass as they are.
TEST(BreakMarking, WhatCameBeforeTheOpenIsTakenAsItIs) {
    DeviceMap map;
    PtyPair& pty = map.AddPty("COM3");
    {  // raw, as the far end's program would leave it
        const int fd = open(pty.Path().c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        ASSERT_EQ(tcgetattr(fd, &raw), 0);
        cfmakeraw(&raw);
        ASSERT_EQ(tcsetattr(fd, TCSANOW, &raw), 0);
        close(fd);
    }
    const std::string before("\xff\x00\x00\xff\xff" "a", 6);
    pty.Send(before);
    ASSERT_TRUE(pty.WaitQueued(static_cast<int>(before.size())));
    HANDLE port = Open("COM3");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS atOnce{MAXDWORD, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &atOnce));
    pty.Send(std::string("\xff\x00", 2));  // after the open: marked by the line, whole again
    const std::string sent = before + std::string("\xff\x00", 2);
    std::string got;
    char buffer[64];
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < sent.size() && std::chrono::steady_clock::now() < give_up) {
        DWORD count = 0;
        if (ReadFile(port, buffer, sizeof buffer, &count, nullptr)) got.append(buffer, count);
    }
    EXPECT_EQ(got, sent);
    DWORD errors = 0;
    ASSERT_TRUE(ClearCommError(port, &errors, nullptr));
    EXPECT_EQ(errors, 0u);
    CloseHandle(port);
}

// The reader undoes the marking however the reads cut it: a break (0xFF 0x00 0x00) is told by
// ClearCommError and is no data; a doubled 0xFF is one 0xFF. The line here gives one byte a read,
// each letter of the far end standing for a piece of the marked input.
struct MarkedLine {
    static ssize_t Read(int fd, void* buffer, size_t size) {
        char letter = 0;
        const ssize_t got = ::read(fd, &letter, 1);
        if (got <= 0) return got;
        std::string piece(1, letter);
        if (letter == 'E') piece = "\xff";                            // an escape
        if (letter == 'Z') piece = std::string(1, '\0');              // a zero after it
        if (letter == 'B') piece = std::string("\xff\x00\x00", 3);    // a whole break
        if (letter == 'F') piece = "\xff\xff";                        // a received 0xFF
        if (piece.size() > size) return -1;
        std::memcpy(buffer, piece.data(), piece.size());
        return static_cast<ssize_t>(piece.size());
    }
};

TEST_F(PortTest, ABreakMarkIsToldAsABreakNotData) {
    const struct {
        const char* far;
        std::string data;
        DWORD errors;
    } cases[] = {
        {"aBb", "ab", CE_BREAK},
        {"aEZZb", "ab", CE_BREAK},  // the break cut over three reads
        {"EEc", "\xff" "c", 0},     // a received 0xFF cut over two
        {"FEZZg", "\xff" "g", CE_BREAK},
        {"EZd", "d", 0},  // a byte with a parity or framing error: kept
        {"FZ", std::string("\xff\x00", 2), 0},
        {"Eq", "\xff" "q", 0},  // no marking at all: both as they came
    };
    PlatformSetSystemCall("read", reinterpret_cast<void*>(&MarkedLine::Read));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.far);
        pty->Send(c.far);
        std::string got;
        char buffer[64];
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (got.size() < c.data.size() && std::chrono::steady_clock::now() < give_up) {
            DWORD count = 0;
            if (ReadFile(port, buffer, sizeof buffer, &count, &readBlock) ||
                GetOverlappedResult(port, &readBlock, &count, TRUE))
                got.append(buffer, count);
        }
        EXPECT_EQ(got, c.data);
        DWORD errors = 0;
        ASSERT_TRUE(ClearCommError(port, &errors, nullptr));
        EXPECT_EQ(errors, c.errors);
    }
    PlatformSetSystemCall("read", nullptr);
}

// --- The input queue --------------------------------------------------------------------------

// Writes everything from the far end without blocking, waiting for room at most `patience`
// between two writes that moved something: the number of bytes written. A far end that is held
// back (nobody drains the line) stops short.
std::size_t SendWithoutBeingHeldBack(int master, const std::string& bytes,
                                     std::chrono::milliseconds patience = std::chrono::milliseconds(500)) {
    std::size_t done = 0;
    auto lastMove = std::chrono::steady_clock::now();
    while (done < bytes.size() && std::chrono::steady_clock::now() - lastMove < patience) {
        const ssize_t count = write(master, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
            lastMove = std::chrono::steady_clock::now();
        } else {
            pollfd out{master, POLLOUT, 0};
            poll(&out, 1, 5);
        }
    }
    return done;
}

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Everything the port has queued, read with reads that return at once.
std::string ReadEverything(HANDLE port, OVERLAPPED& block) {
    std::string got;
    char buffer[65536];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(port, buffer, sizeof buffer, &count, &block)) break;
        if (count == 0) break;
        got.append(buffer, count);
    }
    return got;
}

// Waits until the port has taken in `count` bytes (or the line stays still for two seconds).
COMSTAT WaitInQueue(HANDLE port, DWORD count, DWORD* errors) {
    COMSTAT status{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    *errors = 0;
    while (std::chrono::steady_clock::now() < end) {
        DWORD found = 0;
        if (!ClearCommError(port, &found, &status)) break;
        *errors |= found;
        if (status.cbInQue >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return status;
}

// Every byte passes as it is: no XON/XOFF (a pty starts with IXON on), as the library sets it.
void PlainLine(HANDLE port, bool inputHandshake = false) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.fOutX = 0;
    dcb.fInX = inputHandshake;
    dcb.fOutxCtsFlow = 0;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    ASSERT_TRUE(SetCommState(port, &dcb));
}

TEST_F(PortTest, TheQueueTakesInWhatArrivesWhileNobodyReadsAndAReadGetsItAllInOrder) {
    PlainLine(port);
    for (const DWORD size : {DWORD{32}, DWORD{100000}, DWORD{1000000}}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(SetupComm(port, size, 4096));
        const std::string sent = Pattern(size);
        // Far more than the pty holds on its own (about 15 KB): only a queue that drains the line
        // lets the far end write it all.
        ASSERT_EQ(SendWithoutBeingHeldBack(pty->Master(), sent), sent.size());
        DWORD errors = 0;
        EXPECT_EQ(WaitInQueue(port, size, &errors).cbInQue, size);
        EXPECT_EQ(errors, 0u);
        EXPECT_TRUE(ReadEverything(port, readBlock) == sent);
    }
}

// Reads everything the far end sent, taking what the port holds as it comes while `sender`
// goes on: what a full queue left in the kernel follows once there is room.
std::string ReadWhileSending(HANDLE port, OVERLAPPED& block, std::size_t total) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < total && std::chrono::steady_clock::now() < end) {
        const std::string more = ReadEverything(port, block);
        if (more.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        got += more;
    }
    return got;
}

// A full queue stops taking bytes in, with or without an input handshake: the kernel keeps what
// comes, and on a pty (or a USB CDC-ACM adapter) that holds the far end back as if nobody read.
// Nothing read is dropped and no overrun is reported: when room comes, the rest follows in order.
TEST_F(PortTest, AFullQueueStopsTakingBytesInSoTheLineHoldsTheSenderBackAndLosesNothing) {
    constexpr DWORD kSize = 5000;
    for (const bool inputHandshake : {false, true}) {
        SCOPED_TRACE(inputHandshake ? "input handshake" : "no handshake");
        PlainLine(port, inputHandshake);
        ASSERT_TRUE(SetupComm(port, kSize, 4096));
        const std::string sent = Pattern(60000);
        const std::size_t first = SendWithoutBeingHeldBack(pty->Master(), sent, std::chrono::milliseconds(100));
        EXPECT_LT(first, sent.size()) << "the far end is held back";
        DWORD errors = 0;
        EXPECT_EQ(WaitInQueue(port, kSize, &errors).cbInQue, kSize) << "the queue holds its size, no more";
        EXPECT_EQ(errors, 0u);
        // The rest waits in the kernel (which counts only what its line discipline holds).
        EXPECT_GT(PlatformSerialInputWaiting("COM3"), static_cast<long long>(kSize));
        std::thread sender([&] { pty->Send(sent.substr(first)); });
        const std::string got = ReadWhileSending(port, readBlock, sent.size());
        sender.join();
        EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size();
        ASSERT_TRUE(ClearCommError(port, &errors, nullptr));
        EXPECT_EQ(errors, 0u);
    }
}

// SetupComm keeps every byte the queue holds: a larger queue takes them along, and a smaller one
// than what it holds keeps them all and takes nothing more in until it has been read below its
// new size; then it works at that size.
TEST_F(PortTest, ResizingTheQueueKeepsEveryByteItHolds) {
    PlainLine(port);
    ASSERT_TRUE(SetupComm(port, 10000, 4096));
    const std::string sent = Pattern(9000);
    pty->Send(sent);
    DWORD errors = 0;
    ASSERT_EQ(WaitInQueue(port, 9000, &errors).cbInQue, 9000u);
    ASSERT_TRUE(SetupComm(port, 20000, 4096));
    ASSERT_TRUE(SetupComm(port, 1000, 4096));
    pty->Send("after");
    ASSERT_TRUE(pty->WaitQueued(9005));
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(port, &errors, &status));
    EXPECT_EQ(status.cbInQue, 9000u) << "nothing more comes in while the queue holds more than its size";
    EXPECT_EQ(errors, 0u);
    std::string got(8500, '\0');
    DWORD count = 0;
    ASSERT_TRUE(ReadFile(port, got.data(), 8500, &count, &readBlock));
    ASSERT_EQ(count, 8500u);
    // Below its size again: the bytes the kernel kept come in behind the others.
    EXPECT_EQ(WaitInQueue(port, 505, &errors).cbInQue, 505u);
    got += ReadEverything(port, readBlock);
    EXPECT_TRUE(got == sent + "after");
    // At its new size: a burst beyond it waits in the kernel.
    pty->Send(Pattern(3000));
    ASSERT_TRUE(pty->WaitQueued(3000));
    EXPECT_EQ(WaitInQueue(port, 1000, &errors).cbInQue, 1000u);
    EXPECT_TRUE(ReadWhileSending(port, readBlock, 3000) == Pattern(3000));
}

// A waiting read larger than the queue gets every byte in order: the reader hands the line over
// a queue's worth at a time, each take making room for the next, and nothing counts as dropped.
TEST_F(PortTest, AWaitingReadLargerThanTheQueueGetsEveryByteInOrder) {
    PlainLine(port);
    ASSERT_TRUE(SetupComm(port, 64, 4096));
    COMMTIMEOUTS waitForCount{0, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &waitForCount));
    const std::string sent = Pattern(200000);
    pty->Send(sent.substr(0, 10));
    ASSERT_TRUE(pty->WaitQueued(10));
    std::string buffer(sent.size(), '\0');
    DWORD count = 0;
    EXPECT_FALSE(ReadFile(port, buffer.data(), static_cast<DWORD>(buffer.size()), &count, &readBlock));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    std::thread sender([&] { pty->Send(sent.substr(10)); });
    EXPECT_EQ(WaitForSingleObject(readBlock.hEvent, 5000), WAIT_OBJECT_0);
    sender.join();
    ASSERT_TRUE(GetOverlappedResult(port, &readBlock, &count, FALSE));
    EXPECT_EQ(count, sent.size());
    EXPECT_TRUE(buffer == sent);
    DWORD errors = 0;
    ASSERT_TRUE(ClearCommError(port, &errors, nullptr));
    EXPECT_EQ(errors, 0u);
}

// A write the line cannot take sleeps in one poll() for its wait's time and no longer, and is
// still under way at the end of the wait; it goes on, whole and in order, when the far end reads.
TEST_F(PortTest, AWaitingWriteOnAStalledLineEndsOnTimeAndGoesOnWhenTheFarEndReads) {
    const std::string sent = Pattern(1 << 20);  // far more than a pty holds
    EXPECT_FALSE(WriteFile(port, sent.data(), static_cast<DWORD>(sent.size()), nullptr, &writeBlock));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    // The far end starts reading when the wait has ended, or after a second if it never does, so
    // that a fault fails the test rather than hanging it.
    std::promise<void> waitEnded;
    std::string received;
    std::thread farEnd([&, ended = waitEnded.get_future()] {
        ended.wait_for(std::chrono::seconds(1));
        received = pty->Receive(sent.size());
    });
    CountThisThreadsPolls();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(writeBlock.hEvent, 100), WAIT_TIMEOUT);
    const double waited = MillisecondsSince(start);
    EXPECT_GE(waited, 99.0);
    EXPECT_LT(waited, 400.0);
    EXPECT_LE(pollCalls.load(), 2);
    PlatformSetSystemCall("poll", nullptr);
    DWORD count = 0;
    EXPECT_FALSE(GetOverlappedResult(port, &writeBlock, &count, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));

    waitEnded.set_value();
    EXPECT_EQ(WaitForSingleObject(writeBlock.hEvent, 2000), WAIT_OBJECT_0);
    farEnd.join();
    ASSERT_TRUE(GetOverlappedResult(port, &writeBlock, &count, FALSE));
    EXPECT_EQ(count, sent.size());
    EXPECT_TRUE(received == sent);
}

// Every signal's handling as it stands: handler and flags.
std::vector<std::pair<std::uintptr_t, int>> SignalHandling() {
    std::vector<std::pair<std::uintptr_t, int>> all;
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        struct sigaction action{};
        sigaction(signal, nullptr, &action);
        all.emplace_back(reinterpret_cast<std::uintptr_t>(action.sa_handler), action.sa_flags);
    }
    return all;
}

// The platform takes none of its host's signals: waiting for a write the line cannot take, and
// for input that does not come, leaves the handling of every signal as it was.
TEST_F(PortTest, WaitsLeaveTheHostsSignalsAlone) {
    const auto before = SignalHandling();
    const std::string sent = Pattern(1 << 20);  // far more than a pty holds
    EXPECT_FALSE(WriteFile(port, sent.data(), static_cast<DWORD>(sent.size()), nullptr, &writeBlock));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    EXPECT_EQ(WaitForSingleObject(writeBlock.hEvent, 20), WAIT_TIMEOUT);
    COMMTIMEOUTS fullCount{0, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &fullCount));
    char buffer[4];
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, nullptr, &readBlock));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    EXPECT_EQ(WaitForSingleObject(readBlock.hEvent, 20), WAIT_TIMEOUT);
    ASSERT_TRUE(CancelIoEx(port, nullptr));
    EXPECT_TRUE(SignalHandling() == before);
}

TEST_F(PortTest, ACommEventAndAPurgeWorkOnTheQueue) {
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    pty->Send("abc");
    ASSERT_TRUE(pty->WaitQueued(3));
    DWORD events = 0;
    EXPECT_TRUE(WaitCommEvent(port, &events, &readBlock)) << "bytes in the queue: at once";
    EXPECT_EQ(events, EV_RXCHAR);
    ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR));
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(port, nullptr, &status));
    EXPECT_EQ(status.cbInQue, 0u);
    EXPECT_FALSE(WaitCommEvent(port, &events, &readBlock));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING)) << "an empty queue: the wait goes on";
    EXPECT_EQ(WaitForSingleObject(readBlock.hEvent, 20), WAIT_TIMEOUT);
    pty->Send("d");
    EXPECT_EQ(WaitForSingleObject(readBlock.hEvent, 2000), WAIT_OBJECT_0);
    DWORD ignored = 0;
    EXPECT_TRUE(GetOverlappedResult(port, &readBlock, &ignored, FALSE));
    EXPECT_EQ(events, EV_RXCHAR);
    EXPECT_EQ(ReadEverything(port, readBlock), "d");
}

TEST_F(PortTest, AHangUpEndsAWaitAtOnceAndKeepsWhatCameBefore) {
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    DWORD events = 0;
    ASSERT_FALSE(WaitCommEvent(port, &events, &readBlock));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    pty->CloseSlave();
    std::thread farEnd([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pty->Send("last");
        ASSERT_TRUE(pty->WaitQueued(4));
        pty->CloseMaster();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(readBlock.hEvent, 5000), WAIT_OBJECT_0);
    farEnd.join();
    DWORD ignored = 0;
    GetOverlappedResult(port, &readBlock, &ignored, TRUE);
    // The bytes taken in before the hang-up are read; then the failure shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadEverything(port, readBlock), "last");
    char buffer[4];
    DWORD count = 0;
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &count, &readBlock));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    events = 0;
    ASSERT_FALSE(WaitCommEvent(port, &events, &readBlock));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING)) << "no wait starts on a failed line";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Each port's reader is a thread of its own: it ends with the port, opened and closed many
// times over, while bytes arrive.
int ThreadCount() {
    int threads = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
    return threads;
}

// The thread count once it is `expected`, or as it still is after a second. A joined thread can
// stay listed for a moment: join returns when the thread is done with its stack, a little
// before the kernel takes it out of the process (seen once in 30 runs under AddressSanitizer).
int ThreadCountSettledAt(int expected) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int threads = ThreadCount();
    while (threads != expected && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        threads = ThreadCount();
    }
    return threads;
}

TEST_F(PortTest, EachReaderEndsWithItsPort) {
    ASSERT_TRUE(CloseHandle(port));
    port = INVALID_HANDLE_VALUE;
    const int before = ThreadCount();
    for (int round = 0; round < 50; ++round) {
        HANDLE again = Open("COM3");
        ASSERT_NE(again, INVALID_HANDLE_VALUE);
        EXPECT_EQ(ThreadCountSettledAt(before + 1), before + 1);
        pty->Send("xy");
        if (round % 2) {
            ASSERT_TRUE(PurgeComm(again, PURGE_RXCLEAR | PURGE_RXABORT));
        }
        ASSERT_TRUE(CloseHandle(again));
        EXPECT_EQ(ThreadCountSettledAt(before), before);
    }
}

}  // namespace
}  // namespace ztk::testing
