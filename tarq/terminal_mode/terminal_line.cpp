// The terminal's line for terminal mode's banner and its command keys. The port comes from the
// window's status area, the settings from ZTK2's own settings dialog, opened unseen and
// cancelled, so that what tarq tells is what ZTK2 holds (its preferences included).
#include "terminal_line.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "host/dialog_desk.h"
#include "terminal_mode.h"
#include "win32.h"

namespace tarq {

namespace {

// "ZTK2 Settings...", item 3 of the extension's menu 100, and the dialog's controls.
constexpr int kExtensionMenu = 100;
constexpr int kSettingsItem = 3;
constexpr int kPortCombo = 4;
constexpr int kBaudCombo = 14;
constexpr int kInputHandshakeCombo = 16;
constexpr int kDataBitsCombo = 18;
constexpr int kOutputHandshakeCombo = 20;
constexpr int kStopBitsCombo = 22;
constexpr int kParityCombo = 26;
constexpr int kEchoCombo = 28;
constexpr int kLineEndCombo = 30;

constexpr const char* kStatusStart = "Terminal port: ";
constexpr const char* kOperationsStart = ".  Operations port: ";
constexpr const char* kTransferEnd = " bytes.";
// What the area adds while the terminal port waits for its first key: the banner says it, so it
// is the line's state, not news.
constexpr const char* kClosedPortEnd = " closed: type a key, or choose it under Terminal Port, to open it.";

std::string ComboText(const DesktopDialogView& view, int id) {
    for (int i = 0; i < view.controlCount; ++i)
        if (view.controls[i].id == id && view.controls[i].text) return view.controls[i].text;
    return {};
}

// True when the dialog showed the port's settings.
bool ReadSettings(Host& host, TerminalLine* line) {
    std::string problem;
    bool seen = false;
    DialogDesk::Instance().LookAt(
        [&] { host.ChooseMenuItem(kExtensionMenu, kSettingsItem, &problem); },
        {{DialogAnswer::Kind::kChoose, kPortCombo, line->port}}, [&](const DesktopDialogView& view) {
            if (ComboText(view, kPortCombo) != line->port) return;
            const std::string parity = ComboText(view, kParityCombo);
            line->rate = ComboText(view, kBaudCombo);
            line->framing = ComboText(view, kDataBitsCombo) + (parity.empty() ? "?" : parity.substr(0, 1)) +
                            ComboText(view, kStopBitsCombo);
            const std::string in = ComboText(view, kInputHandshakeCombo);
            const std::string out = ComboText(view, kOutputHandshakeCombo);
            line->handshake = in != "None" || out != "None" ? "in " + in + " out " + out : "";
            const std::string lineEnd = ComboText(view, kLineEndCombo);
            line->echo = ComboText(view, kEchoCombo) == "On";
            line->lineEnd = lineEnd == "LF" ? 1 : lineEnd == "CRLF" ? 2 : 0;
            seen = true;
        });
    return seen;
}

// The device the system names for the port: a path on POSIX (the device map's entry), the
// kernel's device name on Windows.
std::string DeviceOf(const std::string& port) {
    char target[1024] = {};
    if (QueryDosDeviceA(port.c_str(), target, sizeof target) == 0) return {};
    return target;
}

}  // namespace

StatusParts SplitStatus(const std::string& status) {
    StatusParts parts;
    const std::size_t operations = status.find(kOperationsStart);
    if (status.rfind(kStatusStart, 0) != 0 || operations == std::string::npos) return parts;
    parts.terminal = status.substr(0, operations);
    const std::size_t portsEnd = status.find(".  ", operations + std::strlen(kOperationsStart));
    if (portsEnd == std::string::npos) return parts;
    std::string rest = status.substr(portsEnd + 3);
    // A transfer's count ends its sentence; a file's name may hold anything before it.
    for (const char* transfer : {"Sending ", "Receiving into "}) {
        if (rest.rfind(transfer, 0) != 0) continue;
        const std::size_t end = rest.find(kTransferEnd);
        if (end == std::string::npos) break;
        parts.transfer = rest.substr(0, end + std::strlen(kTransferEnd));
        rest = rest.substr(std::min(rest.size(), parts.transfer.size() + 2));
        break;
    }
    const std::size_t closed = rest.find(kClosedPortEnd);
    if (closed != std::string::npos && rest.find(".  ") > closed)
        rest = rest.substr(std::min(rest.size(), closed + std::strlen(kClosedPortEnd) + 2));
    parts.news = rest;
    return parts;
}

TerminalLine ReadTerminalLine(Host& host, const TerminalLine& known) {
    TerminalLine line;
    const TextWindow* window = FindTerminalWindow(host);
    if (!window) return line;
    const StatusParts parts = SplitStatus(window->statusText);
    line.transfer = parts.transfer;
    if (parts.terminal.empty()) return line;
    std::string port = parts.terminal.substr(std::strlen(kStatusStart));
    const std::size_t state = port.rfind(" (");
    if (state == std::string::npos) return line;  // "Off line"
    line.open = port.compare(state, std::string::npos, " (open)") == 0;
    line.port = port.substr(0, state);
    line.device = DeviceOf(line.port);
    if (!ReadSettings(host, &line) && known.port == line.port) {
        line.rate = known.rate;
        line.framing = known.framing;
        line.handshake = known.handshake;
        line.echo = known.echo;
        line.lineEnd = known.lineEnd;
    }
    return line;
}

std::string LineEndName(int lineEnd) { return lineEnd == 2 ? "CR LF" : lineEnd == 1 ? "LF" : "CR"; }

std::string LineSettings(const TerminalLine& line) {
    if (line.port.empty()) return {};
    return line.rate + " " + line.framing + (line.handshake.empty() ? "" : ", handshake " + line.handshake) +
           ", echo " + (line.echo ? "on" : "off") + ", line end " + LineEndName(line.lineEnd);
}

std::string PortAndDevice(const TerminalLine& line) {
    return line.device.empty() || line.device == line.port ? line.port : line.port + " (" + line.device + ")";
}

std::vector<std::string> TerminalBanner(const TerminalLine& line) {
    constexpr std::size_t kWidth = 80;
    const std::string leave = "Ctrl+] leaves to the prompt, Ctrl+T q quits, Ctrl+T ? lists the command keys.";
    if (line.port.empty())
        return {"Terminal mode, OFF LINE: keys only edit the ZTK2 window; nothing is sent.",
                "To go on line: Ctrl+] to leave, then ZTKTerminalPort2 COMn and terminal.", leave};
    std::vector<std::string> lines;
    // The device's path may be long: the settings then go on a line of their own.
    const std::string where = "Terminal mode on " + PortAndDevice(line) + ":";
    const std::string settings = LineSettings(line) + ".";
    if (where.size() + 1 + settings.size() <= kWidth)
        lines.push_back(where + " " + settings);
    else
        lines.insert(lines.end(), {where, "  " + settings});
    lines.push_back("Keys go to the port.");
    if (!line.open) lines.push_back("Closed: type a key, or choose it under Terminal Port, to open it.");
    if (!line.transfer.empty()) lines.push_back(line.transfer + " (Ctrl+T S or R stops it)");
    lines.push_back(leave);
    return lines;
}

std::string TerminalLineChange(const TerminalLine& before, const TerminalLine& now) {
    if (before.port == now.port) return {};
    if (now.port.empty())
        return "Terminal port " + before.port + " taken off line (a data operation or the settings took it): keys "
               "only edit the window now.";
    return "Terminal port now " + PortAndDevice(now) + " (" + LineSettings(now) + "): keys go to it.";
}

}  // namespace tarq
