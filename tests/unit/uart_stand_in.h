// A pseudo-terminal made to look like a UART through the platform's replaceable system calls, for
// what a pty cannot show: a transmit queue the kernel counts, a clear that drops it, and the
// driver's error counters. fstat gives the device a serial driver's major number; TIOCOUTQ
// answers the queue the test sets, which each query shrinks by `sentPerQuery` as a line moving at
// its rate would; every flush of the output is counted and empties the queue; TIOCGICOUNT answers
// the counters the test sets (overruns, say). Its modem lines are a 16550's in loop mode: DTR
// and RTS set by TIOCMBIS/TIOCMBIC read back as DSR and CTS, and every TIOCSBRK/TIOCCBRK is
// noted. The platform looks at the device when it opens it, so open the port after making the
// stand-in.
#pragma once

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include "ioctl_spy.h"
#include "system_calls.h"

namespace ztk::testing {

struct UartQueue {
    static inline std::atomic<int> unsent{0};
    static inline std::atomic<int> sentPerQuery{0};
    static inline std::atomic<int> queries{0};
    static inline std::atomic<int> outputFlushes{0};
    // Read by the platform on the thread that asks for the line status: the test's own.
    static inline serial_icounter_struct counters{};
    static inline std::atomic<int> lines{0};       // TIOCM_DTR, TIOCM_RTS as set
    static inline std::atomic<int> breakOn{0};     // 1 between TIOCSBRK and TIOCCBRK
    static inline std::atomic<int> lineCalls{0};   // TIOCMBIS, TIOCMBIC, TIOCSBRK, TIOCCBRK made
};

class UartStandIn {
public:
    UartStandIn() {
        UartQueue::unsent = 0;
        UartQueue::sentPerQuery = 0;
        UartQueue::queries = 0;
        UartQueue::outputFlushes = 0;
        UartQueue::counters = {};
        UartQueue::lines = 0;
        UartQueue::breakOn = 0;
        UartQueue::lineCalls = 0;
        PlatformSetSystemCall("fstat", reinterpret_cast<void*>(&Fstat));
        PlatformSetSystemCall("ioctl", reinterpret_cast<void*>(&IoctlThrough<&Ioctl>));
        PlatformSetSystemCall("tcflush", reinterpret_cast<void*>(&Tcflush));
    }
    ~UartStandIn() {
        PlatformSetSystemCall("fstat", nullptr);
        PlatformSetSystemCall("ioctl", nullptr);
        PlatformSetSystemCall("tcflush", nullptr);
    }
    UartStandIn(const UartStandIn&) = delete;
    UartStandIn& operator=(const UartStandIn&) = delete;

private:
    static constexpr unsigned kSerialMajor = 4;  // /dev/ttyS*

    static int Fstat(int fd, struct stat* status) {
        const int result = ::fstat(fd, status);
        if (result == 0 && S_ISCHR(status->st_mode)) status->st_rdev = makedev(kSerialMajor, 64);
        return result;
    }

    static int Ioctl(int fd, unsigned long request, void* argument) {
        if (request == TIOCGICOUNT) {
            *static_cast<serial_icounter_struct*>(argument) = UartQueue::counters;
            return 0;
        }
        if (const int answered = ModemIoctl(request, argument); answered >= 0) return answered;
        if (request != TIOCOUTQ) return ::ioctl(fd, request, argument);
        ++UartQueue::queries;
        const int now = UartQueue::unsent;
        *static_cast<int*>(argument) = now;
        UartQueue::unsent = std::max(0, now - UartQueue::sentPerQuery.load());
        return 0;
    }

    // The lines and the break: 0 when answered, -1 for any other request.
    static int ModemIoctl(unsigned long request, void* argument) {
        switch (request) {
            case TIOCMBIS:
                ++UartQueue::lineCalls;
                UartQueue::lines |= *static_cast<int*>(argument) & (TIOCM_DTR | TIOCM_RTS);
                return 0;
            case TIOCMBIC:
                ++UartQueue::lineCalls;
                UartQueue::lines &= ~*static_cast<int*>(argument);
                return 0;
            case TIOCMGET: {
                const int set = UartQueue::lines;
                *static_cast<int*>(argument) =
                    set | ((set & TIOCM_DTR) ? TIOCM_DSR : 0) | ((set & TIOCM_RTS) ? TIOCM_CTS : 0);
                return 0;
            }
            case TIOCSBRK:
            case TIOCCBRK:
                ++UartQueue::lineCalls;
                UartQueue::breakOn = request == TIOCSBRK ? 1 : 0;
                return 0;
            default: return -1;
        }
    }

    static int Tcflush(int fd, int queues) {
        if (queues == TCOFLUSH || queues == TCIOFLUSH) {
            ++UartQueue::outputFlushes;
            UartQueue::unsent = 0;
        }
        return ::tcflush(fd, queues);
    }
};

}  // namespace ztk::testing
