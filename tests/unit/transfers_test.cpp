// Terminal transfers on a pseudo-terminal pair under an in-process tarq host: files sent a chunk
// per idle message, captured byte for byte, text sent from the window, stops and failures; and
// what they stand on: the path helpers (with tarq's answer to host call 172) and the file layer.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/paths.h"
#include "host_fixture.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"
#include "pty_fixture.h"
#include "scratch_folder.h"
#include "serial_faults.h"
#include "system_calls.h"
#include "terminal/terminal_window.h"
#include "terminal/transfer_files.h"
#include "terminal/transfers.h"
#include "uart_stand_in.h"

namespace ztk::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kWindowsErrorBase = 100000;  // tarq's host code for a Windows error: base + error
constexpr int kTarqNotAPath = 2116;

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every byte value, and CR LF pairs among them.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
    for (std::size_t i = 10; i + 1 < size; i += 50) bytes.replace(i, 2, "\r\n");
    return bytes;
}

// Whether this process holds a descriptor open on the path.
bool HeldOpen(const std::string& path) {
    const fs::path wanted = fs::weakly_canonical(path);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == wanted) return true;
    }
    return false;
}

// The sizes of the writes the platform makes on serial devices.
std::vector<std::size_t> writes;
ssize_t RecordingWrite(int fd, const void* data, size_t size) {
    const ssize_t count = ::write(fd, data, size);
    if (count > 0) writes.push_back(static_cast<std::size_t>(count));
    return count;
}

class TransfersTest : public HostTest {
protected:
    void SetUp() override {
        com1 = &map.AddPty("COM1");
        ASSERT_TRUE(StartHost());
        port = GetPortByName("COM1");
        ASSERT_NE(port, nullptr);
        SetTerminalPort(port);
        Host().UserDialogs().SetOutput([this](const std::string& line) { dialogLines.push_back(line); });
        writes.clear();
        PlatformSetSystemCall("write", reinterpret_cast<void*>(&RecordingWrite));
    }
    void TearDown() override {
        PlatformSetSystemCall("write", nullptr);
        HostTest::TearDown();
    }

    void Choose(const std::string& path, int filterIndex = 0) {
        Host().UserDialogs().QueueFileAnswer({false, path, filterIndex});
    }
    void Cancel() { Host().UserDialogs().QueueFileAnswer({true, "", 0}); }
    tarq::TextWindow& Window() { return *Host().WindowByHandle(extension.terminalText); }
    void Receive(const std::string& bytes) {
        com1->Send(bytes);
        ASSERT_TRUE(com1->WaitQueued(static_cast<int>(bytes.size())));
    }
    // Idle messages until the transfer has ended, at most `limit` of them: how many it took.
    int IdleUntilStopped(int limit) {
        int count = 0;
        while (port->transfer != kNoTransfer && count < limit) {
            Host().Idle();
            ++count;
        }
        return count;
    }

    DeviceMap map;
    PtyPair* com1 = nullptr;
    PortRecord* port = nullptr;
    ScratchFolder folder;
    std::vector<std::string> dialogLines;
};

// --- Sending a file -------------------------------------------------------------------------

TEST_F(TransfersTest, AFileGoesOutAChunkPerIdleMessageAndTheTransferThenStops) {
    const std::string bytes = Pattern(600);
    WriteWhole(folder / "out.txt", bytes);
    Choose(folder / "out.txt");
    StartSendingFile();
    ASSERT_EQ(port->transfer, kSendingFile);
    EXPECT_EQ(port->isOpen, 1);
    EXPECT_TRUE(writes.empty()) << "starting sends nothing yet";

    const std::vector<std::vector<std::size_t>> afterEachIdle = {{256}, {256, 256}, {256, 256, 88}};
    for (const auto& expected : afterEachIdle) {
        Host().Idle();
        EXPECT_EQ(writes, expected);
        EXPECT_EQ(port->transfer, kSendingFile);
    }
    EXPECT_EQ(transfers.doneCount, 600);
    EXPECT_EQ(transfers.remainingCount, 0);
    Host().Idle();
    EXPECT_EQ(port->transfer, kNoTransfer) << "the next idle message finds the file sent";
    // Mended: ending the send purged the port's output too, and with it the last chunk whenever
    // the far end had not taken it in yet.
    EXPECT_EQ(com1->Receive(600), bytes);
    EXPECT_EQ(transfers.file, nullptr);
    EXPECT_FALSE(HeldOpen(folder / "out.txt"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TransfersTest, NoChunkStartsBeforeThePreviousWriteHasFinished) {
    WriteWhole(folder / "out.txt", Pattern(600));
    Choose(folder / "out.txt");
    StartSendingFile();
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);  // the line holds
    for (int i = 0; i < 4; ++i) Host().Idle();
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(transfers.doneCount, 256) << "one chunk under way, no other";

    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, 0);
    Host().Idle();
    EXPECT_EQ(writes, (std::vector<std::size_t>{256, 256})) << "the first goes, and the next starts";
    EXPECT_EQ(IdleUntilStopped(10), 2);
    EXPECT_EQ(com1->Receive(600), Pattern(600));
}

