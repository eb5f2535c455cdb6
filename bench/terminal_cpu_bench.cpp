// CPU and memory the terminal window costs over a long run: the port receives a steady 92,160
// bytes a second (a line at 921600 baud) of numbered 80-byte lines while an in-process tarq host
// idles as tarq does with the ZTK2 window showing what comes. The run is cut into equal slices (a
// minute each in a run of five minutes or more, else a fifth of the run): the CPU of the first
// and the last slice, and the resident size at the end of each, show whether the cost grows with
// the text the window holds. At the end every line the far end sent must have been shown, whole
// and in order: in the window, or gone through its scrollback. Beside it, a plain poll() and
// read() loop on the same pty, for at most 10 s. The far end's own CPU is left out of both.
//   terminal_cpu_bench [SECONDS]   (default 10; the goal is for 600: the last minute's CPU within
//                                   1.2 times the first's, every line shown, the size flat)
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/extension.h"
#include "entry/entry.h"
#include "host/text_window.h"
#include "ports/port_list.h"
#include "serial_devices.h"

namespace {

constexpr double kLineBytesPerSecond = 921600 / 10.0;  // 8 data bits, a start and a stop bit
constexpr std::size_t kLineLength = 80;                // "%08zu " and letters, then CR LF
constexpr double kPlainLoopSeconds = 10;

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

double ResidentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Line `number` as the window shows it: without its CR LF.
std::string Line(std::size_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08zu ", number % 100000000);
    return digits + std::string(kLineLength - 11, static_cast<char>('a' + number % 26));
}

// The far end: offers the line's rate of the stream of lines, writing what the pty takes and
// keeping the rest for later; it never blocks, and it stops at its deadline, so that a receiver
// that falls behind shows in the counts instead of hanging the bench.
class FarEnd {
public:
    FarEnd(int master, double seconds) : master_(master), seconds_(seconds) {
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] { Run(); });
    }
    ~FarEnd() { Join(); }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    double CpuSeconds() const { return cpu_; }
    std::size_t Offered() const { return offered_; }
    std::size_t Sent() const { return sent_; }

private:
    void Run() {
        const double own = ThreadCpuSeconds();
        const auto start = bench::Clock::now();
        std::string chunk;
        for (double elapsed = 0; elapsed < seconds_; elapsed = bench::Seconds(bench::Clock::now() - start)) {
            offered_ = static_cast<std::size_t>(elapsed * kLineBytesPerSecond);
            chunk.clear();
            for (std::size_t next = sent_; next < offered_;) {
                const std::size_t at = next % kLineLength;
                const std::size_t take = std::min(kLineLength - at, offered_ - next);
                chunk.append(Line(next / kLineLength) + "\r\n", at, take);
                next += take;
            }
            const ssize_t count = chunk.empty() ? 0 : write(master_, chunk.data(), chunk.size());
            if (count > 0) sent_ += static_cast<std::size_t>(count);
            cpu_ = ThreadCpuSeconds() - own;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        cpu_ = ThreadCpuSeconds() - own;
    }

    int master_;
    double seconds_;
    std::thread thread_;
    std::atomic<double> cpu_{0};
    std::atomic<std::size_t> offered_{0};
    std::atomic<std::size_t> sent_{0};
};

struct Slice {
    double cpuSeconds;
    double seconds;
    double residentMegabytes;
    std::uint64_t linesShown;
};

// Lines the window has shown: those it holds whole and those its scrollback let go.
std::uint64_t LinesShown(const tarq::TextWindow& window) {
    return window.droppedParagraphs + window.ParagraphCount() - 1;
}

// Lines the window holds that are not the ones sent in their place (spliced, cut, out of order).
std::size_t WrongLines(const tarq::TextWindow& window) {
    std::size_t wrong = 0;
    std::size_t start = 0;
    for (std::uint64_t number = window.droppedParagraphs;; ++number) {
        const std::size_t end = window.text.find('\r', start);
        if (end == std::string::npos) break;
        if (window.text.compare(start, end - start, Line(number)) != 0) ++wrong;
        start = end + 1;
    }
    return wrong;
}

