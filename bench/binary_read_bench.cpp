// Throughput of ZTKReadBinaryWave2 reading a 16 MB binary wave of every line type, high byte first
// and with /B, into doubles from the far end of a pty, beside a plain read() loop and pySerial's
// read(65536) on a pty of their own, measured in one run. The library runs in-process under a
// tarq host with the pty entered as COM1 in a temporary device map; a writer thread plays the
// instrument. Run it by hand: `build/bin/binary_read_bench [rounds [case]]`, where a case
// such as "type 32 /B" runs that line type alone.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/extension.h"
#include "data/conversion.h"
#include "data/number_types.h"
#include "entry/entry.h"
#include "host/host.h"
#include "operations/operations.h"
#include "operations/parameter_blocks.h"
#include "ports/port_list.h"
#include "ports/port_settings.h"

namespace {

constexpr std::size_t kLineBytes = std::size_t{16} << 20;
constexpr double kMegabyte = 1 << 20;

// Seconds from the start of `read` until it has all the bytes the far end sends meanwhile.
double TimeRead(int master, const std::vector<unsigned char>& bytes, const std::function<bool()>& read) {
    const auto start = bench::Clock::now();
    std::thread sender([&] { bench::Feed(master, bytes.data(), bytes.size()); });
    const bool ok = read();
    const double seconds = bench::Seconds(bench::Clock::now() - start);
    sender.join();
    if (!ok) {
        std::fprintf(stderr, "a read failed\n");
        std::exit(1);
    }
    return seconds;
}

// The reference: read() on our own descriptor of the slave into one buffer until all came.
bool PlainReadLoop(int slave, std::vector<unsigned char>& into) {
    std::size_t got = 0;
    while (got < into.size()) {
        const ssize_t count = read(slave, into.data() + got, into.size() - got);
        if (count <= 0) return false;
        got += static_cast<std::size_t>(count);
    }
    return true;
}

struct Case {
    const char* name;
    int lineType;
    bool lowByteFirst;
};

// Seconds the wave's conversion alone takes, as the read does it once the line's bytes are in:
// in place at the start of a wave of doubles. No reader that keeps doubles can be faster than the
// plain loop plus this, on a machine whose cores the pty's hand-overs keep busy.
double TimeConversion(const Case& item, const std::vector<unsigned char>& line, std::vector<double>& wave) {
    int size = 0;
    int format = 0;
    int isComplex = 0;
    ztk::DecodeNumberType(item.lineType, &size, &format, &isComplex);
    std::memcpy(wave.data(), line.data(), line.size());
    const auto convert = item.lowByteFirst ? ztk::ConvertElements : ztk::ConvertReversedElements;
    const auto start = bench::Clock::now();
    convert(wave.data(), wave.data(), static_cast<std::int64_t>(line.size()) / size, size, format, 8, ztk::kFloatFormat);
    return bench::Seconds(bench::Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    const bench::CoresKeptAwake awake;  // throughput, not wake-ups
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // The library's COM1, and a pty of its own for the plain loop and pySerial: the port's input
    // queue takes every byte that reaches COM1 while it is open.
    bench::Pty port;
    bench::DeviceMapOf map(port);
    bench::Pty other;

    tarq::Host host{tarq::HostOptions{}};
    host.SetHistorySink([](const std::string&) {});
    host.Start(&ZEPMain);
    if (!host.Running() || !bench::GiveRoomFor(host, kLineBytes)) return 1;
    ztk::SetOperationsPort(ztk::GetPortByName("COM1"));

    std::vector<unsigned char> line(kLineBytes);
    unsigned state = 12345;
    for (unsigned char& byte : line) byte = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 16);
    std::vector<unsigned char> plain(kLineBytes);

    // Every line type into doubles, high byte first and with /B: the first case is the one the
    // table has always shown.
    std::vector<Case> cases = {{"type 16", ztk::kInt16Type, false}, {"type 4 /B", ztk::kFloat64Type, true}};
    const struct {
        const char* name;
        int type;
    } lineTypes[] = {{"type 8", ztk::kInt8Type},     {"type 16", ztk::kInt16Type},   {"type 32", ztk::kInt32Type},
                     {"type 128", ztk::kInt64Type},  {"type 72", ztk::kUInt8Type},   {"type 80", ztk::kUInt16Type},
                     {"type 96", ztk::kUInt32Type},  {"type 192", ztk::kUInt64Type}, {"type 2", ztk::kFloat32Type},
                     {"type 4", ztk::kFloat64Type}};
    std::vector<std::string> names;
    names.reserve(std::size(lineTypes) * 2);
    for (const auto& lineType : lineTypes) {
        for (bool lowByteFirst : {false, true}) {
            if ((lineType.type == ztk::kInt16Type && !lowByteFirst) || (lineType.type == ztk::kFloat64Type && lowByteFirst))
                continue;
            names.push_back(std::string(lineType.name) + (lowByteFirst ? " /B" : ""));
            cases.push_back({names.back().c_str(), lineType.type, lowByteFirst});
        }
    }
    if (argc > 2) {
        const std::string only = argv[2];
        cases.erase(std::remove_if(cases.begin(), cases.end(), [&](const Case& item) { return only != item.name; }),
                    cases.end());
        if (cases.empty()) {
            std::fprintf(stderr, "no case named \"%s\"\n", argv[2]);
            return 2;
        }
    }
    std::vector<double> plainTimes;
    std::vector<double> pythonTimes;
    std::vector<std::vector<double>> caseTimes(cases.size());
    std::vector<std::vector<double>> casePlainTimes(cases.size());  // the plain loop just before each case
    std::vector<double> caseConversionTimes(cases.size(), 1e9);
    {
        std::vector<double> scratch(kLineBytes);  // a wave of the most points any case has
        for (int round = 0; round < rounds; ++round)
            for (std::size_t c = 0; c < cases.size(); ++c)
                caseConversionTimes[c] = std::min(caseConversionTimes[c], TimeConversion(cases[c], line, scratch));
    }
    for (int round = 0; round < rounds; ++round) {
        if (const double python = bench::TimePySerial(other.path, other.master, "binary", line.data(), line.size(), 0);
            python > 0)
            pythonTimes.push_back(python);
    }
    // pySerial leaves the line with VMIN 0, where the plain loop's read() would find an end.
    termios raw{};
    tcgetattr(other.slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(other.slave, TCSANOW, &raw);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t c = 0; c < cases.size(); ++c) {
            const Case& item = cases[c];
            casePlainTimes[c].push_back(TimeRead(other.master, line, [&] { return PlainReadLoop(other.slave, plain); }));
            plainTimes.push_back(casePlainTimes[c].back());
            int size = 0;
            int format = 0;
            int isComplex = 0;
            ztk::DecodeNumberType(item.lineType, &size, &format, &isComplex);
            const std::int64_t points = static_cast<std::int64_t>(kLineBytes) / size;
            const std::int64_t sizes[tarq::kWaveDimensions] = {points, 0, 0, 0};
            tarq::Wave* wave = nullptr;
            if (host.Data().MakeWave("w", ztk::kFloat64Type, sizes, true, &wave) != 0) return 1;
            ztk::ReadBinaryWaveBlock block{};
            block.byteSwapPresent = item.lowByteFirst;
            block.dataType = {1, static_cast<double>(item.lineType), 1};
            block.waves.present = 1;
            block.waves.waves[0] = wave->GetHandle();
            block.waves.set[0] = 1;
            caseTimes[c].push_back(TimeRead(port.master, line, [&] { return ztk::ExecuteZTKReadBinaryWave2(&block) == 0; }));
        }
    }