// Quitting cuts a send short: what was handed to the port still goes out, and one line in the
// history names the file and tells how much of it was sent, or only handed over when the line
// had not taken it all by then.
TEST_F(TransfersTest, QuittingInTheMiddleOfASendTellsHowMuchOfTheFileWent) {
    const std::string path = folder / "out.txt";
    WriteWhole(path, Pattern(600));
    Choose(path);
    StartSendingFile();
    Host().Idle();
    StopTransferAtQuit();
    EXPECT_EQ(history, "ZTK2: sending \"" + path + "\" stopped as Tarq quit: 256 of its 600 bytes were sent.\r");
    EXPECT_EQ(port->transfer, kNoTransfer);
    EXPECT_FALSE(HeldOpen(path));
    EXPECT_EQ(com1->Receive(256), Pattern(256));

    history.clear();
    Choose(path);
    StartSendingFile();
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);  // the line holds
    Host().Idle();
    DesktopSetKeyDown(VK_CANCEL, 1);  // and Ctrl+Break ends the wait for it
    tarq::HoldTickCount(kit.lastAbortPoll + 60);
    StopTransferAtQuit();
    DesktopSetKeyDown(VK_CANCEL, 0);
    GetAsyncKeyState(VK_CANCEL);
    PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, 0);
    EXPECT_EQ(history, "ZTK2: sending \"" + path +
                           "\" stopped as Tarq quit: 256 of its 600 bytes were handed to the port; the line had not "
                           "taken them all.\r");
    EXPECT_EQ(port->transfer, kNoTransfer);

    // A send that had handed over the whole file has ended, and says so as any finished send does.
    history.clear();
    WriteWhole(path, "abc");
    Choose(path);
    StartSendingFile();
    Host().Idle();
    StopTransferAtQuit();
    EXPECT_EQ(history, "ZTK2: sending \"" + path + "\" ended: 3 bytes sent.\r");
    EXPECT_EQ(port->transfer, kNoTransfer);
}

TEST_F(TransfersTest, AnEmptyFileStopsAtTheNextIdleMessage) {
    WriteWhole(folder / "empty.txt", "");
    Choose(folder / "empty.txt");
    StartSendingFile();
    ASSERT_EQ(port->transfer, kSendingFile);
    Host().Idle();
    EXPECT_EQ(port->transfer, kNoTransfer);
    EXPECT_TRUE(writes.empty());
    EXPECT_FALSE(HeldOpen(folder / "empty.txt"));
}

// Mended: the end of a file send purged the port's input, and with it the instrument's answers to
// the commands the file held.
TEST_F(TransfersTest, WhatArrivesWhileSendingWaitsInThePortAndShowsOnceTheSendHasEnded) {
    WriteWhole(folder / "out.txt", "abc");
    Choose(folder / "out.txt");
    StartSendingFile();
    Receive("reply");
    Host().Idle();
    EXPECT_EQ(Window().text, "") << "nothing is read while sending";
    Host().Idle();
    ASSERT_EQ(port->transfer, kNoTransfer);
    Host().Idle();
    EXPECT_EQ(Window().text, "reply");
}

// A send the user stops (a file or the window's text) gives up the output still under way, and
// only that: what the instrument answered meanwhile shows in the window next.
TEST_F(TransfersTest, AStoppedSendPurgesItsOutputAndKeepsWhatWasReceived) {
    for (const bool file : {true, false}) {
        SCOPED_TRACE(file ? "file" : "text");
        Window().SetText(Pattern(600));
        WriteWhole(folder / "out.txt", Pattern(600));
        if (file) Choose(folder / "out.txt");
        file ? StartSendingFile() : StartSendingText();
        ASSERT_EQ(port->transfer, file ? kSendingFile : kSendingText);
        PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, -1);  // the line holds
        Host().Idle();
        Receive("answer");
        StopTransfer();
        EXPECT_EQ(port->writeOverlapped.hEvent, nullptr) << "the chunk's write was given up";
        PlatformSetSerialFault("COM1", PLATFORM_FAULT_WRITE_PENDING_POLLS, 0);
        Window().SetText("");
        Host().Idle();
        EXPECT_EQ(Window().text, "answer");
        EXPECT_TRUE(writes.empty());
    }
}

