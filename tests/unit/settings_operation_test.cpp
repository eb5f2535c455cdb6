// ZTK2 from command lines under an in-process tarq host, on pseudo-terminal pairs: what each
// keyword stores, the fixed order and the target rule, and what reaches the device (the DCB the
// platform holds, the termios the kernel holds), with the platform's settings writes and queue
// flushes counted through its system-call table.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "console/data_commands.h"
#include "console/operation_calls.h"
#include "host_fixture.h"
#include "ioctl_spy.h"
#include "language/command_line.h"
#include "operations/operations.h"
#include "ports/port_io.h"
#include "ports/port_lines.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "ports/test_mode.h"
#include "pty_fixture.h"
#include "serial_faults.h"
#include "system_calls.h"
#include "terminal/transfers.h"
#include "uart_stand_in.h"

namespace ztk::testing {
namespace {

// Negative, so it can't be mistaken for success or for one of the positive codes the tests expect.
constexpr int kNotRun = -1000;  // the command line did not parse
// These codes are spelled as numbers here, so renumbering them in the library makes the tests that
// expect them fail.
constexpr int kNoOperationsPort = 10035;
constexpr int kExpectedPortName = 10037;
constexpr int kTransferRunning = 10014;
// _IOW packs the size of KernelTermios2 into the request number. The struct therefore has to match
// the kernel's layout, or the comparison in CountingIoctl never succeeds and settingsWrites stays
// 0.
constexpr unsigned long kSetTermios2 = _IOW('T', 0x2B, KernelTermios2);

// What the platform asked of the devices while counted.
std::atomic<int> settingsWrites{0};  // termios written (once per SetCommState)
std::atomic<int> flushes{0};         // queues purged
std::atomic<int> rtsOffRequests{0};  // the RTS line dropped

// Counts before passing the call on, so a request the kernel refuses is counted as well. The RTS
// check on a pseudo-terminal relies on this: such a device has no modem lines to drop, yet the
// request must be seen once.
int CountingIoctl(int fd, unsigned long request, void* argument) {
    if (request == kSetTermios2) ++settingsWrites;
    // The request is tested first because the argument points to an int mask only for requests of
    // this kind. The mask must be RTS alone: a call that drops DTR and RTS together is not
    // counted.
    if (request == TIOCMBIC && *static_cast<int*>(argument) == TIOCM_RTS) ++rtsOffRequests;
    return ::ioctl(fd, request, argument);
}

// Counts one per call, whichever queues are named, so the tests ask for at least one flush and not
// for an exact number.
int CountingTcflush(int fd, int queues) {
    ++flushes;
    return ::tcflush(fd, queues);
}

// Counts for the length of a scope. Create it after the port is opened, since opening may write
// settings and flush too. The counters and the hooked entries are global, so two live objects
// would share them, and the first one destroyed would end the counting for both.
class CountedCalls {
public:
    CountedCalls() {
        // Each atomic assignment returns the plain int, so the chain runs from right to left and
        // sets all three to 0.
        settingsWrites = flushes = rtsOffRequests = 0;
        // The cast to void* drops the function's type. The compiler can't tell when a replacement
        // no longer matches the way the platform calls it, so keep the signatures in step by hand.
        PlatformSetSystemCall("ioctl", reinterpret_cast<void*>(&IoctlThrough<&CountingIoctl>));
        PlatformSetSystemCall("tcflush", reinterpret_cast<void*>(&CountingTcflush));
    }
    // Also runs when an ASSERT leaves the test early, so the counting functions don't stay in
    // place for the tests that follow.
    ~CountedCalls() {
        PlatformSetSystemCall("ioctl", nullptr);
        PlatformSetSystemCall("tcflush", nullptr);
    }
};

// Base of the ZTK2 tests: StartWith enters the ports, Run plays a command line as the host would,
// and the helpers read the result back at three levels: the port record, the platform's DCB and
// the kernel's termios.
class SettingsOperationTest : public HostTest {
protected:
    // The pairs are entered before the host starts, and the ports can then be found by the names
    // given here. A failed ASSERT in a helper returns from the helper only, so the calling test
    // still goes on.
    void StartWith(std::initializer_list<const char*> names) {
        for (const char* name : names) pty[name] = &map.AddPty(name);
        ASSERT_TRUE(StartHost());
    }

