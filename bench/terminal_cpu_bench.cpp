// CPU that the terminal window costs: the port receives a steady 92,160 bytes a second (a line at
// 921600 baud) for 10 s while an in-process tarq host idles as tarq does with the ZTK2 window
// showing what comes; beside it, a plain poll() and read() loop on the same pty for as long. The
// far end's own CPU is left out of both, and each says how many of the bytes the line offered it
// took. The goal: the window costs at most 5% of a core.
//   terminal_cpu_bench [SECONDS]   (default 10)
#include <fcntl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "bench_support.h"
#include "core/extension.h"
#include "entry/entry.h"
#include "ports/port_list.h"
#include "serial_devices.h"

namespace {

constexpr double kLineBytesPerSecond = 921600 / 10.0;  // 8 data bits, a start and a stop bit

// What one run saw: the bytes the line offered at its rate, those the pty took from the far
// end, and those the receiver took from the pty.
struct Received {
    double cpuSeconds = 0;
    std::size_t offered = 0;
    std::size_t sent = 0;
    std::uint64_t taken = 0;
};

// CPU seconds the process spent while `receive` ran for `seconds` with the far end offering the
// line's rate, less what the far end itself spent. The far end never blocks: it writes what the
// pty takes and keeps the rest for later, and it stops at its deadline whether or not the
// receiver kept up, so a receiver that falls behind shows in the counts instead of hanging the
// bench. `taken` answers how many bytes the receiver took.
Received CpuWhileReceiving(const bench::Pty& pty, double seconds, const std::function<void(double)>& receive,
                           const std::function<std::uint64_t()>& taken) {
    Received result;
    std::atomic<double> farEndCpu{0};
    const int flags = fcntl(pty.master, F_GETFL);
    fcntl(pty.master, F_SETFL, flags | O_NONBLOCK);
    const std::uint64_t takenBefore = taken();
    const auto start = bench::Clock::now();
    const double cpuBefore = bench::ProcessCpuSeconds();
    std::thread farEnd([&] {
        const double own = bench::ThreadCpuSeconds();
        const std::string text = "0123456789abcdef\r\n";
        std::string chunk;
        for (double elapsed = 0; elapsed < seconds; elapsed = bench::Seconds(bench::Clock::now() - start)) {
            result.offered = static_cast<std::size_t>(elapsed * kLineBytesPerSecond);
            chunk.clear();
            for (std::size_t next = result.sent; next < result.offered; ++next) chunk += text[next % text.size()];
            const ssize_t count = chunk.empty() ? 0 : write(pty.master, chunk.data(), chunk.size());
            if (count > 0) result.sent += static_cast<std::size_t>(count);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        farEndCpu = bench::ThreadCpuSeconds() - own;
    });
    receive(seconds);
    farEnd.join();
    result.cpuSeconds = bench::ProcessCpuSeconds() - cpuBefore - farEndCpu;
    result.taken = taken() - takenBefore;
    fcntl(pty.master, F_SETFL, flags);
    // What the receiver left in the pty must not reach the next run.
    tcflush(pty.slave, TCIFLUSH);
    return result;
}

void Report(const char* name, const Received& run, double seconds) {
    std::printf("  %-36s %6.3f s CPU  (%4.1f%% of a core)  took %zu of %zu bytes offered (%zu sent)\n", name,
                run.cpuSeconds, 100 * run.cpuSeconds / seconds, static_cast<std::size_t>(run.taken), run.offered,
                run.sent);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    bench::Pty pty;
    bench::DeviceMapOf map(pty);

    std::uint64_t plainTaken = 0;
    const Received plain = CpuWhileReceiving(
        pty, seconds,
        [&](double forSeconds) {
            char buffer[4096];
            const auto start = bench::Clock::now();
            while (bench::Seconds(bench::Clock::now() - start) < forSeconds) {
                pollfd in{pty.slave, POLLIN, 0};
                if (poll(&in, 1, 100) <= 0) continue;
                const ssize_t count = read(pty.slave, buffer, sizeof buffer);
                if (count < 0) break;
                plainTaken += static_cast<std::uint64_t>(count);
            }
        },
        [&] { return plainTaken; });

    tarq::Host host{tarq::HostOptions{}};
    host.SetHistorySink([](const std::string&) {});
    host.Start(&ZEPMain);
    ztk::PortRecord* port = ztk::GetPortByName("COM1");
    if (!host.Running() || !port || bench::RunOperation(host, "ZTKOpenPort2", "COM1") != 0) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }
    ztk::SetTerminalPort(port);
    // The window reads nothing but what the idle messages show, so the platform's count of bytes
    // moved is what it took.
    const Received library = CpuWhileReceiving(
        pty, seconds,
        [&](double forSeconds) {
            const auto start = bench::Clock::now();
            while (bench::Seconds(bench::Clock::now() - start) < forSeconds) {
                host.Idle();
                std::this_thread::sleep_for(host.IdleInterval());
            }
        },
        [] { return static_cast<std::uint64_t>(PlatformSerialBytesMoved()); });
    host.Shutdown();

    std::printf("%.0f s of a line offering 92,160 bytes/s into the port\n", seconds);
    Report("tarq idling, ZTK2 window on the port", library, seconds);
    Report("plain poll() + read() loop", plain, seconds);
    bench::Result("terminal_cpu_seconds", library.cpuSeconds);
    bench::Result("terminal_cpu_core_percent", 100 * library.cpuSeconds / seconds);
    bench::Result("terminal_plain_read_cpu_seconds", plain.cpuSeconds);
    bench::Result("terminal_bytes_taken", static_cast<double>(library.taken));
    bench::Result("terminal_bytes_offered", static_cast<double>(library.offered));
    return 0;
}