TEST_F(TransfersTest, AWriteThatFailsStopsTheTransferAndIsReported) {
    WriteWhole(folder / "out.txt", Pattern(600));
    Choose(folder / "out.txt");
    StartSendingFile();
    Host().Idle();
    com1->CloseMaster();  // the far end hangs up: the device has gone
    IdleUntilStopped(3);
    EXPECT_EQ(port->transfer, kNoTransfer);
    // One alert, which says why and how far the send got.
    ASSERT_EQ(boxes.size(), 1u) << history;
    EXPECT_EQ(boxes[0].text.rfind("Sending \"" + std::string(folder / "out.txt") + "\" has stopped: COM1 (" +
                                      com1->Path() + ") went away: unplugged or switched off? ",
                                  0),
              0u)
        << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(" of its 600 bytes were sent."), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(HeldOpen(folder / "out.txt"));
}

// --- Receiving a file -----------------------------------------------------------------------

TEST_F(TransfersTest, AReceivedFileHoldsTheBytesAsTheyCameAndTheWindowShowsNone) {
    Choose(folder / "in.bin");
    StartReceivingFile();
    ASSERT_EQ(port->transfer, kReceivingFile);
    const std::string lines = "one\r\ntwo\rthree\n\r\n";
    Receive(lines);
    Host().Idle();
    EXPECT_EQ(transfers.doneCount, static_cast<std::int64_t>(lines.size()));

    // A megabyte of random bytes from a far end that writes as fast as the line takes them, far
    // more than the port's input queue holds: the line holds the far end back meanwhile.
    std::mt19937 random(11);
    std::string noise(1 << 20, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    std::thread peer([&] { com1->Send(noise); });
    const std::int64_t total = static_cast<std::int64_t>(lines.size() + noise.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (transfers.doneCount < total && std::chrono::steady_clock::now() < deadline) Host().Idle();
    peer.join();
    EXPECT_EQ(transfers.doneCount, total);
    EXPECT_EQ(transfers.remainingCount, total);
    EXPECT_EQ(port->transfer, kReceivingFile) << "a capture runs until it is stopped";

    StopTransfer();
    EXPECT_EQ(port->transfer, kNoTransfer);
    const std::string file = ReadWhole(folder / "in.bin");
    EXPECT_EQ(file.size(), static_cast<std::size_t>(total));
    EXPECT_TRUE(file == lines + noise) << "the file differs from what was sent";
    EXPECT_EQ(Window().text, "");
    EXPECT_EQ(extension.windowModified, 0);
}

TEST_F(TransfersTest, AtMostOneChunkIsCapturedPerIdleMessage) {
    Choose(folder / "in.bin");
    StartReceivingFile();
    Receive(Pattern(600));
    for (std::int64_t expected : {256, 512, 600, 600}) {
        Host().Idle();
        EXPECT_EQ(transfers.doneCount, expected);
    }
}

TEST_F(TransfersTest, ReceivingIntoAnExistingFileReplacesIt) {
    WriteWhole(folder / "in.txt", "an old file, longer than what comes");
    Choose(folder / "in.txt");
    StartReceivingFile();
    ASSERT_EQ(port->transfer, kReceivingFile);
    EXPECT_EQ(fs::file_size(folder / "in.txt"), 0u);
    Receive("new");
    Host().Idle();
    StopTransfer();
    EXPECT_EQ(ReadWhole(folder / "in.txt"), "new");
}

// A disk with room for `room` more bytes, standing in for a capture's file.
struct SmallDisk {
    std::string bytes;
    std::size_t room = 0;
    bool closeFails = false;
};

std::FILE* SmallDiskStream(SmallDisk* disk) {
    cookie_io_functions_t functions{};
    functions.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
        auto* disk = static_cast<SmallDisk*>(cookie);
        const std::size_t taken = std::min(size, disk->room);
        disk->bytes.append(data, taken);
        disk->room -= taken;
        // As a system write that meets the end of the room: what fitted, and the reason.
        if (taken < size) errno = ENOSPC;
        return taken > 0 ? static_cast<ssize_t>(taken) : -1;
    };
    functions.close = [](void* cookie) -> int {
        if (!static_cast<SmallDisk*>(cookie)->closeFails) return 0;
        errno = EIO;
        return -1;
    };
    std::FILE* stream = fopencookie(disk, "w", functions);
    setvbuf(stream, nullptr, _IONBF, 0);  // as the capture's own file
    return stream;
}

// Printable bytes, so that the window shows them unchanged.
std::string Letters(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('!' + i * 7 % 90);
    return bytes;
}

TEST_F(TransfersTest, EveryCapturedChunkReachesTheFileAtOnce) {
    Choose(folder / "in.bin");
    StartReceivingFile();
    Receive("kept");
    Host().Idle();
    ASSERT_EQ(port->transfer, kReceivingFile);
    EXPECT_EQ(ReadWhole(folder / "in.bin"), "kept") << "a host killed now would lose nothing";
}

// Mended: a full disk stopped the capture without a word, and the bytes of the chunk it could
// not take, with everything waiting in the port, were thrown away by the stop.
TEST_F(TransfersTest, ACaptureIntoAFullDiskStopsSaysWhyAndLeavesTheRestToTheWindow) {
    const std::string path = folder / "in.txt";
    Choose(path);
    StartReceivingFile();
    ASSERT_EQ(port->transfer, kReceivingFile);
    std::fclose(transfers.file);
    SmallDisk disk{.bytes = {}, .room = 300};
    transfers.file = SmallDiskStream(&disk);
    const std::string sent = Letters(900);
    Receive(sent);
    IdleUntilStopped(10);
    EXPECT_EQ(port->transfer, kNoTransfer);
    EXPECT_EQ(disk.bytes, sent.substr(0, 300));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ZTK2 Error");
    EXPECT_EQ(boxes[0].text, "Receiving into \"" + path +
                                 "\" has stopped: the file could not be written (No space left on device). It "
                                 "holds the 300 bytes written to it; what arrives now shows in the window.");
    for (int i = 0; i < 10 && Window().text.size() < 600; ++i) Host().Idle();
    EXPECT_EQ(Window().text, sent.substr(300)) << "every byte is in the file or the window";
}

// Mended: a file that could not take the bytes that came before the loss made the alert say only
// that, with "what arrives now shows in the window" on a port that was gone, and the loss was
// never told.
TEST_F(TransfersTest, ACaptureStoppedByALossItsFileCannotFinishStillTellsTheLoss) {
    const std::string path = folder / "in.txt";
    Choose(path);
    StartReceivingFile();
    std::fclose(transfers.file);
    SmallDisk disk{.bytes = {}, .room = 4};
    transfers.file = SmallDiskStream(&disk);
    Receive("before the loss");
    ASSERT_EQ(ReadAvailable(port), 15);
    StopTransferForLostDevice(port, "COM1 went away: unplugged or switched off?");
    EXPECT_EQ(port->transfer, kNoTransfer);
    EXPECT_EQ(disk.bytes, "befo");
    EXPECT_EQ(transfers.doneCount, 4);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Receiving into \"" + path + "\" has stopped: COM1 went away: unplugged or switched "
                             "off? The file holds the 4 bytes written to it; the rest of what came before could "
                             "not be written (No space left on device).");
}

