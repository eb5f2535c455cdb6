// Numbers read as text from a serial line: ZTKReadWave2 on a pseudo-terminal pair against a plain
// buffered read() and strtod loop, and against pySerial's read_until(b",") and float(), each on a
// pair fed the same comma-separated numbers by a thread playing the instrument. Prints numbers
// per second for each and the ratios, measured in one run.
//   text_read_bench [COUNT] [ROUNDS]   (default 200000 and 3; pySerial gets a tenth of the numbers,
//   once: it is that slow)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/extension.h"
#include "entry/entry.h"

namespace {

using bench::Clock;
using bench::Seconds;

// The library's way: ZTKReadWave2 into a wave of `count` points; false if a value differs.
bool ReadWithLibrary(const std::string& text, const std::vector<double>& numbers, double* seconds) {
    bench::Pty pty;
    bench::DeviceMapOf map(pty);
    bool same = false;
    tarq::Host host{tarq::HostOptions{}};
    host.Start(&ZEPMain);
    const std::int64_t sizes[tarq::kWaveDimensions] = {static_cast<std::int64_t>(numbers.size())};
    tarq::Wave* wave = nullptr;
    if (!host.Running() || host.Data().MakeWave("w", 4, sizes, false, &wave) != 0 ||
        bench::RunOperation(host, "ZTKOperationsPort2", "COM1") != 0 || !bench::GiveRoomFor(host, text.size())) {
        std::fprintf(stderr, "the library did not start\n");
    } else {
        const auto start = Clock::now();
        std::thread feeder([&] { bench::Feed(pty.master, text.data(), text.size()); });
        const int result = bench::RunOperation(host, "ZTKReadWave2", "/O=120 w");
        *seconds = Seconds(Clock::now() - start);
        feeder.join();
        same = result == 0;
        for (std::size_t i = 0; same && i < numbers.size(); ++i) {
            double pair[2];
            wave->ReadNumber(static_cast<std::int64_t>(i), pair);
            same = pair[0] == numbers[i];
        }
    }
    host.Shutdown();
    return same;
}

// The plain way: read() whatever has come, cut at the commas, strtod each number.
bool ReadPlain(const std::string& text, const std::vector<double>& numbers, double* seconds) {
    bench::Pty pty;
    std::vector<double> got;
    got.reserve(numbers.size());
    const auto start = Clock::now();
    std::thread feeder([&] { bench::Feed(pty.master, text.data(), text.size()); });
    std::string pending;
    char buffer[4096];
    while (got.size() < numbers.size()) {
        const ssize_t count = read(pty.slave, buffer, sizeof buffer);
        if (count <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(count));
        std::size_t begin = 0;
        for (std::size_t comma; (comma = pending.find(',', begin)) != std::string::npos; begin = comma + 1)
            got.push_back(std::strtod(pending.c_str() + begin, nullptr));
        pending.erase(0, begin);
    }
    *seconds = Seconds(Clock::now() - start);
    feeder.join();
    return got == numbers;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::CoresKeptAwake awake;  // throughput, not wake-ups
    const long long count = argc > 1 ? std::atoll(argv[1]) : 200'000;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> distribution(-1e6, 1e6);
    std::vector<double> numbers;
    std::string text;
    std::size_t tenth = 0;  // bytes of the first tenth of the numbers
    char number[32];
    for (long long i = 0; i < count; ++i) {
        numbers.push_back(distribution(random));
        std::snprintf(number, sizeof number, "%.17g,", numbers.back());
        text += number;
        if (i + 1 == count / 10) tenth = text.size();
    }
    // Alternating, best of the rounds: the machine is shared, and slower rounds measure the
    // neighbours.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    double library = 1e9;
    double plain = 1e9;
    bool libraryExact = true;
    bool plainExact = true;
    for (int round = 0; round < rounds; ++round) {
        double seconds = 0;
        libraryExact = ReadWithLibrary(text, numbers, &seconds) && libraryExact;
        library = std::min(library, seconds);
        plainExact = ReadPlain(text, numbers, &seconds) && plainExact;
        plain = std::min(plain, seconds);
    }
    bench::Pty pty;
    const double python = bench::TimePySerial(pty.path, pty.master, "numbers", text.data(), tenth, count / 10);
    const double libraryRate = count / library;
    const double plainRate = count / plain;
    const double pythonRate = python > 0 ? (count / 10) / python : 0;
    std::printf("%lld numbers, %zu bytes\n", count, text.size());
    std::printf("ZTKReadWave2          %8.3f s  %12.0f numbers/s  %s\n", library, libraryRate,
                libraryExact ? "exact" : "VALUES DIFFER");
    std::printf("read() + strtod       %8.3f s  %12.0f numbers/s  %s\n", plain, plainRate,
                plainExact ? "exact" : "VALUES DIFFER");
    if (python > 0)
        std::printf("pySerial read_until   %8.3f s  %12.0f numbers/s  (%lld numbers)\n", python, pythonRate, count / 10);
    else
        std::printf("pySerial read_until   not run (python3-serial missing?)\n");
    std::printf("library / strtod loop  %8.2f\n", libraryRate / plainRate);
    bench::Result("text_numbers_per_second", libraryRate);
    bench::Result("text_vs_strtod", libraryRate / plainRate);
    if (python > 0) {
        std::printf("library / pySerial     %8.1f\n", libraryRate / pythonRate);
        bench::Result("text_vs_pyserial", libraryRate / pythonRate);
    }
    return libraryExact && plainExact ? 0 : 1;
}
