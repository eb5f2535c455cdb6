// A 1 MB terminal transfer each way over a line that runs at 921600 baud: the far end of a pty
// takes (or gives) bytes no faster than such a line would, 92160 a second, while the library
// sends or captures a file a chunk per idle message under an in-process tarq host idling as tarq
// does (every IdleInterval). Prints each transfer's seconds and their ratio to the line's own time.
//   transfer_bench [BYTES]   (default 1048576)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/extension.h"
#include "entry/entry.h"
#include "ports/port_list.h"
#include "terminal/transfers.h"

namespace {

constexpr double kLineBytesPerSecond = 921600 / 10.0;  // 8 data bits, a start and a stop bit

// Bytes a line at that rate has carried `seconds` after it started.
std::size_t LineAllows(double seconds) { return static_cast<std::size_t>(seconds * kLineBytesPerSecond); }

// Idle messages as tarq sends them, until the transfer has ended or `done` says so.
void IdleWhile(tarq::Host& host, ztk::PortRecord* port, const std::function<bool()>& done) {
    const auto start = bench::Clock::now();
    while (port->transfer != ztk::kNoTransfer && !done() && bench::Seconds(bench::Clock::now() - start) < 120) {
        host.Idle();
        std::this_thread::sleep_for(host.IdleInterval());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t size = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : std::size_t{1} << 20;
    bench::Pty pty;
    bench::DeviceMapOf map(pty);
    const auto folder = std::filesystem::temp_directory_path() / ("ztk2-transfer-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>("0123456789abcdef\r\n"[i % 18]);
    std::ofstream(folder / "out.txt", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));

    tarq::Host host{tarq::HostOptions{}};
    host.SetHistorySink([](const std::string&) {});
    host.UserDialogs().SetOutput([](const std::string&) {});
    host.Start(&ZEPMain);
    ztk::PortRecord* port = ztk::GetPortByName("COM1");
    if (!host.Running() || !port) return 1;
    ztk::SetTerminalPort(port);
    const double lineSeconds = size / kLineBytesPerSecond;

    // Sending: the far end reads no faster than the line.
    host.UserDialogs().QueueFileAnswer({false, (folder / "out.txt").string(), 0});
    ztk::StartSendingFile();
    std::atomic<std::size_t> received{0};
    std::atomic<bool> stop{false};
    const auto sendStart = bench::Clock::now();
    std::thread reader([&] {
        std::string got;
        char buffer[4096];
        while (received < size && !stop) {
            const std::size_t allowed = LineAllows(bench::Seconds(bench::Clock::now() - sendStart));
            if (allowed <= received) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            pollfd in{pty.master, POLLIN, 0};
            if (poll(&in, 1, 10) <= 0) continue;
            const ssize_t count = read(pty.master, buffer, std::min(sizeof buffer, allowed - received));
            if (count > 0) received += static_cast<std::size_t>(count);
        }
    });
    IdleWhile(host, port, [] { return false; });
    // The last chunks may still be on their way through the line.
    const auto sent = bench::Clock::now();
    while (received < size && bench::Seconds(bench::Clock::now() - sent) < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double sendSeconds = bench::Seconds(bench::Clock::now() - sendStart);
    stop = true;
    reader.join();

    // Capturing: the far end writes no faster than the line.
    host.UserDialogs().QueueFileAnswer({false, (folder / "in.txt").string(), 0});
    ztk::StartReceivingFile();
    const auto captureStart = bench::Clock::now();
    std::thread writer([&] {
        std::size_t written = 0;
        while (written < size) {
            const std::size_t allowed = std::min(size, LineAllows(bench::Seconds(bench::Clock::now() - captureStart)));
            if (allowed > written) {
                bench::Feed(pty.master, bytes.data() + written, allowed - written);
                written = allowed;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    IdleWhile(host, port, [&] { return ztk::transfers.doneCount >= static_cast<std::int64_t>(size); });
    const double captureSeconds = bench::Seconds(bench::Clock::now() - captureStart);
    writer.join();
    const std::int64_t captured = ztk::transfers.doneCount;
    ztk::StopTransfer();
    host.Shutdown();
    std::string kept;
    {
        std::ifstream file(folder / "in.txt", std::ios::binary);
        kept.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(folder);

    std::printf("%zu bytes at 921600 baud: the line's own time %.2f s\n", size, lineSeconds);
    std::printf("  send file     %6.2f s  %5.2f x the line's time  (%zu bytes arrived)\n", sendSeconds,
                sendSeconds / lineSeconds, received.load());
    std::printf("  capture file  %6.2f s  %5.2f x the line's time  (%lld bytes captured, %s)\n", captureSeconds,
                captureSeconds / lineSeconds, static_cast<long long>(captured), kept == bytes ? "exact" : "DIFFERENT");
    bench::Result("transfer_send_vs_line", sendSeconds / lineSeconds);
    bench::Result("transfer_capture_vs_line", captureSeconds / lineSeconds);
    return received == size && kept == bytes ? 0 : 1;
}