TEST_F(TransfersTest, ACaptureStoppedByTheUserLeavesWhatCameAfterItToTheWindow) {
    Choose(folder / "in.txt");
    StartReceivingFile();
    Receive("in the file");
    Host().Idle();
    Receive(" and not");
    StopTransfer();
    EXPECT_TRUE(boxes.empty());
    Host().Idle();
    EXPECT_EQ(ReadWhole(folder / "in.txt"), "in the file");
    EXPECT_EQ(Window().text, " and not");
}

// The driver lost bytes while the capture ran (its buffer overflowed): the status area says so at
// the next look, and the capture's end says that its file misses bytes, once.
TEST_F(TransfersTest, ACaptureThatLostBytesOnTheLineSaysSoWhenItEnds) {
    UartStandIn uart;  // the driver's counters, before the port opens
    tarq::HoldTickCount(1000);
    const std::string path = folder / "in.txt";
    Choose(path);
    StartReceivingFile();
    Receive("first");
    Host().Idle();
    UartQueue::counters.buf_overrun += 100;
    Receive(" second");
    Host().Idle();
    tarq::HoldTickCount(1006);  // the device watch's next status query, at the latest
    Host().Idle();
    const std::string told =
        "Bytes received on COM1 were lost: its input overran while they waited to be read. Give the port a larger "
        "buffer (ZTK2 buffer=100000) or a handshake (ZTK2 in=1 or in=2).";
    EXPECT_EQ(Window().statusText,
              "Terminal port: COM1 (open).  Operations port: Off line.  Receiving into \"" + path + "\": 12 bytes.  " + told);
    StopTransfer();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Receiving into \"" + path + "\" has ended. It holds the 12 bytes that arrived, but "
                             "not all that was sent. " + told);
    EXPECT_EQ(ReadWhole(path), "first second");

    // Told once: the next capture, with no new loss, ends without a word.
    Choose(path);
    StartReceivingFile();
    tarq::HoldTickCount(1100);
    Host().Idle();
    StopTransfer();
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(TransfersTest, ACaptureWhoseFileCannotBeClosedIsReported) {
    const std::string path = folder / "in.txt";
    Choose(path);
    StartReceivingFile();
    std::fclose(transfers.file);
    SmallDisk disk{.bytes = {}, .room = 100, .closeFails = true};
    transfers.file = SmallDiskStream(&disk);
    Receive("abc");
    Host().Idle();
    StopTransfer();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Receiving into \"" + path +
                                 "\" has ended, but the file could not be closed (Input/output error): of the 3 "
                                 "bytes written to it, some may be missing.");
    EXPECT_EQ(transfers.file, nullptr);
}

