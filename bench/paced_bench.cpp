// CPU per megabyte at a line's pace. A serial line carries at most 300 KB a second, so what the
// library costs there, not how fast it empties a pty, is what a user pays. The far end of a pty
// is paced like a line at 3,000,000 and at 115,200 baud (10 bits a character), offering or taking
// what the line carries every 10 ms; the process's CPU time (every thread of it, the platform's
// reader too, less the far end's own) is counted while ZTKReadBinaryWave2, ZTKWriteBinaryWave2
// and ZTKReadWave2 move a row's bytes and while tarq idles with the ZTK2 window on the port,
// and beside each, while a plain blocking read() or write() loop moves the same bytes on the same
// pty (the port closed meanwhile; for the numbers, a read() and strtod loop). The goal: each
// operation at most twice its plain loop's CPU per MB at 3,000,000 baud. The write rows also
// show a bare poll()+write() loop on the non-blocking descriptor: how a write that waits in
// poll() for room, as the library's does, compares with a blocking write() before any work of
// the library's own.
//   paced_bench [SECONDS [KEY]]   (default 3: each row's time on the line; KEY, e.g. binary_write,
//                                  runs only the rows whose key starts with it, to profile one)
#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/extension.h"
#include "entry/entry.h"
#include "ports/port_list.h"
#include "serial_devices.h"

