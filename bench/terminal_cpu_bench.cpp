// CPU that the terminal window costs: the port receives a steady 92,160 bytes a second (a line at
// 921600 baud) for 10 s while an in-process tarq host idles as tarq does with the ZTK2 window
// showing what comes; beside it, a plain poll() and read() loop on the same pty for as long. The
// far end's own CPU is left out of both. No goal yet: the figures are for reading.
//   terminal_cpu_bench [SECONDS]   (default 10)
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "bench_support.h"
#include "core/extension.h"
#include "ports/port_list.h"

namespace {

constexpr double kLineBytesPerSecond = 921600 / 10.0;  // 8 data bits, a start and a stop bit

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// CPU seconds the process spent while `receive` ran for `seconds` with the far end sending at
// the line's rate, less what the far end itself spent.
double CpuWhileReceiving(const bench::Pty& pty, double seconds, const std::function<void(double)>& receive) {
    std::atomic<double> farEndCpu{0};
    const auto start = bench::Clock::now();
    const double cpuBefore = ProcessCpuSeconds();
    std::thread farEnd([&] {
        const double own = ThreadCpuSeconds();
        const std::string text = "0123456789abcdef\r\n";
        std::size_t sent = 0;
        for (double elapsed = 0; elapsed < seconds; elapsed = bench::Seconds(bench::Clock::now() - start)) {
            const auto allowed = static_cast<std::size_t>(elapsed * kLineBytesPerSecond);
            std::string chunk;
            for (; sent < allowed; ++sent) chunk += text[sent % text.size()];
            bench::Feed(pty.master, chunk.data(), chunk.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        farEndCpu = ThreadCpuSeconds() - own;
    });
    receive(seconds);
    farEnd.join();
    return ProcessCpuSeconds() - cpuBefore - farEndCpu;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    bench::Pty pty;
    bench::DeviceMapOf map(pty);

    const double plain = CpuWhileReceiving(pty, seconds, [&](double forSeconds) {
        char buffer[4096];
        const auto start = bench::Clock::now();
        while (bench::Seconds(bench::Clock::now() - start) < forSeconds) {
            pollfd in{pty.slave, POLLIN, 0};
            if (poll(&in, 1, 100) > 0 && read(pty.slave, buffer, sizeof buffer) < 0) break;
        }
    });

    tarq::Host host{tarq::HostOptions{}};
    host.SetHistorySink([](const std::string&) {});
    host.Start(&ZEPMain);
    ztk::PortRecord* port = ztk::GetPortByName("COM1");
    if (!host.Running() || !port || bench::RunOperation(host, "ZTKOpenPort2", "COM1") != 0) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }
    ztk::SetTerminalPort(port);
    const double library = CpuWhileReceiving(pty, seconds, [&](double forSeconds) {
        const auto start = bench::Clock::now();
        while (bench::Seconds(bench::Clock::now() - start) < forSeconds) {
            host.Idle();
            std::this_thread::sleep_for(host.IdleInterval());
        }
    });
    host.Shutdown();

    std::printf("%.0f s of a steady 92,160 bytes/s into the port\n", seconds);
    std::printf("  tarq idling, ZTK2 window on the port  %6.3f s CPU  (%4.1f%% of a core)\n", library,
                100 * library / seconds);
    std::printf("  plain poll() + read() loop            %6.3f s CPU  (%4.1f%% of a core)\n", plain,
                100 * plain / seconds);
    bench::Result("terminal_cpu_seconds", library);
    bench::Result("terminal_plain_read_cpu_seconds", plain);
    return 0;
}
