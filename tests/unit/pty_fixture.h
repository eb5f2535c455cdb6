// Pseudo-terminal pairs entered in a temporary device map, for tests of the serial stand-in and
// the port layer: the library opens the slave end by its port name, the test plays the
// instrument on the master end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "serial_faults.h"

namespace ztk::testing {

// The kernel's termios2, to see what reached a device (glibc's termios cannot show every rate).
struct KernelTermios2 {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};

inline KernelTermios2 DeviceTermios(const std::string& path) {
    KernelTermios2 termios{};
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ioctl(fd, _IOR('T', 0x2A, KernelTermios2), &termios);
    close(fd);
    return termios;
}

// BOTHER, which glibc's <termios.h> leaves out: the rate is in c_ospeed, where only termios2 sees it.
constexpr speed_t kOtherBaud = 0010000;

// The rate as every tcgetattr reader sees it: a B constant, or kOtherBaud for a rate that has none.
inline speed_t DeviceSpeedConstant(const std::string& path) {
    termios line{};
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    tcgetattr(fd, &line);
    close(fd);
    return cfgetospeed(&line);
}

class PtyPair {
public:
    PtyPair() {
        char name[128];
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        path_ = name;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() {
        CloseMaster();
        if (slave_ >= 0) close(slave_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& Path() const { return path_; }
    int Master() const { return master_; }
    // The far end hangs up.
    void CloseMaster() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }
    // Our own hold on the slave keeps the pair alive between the library's opens; dropping it
    // lets the library's close be the last one (as for a hang-up test from the master side).
    void CloseSlave() {
        if (slave_ >= 0) close(slave_);
        slave_ = -1;
    }

    // Writes everything from the far end (waiting while the pty is full).
    void Send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t count = write(master_, bytes.data() + done, bytes.size() - done);
            if (count > 0) {
                done += static_cast<std::size_t>(count);
            } else {
                pollfd out{master_, POLLOUT, 0};
                poll(&out, 1, 10);
            }
        }
    }

    // What arrives at the far end until `count` bytes came or `timeout` passed.
    std::string Receive(std::size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + timeout;
        char buffer[4096];
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd in{master_, POLLIN, 0};
            if (poll(&in, 1, 10) <= 0) continue;
            const ssize_t n = read(master_, buffer, std::min(sizeof buffer, count - got.size()));
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    // Bytes queued at the slave for the library to take, -1 when the pty cannot say.
    int QueuedAtSlave() const {
        int queued = 0;
        return slave_ >= 0 && ioctl(slave_, FIONREAD, &queued) == 0 ? queued : -1;
    }
    // Bytes queued at the master for the far end to read, -1 when the pty cannot say.
    int QueuedAtMaster() const {
        int queued = 0;
        return master_ >= 0 && ioctl(master_, FIONREAD, &queued) == 0 ? queued : -1;
    }


    // Waits until `count` bytes wait at the slave's end (what the far end sent has been moved
    // in): in the input queue and the kernel of the port open on it, else in the kernel alone.
    bool WaitQueued(int count, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        int fd = slave_ >= 0 ? slave_ : open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        bool ok = false;
        while (!ok && std::chrono::steady_clock::now() < end) {
            long long queued = portName_.empty() ? -1 : PlatformSerialInputWaiting(portName_.c_str());
            if (queued < 0) {
                int inKernel = 0;
                queued = ioctl(fd, FIONREAD, &inKernel) == 0 ? inKernel : 0;
            }
            ok = queued >= count;
            if (!ok) usleep(500);
        }
        if (fd != slave_) close(fd);
        return ok;
    }
    // The name the device map enters the pair under.
    void SetPortName(const std::string& name) { portName_ = name; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::string portName_;
};

// A temporary directory set as ZTK2_DEVICES for the test's lifetime, with its ptys.
class DeviceMap {
public:
    DeviceMap() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ztk2-map-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        directory_ = pattern;
        if (const char* old = std::getenv("ZTK2_DEVICES")) old_ = std::make_unique<std::string>(old);
        setenv("ZTK2_DEVICES", directory_.c_str(), 1);
    }
    ~DeviceMap() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
        if (old_)
            setenv("ZTK2_DEVICES", old_->c_str(), 1);
        else
            unsetenv("ZTK2_DEVICES");
        PlatformClearSerialFaults();
    }
    DeviceMap(const DeviceMap&) = delete;
    DeviceMap& operator=(const DeviceMap&) = delete;

    // Enters a link `name` -> `target`.
    void Link(const std::string& name, const std::string& target) {
        std::filesystem::create_symlink(target, std::filesystem::path(directory_) / name);
    }
    // A new pty pair entered as `name`.
    PtyPair& AddPty(const std::string& name) {
        ptys_.push_back(std::make_unique<PtyPair>());
        ptys_.back()->SetPortName(name);
        Link(name, ptys_.back()->Path());
        return *ptys_.back();
    }
    const std::string& Directory() const { return directory_; }

private:
    std::string directory_;
    std::unique_ptr<std::string> old_;
    std::vector<std::unique_ptr<PtyPair>> ptys_;
};

}  // namespace ztk::testing
