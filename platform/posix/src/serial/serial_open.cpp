// CreateFileA on a port name, and closing a port. A port is opened once, exclusively: TIOCEXCL
// keeps other users out, and an flock on the device keeps out everyone else, root included and
// this process too (TIOCEXCL does not stop root).
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

#include "device_map.h"
#include "fault_injection.h"
#include "os.h"
#include "serial_faults.h"
#include "serial_port.h"
#include "win_errors.h"

namespace platform {

bool SerialPort::Close() {
    if (const long long refused = SerialFault(name, PLATFORM_FAULT_CLOSE_HANDLE)) {
        SetLastError(static_cast<DWORD>(refused));
        return false;
    }
    if (read.active) CancelRead(*this);
    if (write.active) CancelWrite(*this);
    if (eventWait.active) CompleteEventWait(*this, 0, ERROR_OPERATION_ABORTED);
    input.Stop();  // the reader is done with the descriptor before it closes
    os::calls.ioctl(fd, TIOCNXCL);
    os::calls.close(fd);  // releases the lock
    fd = -1;
    return true;
}

namespace {

// "\\.\COM10" names the same port as "COM10".
const char* PortName(const char* fileName) {
    return std::strncmp(fileName, "\\\\.\\", 4) == 0 ? fileName + 4 : fileName;
}

// The slave side of a pseudo-terminal: the Unix 98 slaves (majors 136 to 143) and the old BSD
// ones (major 3). What is written to it the far end can already read; no driver holds it.
bool IsPseudoTerminal(int fd) {
    struct stat status{};
    if (os::calls.fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
    const unsigned int deviceMajor = major(status.st_rdev);
    return (deviceMajor >= 136 && deviceMajor <= 143) || deviceMajor == 3;
}

HANDLE FailOpen(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Closes the descriptor of an open that failed, keeping errno.
void CloseDescriptor(const SerialPort& port) {
    const int error = errno;
    os::calls.close(port.fd);
    errno = error;
}

}  // namespace
}  // namespace platform

HANDLE CreateFileA(LPCSTR fileName, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition, DWORD,
                   HANDLE) {
    if (!fileName) return platform::FailOpen(ERROR_INVALID_PARAMETER);
    platform::SerialDevice device;
    if (!platform::FindSerialDevice(platform::PortName(fileName), &device))
        return platform::FailOpen(ERROR_FILE_NOT_FOUND);
    if (creationDisposition != OPEN_EXISTING) return platform::FailOpen(ERROR_INVALID_PARAMETER);

    const int fd = os::calls.open(device.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return platform::FailOpen(platform::OpenErrorFromErrno(errno));
    auto port = std::make_unique<platform::SerialPort>();
    port->name = device.name;
    port->fd = fd;
    port->isPseudoTerminal = platform::IsPseudoTerminal(fd);
    if (os::calls.flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        os::calls.close(fd);
        return platform::FailOpen(platform::OpenErrorFromErrno(error));
    }
    os::calls.ioctl(fd, TIOCEXCL);
    if (!platform::PrepareLine(*port)) {
        const int error = errno;
        platform::CloseDescriptor(*port);
        // Not a terminal at all: there is no such serial port.
        return platform::FailOpen(error == ENOTTY ? ERROR_FILE_NOT_FOUND : platform::OpenErrorFromErrno(error));
    }
    if (!port->input.Start(fd, port->rxQueue, port->unmarkedInput)) {
        platform::CloseDescriptor(*port);
        return platform::FailOpen(ERROR_NOT_ENOUGH_MEMORY);
    }
    SetLastError(ERROR_SUCCESS);
    return platform::AddHandle(std::move(port));
}