namespace {

constexpr auto kStep = std::chrono::milliseconds(10);
constexpr double kMegabyte = 1 << 20;

struct LineRate {
    const char* name;
    const char* key;
    double bytesPerSecond;  // 8 data bits, a start and a stop bit
};
constexpr LineRate kRates[] = {{"3,000,000 baud", "3m", 3000000 / 10.0}, {"115,200 baud", "115k", 115200 / 10.0}};

// What one row cost: the process's CPU seconds less the far end's, and whether every byte came
// (or went) and the operation succeeded.
struct Cost {
    double cpuSeconds = 0;
    bool complete = false;
};

// The pty's master end made non-blocking while it lives, so that the paced far end never sleeps
// anywhere but between its steps.
class NonBlocking {
public:
    explicit NonBlocking(int fd) : fd_(fd), flags_(fcntl(fd, F_GETFL)) { fcntl(fd, F_SETFL, flags_ | O_NONBLOCK); }
    ~NonBlocking() { fcntl(fd_, F_SETFL, flags_); }
    NonBlocking(const NonBlocking&) = delete;
    NonBlocking& operator=(const NonBlocking&) = delete;

private:
    int fd_;
    int flags_;
};

// Runs `near` (the library or the plain loop) while a far end paced at `rate` offers `bytes`
// (sending) or takes them (receiving) in 10 ms steps. The far end gives up three times the line's
// time after it started, so that a side that stalls shows as incomplete instead of hanging.
Cost Paced(const bench::Pty& pty, const LineRate& rate, const std::string& bytes, bool farEndSends,
           const std::function<bool()>& near) {
    const NonBlocking master(pty.master);
    std::size_t moved = 0;
    double farEndCpu = 0;
    const auto start = bench::Clock::now();
    const double giveUp = 3 * static_cast<double>(bytes.size()) / rate.bytesPerSecond + 1;
    const double cpuBefore = bench::ProcessCpuSeconds();
    std::thread farEnd([&] {
        const double own = bench::ThreadCpuSeconds();
        std::vector<char> sink(1 << 16);
        for (auto step = start; moved < bytes.size(); step += kStep) {
            const double elapsed = bench::Seconds(bench::Clock::now() - start);
            if (elapsed > giveUp) break;
            const auto due = std::min(bytes.size(), static_cast<std::size_t>(elapsed * rate.bytesPerSecond));
            while (moved < due) {
                const std::size_t wanted = std::min(due - moved, sink.size());
                const ssize_t count = farEndSends ? write(pty.master, bytes.data() + moved, wanted)
                                                  : read(pty.master, sink.data(), wanted);
                if (count <= 0) break;  // the pty is full (or empty): the rest waits for the next step
                moved += static_cast<std::size_t>(count);
            }
            std::this_thread::sleep_until(step + kStep);
        }
        farEndCpu = bench::ThreadCpuSeconds() - own;
    });
    const bool succeeded = near();
    farEnd.join();
    Cost cost;
    cost.cpuSeconds = bench::ProcessCpuSeconds() - cpuBefore - farEndCpu;
    cost.complete = succeeded && moved == bytes.size();
    tcflush(pty.slave, TCIOFLUSH);  // nothing left over reaches the next row
    return cost;
}

// A write that waits for room as the library's does, and does nothing else: write() until the
// device is full, then poll() for room, looking up every 100 ms as the library does for
// Ctrl+Break.
bool PollWriteLoop(int fd, const std::string& bytes) {
    const NonBlocking nonBlocking(fd);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd room{fd, POLLOUT, 0};
            poll(&room, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

bool PlainRead(int fd, std::size_t size) {
    std::vector<char> into(size);
    for (std::size_t got = 0; got < size;) {
        const ssize_t count = read(fd, into.data() + got, size - got);
        if (count <= 0) return false;
        got += static_cast<std::size_t>(count);
    }
    return true;
}

// The plain way to read numbers, one a line: read() what has come, strtod each whole line. The
// text row's baseline, for a text read's work is the numbers as much as the bytes.
bool PlainReadNumbers(int fd, std::size_t size, std::size_t lines, std::vector<double>& numbers) {
    numbers.clear();
    std::string pending;
    char chunk[4096];
    for (std::size_t got = 0; got < size;) {
        const ssize_t count = read(fd, chunk, std::min(sizeof chunk, size - got));
        if (count <= 0) return false;
        got += static_cast<std::size_t>(count);
        pending.append(chunk, static_cast<std::size_t>(count));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            numbers.push_back(std::strtod(pending.c_str() + start, nullptr));
        pending.erase(0, start);
    }
    return numbers.size() == lines;
}

// A row's line: 16-bit values high byte first, or numbers as text, one per line.
std::string BinaryBytes(std::size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (char& byte : bytes) byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    return bytes;
}

std::string TextBytes(std::size_t size, std::size_t* lines) {
    std::string text;
    for (*lines = 0; text.size() + 8 <= size; ++*lines) text += std::to_string(100000 + *lines % 900000) + "\r\n";
    return text;
}

struct Row {
    std::string name;
    std::string key;
    Cost library;
    Cost plain;
    Cost pollLoop;  // the write rows only
    std::size_t bytes = 0;
    double seconds = 0;
};

double PerMegabyte(const Cost& cost, std::size_t bytes) { return cost.cpuSeconds / (bytes / kMegabyte); }

void Report(const Row& row) {
    std::printf("  %-44s %8.4f s/MB  (%5.2f%% of a core)%s\n", row.name.c_str(), PerMegabyte(row.library, row.bytes),
                100 * row.library.cpuSeconds / row.seconds, row.library.complete ? "" : "  INCOMPLETE");
    std::printf("    %-42s %8.4f s/MB  (%5.2f%% of a core)%s\n", "plain loop", PerMegabyte(row.plain, row.bytes),
                100 * row.plain.cpuSeconds / row.seconds, row.plain.complete ? "" : "  INCOMPLETE");
    if (row.pollLoop.cpuSeconds > 0) {
        std::printf("    %-42s %8.4f s/MB  (%5.2f%% of a core)%s\n", "poll()+write() loop",
                    PerMegabyte(row.pollLoop, row.bytes), 100 * row.pollLoop.cpuSeconds / row.seconds,
                    row.pollLoop.complete ? "" : "  INCOMPLETE");
        bench::Result(("paced_" + row.key + "_poll_loop_cpu_per_mb").c_str(), PerMegabyte(row.pollLoop, row.bytes));
        if (row.plain.cpuSeconds > 0)
            bench::Result(("paced_" + row.key + "_poll_loop_vs_plain").c_str(),
                          row.pollLoop.cpuSeconds / row.plain.cpuSeconds);
    }
    bench::Result(("paced_" + row.key + "_cpu_per_mb").c_str(), PerMegabyte(row.library, row.bytes));
    bench::Result(("paced_" + row.key + "_plain_cpu_per_mb").c_str(), PerMegabyte(row.plain, row.bytes));
    if (row.plain.cpuSeconds > 0)
        bench::Result(("paced_" + row.key + "_vs_plain").c_str(), row.library.cpuSeconds / row.plain.cpuSeconds);
    bench::Result(("paced_" + row.key + "_core_percent").c_str(), 100 * row.library.cpuSeconds / row.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 3;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto runs = [&](const Row& row) { return row.key.compare(0, only.size(), only) == 0; };
    bench::Pty pty;
    bench::DeviceMapOf map(pty);
    tarq::Host host{tarq::HostOptions{}};
    host.SetHistorySink([](const std::string&) {});
    host.Start(&ZEPMain);
    if (!host.Running()) return 1;

    std::vector<Row> rows;
    for (const LineRate& rate : kRates) {
        const auto size = static_cast<std::size_t>(rate.bytesPerSecond * seconds);
        std::size_t lines = 0;
        const std::string binary = BinaryBytes(size & ~std::size_t{1});
        const std::string text = TextBytes(size, &lines);
        const std::string at = std::string(" at ") + rate.name;
        const auto addRow = [&](const std::string& name, const std::string& key, std::size_t bytes) {
            rows.push_back({name + at, key + "_" + rate.key, {}, {}, {}, bytes, bytes / rate.bytesPerSecond});
        };
        addRow("ZTKReadBinaryWave2 /TYPE=16", "binary_read", binary.size());
        addRow("ZTKWriteBinaryWave2 /TYPE=16", "binary_write", binary.size());
        addRow("ZTKReadWave2 (numbers, one a line)", "text_read", text.size());
        addRow("tarq idling, ZTK2 window on the port", "window", text.size());
        Row* row = &rows[rows.size() - 4];
        const auto paced = [&](const Row& which, const std::string& bytes, bool farEndSends,
                               const std::function<bool()>& near) {
            return runs(which) ? Paced(pty, rate, bytes, farEndSends, near) : Cost{};
        };

        // The plain loops first, on our own descriptor of the pty, while no port has it open.
        row[0].plain = paced(row[0], binary, true, [&] { return PlainRead(pty.slave, binary.size()); });
        row[1].plain =
            paced(row[1], binary, false, [&] { return bench::WriteAll(pty.slave, binary.data(), binary.size()); });
        row[1].pollLoop = paced(row[1], binary, false, [&] { return PollWriteLoop(pty.slave, binary); });
        std::vector<double> parsed;
        parsed.reserve(lines);
        row[2].plain =
            paced(row[2], text, true, [&] { return PlainReadNumbers(pty.slave, text.size(), lines, parsed); });
        row[3].plain = paced(row[3], text, true, [&] { return PlainRead(pty.slave, text.size()); });

        const std::int64_t points[tarq::kWaveDimensions] = {static_cast<std::int64_t>(binary.size() / 2)};
        const std::int64_t numbers[tarq::kWaveDimensions] = {static_cast<std::int64_t>(lines)};
        tarq::Wave* wave = nullptr;
        if (host.Data().MakeWave("w", 4, points, true, &wave) != 0 ||
            host.Data().MakeWave("t", 4, numbers, true, &wave) != 0 ||
            bench::RunOperation(host, "ZTKOperationsPort2", "COM1") != 0 || !bench::GiveRoomFor(host, 1 << 20)) {
            std::fprintf(stderr, "the library did not start\n");
            return 1;
        }
        const std::string timeOut = " /O=" + std::to_string(static_cast<int>(4 * seconds + 5));
        row[0].library = paced(row[0], binary, true, [&] {
            return bench::RunOperation(host, "ZTKReadBinaryWave2", "/TYPE=16" + timeOut + " w") == 0;
        });
        // The wave holds the bytes just read as values: written back, they are the same bytes.
        row[1].library = paced(row[1], binary, false, [&] {
            return bench::RunOperation(host, "ZTKWriteBinaryWave2", "/TYPE=16" + timeOut + " w") == 0;
        });
        row[2].library = paced(row[2], text, true,
                               [&] { return bench::RunOperation(host, "ZTKReadWave2", timeOut + " t") == 0; });
        // The window reads nothing but what the idle messages show, so the platform's count of
        // bytes moved is what it took.
        ztk::SetTerminalPort(ztk::GetPortByName("COM1"));
        const unsigned long long before = PlatformSerialBytesMoved();
        row[3].library = paced(row[3], text, true, [&] {
            const auto start = bench::Clock::now();
            while (PlatformSerialBytesMoved() - before < text.size() &&
                   bench::Seconds(bench::Clock::now() - start) < 3 * row[3].seconds + 1) {
                host.Idle();
                std::this_thread::sleep_for(host.IdleInterval());
            }
            return PlatformSerialBytesMoved() - before == text.size();
        });
        if (runs(row[3]) && !row[3].library.complete)
            std::printf("  the window took %llu of %zu bytes\n", PlatformSerialBytesMoved() - before, text.size());
        ztk::SetTerminalPort(nullptr);
        if (bench::RunOperation(host, "ZTKClosePort2", "COM1") != 0) return 1;
    }
    host.Shutdown();

    std::printf("CPU per MB with the far end paced like a line (10 ms steps), %.1f s a row\n", seconds);
    for (const Row& row : rows)
        if (runs(row)) Report(row);
    return 0;
}