// Mended: a file made shorter during its send ended the send as if it had all gone out.
TEST_F(TransfersTest, AFileThatCannotBeReadToItsEndStopsTheSendAndIsReported) {
    const std::string path = folder / "out.txt";
    WriteWhole(path, Letters(102400));
    Choose(path);
    StartSendingFile();
    Host().Idle();
    Host().Idle();
    ASSERT_EQ(transfers.doneCount, 512);
    fs::resize_file(path, 1000);
    IdleUntilStopped(100);
    EXPECT_EQ(port->transfer, kNoTransfer);
    // What the stream had read ahead before the cut still goes out.
    const std::int64_t sent = transfers.doneCount;
    EXPECT_GE(sent, 768);
    EXPECT_LT(sent, 102400);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ZTK2 Error");
    EXPECT_EQ(boxes[0].text, "Sending \"" + path +
                                 "\" has stopped: the file could not be read (it ended early: it has been made "
                                 "shorter since the sending began). " +
                                 std::to_string(sent) + " of its 102400 bytes were sent.");
    EXPECT_FALSE(HeldOpen(path));
}

// How a capture can end; each must close its file, with everything written in it.
enum class Ending { kStop, kCleanup, kPortClosedFirst, kTerminalPortChangedFirst, kListRebuiltThenNewTransfer };

