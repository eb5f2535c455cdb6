// Micro-benchmarks (Google Benchmark) of the per-element and per-byte routines behind the binary,
// text and hex operations, in bytes per second, beside memcpy, which bounds any of them that
// only moves bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "data/conversion.h"
#include "operations/framework.h"
#include "operations/hex_text.h"
#include "operations/number_text.h"
#include "ports/port_record.h"

namespace {

// Times each routine on input built before the timed loop, so generating it is not counted. An
// iteration handles the whole input, and iterations times that input's bytes go to
// SetBytesProcessed, from which the library works out the rate. The random inputs use fixed seeds,
// so a rerun gets the same data. Several benchmarks carry the name of the routine they time, so
// the ztk:: on the calls is what tells the two apart.
constexpr std::size_t kBlock = 1 << 20;

// Keeps the low 8 bits of each generator output. The generator is seeded anew on every call, so
// equal sizes give equal bytes.
std::vector<unsigned char> RandomBytes(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    std::mt19937 random(5);
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
    return bytes;
}

void Memcpy(benchmark::State& state) {
    const auto source = RandomBytes(kBlock);
    std::vector<unsigned char> destination(kBlock);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), kBlock);
        // Together with ClobberMemory this makes the compiler treat the copied bytes as read;
        // without the pair it could drop a copy whose result nobody uses.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(Memcpy);