    // Runs a command line of the operation; the execute function's result.
    int Run(const std::string& line) {
        // The name ends at the first space or slash, so "ZTKGetModemLines2/P=COM1" gives the name
        // and "/P=COM1". A line with neither yields npos, and substr then takes it whole.
        const std::size_t space = line.find_first_of(" /");
        const tarq::RegisteredOperation* operation = tarq::FindOperation(Host(), line.substr(0, space));
        if (!operation) return kNotRun;
        tarq::ParameterBlock block;
        std::string problem;
        const auto values = tarq::NewStoreValues(Host().Data());
        // The separator stays at the head of the arguments, because a leading slash belongs to the
        // flag.
        const std::string arguments = space == std::string::npos ? "" : line.substr(space);
        // A true result means the line did not parse. That is reported as a test failure with the
        // parser's own words, so it can't pass for a refusal by the operation.
        if (tarq::ParseCommandLine(arguments, operation->layout, values.get(), Host().Data(), &block, &problem)) {
            ADD_FAILURE() << line << ": " << problem;
            return kNotRun;
        }
        return operation->execute(block.Data());
    }

    static PortRecord* Port(const char* name) { return GetPortByName(name); }

    static PortRecord* Open(const char* name) {
        PortRecord* port = nullptr;
        EXPECT_EQ(OpenPortByName(name, &port), 0) << name;
        return port;
    }

    // The port's operations port, open, with three received bytes taken into its input buffer,
    // two more waiting in the device and error flags gathered on both channels.
    PortRecord* BusyOperationsPort(const char* name) {
        // The order fixes where the five bytes are. "abc" is waited for and read into the input
        // buffer before "de" is sent, so inputCount is 3 and two bytes still sit in the device.
        // Sent together, one read could take them all.
        PortRecord* port = Open(name);
        SetOperationsPort(port);
        pty[name]->Send("abc");
        EXPECT_TRUE(pty[name]->WaitQueued(3));
        EXPECT_EQ(ReadAvailable(port), 3);
        pty[name]->Send("de");
        EXPECT_TRUE(pty[name]->WaitQueued(2));
        // The two channels get different bits, so a test that finds them untouched also knows they
        // were not swapped.
        OrErrorFlags(port, 0, 64);
        OrErrorFlags(port, 1, 8);
        return port;
    }

    static DCB Dcb(const PortRecord* port) {
        DCB dcb{};
        // Win32 expects the caller to fill in the structure's length before the call.
        dcb.DCBlength = sizeof dcb;
        EXPECT_TRUE(GetCommState(port->handle, &dcb));
        return dcb;
    }

    // Read through the device's path and not through the port's handle, so it shows what the
    // kernel holds even if the platform's DCB says otherwise.
    speed_t DeviceRate(const char* name) { return DeviceTermios(pty[name]->Path()).c_ospeed; }

