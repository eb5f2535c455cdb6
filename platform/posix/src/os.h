// The POSIX calls the platform makes, reached through one replaceable table (see
// system_calls.h), so that tests can inject faults and count calls.
#pragma once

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
    X(gettid)

namespace os {

struct SystemCalls {
#define PLATFORM_DECLARE_CALL(name) decltype(&::name) name;
    PLATFORM_SYSTEM_CALLS(PLATFORM_DECLARE_CALL)
#undef PLATFORM_DECLARE_CALL
};

// The calls in force; read through `os::calls.read(...)`.
extern SystemCalls calls;

}  // namespace os
