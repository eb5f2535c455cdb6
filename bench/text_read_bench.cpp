// Numbers read as text from a serial line: ZTKReadWave2 on a pseudo-terminal pair against a plain
// read() and strtod loop on a pair of its own, both fed the same comma-separated numbers by a
// thread playing the instrument. Prints numbers per second for each and their ratio.
//   text_read_bench [COUNT]   (default 200000)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/data_commands.h"
#include "console/operation_calls.h"
#include "core/extension.h"
#include "host/host.h"
#include "language/command_line.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    Pty() {
        char name[128];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::abort();
        path = name;
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
    }
    ~Pty() {
        close(master);
        close(slave);
    }
};

// Writes everything into the master end, waiting while the pty is full.
void Feed(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else {
            pollfd out{fd, POLLOUT, 0};
            poll(&out, 1, 10);
        }
    }
}

int RunOperation(tarq::Host& host, const std::string& name, const std::string& arguments) {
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

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The library's way: ZTKReadWave2 into a wave of `count` points; false if a value differs.
bool ReadWithLibrary(const std::string& text, const std::vector<double>& numbers, double* seconds) {
    const auto map = std::filesystem::temp_directory_path() / ("ztk2-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(map);
    Pty pty;
    std::filesystem::create_symlink(pty.path, map / "COM1");
    setenv("ZTK2_DEVICES", map.c_str(), 1);
    bool same = false;
    {
        tarq::Host host{tarq::HostOptions{}};
        host.Start(&ZEPMain);
        const std::int64_t sizes[tarq::kWaveDimensions] = {static_cast<std::int64_t>(numbers.size())};
        tarq::Wave* wave = nullptr;
        if (!host.Running() || host.Data().MakeWave("w", 4, sizes, false, &wave) != 0 ||
            RunOperation(host, "ZTKOperationsPort2", "COM1") != 0 || RunOperation(host, "ZTKOpenPort2", "COM1") != 0) {
            std::fprintf(stderr, "the library did not start\n");
        } else {
            const auto start = Clock::now();
            std::thread feeder(Feed, pty.master, std::cref(text));
            const int result = RunOperation(host, "ZTKReadWave2", "/O=120 w");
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
    }
    std::filesystem::remove_all(map);
    return same;
}

// The plain way: read() whatever has come, cut at the commas, strtod each number.
bool ReadPlain(const std::string& text, const std::vector<double>& numbers, double* seconds) {
    Pty pty;
    std::vector<double> got;
    got.reserve(numbers.size());
    const auto start = Clock::now();
    std::thread feeder(Feed, pty.master, std::cref(text));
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
    const long long count = argc > 1 ? std::atoll(argv[1]) : 200'000;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> distribution(-1e6, 1e6);
    std::vector<double> numbers;
    std::string text;
    char number[32];
    for (long long i = 0; i < count; ++i) {
        numbers.push_back(distribution(random));
        std::snprintf(number, sizeof number, "%.17g,", numbers.back());
        text += number;
    }
    double library = 0;
    double plain = 0;
    const bool libraryExact = ReadWithLibrary(text, numbers, &library);
    const bool plainExact = ReadPlain(text, numbers, &plain);
    std::printf("%lld numbers, %zu bytes\n", count, text.size());
    std::printf("ZTKReadWave2     %8.3f s  %12.0f numbers/s  %s\n", library, count / library,
                libraryExact ? "exact" : "VALUES DIFFER");
    std::printf("read() + strtod  %8.3f s  %12.0f numbers/s  %s\n", plain, count / plain,
                plainExact ? "exact" : "VALUES DIFFER");
    std::printf("ratio            %8.2f\n", library / plain);
    return libraryExact && plainExact ? 0 : 1;
}
