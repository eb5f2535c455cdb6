// Letting go of a device that went away, and taking it back when it returns. A handle on a gone
// device can only fail again, and while it stays open the system cannot give a returning USB
// adapter its old name (ttyACM0 comes back as ttyACM1, and a link to the old name breaks): so
// the handle goes at once, the record stays, and the next use of the port opens it again.
#include "ports/port_loss.h"

#include <cstdio>
#include <cstring>

#include "device_gone.h"
#include "host/host_calls.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/port_requests.h"
#include "ports/port_trace.h"
#include "terminal/terminal_window.h"

namespace ztk {

namespace {

constexpr char kDevicePrefix[] = "\\??\\";  // Wine names a device by its path behind this
constexpr char kKernelObjectPrefix[] = "\\Device\\";

// The terminal window tells its own port's loss, in the window; the history is for the rest.
bool TerminalWatches(const PortRecord* port) { return port == GetTerminalPort(); }

void NoticeLoss(const PortRecord* port) {
    if (TerminalWatches(port)) return;
    char text[kLossTextSize];
    DescribeLoss(port, text);
    std::strcat(text, "\r");
    PrintNotice(text);
}

// The system's name for the port's device, or nothing when it has none a user knows: a device
// path (POSIX, and Wine's) is what the user entered; a kernel object such as \Device\Serial2
// (Windows) is seen nowhere a user looks.
void RememberDevice(PortRecord* port) {
    char target[kPortNameSize] = {};
    if (!QueryDosDeviceA(port->name, target, sizeof target)) target[0] = '\0';
    if (std::strncmp(target, kKernelObjectPrefix, sizeof kKernelObjectPrefix - 1) == 0) target[0] = '\0';
    const char* device = std::strncmp(target, kDevicePrefix, sizeof kDevicePrefix - 1) == 0
                             ? target + sizeof kDevicePrefix - 1
                             : target;
    std::snprintf(port->device, sizeof port->device, "%s", device);
}

}  // namespace

int PortFailure(PortRecord* port, unsigned long windowsError) {
    const int code = WindowsErrorToTarqError(static_cast<int>(windowsError));
    if (port->deviceState == kDevicePresent && port->isOpen && WindowsErrorMeansDeviceGone(windowsError)) {
        port->deviceState = kDeviceLost;
        port->goneCode = code;
    }
    return code;
}

int LetGoIfLost(PortRecord* port, int result) {
    if (port->deviceState != kDeviceLost) return result;
    EndPortRequests(port);
    // A close that fails leaves nothing better to do with the handle: it is dropped all the same.
    if (port->handle) CloseHandle(port->handle);
    port->handle = nullptr;
    port->isOpen = 0;
    port->readsWait = 0;
    port->deviceState = kWaitingForDevice;
    if (Tracing())
        TraceEvent(port, "device gone (error %d): closed, waiting for it to come back", port->goneCode);
    NoticeLoss(port);
    RefreshStatusArea();
    return result;
}

bool DeviceStillAnswers(PortRecord* port) {
    if (port->isOpen) LetGoIfLost(port, DeviceFailure(port));
    return port->isOpen != 0;
}

bool WaitingForDevice(const PortRecord* port) { return port && port->deviceState == kWaitingForDevice; }

void DescribeLoss(const PortRecord* port, char text[kLossTextSize]) {
    if (port->device[0])
        std::snprintf(text, kLossTextSize, "%s (%s) went away: unplugged or switched off?", port->name, port->device);
    else
        std::snprintf(text, kLossTextSize, "%s went away: unplugged or switched off?", port->name);
}

void NoteOpened(PortRecord* port) {
    RememberDevice(port);
    if (port->deviceState == kDevicePresent) return;
    port->deviceState = kDevicePresent;
    port->goneCode = 0;
    if (Tracing()) TraceEvent(port, "device back");
}

int OpenFailure(PortRecord* port, int error) {
    if (!WaitingForDevice(port)) return error;
    NoticeLoss(port);
    return port->goneCode;
}

bool TraceOpenFailures(const PortRecord* port) { return !WaitingForDevice(port); }

void ForgetLoss(PortRecord* port) {
    port->deviceState = kDevicePresent;
    port->goneCode = 0;
}

}  // namespace ztk
