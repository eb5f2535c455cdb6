// Numbers sent as text: ZTKWriteWave2 with "%g" on a wave of 200,000 doubles, one line each,
// beside a plain loop that formats each number with snprintf into a buffer and write()s the
// buffer whenever it is full, on the same pty with the far end draining it, measured in one run.
// The far end checks that both sent the same bytes. Prints numbers per second and the ratio.
//   text_write_bench [COUNT] [ROUNDS]   (default 200000 numbers, 3 rounds)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/extension.h"
#include "entry/entry.h"
#include "data/number_types.h"

namespace {

// The plain way; answers the bytes it wrote.
std::size_t WritePlain(int fd, const std::vector<double>& numbers) {
    std::vector<char> buffer(1 << 16);
    std::size_t used = 0;
    std::size_t total = 0;
    for (double number : numbers) {
        if (buffer.size() - used < 64) {
            bench::WriteAll(fd, buffer.data(), used);
            total += used;
            used = 0;
        }
        used += static_cast<std::size_t>(std::snprintf(buffer.data() + used, buffer.size() - used, "%g\r", number));
    }
    bench::WriteAll(fd, buffer.data(), used);
    return total + used;
}

double Best(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

}  // namespace

int main(int argc, char** argv) {
    const bench::CoresKeptAwake awake;  // throughput, not wake-ups
    const long long count = argc > 1 ? std::atoll(argv[1]) : 200'000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> distribution(-1e6, 1e6);
    std::vector<double> numbers(static_cast<std::size_t>(count));
    for (double& number : numbers) number = distribution(random);
    std::size_t bytes = 0;
    {
        char text[64];
        for (double number : numbers) bytes += static_cast<std::size_t>(std::snprintf(text, sizeof text, "%g\r", number));
    }

    bench::Pty pty;
    bench::DeviceMapOf map(pty);
    tarq::Host host{tarq::HostOptions{}};
    host.SetHistorySink([](const std::string&) {});
    host.Start(&ZEPMain);
    const std::int64_t sizes[tarq::kWaveDimensions] = {count};
    tarq::Wave* wave = nullptr;
    if (!host.Running() || host.Data().MakeWave("w", ztk::kFloat64Type, sizes, false, &wave) != 0 ||
        bench::RunOperation(host, "ZTKOperationsPort2", "COM1") != 0 ||
        bench::RunOperation(host, "ZTKOpenPort2", "COM1") != 0) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }
    std::memcpy(wave->Data(), numbers.data(), numbers.size() * sizeof(double));

    std::vector<double> plainTimes;
    std::vector<double> libraryTimes;
    bool same = true;
    for (int round = 0; round < rounds; ++round) {
        auto start = bench::Clock::now();
        std::uint64_t plainHash = 0;
        {
            bench::Drain drain(pty.master, bytes);
            same = same && WritePlain(pty.slave, numbers) == bytes;
            plainHash = drain.Join();
            same = same && drain.Complete();
        }
        plainTimes.push_back(bench::Seconds(bench::Clock::now() - start));
        start = bench::Clock::now();
        {
            bench::Drain drain(pty.master, bytes);
            if (bench::RunOperation(host, "ZTKWriteWave2", "w") != 0) return 1;
            same = same && drain.Join() == plainHash && drain.Complete();
        }
        libraryTimes.push_back(bench::Seconds(bench::Clock::now() - start));
    }
    const double plainRate = count / Best(plainTimes);
    const double libraryRate = count / Best(libraryTimes);
    std::printf("%lld numbers as \"%%g\" lines, %zu bytes, best of %d rounds\n", count, bytes, rounds);
    std::printf("snprintf + write()     %8.3f s  %12.0f numbers/s\n", Best(plainTimes), plainRate);
    std::printf("ZTKWriteWave2          %8.3f s  %12.0f numbers/s  %s\n", Best(libraryTimes), libraryRate,
                same ? "same bytes" : "BYTES DIFFER");
    std::printf("library / snprintf loop %7.2f\n", libraryRate / plainRate);
    bench::Result("text_write_numbers_per_second", libraryRate);
    bench::Result("text_write_vs_snprintf", libraryRate / plainRate);
    host.Shutdown();
    return same ? 0 : 1;
}
