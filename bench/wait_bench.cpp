// Waiting on a serial line: the CPU time ZTKRead2 /O=5 spends while the line stays silent for
// its whole time-out, beside one blocking read() waiting as long on another line (which never
// wakes, where the read must wake at every Ctrl+Break check, ten times a second) and beside a
// poll() loop that does nothing but wake as often; and how soon after the far end writes a
// number the read returns with it (the median and 90th percentile of many reads), all under an
// in-process tarq host on a pty.
//   wait_bench [SAMPLES]   (default 200)
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/extension.h"
#include "entry/entry.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    bench::Pty pty;
    bench::DeviceMapOf map(pty);
    tarq::Host host{tarq::HostOptions{}};
    host.SetHistorySink([](const std::string&) {});
    host.Start(&ZEPMain);
    if (!host.Running() || host.Data().SetVariable("v", tarq::NumericVariable{}) != 0 ||
        bench::RunOperation(host, "ZTKOperationsPort2", "COM1") != 0 ||
        bench::RunOperation(host, "ZTKOpenPort2", "COM1") != 0) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }

    // A silent line for the whole time-out.
    const double cpuBefore = CpuSeconds();
    const auto start = bench::Clock::now();
    const int silent = bench::RunOperation(host, "ZTKRead2", "/O=5 /Q v");
    const double wall = bench::Seconds(bench::Clock::now() - start);
    const double cpu = CpuSeconds() - cpuBefore;
    std::printf("ZTKRead2 /O=5 on a silent line: %.2f s, %.3f s of CPU (result %d)\n", wall, cpu, silent);

    // The floor: one blocking read() on another line, waiting as long for its byte.
    double blocking = 0;
    {
        bench::Pty other;
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(wall));
            bench::Feed(other.master, "!", 1);
        });
        const double before = CpuSeconds();
        char byte = 0;
        const ssize_t got = read(other.slave, &byte, 1);
        blocking = CpuSeconds() - before;
        late.join();
        if (got != 1) {
            std::fprintf(stderr, "the blocking read failed\n");
            return 1;
        }
    }
    std::printf("blocking read() for as long:        %.4f s of CPU\n", blocking);

    // What waking alone costs: a poll() on another silent line that times out as often as the
    // wait must look at the keyboard for Ctrl+Break (every 6 ticks), for as long. No wait that
    // keeps that promise can cost less; the blocking read above never wakes at all.
    double waking = 0;
    {
        bench::Pty other;
        const auto until = bench::Clock::now() + std::chrono::duration<double>(wall);
        const double before = CpuSeconds();
        while (bench::Clock::now() < until) {
            pollfd in{other.slave, POLLIN, 0};
            poll(&in, 1, 6 * 1000 / 60 + 1);
        }
        waking = CpuSeconds() - before;
    }
    std::printf("poll() waking 10 times a second:    %.4f s of CPU\n", waking);

    // The far end sends one number at a moment the reader cannot foresee; the delay is from
    // just before its write to the read's return.
    std::vector<double> delays;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> pause(2000, 8000);  // microseconds
    for (int i = 0; i < samples; ++i) {
        bench::Clock::time_point written;
        std::thread far([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            written = bench::Clock::now();
            bench::Feed(pty.master, "1,", 2);
        });
        const int result = bench::RunOperation(host, "ZTKRead2", "/O=5 v");
        const auto returned = bench::Clock::now();
        far.join();
        if (result != 0) {
            std::fprintf(stderr, "ZTKRead2 failed with %d\n", result);
            return 1;
        }
        delays.push_back(bench::Seconds(returned - written) * 1000);
    }
    std::sort(delays.begin(), delays.end());
    const double median = delays[delays.size() / 2];
    const double p90 = delays[delays.size() * 9 / 10];
    std::printf("byte written to ZTKRead2 returning, %d reads: median %.3f ms, 90%% within %.3f ms\n", samples,
                median, p90);
    bench::Result("wait_cpu_seconds", cpu);
    bench::Result("wait_wall_seconds", wall);
    bench::Result("wait_blocking_read_cpu_seconds", blocking);
    bench::Result("wait_waking_poll_cpu_seconds", waking);
    bench::Result("wait_delay_median_ms", median);
    bench::Result("wait_delay_p90_ms", p90);
    host.Shutdown();
    return 0;
}
