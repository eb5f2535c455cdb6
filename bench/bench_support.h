// What the benchmarks share: a raw pseudo-terminal pair whose slave is entered as COM1 in a
// temporary device map, a far end that feeds it from a thread, running an operation from its
// command line under an in-process tarq host, a port opened with room for a whole burst, cores
// kept awake for throughput figures, pySerial run on a pty for comparison, the process's and a
// thread's CPU time, and the one machine-readable line per figure that scripts/bench gathers
// into its table.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/data_commands.h"
#include "console/operation_calls.h"
#include "host/host.h"
#include "language/command_line.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU seconds the whole process has spent, every thread of it (the platform's reader too).
inline double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds the calling thread has spent: what a far end played in-process costs, to take off.
inline double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// One figure for scripts/bench: "RESULT key value".
inline void Result(const char* key, double value) { std::printf("RESULT %s %.6g\n", key, value); }

struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    Pty() {
        char name[128];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::abort();
        path = name;
        for (int fd : {master, slave}) {
            termios raw{};
            tcgetattr(fd, &raw);
            cfmakeraw(&raw);
            tcsetattr(fd, TCSANOW, &raw);
        }
    }
    ~Pty() {
        close(master);
        close(slave);
    }
};

// A temporary device map naming the pty COM1, in force while it lives.
class DeviceMapOf {
public:
    explicit DeviceMapOf(const Pty& pty)
        : directory_(std::filesystem::temp_directory_path() / ("ztk2-bench-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        std::filesystem::create_symlink(pty.path, directory_ / "COM1");
        setenv("ZTK2_DEVICES", directory_.c_str(), 1);
    }
    ~DeviceMapOf() { std::filesystem::remove_all(directory_); }

private:
    std::filesystem::path directory_;
};

// Writes everything into the master end, waiting while the pty is full.
inline void Feed(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = write(fd, bytes + done, size - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else {
            pollfd out{fd, POLLOUT, 0};
            poll(&out, 1, 10);
        }
    }
}

// The far end taking everything the line carries, from its own thread, until `expected` bytes
// have come; it keeps a hash of them so that two senders can be checked for the same bytes.
class Drain {
public:
    Drain(int fd, std::size_t expected) : thread_([this, fd, expected] { Run(fd, expected); }) {}
    ~Drain() { Join(); }
    // Waits until all came (or the line failed): the hash of what came.
    std::uint64_t Join() {
        if (thread_.joinable()) thread_.join();
        return hash_;
    }
    bool Complete() const { return complete_; }

private:
    void Run(int fd, std::size_t expected) {
        std::vector<unsigned char> buffer(1 << 16);
        std::size_t received = 0;
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        while (received < expected) {
            const ssize_t count = read(fd, buffer.data(), std::min(buffer.size(), expected - received));
            if (count <= 0) {
                pollfd in{fd, POLLIN, 0};
                if (count < 0 && errno == EAGAIN && poll(&in, 1, 1000) >= 0) continue;
                break;
            }
            for (ssize_t i = 0; i < count; ++i) hash = (hash ^ buffer[static_cast<std::size_t>(i)]) * 1099511628211ull;
            received += static_cast<std::size_t>(count);
        }
        hash_ = hash;
        complete_ = received == expected;
    }

    std::uint64_t hash_ = 0;
    bool complete_ = false;
    std::thread thread_;
};

// Writes everything into a blocking descriptor, as a plain program would.
inline bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t count = write(fd, bytes + done, size - done);
        if (count <= 0) return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// Runs a registered operation from its command line: its result code.
inline int RunOperation(tarq::Host& host, const std::string& name, const std::string& arguments) {
    const tarq::RegisteredOperation* operation = tarq::FindOperation(host, name);
    tarq::ParameterBlock block;
    std::string problem;
    const auto values = tarq::NewStoreValues(host.Data());
    if (const int error =
            tarq::ParseCommandLine(arguments, operation->layout, values.get(), host.Data(), &block, &problem)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), problem.c_str());
        return error;
    }
    return operation->execute(block.Data());
}

// Keeps every core busy at the lowest priority there is (SCHED_IDLE) while it lives. On these
// VMs a core that goes idle between two hand-overs of a pty burst (writer, kernel worker, reader)
// takes longer to wake than the hand-over's work, so a throughput figure from an idle machine
// measures wake-ups, and swings from one run to the next by a factor of five. Threads that run
// only when nothing else wants the core keep it awake and take nothing from the measured ones;
// the library and its baselines run under it alike. Not for CPU-time figures: its threads count
// as this process's time.
class CoresKeptAwake {
public:
    CoresKeptAwake() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i)
            spinners_.emplace_back([this] {
                sched_param lowest{};
                if (sched_setscheduler(0, SCHED_IDLE, &lowest) != 0) return;  // else it would compete
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~CoresKeptAwake() {
        stop_ = true;
        for (std::thread& spinner : spinners_) spinner.join();
    }
    CoresKeptAwake(const CoresKeptAwake&) = delete;
    CoresKeptAwake& operator=(const CoresKeptAwake&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};

// The far ends here write as fast as the pty takes bytes, faster than any device: COM1 gets room
// for a whole burst, so that what comes before the read starts waits in its queue rather than
// holding the far end back, and a run measures the read. It is opened here, while the line is
// silent: a port opened while a burst comes in has the system's first queue until its size is
// set.
inline bool GiveRoomFor(tarq::Host& host, std::size_t bytes) {
    return RunOperation(host, "ZTKOpenPort2", "COM1") == 0 &&
           RunOperation(host, "ZTK2", "/P=COM1 buffer=" + std::to_string(bytes)) == 0;
}

// Seconds pySerial takes to read `size` bytes of the pty the far end feeds meanwhile
// (bench/pyserial_read.py MODE), or a negative value when pySerial cannot run.
inline double TimePySerial(const std::string& path, int master, const char* mode, const void* data, std::size_t size,
                           long long count) {
    const std::string script = std::string(ZTK2_BENCH_DIR) + "/pyserial_read.py";
    const std::string command =
        "/usr/bin/python3 '" + script + "' " + mode + " '" + path + "' " + std::to_string(size) + " " + std::to_string(count);
    FILE* child = popen(command.c_str(), "r");
    if (!child) return -1;
    char line[128] = {};
    if (!std::fgets(line, sizeof line, child) || std::string(line) != "ready\n") {
        pclose(child);
        return -1;
    }
    std::thread feeder([&] { Feed(master, data, size); });
    double seconds = -1;
    if (std::fgets(line, sizeof line, child)) std::sscanf(line, "done %lf", &seconds);
    feeder.join();
    return pclose(child) == 0 ? seconds : -1;
}

}  // namespace bench
