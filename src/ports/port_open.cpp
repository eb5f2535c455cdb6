// Opening a port by name (device opened for overlapped I/O, time-outs that make reads return at
// once, settings applied) and closing it.
#include <cstdio>
#include <cstring>

#include "host/memory.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/port_loss.h"
#include "ports/port_settings.h"
#include "ports/port_trace.h"
#include "terminal/terminal_window.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

constexpr int kDevicePathSize = 64;

// COM1 to COM9 open under their own names; longer names need the device namespace prefix.
void DevicePath(const char* name, char* path) {
    if (std::strlen(name) <= 4)
        std::snprintf(path, kDevicePathSize, "%s", name);
    else
        std::snprintf(path, kDevicePathSize, "\\\\.\\%s", name);
}

int OpenError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return kPortMissing;
        case ERROR_ACCESS_DENIED: return kPortInUse;
        default: return WindowsErrorToTarqError(static_cast<int>(error));
    }
}

}  // namespace

int OpenPortByName(const char* name, PortRecord** answer) {
    PortRecord* port = GetPortByName(name);
    *answer = port;
    if (!port) return kUnknownPortName;
    if (port->isOpen) return 0;

    char path[kDevicePathSize];
    DevicePath(port->name, path);
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (Tracing() && TraceOpenFailures(port))
            TraceEvent(port, "error open %s: Windows error %lu", path, static_cast<unsigned long>(error));
        return OpenFailure(port, OpenError(error));
    }
    COMMTIMEOUTS timeouts = kReadsReturnAtOnce;
    if (!SetCommTimeouts(handle, &timeouts)) {
        const int error = TQGetLastError();
        CloseHandle(handle);
        return OpenFailure(port, error);
    }
    port->handle = handle;
    port->isOpen = 1;
    port->readsWait = 0;
    port->drainGivenUp = 0;
    if (Tracing()) TraceEvent(port, "open %s", path);
    RefreshStatusArea();
    if (const int error = ApplyPortSettings(port)) {
        // A device that refuses to close stays open (and shown so) rather than leak its handle.
        if (ClosePort(port) == 0) port->isOpen = 0;
        RefreshStatusArea();
        return OpenFailure(port, error);
    }
    NoteOpened(port);
    return 0;
}

int ClosePort(PortRecord* port) {
    // Whatever path closes the port, what was reported written reaches the line first.
    DrainAndCancelPortIO(port);
    if (port->handle) {
        if (!CloseHandle(port->handle)) {
            const int error = TQGetLastError();
            if (Tracing()) TraceEvent(port, "error close: %d", error);
            return error;
        }
        port->handle = nullptr;
        if (Tracing()) TraceEvent(port, "close");
    }
    DisposePtr(port->inputBuffer);
    port->inputBuffer = nullptr;
    port->inputCount = 0;
    port->inputStart = 0;
    return 0;
}

int ClosePortByName(const char* name) {
    PortRecord* port = GetPortByName(name);
    if (!port) return kUnknownPortName;
    if (!port->isOpen) {
        // A port waiting for its device has nothing to close; closed, it waits no longer.
        ForgetLoss(port);
        return 0;
    }
    if (const int error = ClosePort(port)) return error;
    port->isOpen = 0;
    ForgetLoss(port);  // a loss found while the close drained it ends with the close
    RefreshStatusArea();
    return 0;
}

}  // namespace ztk
