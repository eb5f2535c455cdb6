// The POSIX calls the platform makes, reached through one replaceable table (see
// system_calls.h), so that tests can inject faults and count calls. A test swaps an entry on its
// own thread while a port's reader thread may be calling it, so each entry is an atomic.
#pragma once

#include <sys/eventfd.h>
#include <dirent.h>
#include <stdlib.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#define PLATFORM_SYSTEM_CALLS(X) \
    X(open)                      \
    X(close)                     \
    X(read)                      \
    X(write)                     \
    X(poll)                      \
    X(ioctl)                     \
    X(tcgetattr)                 \
    X(tcsetattr)                 \
    X(tcflush)                   \
    X(flock)                     \
    X(stat)                      \
    X(fstat)                     \
    X(readlink)                  \
    X(realpath)                  \
    X(opendir)                   \
    X(readdir)                   \
    X(closedir)                  \
    X(unlink)                    \
    X(fopen)                     \
    X(fseeko)                    \
    X(ftello)                    \
    X(gettid)                    \
    X(eventfd)                   \
    X(eventfd_read)              \
    X(eventfd_write)

namespace os {

// One entry: called like the function in force, `Original` until a test replaces it. A
// replacement is kept as a plain function pointer (cast back on each call): the C library's
// declarations carry attributes that an atomic of their own type would drop. None (null) means
// the original, so that the table needs no code to start.
template <auto Original>
class Call {
public:
    using Function = decltype(Original);

    template <typename... Arguments>
    decltype(auto) operator()(Arguments&&... arguments) const {
        return Get()(std::forward<Arguments>(arguments)...);
    }
    Function Get() const {
        const Plain replacement = replacement_.load(std::memory_order_acquire);
        return replacement ? reinterpret_cast<Function>(replacement) : Original;
    }
    // A null function puts the original back.
    void Set(Function function) { replacement_.store(reinterpret_cast<Plain>(function), std::memory_order_release); }

private:
    using Plain = void (*)();
    std::atomic<Plain> replacement_{nullptr};
};

struct SystemCalls {
#define PLATFORM_DECLARE_CALL(name) Call<&::name> name;
    PLATFORM_SYSTEM_CALLS(PLATFORM_DECLARE_CALL)
#undef PLATFORM_DECLARE_CALL
};

// The calls in force; read through `os::calls.read(...)`.
extern SystemCalls calls;

}  // namespace os