class EndingTest : public TransfersTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndingTest, TheCapturedFileIsClosedWithAllItsBytes) {
    const std::string path = folder / "in.txt";
    Choose(path);
    StartReceivingFile();
    ASSERT_EQ(port->transfer, kReceivingFile);
    Receive("kept");
    Host().Idle();
    EXPECT_TRUE(HeldOpen(path));
    switch (GetParam()) {
        case Ending::kStop: StopTransfer(); break;
        case Ending::kCleanup: Host().Shutdown(); break;
        // Mended: a transfer whose port was closed, or stopped being the terminal port (a data
        // operation or the port submenu can do that), kept its file open for good.
        case Ending::kPortClosedFirst:
            ASSERT_EQ(ClosePortByName("COM1"), 0);
            StopTransfer();
            break;
        case Ending::kTerminalPortChangedFirst:
            SetTerminalPort(nullptr);
            StopTransfer();
            break;
        // A rebuilt list has new records that know nothing of the old transfer: the next one to
        // start ends it instead of taking its place over.
        case Ending::kListRebuiltThenNewTransfer:
            ASSERT_EQ(ResetSerialPorts(), 0);
            EXPECT_TRUE(HeldOpen(path));
            port = GetPortByName("COM1");
            SetTerminalPort(port);
            WriteWhole(folder / "out.txt", "x");
            Choose(folder / "out.txt");
            StartSendingFile();
            EXPECT_EQ(port->transfer, kSendingFile);
            break;
    }
    EXPECT_FALSE(HeldOpen(path));
    EXPECT_EQ(ReadWhole(path), "kept");
    if (GetParam() == Ending::kCleanup) return;  // the port records are gone
    if (GetParam() != Ending::kListRebuiltThenNewTransfer) {
        EXPECT_EQ(port->transfer, kNoTransfer);
        EXPECT_EQ(transfers.file, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingTest,
                         ::testing::Values(Ending::kStop, Ending::kCleanup, Ending::kPortClosedFirst,
                                           Ending::kTerminalPortChangedFirst, Ending::kListRebuiltThenNewTransfer));

// --- Starting: dialogs and failures ---------------------------------------------------------

TEST_F(TransfersTest, AFileThatCannotBeOpenedAlertsAndStartsNothing) {
    fs::create_directory(folder / "folder");
    struct Case {
        const char* what;
        void (*start)();
        std::string path;
        const char* reason;  // the system's text, below the file
    };
    const Case cases[] = {
        {"send a missing file", &StartSendingFile, folder / "missing.txt", "The system cannot find the file specified."},
        {"receive into a missing folder", &StartReceivingFile, folder / "no/such.txt",
         "The system cannot find the path specified."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        Choose(c.path);
        c.start();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "ZTK2 Error");
        EXPECT_EQ(boxes[0].text, "Error opening file\r\r" + c.path + "\r" + c.reason);
        EXPECT_EQ(port->transfer, kNoTransfer);
        EXPECT_EQ(transfers.file, nullptr);
    }
    // A folder does not reach the library: the host's dialog, as a system's does, refuses it for
    // what it is, and the library, whose dialog was cancelled, starts nothing and says nothing.
    boxes.clear();
    Choose(folder / "folder");
    StartReceivingFile();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dialogLines.back(), "answer: cancel (" + folder / "folder" + " is a folder, not a regular file)");
    EXPECT_EQ(port->transfer, kNoTransfer);
    EXPECT_TRUE(fs::is_directory(folder / "folder"));
}

TEST_F(TransfersTest, ACancelledDialogStartsNothingAndSaysNothing) {
    Cancel();
    StartSendingFile();
    Cancel();
    StartReceivingFile();
    EXPECT_EQ(port->transfer, kNoTransfer);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Host().UserDialogs().QueuedFileAnswers(), 0u);
}

TEST_F(TransfersTest, EachDialogKeepsItsOwnFilterAndPrompt) {
    WriteWhole(folder / "out.txt", "");
    Choose(folder / "out.txt", 2);
    StartSendingFile();
    StopTransfer();
    Choose(folder / "in.txt");
    StartReceivingFile();
    StopTransfer();
    EXPECT_EQ(transfers.openFilterIndex, 2);
    EXPECT_EQ(transfers.saveFilterIndex, 1);
    const std::vector<std::string> expected = {
        "== Open file: Choose file to send ==",
        "filter 1: Text Files (*.txt) [*.txt] (shown)",
        "filter 2: All Files (*.*) [.*]",
        "answer: " + folder / "out.txt" + " (filter 2)",
        "== Save file: Name of file to create ==",
        "filter 1: Text Files (*.txt) [*.txt] (shown)",
        "filter 2: All Files (*.*) [.*]",
        "answer: " + folder / "in.txt" + " (filter 1)",
    };
    EXPECT_EQ(dialogLines, expected);
}

TEST_F(TransfersTest, NothingStartsWithoutATerminalPortOrWhileATransferRuns) {
    SetTerminalPort(nullptr);
    Choose(folder / "in.txt");
    StartReceivingFile();
    EXPECT_EQ(Host().UserDialogs().QueuedFileAnswers(), 1u) << "no dialog without a terminal port";
    EXPECT_EQ(boxes.size(), 1u) << "the terminal port's own alert";

    SetTerminalPort(port);
    StartReceivingFile();
    ASSERT_EQ(port->transfer, kReceivingFile);
    Choose(folder / "other.txt");
    StartSendingFile();
    EXPECT_EQ(port->transfer, kReceivingFile);
    EXPECT_EQ(Host().UserDialogs().QueuedFileAnswers(), 1u);
}

// --- Sending the window's text --------------------------------------------------------------

TEST_F(TransfersTest, TheSelectionOrElseTheWholeTextGoesOut) {
    const std::string text = Pattern(300);
    Window().SetText(text);
    Window().Select(5, 12);
    StartSendingText();
    ASSERT_EQ(port->transfer, kSendingText);
    EXPECT_EQ(IdleUntilStopped(5), 2);
    EXPECT_EQ(com1->Receive(7), text.substr(5, 7));

    Window().Select(0, 0);
    StartSendingText();
    EXPECT_EQ(IdleUntilStopped(5), 3);
    EXPECT_EQ(writes, (std::vector<std::size_t>{7, 256, 44}));
    EXPECT_EQ(com1->Receive(300), text);
    EXPECT_EQ(transfers.text, nullptr);
}