void ReportSlice(std::size_t index, const Slice& slice) {
    std::printf("  slice %2zu  %6.3f s CPU in %5.1f s  (%5.1f%% of a core)  RSS %6.1f MB  %9llu lines shown\n", index,
                slice.cpuSeconds, slice.seconds, 100 * slice.cpuSeconds / slice.seconds, slice.residentMegabytes,
                static_cast<unsigned long long>(slice.linesShown));
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const double sliceSeconds = seconds >= 300 ? 60 : seconds / 5;
    bench::Pty pty;
    bench::DeviceMapOf map(pty);

    // The plain loop first, on the same pty.
    const double plainSeconds = std::min(seconds, kPlainLoopSeconds);
    std::uint64_t plainTaken = 0;
    double plainCpu = 0;
    {
        const double before = ProcessCpuSeconds();
        FarEnd far(pty.master, plainSeconds);
        char buffer[4096];
        const auto start = bench::Clock::now();
        while (bench::Seconds(bench::Clock::now() - start) < plainSeconds) {
            pollfd in{pty.slave, POLLIN, 0};
            if (poll(&in, 1, 100) <= 0) continue;
            const ssize_t count = read(pty.slave, buffer, sizeof buffer);
            if (count < 0) break;
            plainTaken += static_cast<std::uint64_t>(count);
        }
        far.Join();
        plainCpu = ProcessCpuSeconds() - before - far.CpuSeconds();
        tcflush(pty.slave, TCIFLUSH);  // what the loop left must not reach the window
    }

    // Nothing reads the call log here, which would otherwise grow with every host call.
    tarq::Host host{tarq::HostOptions{.keepCallLog = false}};
    host.SetHistorySink([](const std::string&) {});
    host.Start(&ZEPMain);
    ztk::PortRecord* port = ztk::GetPortByName("COM1");
    if (!host.Running() || !port || bench::RunOperation(host, "ZTKOpenPort2", "COM1") != 0) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }
    ztk::SetTerminalPort(port);
    tarq::TextWindow* window = host.WindowByHandle(ztk::extension.terminalText);
    const std::uint64_t movedBefore = PlatformSerialBytesMoved();

    std::vector<Slice> slices;
    FarEnd far(pty.master, seconds);
    const auto start = bench::Clock::now();
    auto sliceStart = start;
    double sliceCpu = ProcessCpuSeconds();
    double sliceFarCpu = 0;
    const auto idle = [&] {
        host.Idle();
        std::this_thread::sleep_for(host.IdleInterval());
    };
    for (bool running = true; running;) {
        idle();
        const auto now = bench::Clock::now();
        running = bench::Seconds(now - start) < seconds;
        // The run's end closes its last slice, unless that would be a sliver.
        if (bench::Seconds(now - sliceStart) < (running ? sliceSeconds : sliceSeconds / 2)) continue;
        const double cpu = ProcessCpuSeconds(), farCpu = far.CpuSeconds();
        slices.push_back({cpu - sliceCpu - (farCpu - sliceFarCpu), bench::Seconds(now - sliceStart),
                          ResidentMegabytes(), LinesShown(*window)});
        ReportSlice(slices.size(), slices.back());
        std::fflush(stdout);
        sliceStart = now;
        sliceCpu = cpu;
        sliceFarCpu = farCpu;
    }
    far.Join();
    // What the far end sent before its deadline is shown before the count is taken.
    for (auto waited = bench::Clock::now(); bench::Seconds(bench::Clock::now() - waited) < 5;) {
        if (PlatformSerialBytesMoved() - movedBefore >= far.Sent() && LinesShown(*window) >= far.Sent() / kLineLength)
            break;
        idle();
    }
    const std::uint64_t taken = PlatformSerialBytesMoved() - movedBefore;
    const std::uint64_t linesSent = far.Sent() / kLineLength;
    const std::uint64_t shown = LinesShown(*window);
    const std::size_t wrong = WrongLines(*window);
    const std::size_t heldLines = window->ParagraphCount() - 1;
    host.Shutdown();

    double totalCpu = 0;
    for (const Slice& slice : slices) totalCpu += slice.cpuSeconds;
    const Slice first = slices.empty() ? Slice{} : slices.front();
    const Slice last = slices.empty() ? Slice{} : slices.back();
    const double firstShare = first.seconds > 0 ? first.cpuSeconds / first.seconds : 0;
    const double lastShare = last.seconds > 0 ? last.cpuSeconds / last.seconds : 0;
    // Flat once the scrollback is full: from the first slice whose window had let lines go.
    double sizeFromFull = -1;
    for (const Slice& slice : slices)
        if (sizeFromFull < 0 && slice.linesShown > tarq::kDefaultScrollbackLines) sizeFromFull = slice.residentMegabytes;
    const double sizeGrowth = sizeFromFull < 0 ? 0 : last.residentMegabytes - sizeFromFull;

    std::printf("%.0f s of a line offering 92,160 bytes/s of 80-byte lines into the port\n", seconds);
    std::printf("  tarq idling, ZTK2 window on the port: %.3f s CPU (%.1f%% of a core); first slice %.1f%%, last %.1f%%\n",
                totalCpu, 100 * totalCpu / seconds, 100 * firstShare, 100 * lastShare);
    std::printf("  took %llu of %zu bytes offered (%zu sent); %llu of %llu lines shown, %zu of the %zu held wrong\n",
                static_cast<unsigned long long>(taken), far.Offered(), far.Sent(), static_cast<unsigned long long>(shown),
                static_cast<unsigned long long>(linesSent), wrong, heldLines);
    std::printf("  resident size %.1f MB at the end, %+.1f MB since the scrollback was full\n", last.residentMegabytes,
                sizeGrowth);
    std::printf("  plain poll() + read() loop for %.0f s: %.3f s CPU (%.1f%% of a core), took %llu bytes\n", plainSeconds,
                plainCpu, 100 * plainCpu / plainSeconds, static_cast<unsigned long long>(plainTaken));
    bench::Result("terminal_cpu_seconds", totalCpu);
    bench::Result("terminal_cpu_core_percent", 100 * totalCpu / seconds);
    bench::Result("terminal_cpu_first_slice_share", firstShare);
    bench::Result("terminal_cpu_last_slice_share", lastShare);
    bench::Result("terminal_cpu_last_vs_first", firstShare > 0 ? lastShare / firstShare : 0);
    bench::Result("terminal_lines_missing", static_cast<double>(linesSent - std::min(shown, linesSent) + wrong));
    bench::Result("terminal_bytes_taken", static_cast<double>(taken));
    bench::Result("terminal_bytes_offered", static_cast<double>(far.Offered()));
    bench::Result("terminal_rss_growth_mb", sizeGrowth);
    bench::Result("terminal_plain_read_cpu_share", plainCpu / plainSeconds);
    return 0;
}