// Line elements of one type into another, counted in bytes of the line.
void ConvertElements(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int format = static_cast<int>(state.range(1));
    const auto source = RandomBytes(kBlock);
    // Each registered size (2, 4, 8) divides the block evenly, so the byte count reported below is
    // exact: size 2 gives 524,288 elements, which fill 4 MB of doubles.
    const std::int64_t count = static_cast<std::int64_t>(kBlock) / size;
    std::vector<double> destination(static_cast<std::size_t>(count));
    for (auto _ : state) {
        ztk::ConvertElements(source.data(), destination.data(), count, size, format, 8, ztk::kFloatFormat);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
// Each Args pair fills range(0) and range(1) in that order. A size added here must divide kBlock.
BENCHMARK(ConvertElements)->ArgNames({"size", "format"})->Args({2, ztk::kSignedFormat})->Args({4, ztk::kFloatFormat})->Args({8, ztk::kFloatFormat});

// A wave of doubles into line elements, as a wave write makes each block, counted in bytes of
// the line.
void ConvertElementsToLine(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int format = static_cast<int>(state.range(1));
    const std::int64_t count = static_cast<std::int64_t>(kBlock) / size;
    std::vector<double> wave(static_cast<std::size_t>(count));
    // The cast keeps the low 16 bits of the product, so values jump about over the signed 16-bit
    // range: i = 1 gives 31153.25, i = 2 gives -3229.75. The quarter means no value is whole, and
    // most lie outside what a 1-byte element can hold.
    for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<double>(static_cast<std::int16_t>(i * 2654435761u)) + 0.25;
    std::vector<unsigned char> line(kBlock);
    for (auto _ : state) {
        ztk::ConvertElements(wave.data(), line.data(), count, 8, ztk::kFloatFormat, size, format);
        benchmark::DoNotOptimize(line.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(ConvertElementsToLine)->ArgNames({"size", "format"})->Args({1, ztk::kSignedFormat})->Args({2, ztk::kSignedFormat})->Args({4, ztk::kSignedFormat})->Args({4, ztk::kFloatFormat});

// The same in place, as a wave read widens the line's elements at the start of the wave's data.
void ConvertElementsInPlace(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int format = static_cast<int>(state.range(1));
    const auto line = RandomBytes(kBlock);
    const std::int64_t count = static_cast<std::int64_t>(kBlock) / size;
    // Sized for the doubles, not the line: at size 1 that is 8 MB, at size 8 exactly kBlock. A
    // size above 8 would make the copy below overrun it.
    std::vector<double> wave(static_cast<std::size_t>(count));
    for (auto _ : state) {
        // The conversion overwrites its own input, so the line's bytes are put back before each
        // pass. This copy is inside the timed loop and counts in the result.
        std::memcpy(wave.data(), line.data(), kBlock);
        // Source and destination start at the same address. With 2-byte elements the first double
        // covers bytes 0 to 7, where elements 1 to 3 still lie, so the order of conversion matters
        // here.
        ztk::ConvertElements(wave.data(), wave.data(), count, size, format, 8, ztk::kFloatFormat);
        benchmark::DoNotOptimize(wave.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(ConvertElementsInPlace)->ArgNames({"size", "format"})->Args({1, ztk::kSignedFormat})->Args({2, ztk::kSignedFormat})->Args({4, ztk::kSignedFormat})->Args({4, ztk::kFloatFormat})->Args({8, ztk::kUnsignedFormat});

void ReverseElementBytes(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    auto bytes = RandomBytes(kBlock);
    for (auto _ : state) {
        // Works in place on what the previous pass left, so no refill adds to the time.
        ztk::ReverseElementBytes(bytes.data(), size, static_cast<std::int64_t>(kBlock) / size);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(ReverseElementBytes)->ArgName("size")->Arg(2)->Arg(4)->Arg(8);

// Numbers as the line sends them, one after another.
std::vector<std::string> NumberTexts(int count) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> distribution(-1e6, 1e6);
    std::vector<std::string> texts;
    char text[32];
    for (int i = 0; i < count; ++i) {
        // Seventeen significant digits identify a double exactly. The longest such text in this
        // range, with sign, point and exponent, fits in 32 characters.
        std::snprintf(text, sizeof text, "%.17g", distribution(random));
        texts.emplace_back(text);
    }
    return texts;
}

void ParseNumber(benchmark::State& state) {
    const auto texts = NumberTexts(4096);
    // The length of all 4096 texts together, which is what one iteration parses.
    std::size_t bytes = 0;
    for (const auto& text : texts) bytes += text.size();
    for (auto _ : state) {
        for (const auto& text : texts) benchmark::DoNotOptimize(ztk::ParseNumber(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(ParseNumber);

void ParseHexDigits(benchmark::State& state) {
    const auto bytes = RandomBytes(4096);
    std::string text;
    char digits[3];
    for (unsigned char byte : bytes) {
        // The zero padding gives every byte two digits (10 becomes 0A), so 4096 bytes make 8192
        // digits, or 1024 groups of eight.
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i + 8 <= text.size(); i += 8)
            benchmark::DoNotOptimize(ztk::ParseHexDigits(text.data() + i, 8, ztk::HexWidth::kLong, false));
    }
    // Rounds down to whole groups of eight, matching where the loop above stops.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (text.size() / 8 * 8)));
}
BENCHMARK(ParseHexDigits);

// Comma-separated items taken byte by byte from a port's input buffer, as the text reads do.
void ReadItem(benchmark::State& state) {
    std::string line;
    for (const auto& text : NumberTexts(200)) {
        // The 1 is for the comma. Stopping here keeps the line within the buffer it is copied into
        // below.
        if (line.size() + text.size() + 1 > static_cast<std::size_t>(ztk::kInputBufferSize)) break;
        line += text + ",";
    }
    std::vector<char> buffer(ztk::kInputBufferSize);
    std::memcpy(buffer.data(), line.data(), line.size());
    ztk::PortRecord port{};
    port.inputBuffer = buffer.data();
    char item[64];
    for (auto _ : state) {
        // Reading uses up the buffered input, so each iteration rewinds the start and count; the
        // bytes themselves are copied in only once.
        port.inputStart = 0;
        port.inputCount = static_cast<std::int32_t>(line.size());
        // Ends only because each call lowers inputCount; every item, the last included, is
        // followed by a comma.
        while (port.inputCount > 0) {
            ztk::ReadItem(&port, 0, item, sizeof item - 1, ",\t\r");
            benchmark::DoNotOptimize(item);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(ReadItem);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which runs the benchmarks
// registered above.
BENCHMARK_MAIN();