    DeviceMap map;
    // The pointers refer to pairs reached through `map` and own nothing. They are good only as
    // long as `map` keeps those pairs in place.
    std::map<std::string, PtyPair*> pty;
};

TEST_F(SettingsOperationTest, ALineSettingClearsThePortAndConfiguresTheLineOnce) {
    StartWith({"COM1"});
    PortRecord* port = BusyOperationsPort("COM1");
    // Counting starts here, after the port was opened and filled, so what opening did is left out.
    CountedCalls counted;
    EXPECT_EQ(Run("ZTK2 baud=19200, parity=2"), 0);
    // Indexes count up the list of rates from 300 at 0: 600, 1200, 2400, 4800, 9600 at 5, 19200 at
    // 6.
    EXPECT_EQ(port->baudIndex, 6);
    EXPECT_EQ(port->parity, 2);
    // Two keywords, one write: both values are stored first and the line is then configured once
    // with the whole record.
    EXPECT_EQ(settingsWrites, 1);
    EXPECT_GE(flushes, 1);
    EXPECT_EQ(port->inputCount, 0);
    EXPECT_EQ(ReadAvailable(port), 0);  // the bytes waiting in the device went too
    EXPECT_EQ(GetErrorFlags(port, 0), 0u);
    EXPECT_EQ(GetErrorFlags(port, 1), 0u);
    EXPECT_EQ(Dcb(port).Parity, EVENPARITY);
    EXPECT_EQ(DeviceRate("COM1"), 19200u);
}

TEST_F(SettingsOperationTest, OtherProgramsReadTheRateBackFromTheOpenLine) {
    StartWith({"COM1"});
    SetOperationsPort(Open("COM1"));
    EXPECT_EQ(Run("ZTK2 baud=19200"), 0);
    EXPECT_EQ(DeviceSpeedConstant(pty["COM1"]->Path()), static_cast<speed_t>(B19200));
    EXPECT_EQ(DeviceRate("COM1"), 19200u);
    // No constant exists for 128000: only termios2 can tell it.
    EXPECT_EQ(Run("ZTK2 baud=128000"), 0);
    EXPECT_EQ(DeviceRate("COM1"), 128000u);
    EXPECT_EQ(Run("ZTK2 baud=9600"), 0);
    EXPECT_EQ(DeviceSpeedConstant(pty["COM1"]->Path()), static_cast<speed_t>(B9600));
    EXPECT_EQ(DeviceRate("COM1"), 9600u);
}

// Starts from a busy port, so that clearing or configuring it by mistake would show in the input
// count, the error flags or the counters.
TEST_F(SettingsOperationTest, EchoTerminalEOLAndRtsAreOnlyStoredUntilALineSettingApplies) {
    StartWith({"COM1"});
    PortRecord* port = BusyOperationsPort("COM1");
    {
        CountedCalls counted;
        EXPECT_EQ(Run("ZTK2 echo=0, terminalEOL=2, rts=0"), 0);
        EXPECT_EQ(settingsWrites, 0);
        EXPECT_EQ(flushes, 0);
        EXPECT_EQ(rtsOffRequests, 0);
    }
    EXPECT_EQ(port->echo, 0);
    EXPECT_EQ(port->terminalEOL, 2);
    EXPECT_EQ(port->rtsOff, 1);
    EXPECT_EQ(port->inputCount, 3);
    EXPECT_EQ(GetErrorFlags(port, 0), 64u);
    EXPECT_EQ(GetErrorFlags(port, 1), 8u);
    EXPECT_EQ(Dcb(port).fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
    {
        CountedCalls counted;
        // The port is already at 9600, so the keyword changes no value. It still configures the
        // line, and that carries out the rts=0 stored by the earlier command.
        EXPECT_EQ(Run("ZTK2 baud=9600"), 0);
        EXPECT_EQ(Dcb(port).fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
        EXPECT_EQ(rtsOffRequests, 1);
    }
    // rtsOff is set only by a value equal to 0. NaN equals nothing, so it turns RTS back on, and
    // stopbits=1 in the same command applies it.
    EXPECT_EQ(Run("ZTK2 rts=NaN, stopbits=1"), 0);
    EXPECT_EQ(port->rtsOff, 0);
    EXPECT_EQ(Dcb(port).fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
}

TEST_F(SettingsOperationTest, KillioClearsThePortWithoutConfiguringIt) {
    StartWith({"COM1"});
    PortRecord* port = BusyOperationsPort("COM1");
    CountedCalls counted;
    EXPECT_EQ(Run("ZTK2 killio"), 0);
    EXPECT_EQ(settingsWrites, 0);
    EXPECT_GE(flushes, 1);
    EXPECT_EQ(port->inputCount, 0);
    EXPECT_EQ(ReadAvailable(port), 0);
    // The OR is 0 only if both channels' flags are 0.
    EXPECT_EQ(GetErrorFlags(port, 0) | GetErrorFlags(port, 1), 0u);
}

// Each keyword's accepted values and what it stores; a refused value stores nothing.
TEST_F(SettingsOperationTest, EachKeywordChecksItsValueAndStoresItTruncated) {
    StartWith({"COM1"});
    SetOperationsPort(Port("COM1"));
    // Outside everything the cases store (0 to 14), so a field still at 99 shows that nothing was
    // written, not that the same value was written again.
    constexpr std::int16_t kUntouched = 99;
    struct Case {
        const char* line;
        int result;
        // A pointer to member lets one loop check a different field of the record in each row.
        std::int16_t PortRecord::*field;
        std::int16_t stored;
    };
    // The parity rows show that the range is checked on the value as typed and the fraction cut
    // afterwards: -0.1 would become 0 and 2.01 would become 2, yet both are refused, while
    // echo=0.5 is in range and stores 0. The rts rows have no refusals: -0.0 equals 0 and sets
    // rtsOff to 1, while 0.1 and NaN give 0.
    const Case cases[] = {
        {"ZTK2 baud=19200.9", 0, &PortRecord::baudIndex, 6},
        {"ZTK2 baud=921600", 0, &PortRecord::baudIndex, 14},
        {"ZTK2 baud=110", 10002, &PortRecord::baudIndex, kUntouched},
        {"ZTK2 baud=NaN", 10002, &PortRecord::baudIndex, kUntouched},
        {"ZTK2 databits=7.9", 0, &PortRecord::eightDataBits, 0},
        {"ZTK2 databits=8", 0, &PortRecord::eightDataBits, 1},
        {"ZTK2 databits=9", 10003, &PortRecord::eightDataBits, kUntouched},
        {"ZTK2 databits=6.9", 10003, &PortRecord::eightDataBits, kUntouched},
        {"ZTK2 stopbits=1", 0, &PortRecord::twoStopBits, 0},
        {"ZTK2 stopbits=2.7", 0, &PortRecord::twoStopBits, 1},
        {"ZTK2 stopbits=0", 10004, &PortRecord::twoStopBits, kUntouched},
        {"ZTK2 parity=1", 0, &PortRecord::parity, 1},
        {"ZTK2 parity=-0.1", 10005, &PortRecord::parity, kUntouched},
        {"ZTK2 parity=2.01", 10005, &PortRecord::parity, kUntouched},
        {"ZTK2 in=1.99", 0, &PortRecord::inputHandshake, 1},
        {"ZTK2 in=2.5", 10006, &PortRecord::inputHandshake, kUntouched},
        {"ZTK2 in=NaN", 10006, &PortRecord::inputHandshake, kUntouched},
        {"ZTK2 out=2", 0, &PortRecord::outputHandshake, 2},
        {"ZTK2 out=-1", 10006, &PortRecord::outputHandshake, kUntouched},
        {"ZTK2 echo=0.5", 0, &PortRecord::echo, 0},
        {"ZTK2 echo=1", 0, &PortRecord::echo, 1},
        {"ZTK2 echo=1.01", 10007, &PortRecord::echo, kUntouched},
        {"ZTK2 echo=NaN", 10007, &PortRecord::echo, kUntouched},
        {"ZTK2 terminalEOL=2", 0, &PortRecord::terminalEOL, 2},
        {"ZTK2 terminalEOL=3", 10040, &PortRecord::terminalEOL, kUntouched},
        {"ZTK2 rts=0", 0, &PortRecord::rtsOff, 1},
        {"ZTK2 rts=-0.0", 0, &PortRecord::rtsOff, 1},
        {"ZTK2 rts=0.1", 0, &PortRecord::rtsOff, 0},
        {"ZTK2 rts=NaN", 0, &PortRecord::rtsOff, 0},
    };
    for (const Case& c : cases) {
        PortRecord* port = Port("COM1");
        // Marked afresh for each case, as the rows share one record and an earlier row's value
        // could pass for this one's.
        port->*c.field = kUntouched;
        EXPECT_EQ(Run(c.line), c.result) << c.line;
        EXPECT_EQ(port->*c.field, c.stored) << c.line;
    }
}

TEST_F(SettingsOperationTest, TheBufferSizeIsAtLeast32AndAtMostAHundredMillion) {
    StartWith({"COM1"});
    SetOperationsPort(Port("COM1"));
    // The upper limit leaves room for a fraction: 100000000.9 is cut to 100000000 and accepted,
    // while 100000001 is refused. Values such as 5e9 don't fit the 32-bit field, so they have to
    // be refused before any conversion.
    const struct {
        const char* line;
        int result;
        std::int32_t size;
    } cases[] = {
        {"ZTK2 buffer=31.9", 10009, 777},     {"ZTK2 buffer=NaN", 10009, 777},
        {"ZTK2 buffer=32", 0, 32},             {"ZTK2 buffer=4096.9", 0, 4096},
        {"ZTK2 buffer=100000000.9", 0, 100000000},
        // Beyond the largest size, refused as a size below the smallest is.
        {"ZTK2 buffer=100000001", 10049, 777}, {"ZTK2 buffer=5e9", 10049, 777},
        {"ZTK2 buffer=1e308", 10049, 777},     {"ZTK2 buffer=Inf", 10049, 777},
    };
    for (const auto& c : cases) {
        Port("COM1")->bufferSize = 777;
        EXPECT_EQ(Run(c.line), c.result) << c.line;
        EXPECT_EQ(Port("COM1")->bufferSize, c.size) << c.line;
    }
    // An open port's driver is asked at once, with no other change to the line.
    PortRecord* port = Open("COM1");
    CountedCalls counted;
    EXPECT_EQ(Run("ZTK2 buffer=5000"), 0);
    COMMPROP properties{};
    ASSERT_TRUE(GetCommProperties(port->handle, &properties));
    // The new size is read back from the driver, and the write count of 0 below shows that no
    // termios was written for it.
    EXPECT_EQ(properties.dwCurrentRxQueue, 5000u);
    EXPECT_EQ(port->bufferSize, 5000);
    EXPECT_EQ(settingsWrites, 0);
}

TEST_F(SettingsOperationTest, KeywordsRunInTheirOwnOrderAndAFailureLeavesEarlierOnesUnapplied) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    SetOperationsPort(port);
    {
        CountedCalls counted;
        // databits is typed first, but baud runs first. So index 6 is already stored when
        // databits=9 fails, and the failure ends the command before the line is configured.
        EXPECT_EQ(Run("ZTK2 databits=9, baud=19200"), 10003);
        EXPECT_EQ(settingsWrites, 0);
    }
    EXPECT_EQ(port->baudIndex, 6);
    EXPECT_EQ(DeviceRate("COM1"), 9600u);
    EXPECT_EQ(Run("ZTK2 echo=1"), 0);  // stored only: still not applied
    EXPECT_EQ(DeviceRate("COM1"), 9600u);
    // Applying one line setting applies the whole record, so the rate stored by the failed command
    // reaches the device only now.
    EXPECT_EQ(Run("ZTK2 parity=0"), 0);
    EXPECT_EQ(DeviceRate("COM1"), 19200u);
    // The channel number comes before the baud rate.
    EXPECT_EQ(Run("ZTK2 baud=300, port=5"), 10008);
    EXPECT_EQ(port->baudIndex, 6);
}

TEST_F(SettingsOperationTest, PortSelectsTheOperationsPortByChannelNumberBeforeTheSettings) {
    StartWith({"COM1", "COM2"});
    // Moved off the default of 5, so that finding 5 afterwards proves baud=9600 was stored in this
    // record.
    Port("COM1")->baudIndex = 0;
    // No operations port was chosen before. The command succeeds because port=0 selects one before
    // the settings look for their target.
    EXPECT_EQ(Run("ZTK2 port=0, baud=9600"), 0);
    EXPECT_EQ(GetOperationsPort(), Port("COM1"));
    EXPECT_EQ(Port("COM1")->baudIndex, 5);
    // The rows depend on their order. Channel 0 is COM1, and channels 1 and 2 both give COM2, so
    // 2.9 is cut to 2 and selects COM2. The refused rows expect COM2 because the row before them
    // left it selected.
    const struct {
        const char* line;
        int result;
        const char* selected;
    } cases[] = {
        {"ZTK2 port=1", 0, "COM2"},     {"ZTK2 port=0.5", 0, "COM1"},   {"ZTK2 port=2.9", 0, "COM2"},
        {"ZTK2 port=3", 10008, "COM2"}, {"ZTK2 port=-1", 10008, "COM2"}, {"ZTK2 port=NaN", 10008, "COM2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.line), c.result) << c.line;
        EXPECT_STREQ(GetOperationsPort()->name, c.selected) << c.line;
    }
}

TEST_F(SettingsOperationTest, AChannelWhosePortIsNotListedIsRefused) {
    StartWith({"COM1"});
    SetOperationsPort(Port("COM1"));
    // Channel 2 is a valid number, so this is not the 10008 of a bad channel: its port COM2 is not
    // registered, and the selection stays as it was.
    EXPECT_EQ(Run("ZTK2 port=2"), 10039);
    EXPECT_EQ(GetOperationsPort(), Port("COM1"));
}

TEST_F(SettingsOperationTest, WithoutAPortEveryKeywordBeforeTheTargetStillRuns) {
    StartWith({"COM1"});
    SetTerminalPort(Port("COM1"));
    // Without an operations port or /P the command ends in an error, but testMode runs before the
    // target is looked up and its change stays. The returned code alone does not mean that nothing
    // was done.
    EXPECT_EQ(Run("ZTK2 testMode=1"), kNoOperationsPort);
    EXPECT_NE(GetTestMode(), 0);
    EXPECT_EQ(Run("ZTK2 testMode=0.9"), kNoOperationsPort);
    EXPECT_EQ(GetTestMode(), 0);
    EXPECT_EQ(Run("ZTK2 DumpTestBuffer"), kNoOperationsPort);
    EXPECT_NE(history.find("ZTK2 Test Buffer is NULL.\r"), std::string::npos);
    EXPECT_EQ(Run("ZTK2 abort"), kNoOperationsPort);
    EXPECT_EQ(Run("ZTK2"), kNoOperationsPort);
    // line=0 needs a target too.
    EXPECT_EQ(Run("ZTK2 line=0"), kNoOperationsPort);
    EXPECT_EQ(GetTerminalPort(), Port("COM1"));
    // With /P the target is the named port: line=1 makes it the terminal port and line=0 leaves
    // none.
    EXPECT_EQ(Run("ZTK2 /P=COM1 line=1"), 0);
    EXPECT_EQ(GetTerminalPort(), Port("COM1"));
    EXPECT_EQ(Run("ZTK2 /P=COM1 line=0"), 0);
    EXPECT_EQ(GetTerminalPort(), nullptr);
}

TEST_F(SettingsOperationTest, ANamedPortIsChangedEvenDuringATransferAndKeepsTheSelections) {
    StartWith({"COM1", "COM2"});
    PortRecord* com2 = Port("COM2");
    SetOperationsPort(com2);
    SetTerminalPort(com2);
    // Only the field is set and no transfer runs. It has to be put back to kNoTransfer before the
    // test goes on to open the port.
    com2->transfer = kSendingFile;
    // The operations port is refused while it has a transfer, before anything is stored, so the
    // index stays 5. Naming the same port with /P passes that check.
    EXPECT_EQ(Run("ZTK2 baud=19200"), kTransferRunning);
    EXPECT_EQ(com2->baudIndex, 5);
    EXPECT_EQ(Run("ZTK2 /P=COM2 baud=19200"), 0);
    EXPECT_EQ(com2->baudIndex, 6);
    // The old name "printer" stands for COM2 here, so the stop bits change in COM2's record.
    EXPECT_EQ(Run("ZTK2 /P=printer stopbits=1"), 0);
    EXPECT_EQ(com2->twoStopBits, 0);
    EXPECT_EQ(GetOperationsPort(), com2);
    EXPECT_EQ(GetTerminalPort(), com2);
    com2->transfer = kNoTransfer;
    // COM2 was closed: its settings reach the line when it opens.
    EXPECT_EQ(com2->isOpen, 0);
    Open("COM2");
    EXPECT_EQ(DeviceRate("COM2"), 19200u);
    EXPECT_FALSE(DeviceTermios(pty["COM2"]->Path()).c_cflag & CSTOPB);

    SetOperationsPort(Port("COM1"));
    // COM2 is open now but is not the operations port. The rate must reach its device at once and
    // leave COM1 and the selection alone.
    EXPECT_EQ(Run("ZTK2 /P=COM2 baud=300"), 0);
    EXPECT_EQ(com2->baudIndex, 0);
    EXPECT_EQ(Port("COM1")->baudIndex, 5);
    EXPECT_EQ(DeviceRate("COM2"), 300u);
    EXPECT_EQ(GetOperationsPort(), Port("COM1"));
}

TEST_F(SettingsOperationTest, ANameThatIsNoInstalledPortIsRefused) {
    StartWith({"COM1"});
    SetOperationsPort(Port("COM1"));
    // The second and fourth lines carry no setting, so the name alone is enough for the refusal.
    // "Printer" with a capital is refused although "printer" is accepted.
    for (const char* line : {"ZTK2 /P=None baud=300", "ZTK2 /P=none", "ZTK2 /P=COM9 baud=300", "ZTK2 /P=Printer"})
        EXPECT_EQ(Run(line), kExpectedPortName) << line;
    EXPECT_EQ(Port("COM1")->baudIndex, 5);
}

TEST_F(SettingsOperationTest, ResetPortsEndsTheCommand) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    SetOperationsPort(port);
    SetTerminalPort(port);
    port->baudIndex = 6;
    SetTestMode(1);
    // Each keyword after the reset would leave a trace if it ran: baud=300 would store index 0,
    // testMode=1 would leave the mode on and port=0 would select COM1.
    EXPECT_EQ(Run("ZTK2 resetPorts, baud=300, testMode=1, port=0"), 0);
    EXPECT_EQ(GetOperationsPort(), nullptr);
    EXPECT_EQ(GetTerminalPort(), nullptr);
    EXPECT_EQ(GetTestMode(), 0);
    // Looked up again by name, since pointers taken before a reset may no longer belong to the
    // list.
    PortRecord* fresh = Port("COM1");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->baudIndex, 5);
    EXPECT_EQ(fresh->isOpen, 0);
    // A bad /P still stops the command before the reset.
    SetOperationsPort(fresh);
    EXPECT_EQ(Run("ZTK2 /P=None resetPorts"), kExpectedPortName);
    EXPECT_EQ(GetOperationsPort(), fresh);
}

TEST_F(SettingsOperationTest, ARefusedConfigurationIsReturnedAndTheSettingStaysStored) {
    StartWith({"COM1"});
    PortRecord* port = Open("COM1");
    SetOperationsPort(port);
    // Makes SetCommState fail on COM1 until the fault is set back to 0.
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_SET_COMM_STATE, ERROR_INVALID_PARAMETER);
    // The record and the device now differ: index 6 is stored while the line still runs at 9600.
    // The stopbits command further down configures the line from the whole record, and that brings
    // the two together.
    EXPECT_NE(Run("ZTK2 baud=19200"), 0);
    EXPECT_EQ(port->baudIndex, 6);
    EXPECT_EQ(port->isOpen, 1);
    EXPECT_EQ(DeviceRate("COM1"), 9600u);
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_SET_COMM_STATE, 0);
    EXPECT_EQ(Run("ZTK2 stopbits=2"), 0);
    EXPECT_EQ(DeviceRate("COM1"), 19200u);
}


// --- Modem lines and the break ------------------------------------------------------------------

class LineControlTest : public SettingsOperationTest {
protected:
    // COM1 as a 16550 in loop mode (DTR reads back as DSR, RTS as CTS), the operations port, open.
    void StartLooped() {
        uart = std::make_unique<UartStandIn>();
        StartWith({"COM1"});
        SetOperationsPort(Open("COM1"));
    }
    // V_ZTK and S_ZTK of ZTKGetModemLines2.
    std::pair<double, std::string> Lines(const std::string& line = "ZTKGetModemLines2") {
        EXPECT_EQ(Run(line), 0) << line;
        const tarq::NumericVariable* number = Host().Data().FindVariable("V_ZTK");
        const std::string* text = Host().Data().FindString("S_ZTK");
        // A missing variable gives -1 or "?", which match none of the expected values, so the
        // comparison fails instead of a null pointer being read.
        return {number ? number->real : -1, text ? *text : "?"};
    }

