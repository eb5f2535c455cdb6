// The loopback port's pseudo-terminal pair and its echo thread.
#include "loopback.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace tarq {

namespace {

constexpr std::size_t kMostHeld = 65536;  // bytes read but not yet echoed; more waits in the pty
constexpr int kHangUpPauseMilliseconds = 10;

void CloseQuietly(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

Loopback::~Loopback() {
    if (thread_.joinable()) {
        const char stop = 1;
        (void)!write(stop_[1], &stop, 1);
        thread_.join();
    }
    if (!link_.empty()) {
        // Only our own entry goes; the map may have been changed meanwhile.
        char target[PATH_MAX];
        const ssize_t length = readlink(link_.c_str(), target, sizeof target - 1);
        if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == device_) unlink(link_.c_str());
    }
    CloseQuietly(stop_[0]);
    CloseQuietly(stop_[1]);
    CloseQuietly(master_);
    CloseQuietly(slave_);
}

bool Loopback::Start(const std::string& portName, const std::string& mapDirectory, std::string* problem) {
    if (portName.empty() || portName[0] == '.' || portName.find('/') != std::string::npos) {
        *problem = "not a port name: " + portName;
        return false;
    }
    char device[PATH_MAX];
    if (openpty(&master_, &slave_, device, nullptr, nullptr) != 0) {
        *problem = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    device_ = device;
    // Raw from the start: an echoing line discipline on the device end would bounce every
    // byte between it and the plug for ever.
    termios raw;
    if (tcgetattr(slave_, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    if (pipe2(stop_, O_CLOEXEC) != 0) {
        *problem = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    const std::string link = (std::filesystem::path(mapDirectory) / portName).string();
    if (symlink(device_.c_str(), link.c_str()) != 0) {
        *problem = errno == EEXIST ? portName + " is already in the device map " + mapDirectory
                                   : "cannot enter " + portName + " in " + mapDirectory + ": " + std::strerror(errno);
        return false;
    }
    link_ = link;
    thread_ = std::thread(&Loopback::Echo, this);
    return true;
}

void Loopback::Echo() {
    std::string held;
    char buffer[4096];
    for (;;) {
        pollfd watched[2] = {{stop_[0], POLLIN, 0}, {master_, 0, 0}};
        if (held.size() < kMostHeld) watched[1].events |= POLLIN;
        if (!held.empty()) watched[1].events |= POLLOUT;
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[0].revents) return;
        if ((watched[1].revents & POLLOUT) && !held.empty()) {
            const ssize_t count = write(master_, held.data(), held.size());
            if (count > 0) held.erase(0, static_cast<std::size_t>(count));
        }
        if (watched[1].revents & POLLIN) {
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count > 0) held.append(buffer, static_cast<std::size_t>(count));
        }
        if ((watched[1].revents & (POLLHUP | POLLERR)) && !(watched[1].revents & POLLIN)) {
            // Cannot happen while we hold the device end, but never spin on it.
            poll(watched, 1, kHangUpPauseMilliseconds);
        }
    }
}

}  // namespace tarq
