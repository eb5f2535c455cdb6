// Throughput of ZTKWriteBinaryWave2 sending a 16 MB line from a wave of doubles, as 16-bit
// integers and as doubles, high byte first and with /B, beside a plain write() loop sending the
// same bytes on the same pty, measured in one run; the far end drains the line from a thread
// and checks that both sent the same bytes. Run it by hand:
// `build/bin/binary_write_bench [rounds [case]]`, a case named as it is printed ("type 4 /B").
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/extension.h"
#include "data/conversion.h"
#include "data/number_types.h"
#include "entry/entry.h"

namespace {

constexpr std::size_t kLineBytes = std::size_t{16} << 20;
constexpr double kMegabyte = 1 << 20;

struct Case {
    const char* name;
    const char* key;
    int lineType;
    bool lowByteFirst;
};

// What the line must carry for the wave's values: each as the line type, in the line's byte order.
std::vector<unsigned char> LineBytes(const std::vector<double>& values, const Case& item) {
    std::vector<unsigned char> bytes;
    bytes.reserve(kLineBytes);
    for (double value : values) {
        unsigned char element[8];
        std::size_t size = 8;
        if (item.lineType == ztk::kInt16Type) {
            const auto integer = static_cast<std::int16_t>(value);
            std::memcpy(element, &integer, 2);
            size = 2;
        } else {
            std::memcpy(element, &value, 8);
        }
        if (!item.lowByteFirst) std::reverse(element, element + size);
        bytes.insert(bytes.end(), element, element + size);
    }
    return bytes;
}

double Best(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// Seconds, best of `rounds`, that making the line's bytes alone takes, a block at a time as the
// write makes them: none for a wave that goes out as it is. No writer that converts can be faster
// than the plain loop plus this, on a machine whose cores the pty's hand-overs keep busy.
double ConversionSeconds(const tarq::Wave* wave, const Case& item, int rounds) {
    int size = 0;
    int format = 0;
    int isComplex = 0;
    ztk::DecodeNumberType(item.lineType, &size, &format, &isComplex);
    if (size == 8 && item.lowByteFirst) return 0;
    constexpr std::size_t kBlockBytes = 64 * 1024;
    std::vector<unsigned char> block(kBlockBytes);
    const auto* values = reinterpret_cast<const double*>(wave->Data());
    const std::size_t perBlock = kBlockBytes / static_cast<std::size_t>(size);
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = bench::Clock::now();
        for (std::size_t first = 0; first < kLineBytes / static_cast<std::size_t>(size); first += perBlock) {
            ztk::ConvertElements(values + first, block.data(), static_cast<std::int64_t>(perBlock), 8, ztk::kFloatFormat,
                                 size, format);
            if (!item.lowByteFirst) ztk::ReverseElementBytes(block.data(), size, static_cast<std::int64_t>(perBlock));
        }
        best = std::min(best, bench::Seconds(bench::Clock::now() - start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::CoresKeptAwake awake;  // throughput, not wake-ups
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    bench::Pty pty;
    bench::DeviceMapOf map(pty);
    tarq::Host host{tarq::HostOptions{}};
    host.SetHistorySink([](const std::string&) {});
    host.Start(&ZEPMain);
    if (!host.Running() || bench::RunOperation(host, "ZTKOperationsPort2", "COM1") != 0 ||
        bench::RunOperation(host, "ZTKOpenPort2", "COM1") != 0) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }

    const Case cases[] = {{"type 16", "binary_write_vs_write_16", ztk::kInt16Type, false},
                          {"type 16 /B", "binary_write_vs_write_16_b", ztk::kInt16Type, true},
                          {"type 4", "binary_write_vs_write_4", ztk::kFloat64Type, false},
                          {"type 4 /B", "binary_write_vs_write_4_b", ztk::kFloat64Type, true}};
    const char* only = argc > 2 ? argv[2] : nullptr;
    if (only && std::none_of(std::begin(cases), std::end(cases), [&](const Case& item) { return item.name == std::string(only); })) {
        std::fprintf(stderr, "no case named \"%s\"\n", only);
        return 2;
    }
    std::printf("16 MB from a wave of doubles to the far end of a pty, best of %d rounds\n", rounds);
    std::vector<double> worst;
    bool same = true;
    for (const Case& item : cases) {
        if (only && item.name != std::string(only)) continue;
        const std::size_t points = kLineBytes / (item.lineType == ztk::kInt16Type ? 2 : 8);
        std::vector<double> values(points);
        unsigned state = 12345;
        for (double& value : values) {
            state = state * 1103515245u + 12345u;
            value = static_cast<std::int16_t>(state >> 16) + 0.25;
        }
        const std::int64_t sizes[tarq::kWaveDimensions] = {static_cast<std::int64_t>(points)};
        tarq::Wave* wave = nullptr;
        if (host.Data().MakeWave("w", ztk::kFloat64Type, sizes, true, &wave) != 0) return 1;
        std::memcpy(wave->Data(), values.data(), points * sizeof(double));
        const std::vector<unsigned char> expected = LineBytes(values, item);
        const std::string command = std::string(item.lowByteFirst ? "/B " : "") + "/TYPE=" +
                                    std::to_string(item.lineType) + " w";
        std::vector<double> plainTimes;
        std::vector<double> libraryTimes;
        std::uint64_t plainHash = 0;
        std::uint64_t libraryHash = 0;
        // Each round runs the two in the other order than the last, so that neither always
        // finds the line as the other left it.
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool plainTurn = (turn == 0) == (round % 2 == 0);
                const auto start = bench::Clock::now();
                bench::Drain drain(pty.master, kLineBytes);
                if (plainTurn ? !bench::WriteAll(pty.slave, expected.data(), expected.size())
                              : bench::RunOperation(host, "ZTKWriteBinaryWave2", command) != 0)
                    return 1;
                (plainTurn ? plainHash : libraryHash) = drain.Join();
                same = same && drain.Complete();
                (plainTurn ? plainTimes : libraryTimes).push_back(bench::Seconds(bench::Clock::now() - start));
            }
        }
        same = same && plainHash == libraryHash;
        const double ratio = Best(plainTimes) / Best(libraryTimes);
        const double conversion = ConversionSeconds(wave, item, rounds);
        const double ceiling = Best(plainTimes) / (Best(plainTimes) + conversion);
        std::printf("  %-12s plain write() %8.1f MB/s   ZTKWriteBinaryWave2 %8.1f MB/s  %5.2f x  %s"
                    "   conversion %4.1f ms, at most %4.2f x\n",
                    item.name, kLineBytes / kMegabyte / Best(plainTimes), kLineBytes / kMegabyte / Best(libraryTimes),
                    ratio, plainHash == libraryHash ? "same bytes" : "BYTES DIFFER", conversion * 1e3, ceiling);
        bench::Result(item.key, ratio);
        bench::Result((std::string(item.key) + "_ceiling").c_str(), ceiling);
        worst.push_back(ratio);
    }
    bench::Result("binary_write_vs_write", *std::min_element(worst.begin(), worst.end()));
    host.Shutdown();
    return same ? 0 : 1;
}