    std::unique_ptr<UartStandIn> uart;
};

TEST_F(LineControlTest, EachLineSetReachesTheDeviceAndReadsBack) {
    StartLooped();
    // The rows build on each other, starting with both lines up. After setDTR=0 only RTS is up,
    // which reads back as CTS with status 16. After setRTS=0 nothing is up. setDTR=1.9 is cut to 1
    // and reads back as DSR with status 32.
    const struct {
        const char* command;
        int lines;
        double status;
        const char* states;
    } cases[] = {
        {"ZTK2 setDTR=0", TIOCM_RTS, 16, "CTS:1;DSR:0;RI:0;DCD:0;DTR:0;RTS:1;"},
        {"ZTK2 setRTS=0", 0, 0, "CTS:0;DSR:0;RI:0;DCD:0;DTR:0;RTS:0;"},
        {"ZTK2 setDTR=1.9", TIOCM_DTR, 32, "CTS:0;DSR:1;RI:0;DCD:0;DTR:1;RTS:0;"},
        {"ZTK2 /P=COM1 setRTS=1, setDTR=0", TIOCM_RTS, 16, "CTS:1;DSR:0;RI:0;DCD:0;DTR:0;RTS:1;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Run(c.command), 0);
        EXPECT_EQ(UartQueue::lines, c.lines);
        EXPECT_EQ(Lines(), std::make_pair(c.status, std::string(c.states)));
    }
    EXPECT_EQ(Lines("ZTKGetModemLines2/P=COM1").first, 16);
}

TEST_F(LineControlTest, APulseAndABreakEndWhereTheyBegan) {
    StartLooped();
    // A pulse is two calls, away from the present level and back to it. The second row starts with
    // DTR down, so a pulse that always ended high would fail there.
    const struct {
        const char* before;
        const char* command;
        int changes;  // line and break calls the device saw
    } cases[] = {
        {"ZTK2 setDTR=1", "ZTK2 pulseDTR=20", 2},
        {"ZTK2 setDTR=0", "ZTK2 pulseDTR=20", 2},
        {"ZTK2 setRTS=1", "ZTK2 pulseRTS=20", 2},
        {"ZTK2 setRTS=1", "ZTK2 sendBreak=20", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(Run(c.before), 0);
        // Both are read after the preparing command, so only the calls of the pulse or break
        // count.
        const int lines = UartQueue::lines;
        const int calls = UartQueue::lineCalls;
        EXPECT_EQ(Run(c.command), 0);
        EXPECT_EQ(UartQueue::lineCalls, calls + c.changes);
        EXPECT_EQ(UartQueue::lines, lines);
        EXPECT_EQ(UartQueue::breakOn, 0);
    }
}

// What the user set stays over new settings and over a reopen; the `rts` setting has the last
// word on RTS when it comes later.
TEST_F(LineControlTest, TheLinesAsSetSurviveNewSettingsAndAReopen) {
    StartLooped();
    ASSERT_EQ(Run("ZTK2 setDTR=0, setRTS=0"), 0);
    // Applying settings would normally raise DTR and RTS again. The lines set by hand must stay
    // down through it.
    ASSERT_EQ(Run("ZTK2 baud=19200, parity=2"), 0);
    EXPECT_EQ(UartQueue::lines, 0);
    ASSERT_EQ(Run("ZTKClosePort2 COM1"), 0);
    UartQueue::lines = TIOCM_DTR | TIOCM_RTS;  // as Linux raises them when a tty opens
    ASSERT_EQ(Run("ZTKOpenPort2 COM1"), 0);
    EXPECT_EQ(UartQueue::lines, 0);
    ASSERT_EQ(Run("ZTK2 rts=1"), 0);
    EXPECT_EQ(UartQueue::lines, 0) << "rts is applied with the next settings";
    ASSERT_EQ(Run("ZTK2 baud=9600"), 0);
    // Only RTS comes up: the later rts=1 replaces what setRTS stored, while DTR stays down from
    // setDTR=0.
    EXPECT_EQ(UartQueue::lines, TIOCM_RTS);
    EXPECT_EQ(Lines().second, "CTS:1;DSR:0;RI:0;DCD:0;DTR:0;RTS:1;");
}

// A refused keyword reaches nothing on the device; the keywords before it stay done.
TEST_F(LineControlTest, RefusalsReachNothing) {
    StartLooped();
    // The setup column carries over from row to row, so the third row has to give back out=1
    // before it sets in=1. In these rows output handshake 1 takes RTS out of the user's hands and
    // input handshake 1 takes DTR.
    const struct {
        const char* setup;
        const char* command;
        int error;
    } cases[] = {
        {"ZTK2 out=1", "ZTK2 setRTS=0", kRtsRunByHandshake},
        {"ZTK2 out=1", "ZTK2 pulseRTS=10", kRtsRunByHandshake},
        {"ZTK2 in=1, out=0", "ZTK2 setDTR=1", kDtrRunByHandshake},
        {"ZTK2 in=1", "ZTK2 pulseDTR=10", kDtrRunByHandshake},
        {"ZTK2 in=0", "ZTK2 setDTR=2", kBadLineState},
        {"ZTK2 in=0", "ZTK2 setRTS=-1", kBadLineState},
        {"ZTK2 in=0", "ZTK2 hupcl=NaN", kBadLineState},
        {"ZTK2 in=0", "ZTK2 pulseDTR=0", kBadLineTime},
        {"ZTK2 in=0", "ZTK2 pulseRTS=60001", kBadLineTime},
        {"ZTK2 in=0", "ZTK2 sendBreak=NaN", kBadLineTime},
        {"ZTK2 in=0", "ZTK2 sendBreak=-250", kBadLineTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(Run(c.setup), 0);
        // Taken after the setup, which configures the line and may make line calls of its own.
        const int calls = UartQueue::lineCalls;
        EXPECT_EQ(Run(c.command), c.error);
        EXPECT_EQ(UartQueue::lineCalls, calls);
    }
    // The handshake's line given back, the same line can be set.
    ASSERT_EQ(Run("ZTK2 out=0, in=0"), 0);
    EXPECT_EQ(Run("ZTK2 setRTS=0, setDTR=0"), 0);
    EXPECT_EQ(UartQueue::lines, 0);
}

// A pty has no modem lines: each keyword fails at once with the code that says so, and the
// history names the port.
TEST_F(SettingsOperationTest, APtyRefusesEveryLineKeywordAtOnce) {
    StartWith({"COM1"});
    SetOperationsPort(Open("COM1"));
    const struct {
        const char* command;
        int error;
        const char* words;
    } cases[] = {
        {"ZTK2 setDTR=1", kNoModemLines, "has no modem lines"},
        {"ZTK2 setRTS=0", kNoModemLines, "has no modem lines"},
        {"ZTK2 pulseDTR=5000", kNoModemLines, "has no modem lines"},
        {"ZTK2 pulseRTS=5000", kNoModemLines, "has no modem lines"},
        {"ZTK2 sendBreak=5000", kNoBreak, "cannot send a break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Emptied so that the check for "COM1 (" at the very start sees this command's message and
        // not an older one.
        history.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(c.command), c.error);
        // A pulse of 5000 milliseconds waited out in full would overrun two seconds, so passing
        // shows the refusal came first.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "not after the pulse";
        EXPECT_EQ(history.rfind("COM1 (", 0), 0u) << history;
        EXPECT_NE(history.find(c.words), std::string::npos) << history;
    }
    EXPECT_EQ(Port("COM1")->dtrSet, kLineAsSettings) << "nothing is kept that was not set";
}

TEST_F(SettingsOperationTest, HupclIsTheDevicesAndStaysOverAReopen) {
    StartWith({"COM1"});
    // Selected without being opened: hupcl has to open the port itself to reach the device.
    SetOperationsPort(Port("COM1"));
    ASSERT_EQ(Run("ZTK2 hupcl=0"), 0);  // opens the port
    EXPECT_EQ(DeviceTermios(pty["COM1"]->Path()).c_cflag & HUPCL, 0u);
    ASSERT_EQ(Run("ZTKClosePort2 COM1"), 0);
    ASSERT_EQ(Run("ZTKOpenPort2 COM1"), 0);
    // The reopened device still has the flag clear, so the choice outlives the closing of the
    // port.
    EXPECT_EQ(DeviceTermios(pty["COM1"]->Path()).c_cflag & HUPCL, 0u);
    ASSERT_EQ(Run("ZTK2 hupcl=1"), 0);
    EXPECT_NE(DeviceTermios(pty["COM1"]->Path()).c_cflag & HUPCL, 0u);
}

}  // namespace
}  // namespace ztk::testing
