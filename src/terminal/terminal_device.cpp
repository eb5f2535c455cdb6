// The terminal port's device, watched from idle time. Looking for a gone device costs one open
// attempt a second (a missing link fails at once) and nothing between, so a window left waiting
// for an instrument costs no CPU; a status query every few ticks while the port is open finds a
// loss where a read on a gone device does not fail but waits (Wine's, on a hung-up line), and
// tells in the status area a change of the lines the device drives (CTS, DSR, DCD, RI).
#include "terminal/terminal_device.h"

#include <cstdio>
#include <cstdint>
#include <string>

#include "core/errors.h"
#include "core/extension.h"
#include "host/host_calls.h"
#include "host/ticks.h"
#include "ports/port_lines.h"
#include "ports/port_list.h"
#include "ports/port_loss.h"
#include "ports/port_settings.h"
#include "terminal/terminal_window.h"
#include "terminal/transfers.h"
#include "ztk2_abi.h"

namespace ztk {

namespace {

constexpr std::uint32_t kTicksBetweenOpenAttempts = 60;   // once a second
constexpr std::uint32_t kTicksBetweenStatusChecks = 6;    // as often as Ctrl+Break is looked at

struct DeviceWatch {
    const PortRecord* told = nullptr;  // the waiting port whose loss the window has told
    bool keyTold = false;              // a key typed during this wait has said why it was not sent
    std::uint32_t lastOpenAttempt = 0;
    std::uint32_t lastStatusCheck = 0;
    const PortRecord* linesOf = nullptr;  // whose device lines `lines` holds, if any
    DWORD lines = 0;
};

DeviceWatch watch;

// An alert that says what happened to the port's device, followed by `more`.
void AlertLoss(const PortRecord* port, const char* more) {
    char words[kLossTextSize];
    DescribeLoss(port, words);
    char text[kLossTextSize + 64];
    std::snprintf(text, sizeof text, "%s%s", words, more);
    AlertError(text);
}

// Once per loss: a transfer on the port stops with an alert that says why and how far it got;
// otherwise AlertLoss. The status area already shows the port waiting.
void TellLoss(PortRecord* port, const char* more = "") {
    if (watch.told == port) return;
    watch.told = port;
    watch.keyTold = false;
    watch.lastOpenAttempt = TickCount();
    if (port->transfer != kNoTransfer) {
        char words[kLossTextSize];
        DescribeLoss(port, words);
        StopTransferForLostDevice(port, words);
        return;
    }
    AlertLoss(port, more);
}

void ShowBack(const PortRecord* port) { ShowStatusNews(std::string(port->name) + " is back."); }

// A device without the lines, or one whose query fails, shows no change.
void WatchModemLines(PortRecord* port) {
    DWORD now = 0;
    if (!GetCommModemStatus(port->handle, &now)) {
        watch.linesOf = nullptr;
        return;
    }
    if (watch.linesOf == port && now != watch.lines) ShowStatusNews(LineChangeText(port, watch.lines, now));
    watch.linesOf = port;
    watch.lines = now;
}

}  // namespace

void WatchTerminalDevice(PortRecord* port) {
    // A loss found by a call that does not let go itself (a transfer's poll of its write).
    LetGoIfLost(port, 0);
    if (port->isOpen) {
        if (port->deviceState == kDevicePresent) watch.told = nullptr;
        const std::uint32_t now = TickCount();
        if (TicksSince(watch.lastStatusCheck, now) < kTicksBetweenStatusChecks) return;
        watch.lastStatusCheck = now;
        if (DeviceStillAnswers(port)) {
            WatchModemLines(port);
            return;
        }
    }
    if (WaitingForDevice(port)) TellLoss(port);
}

void WaitForTerminalDevice(PortRecord* port) {
    if (!WaitingForDevice(port)) return;
    TellLoss(port);
    const std::uint32_t now = TickCount();
    if (TicksSince(watch.lastOpenAttempt, now) < kTicksBetweenOpenAttempts) return;
    watch.lastOpenAttempt = now;
    PortRecord* opened = nullptr;
    if (OpenPortByName(port->name, &opened) != 0) return;
    watch.told = nullptr;
    ShowBack(port);
}

bool KeyWaitsForDevice(PortRecord* port) {
    if (!WaitingForDevice(port)) return false;
    if (watch.keyTold && watch.told == port) return true;
    constexpr const char* kNotSent = " Typed keys are not sent until it is back.";
    if (watch.told != port)
        TellLoss(port, kNotSent);
    else
        AlertLoss(port, kNotSent);
    watch.keyTold = true;
    return true;
}

}  // namespace ztk
