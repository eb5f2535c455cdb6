// WriteForAtMost: a blocking write() under a per-thread POSIX timer whose signal has a handler
// that does nothing, installed without SA_RESTART, so the signal ends the write with what it has
// written. The timer repeats after its first expiry: a signal that lands just before the write
// starts is followed by another.
#include "timed_write.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <mutex>

#include "os.h"

// glibc before 2.38 reaches the thread of SIGEV_THREAD_ID only through its union's member.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace platform {

namespace {

constexpr int kRepeatMilliseconds = 2;

int WakeSignal() { return SIGRTMAX - 3; }

void Woken(int) {}

// Ours when the signal was left to its default; a host that handles it keeps it, even one that
// took it over since.
bool SignalIsOurs() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current{};
        if (sigaction(WakeSignal(), nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
        struct sigaction wake{};
        wake.sa_handler = &Woken;
        sigemptyset(&wake.sa_mask);
        wake.sa_flags = 0;  // no SA_RESTART: the write must end
        sigaction(WakeSignal(), &wake, nullptr);
    });
    struct sigaction current{};
    return sigaction(WakeSignal(), nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == &Woken;
}

bool SignalBlockedHere() {
    sigset_t blocked;
    return pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, WakeSignal()) != 0;
}

// This thread's timer, made on its first timed write and deleted when the thread ends.
class ThreadTimer {
public:
    ~ThreadTimer() {
        if (made_) timer_delete(timer_);
    }
    bool Arm(int milliseconds) {
        if (!made_) {
            sigevent event{};
            event.sigev_notify = SIGEV_THREAD_ID;
            event.sigev_signo = WakeSignal();
            event.sigev_notify_thread_id = os::calls.gettid();
            made_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
            if (!made_) return false;
        }
        itimerspec when{};
        when.it_value = Span(milliseconds > 0 ? milliseconds : 1);
        when.it_interval = Span(kRepeatMilliseconds);
        return timer_settime(timer_, 0, &when, nullptr) == 0;
    }
    void Disarm() {
        const itimerspec never{};
        timer_settime(timer_, 0, &never, nullptr);
    }

private:
    static timespec Span(int milliseconds) {
        return {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    }
    timer_t timer_{};
    bool made_ = false;
};

}  // namespace

int OpenBlockingWriter(const char* path) {
    const int fd = os::calls.open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        os::calls.close(fd);
        return -1;
    }
    return fd;
}

bool WriteForAtMost(int fd, const void* data, std::size_t size, int milliseconds, ssize_t* result) {
    thread_local ThreadTimer timer;
    if (!SignalIsOurs() || SignalBlockedHere() || !timer.Arm(milliseconds)) return false;
    *result = os::calls.write(fd, data, size);
    const int error = errno;
    timer.Disarm();
    errno = error;
    return true;
}

}  // namespace platform
