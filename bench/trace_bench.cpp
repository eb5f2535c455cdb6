// What the traffic trace costs: ZTKReadBinaryWave2 reading 16 MB of random bytes from the far end
// of a pty, untraced and with every byte traced into a file, alternating in one run. The goal:
// traced, the read takes at most twice as long. Run it by hand: `build/bin/trace_bench [rounds [folder]]`.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/extension.h"
#include "entry/entry.h"
#include "data/number_types.h"
#include "host/host.h"
#include "operations/operations.h"
#include "operations/parameter_blocks.h"
#include "ports/port_list.h"
#include "ports/port_trace.h"

namespace {

constexpr std::size_t kLineBytes = std::size_t{16} << 20;

// Seconds from the start of the read until it has every byte the far end sends meanwhile.
double TimeRead(tarq::Host& host, const bench::Pty& pty, const std::vector<unsigned char>& bytes) {
    const std::int64_t sizes[tarq::kWaveDimensions] = {static_cast<std::int64_t>(bytes.size()), 0, 0, 0};
    tarq::Wave* wave = nullptr;
    if (host.Data().MakeWave("w", ztk::kUInt8Type, sizes, true, &wave) != 0) std::exit(1);
    ztk::ReadBinaryWaveBlock block{};
    block.dataType = {1, static_cast<double>(ztk::kUInt8Type), 1};
    block.waves.present = 1;
    block.waves.waves[0] = wave->GetHandle();
    block.waves.set[0] = 1;
    const auto start = bench::Clock::now();
    std::thread sender([&] { bench::Feed(pty.master, bytes.data(), bytes.size()); });
    const int result = ztk::ExecuteZTKReadBinaryWave2(&block);
    const double seconds = bench::Seconds(bench::Clock::now() - start);
    sender.join();
    if (result != 0) {
        std::fprintf(stderr, "the read failed: %d\n", result);
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::CoresKeptAwake awake;  // throughput, not wake-ups
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::Pty pty;
    bench::DeviceMapOf map(pty);
    // The trace goes where a user's would, to a disk file (TMPDIR's folder), unless a second
    // argument names another folder.
    const std::filesystem::path folder = argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
    const std::filesystem::path trace = folder / ("ztk2-trace-bench-" + std::to_string(getpid()) + ".txt");

    tarq::Host host{tarq::HostOptions{}};
    host.SetHistorySink([](const std::string&) {});
    host.Start(&ZEPMain);
    if (!host.Running() || !bench::GiveRoomFor(host, kLineBytes)) return 1;
    ztk::SetOperationsPort(ztk::GetPortByName("COM1"));

    std::vector<unsigned char> line(kLineBytes);
    unsigned state = 12345;
    for (unsigned char& byte : line) byte = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 16);

    std::vector<double> plain;
    std::vector<double> traced;
    std::uintmax_t traceBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        plain.push_back(TimeRead(host, pty, line));
        std::string reason;
        if (!ztk::StartTrace(trace.c_str(), &reason)) {
            std::fprintf(stderr, "no trace: %s\n", reason.c_str());
            return 1;
        }
        traced.push_back(TimeRead(host, pty, line));
        ztk::StopTrace();
        traceBytes = std::filesystem::file_size(trace);
        std::filesystem::remove(trace);
    }
    // The best of the rounds: the machine is shared, and slower rounds measure the neighbours.
    const double plainBest = *std::min_element(plain.begin(), plain.end());
    const double tracedBest = *std::min_element(traced.begin(), traced.end());
    std::printf("ZTKReadBinaryWave2, 16 MB of random bytes from a pty, best of %d rounds\n", rounds);
    std::printf("  %-10s %8.3f s\n", "untraced", plainBest);
    std::printf("  %-10s %8.3f s  (%.0f MB of trace)\n", "traced", tracedBest, traceBytes / 1e6);
    bench::Result("trace_read_vs_untraced", tracedBest / plainBest);
    return 0;
}