TEST_F(TransfersTest, AnEmptyWindowStartsNoTextTransfer) {
    StartSendingText();
    EXPECT_EQ(port->transfer, kNoTransfer);
    EXPECT_EQ(transfers.text, nullptr);
    Window().SetText("abc");
    Window().Select(3, 3);
    StartSendingText();
    EXPECT_EQ(port->transfer, kSendingText) << "an insertion point sends everything";
    StopTransfer();
    EXPECT_EQ(transfers.text, nullptr);
}

// --- The path helpers -----------------------------------------------------------------------

TEST_F(TransfersTest, PathsUpTo2000BytesArePreparedByTheHost) {
    char buffer[kLongestPath + 1];
    const std::string longest(kLongestPath, 'p');
    Host().ClearCallLog();
    EXPECT_EQ(PathToSystemForm(longest.c_str(), buffer), 0);
    EXPECT_EQ(std::string(buffer), longest);
    ASSERT_EQ(Host().CallLog().size(), 1u);
    EXPECT_EQ(Host().CallLog()[0].code, zep::kCallGetPathToSystemForm);
    EXPECT_EQ(Host().CallLog()[0].items, (std::vector<std::int64_t>{reinterpret_cast<std::intptr_t>(buffer)}));

    std::strcpy(buffer, "untouched");
    EXPECT_EQ(PathToSystemForm((longest + "p").c_str(), buffer), kPathTooLong);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(PathToSystemForm(buffer, buffer), 0) << "in place";
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(PathToSystemForm("", buffer), kTarqNotAPath) << "tarq refuses a path that names nothing";
}

TEST_F(TransfersTest, WidenedTextMustFitItsBuffer) {
    WCHAR wide[kWidePathSize / 2 + 1];
    std::fill(std::begin(wide), std::end(wide), WCHAR{0x55});
    EXPECT_EQ(WidenUtf8Text("", 2, wide), 0);
    EXPECT_EQ(wide[0], 0);

    const std::string fits(kLongestPath, 'w');  // 2001 units with the terminator
    EXPECT_EQ(WidenUtf8Text(fits.c_str(), kWidePathSize, wide), 0);
    EXPECT_EQ(wide[kLongestPath - 1], 'w');
    EXPECT_EQ(wide[kLongestPath], 0);
    wide[0] = 'x';
    EXPECT_EQ(WidenUtf8Text((fits + "w").c_str(), kWidePathSize, wide), kTextNotConverted);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(WidenUtf8Text("\xC3\xA9\xF0\x9F\x98\x80", 8, wide), 0);
    EXPECT_EQ(wide[0], 0xE9);
    EXPECT_EQ(wide[1], 0xD83D);
    EXPECT_EQ(wide[3], 0);
    EXPECT_EQ(WidenUtf8Text("\xC3\xA9\xF0\x9F\x98\x80", 7, wide), kTextNotConverted) << "7 bytes hold 3 units";

    // Mended: a buffer without room for one unit would have the system report the length it
    // needs, which read as success with nothing written.
    wide[0] = 'x';
    EXPECT_EQ(WidenUtf8Text("a", 1, wide), kTextNotConverted);
    EXPECT_EQ(wide[0], 'x') << "a 1-byte buffer has no unit to clear";
    EXPECT_EQ(WidenUtf8Text("a", 0, wide), kTextNotConverted);
}

TEST_F(TransfersTest, PlainFileExistsOnlyForFiles) {
    WriteWhole(folder / "file.txt", "x");
    EXPECT_EQ(PlainFileExists((folder / "file.txt").c_str()), 1);
    EXPECT_EQ(PlainFileExists((folder / "missing.txt").c_str()), 0);
    EXPECT_EQ(PlainFileExists((folder / "").c_str()), 0) << "a folder";
    EXPECT_EQ(PlainFileExists(std::string(kLongestPath + 1, 'p').c_str()), kPathTooLong);
    EXPECT_EQ(PlainFileExists(""), kTarqNotAPath);
}

// --- The file layer -------------------------------------------------------------------------

// A stream whose operations fail on request, as a full disk or a failing device would.
struct Faults {
    bool readFails = false;
    bool writeShort = false;
    bool seekFails = false;
    bool closeFails = false;
};