    // The best of the rounds: the machine is shared, and slower rounds measure the neighbours.
    const double plainBest = *std::min_element(plainTimes.begin(), plainTimes.end());
    std::printf("16 MB from the far end of a pty, best of %d rounds\n", rounds);
    std::printf("  %-28s %8.1f MB/s\n", "plain read() loop", kLineBytes / kMegabyte / plainBest);
    const double pythonBest = pythonTimes.empty() ? 0 : *std::min_element(pythonTimes.begin(), pythonTimes.end());
    if (pythonBest > 0)
        std::printf("  %-28s %8.1f MB/s\n", "pySerial read(65536)", kLineBytes / kMegabyte / pythonBest);
    else
        std::printf("  pySerial not run (python3-serial missing?)\n");
    // Each case beside the plain loop run next to it, so that a busy stretch weighs on both.
    auto ratio = [&](std::size_t c) {
        return *std::min_element(casePlainTimes[c].begin(), casePlainTimes[c].end()) /
               *std::min_element(caseTimes[c].begin(), caseTimes[c].end());
    };
    // What the ratio could reach if reading cost nothing beyond the plain loop: its time beside
    // its time plus the conversion's.
    auto ceiling = [&](std::size_t c) {
        const double plainCase = *std::min_element(casePlainTimes[c].begin(), casePlainTimes[c].end());
        return plainCase / (plainCase + caseConversionTimes[c]);
    };
    std::size_t slowestCase = 0;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const double best = *std::min_element(caseTimes[c].begin(), caseTimes[c].end());
        std::printf("  ZTKReadBinaryWave2, %-23s %8.1f MB/s  %5.2f x the plain loop", cases[c].name,
                    kLineBytes / kMegabyte / best, ratio(c));
        if (pythonBest > 0) std::printf("  %5.2f x pySerial", pythonBest / best);
        std::printf("   conversion %5.1f ms, at most %4.2f x\n", caseConversionTimes[c] * 1e3, ceiling(c));
        if (ratio(c) < ratio(slowestCase)) slowestCase = c;
    }
    // The first case, a 16-bit line into doubles, is the one the table has always shown; the
    // slowest of all the line types is the one the goal is about.
    const double firstBest = *std::min_element(caseTimes[0].begin(), caseTimes[0].end());
    bench::Result("binary_vs_read", ratio(0));
    std::printf("  slowest: %s\n", cases[slowestCase].name);
    bench::Result("binary_vs_read_slowest_type", ratio(slowestCase));
    bench::Result("binary_vs_read_slowest_type_ceiling", ceiling(slowestCase));
    if (pythonBest > 0) bench::Result("binary_vs_pyserial", pythonBest / firstBest);
    return 0;
}