std::FILE* FaultyStream(Faults* faults, const char* mode) {
    cookie_io_functions_t functions{};
    functions.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
        if (static_cast<Faults*>(cookie)->readFails) {
            errno = EIO;
            return -1;
        }
        std::memset(buffer, 'r', size);
        return static_cast<ssize_t>(size);
    };
    functions.write = [](void* cookie, const char*, size_t size) -> ssize_t {
        return static_cast<Faults*>(cookie)->writeShort ? 0 : static_cast<ssize_t>(size);
    };
    functions.seek = [](void* cookie, off64_t* offset, int) -> int {
        if (static_cast<Faults*>(cookie)->seekFails) return -1;
        *offset = 0;
        return 0;
    };
    functions.close = [](void* cookie) -> int { return static_cast<Faults*>(cookie)->closeFails ? -1 : 0; };
    std::FILE* stream = fopencookie(faults, mode, functions);
    setvbuf(stream, nullptr, _IONBF, 0);  // each call reaches the cookie at once
    return stream;
}

TEST_F(TransfersTest, TheFileLayerAnswersWithTheHostsFileCodes) {
    std::FILE* file = nullptr;
    EXPECT_EQ(OpenFileForReading((folder / "missing").c_str(), &file), kFileNotOpened);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(OpenFileForWriting((folder / "no/such").c_str(), &file), kFileNotOpened);
    EXPECT_EQ(OpenFileForReading(std::string(kLongestPath + 1, 'p').c_str(), &file), kPathTooLong);

    WriteWhole(folder / "ten.bin", "0123456789");
    ASSERT_EQ(OpenFileForReading((folder / "ten.bin").c_str(), &file), 0);
    char buffer[16];
    EXPECT_EQ(ReadFileBytes(file, buffer, 0), 0);
    EXPECT_EQ(ReadFileBytes(file, buffer, 4), 0);
    std::int64_t length = 0;
    EXPECT_EQ(GetFileLength(file, &length), 0);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(ReadFileBytes(file, buffer, 4), 0) << "measuring kept the position";
    EXPECT_EQ(std::string(buffer, 4), "4567");
    EXPECT_EQ(ReadFileBytes(file, buffer, 4), kFileEndedEarly);
    EXPECT_EQ(CloseFile(file), 0);

    ASSERT_EQ(OpenFileForWriting((folder / "ten.bin").c_str(), &file), 0);
    std::uint64_t written = 99;
    EXPECT_EQ(WriteFileBytes(file, "ab\r\n", 0, &written), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(WriteFileBytes(file, "ab\r\n", 4, &written), 0);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(CloseFile(file), 0);
    EXPECT_EQ(ReadWhole(folder / "ten.bin"), "ab\r\n") << "writing emptied the file first";

    Faults faults;
    faults.readFails = faults.seekFails = faults.closeFails = true;
    file = FaultyStream(&faults, "r");
    EXPECT_EQ(ReadFileBytes(file, buffer, 4), kFileReadFailed);
    EXPECT_EQ(GetFileLength(file, &length), kFileLengthUnknown);
    EXPECT_EQ(CloseFile(file), kFileNotClosed);
    faults = {};
    faults.writeShort = true;
    file = FaultyStream(&faults, "w");
    EXPECT_EQ(WriteFileBytes(file, "abcd", 4, &written), kFileWriteFailed);
    EXPECT_LT(written, 4u);
    CloseFile(file);
}

TEST_F(TransfersTest, CreatingAFileReplacesAPlainFileOnly) {
    WriteWhole(folder / "old.txt", "old");
    EXPECT_EQ(CreateFileReplacing((folder / "old.txt").c_str()), 0);
    EXPECT_EQ(fs::file_size(folder / "old.txt"), 0u);
    EXPECT_EQ(CreateFileReplacing((folder / "new.txt").c_str()), 0);
    EXPECT_TRUE(fs::is_regular_file(folder / "new.txt"));

    fs::create_directory(folder / "folder");
    EXPECT_EQ(CreateFileReplacing((folder / "folder").c_str()), kWindowsErrorBase + ERROR_FILE_EXISTS);
    EXPECT_EQ(CreateFileReplacing((folder / "no/such.txt").c_str()), kWindowsErrorBase + ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(CreateFileReplacing(std::string(kLongestPath + 1, 'p').c_str()), kTextNotConverted);
}

}  // namespace
}  // namespace ztk::testing
