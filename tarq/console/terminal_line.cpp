// The terminal's line for terminal mode's banner and its command keys. The port comes from the
// window's status area, the settings from ZTK2's own settings dialog, opened unseen and
// cancelled, so that what tarq tells is what ZTK2 holds (its preferences included).
#include "terminal_line.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "host/dialog_desk.h"
#include "terminal_mode.h"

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

// These markers must match the status area's wording exactly, double spaces included.
// kOperationsStart begins with the full stop that ends the terminal port's sentence, so a cut
// there leaves "Terminal port: COM1 (open)" without it.
constexpr const char* kStatusStart = "Terminal port: ";
constexpr const char* kOperationsStart = ".  Operations port: ";
constexpr const char* kTransferEnd = " bytes.";
// What the area adds while the terminal port waits for its first key: the banner says it, so it
// is the line's state, not news.
constexpr const char* kClosedPortEnd = " closed: type a key, or choose it under Terminal Port, to open it.";

// A missing control and one without text both give an empty string, so callers can't tell them
// apart.
std::string ComboText(const DesktopDialogView& view, int id) {
    for (int i = 0; i < view.controlCount; ++i)
        if (view.controls[i].id == id && view.controls[i].text) return view.controls[i].text;
    return {};
}

// line->port must be set first: the dialog is asked to show that port, and its controls are then
// read into echo, lineEnd and settings.
void ReadSettings(Host& host, TerminalLine* line) {
    std::string problem;
    DialogDesk::Instance().LookAt(
        [&] { host.ChooseMenuItem(kExtensionMenu, kSettingsItem, &problem); },
        {{DialogAnswer::Kind::kChoose, kPortCombo, line->port}}, [&](const DesktopDialogView& view) {
            // The other controls describe the port chosen here. If another port is showing, the
            // fields stay as they were rather than take on the wrong port's values.
            if (ComboText(view, kPortCombo) != line->port) return;
            const std::string parity = ComboText(view, kParityCombo);
            // Baud "9600", data bits "8", parity "None" and stop bits "1" give "9600 8N1". An
            // empty parity shows as "?".
            std::string settings = ComboText(view, kBaudCombo) + " " + ComboText(view, kDataBitsCombo) +
                                   (parity.empty() ? "?" : parity.substr(0, 1)) + ComboText(view, kStopBitsCombo);
            const std::string in = ComboText(view, kInputHandshakeCombo);
            const std::string out = ComboText(view, kOutputHandshakeCombo);
            if (in != "None" || out != "None") settings += ", handshake in " + in + " out " + out;
            const std::string lineEnd = ComboText(view, kLineEndCombo);
            line->echo = ComboText(view, kEchoCombo) == "On";
            // Whatever is neither "LF" nor "CRLF", an empty text included, counts as 0, which is
            // CR.
            line->lineEnd = lineEnd == "LF" ? 1 : lineEnd == "CRLF" ? 2 : 0;
            line->settings = settings + ", echo " + (line->echo ? "on" : "off") + ", line end " +
                             (line->lineEnd == 2 ? "CR LF" : lineEnd);
        });
}

}  // namespace

// Cuts the status from front to back. "Terminal port: COM1 (open).  Operations port: COM2.
// Sending "f": 10 of 20 bytes.  COM1 is back." gives the terminal part up to "(open)", the
// transfer up to "bytes." and the news "COM1 is back.".
StatusParts SplitStatus(const std::string& status) {
    StatusParts parts;
    const std::size_t operations = status.find(kOperationsStart);
    if (status.rfind(kStatusStart, 0) != 0 || operations == std::string::npos) return parts;
    parts.terminal = status.substr(0, operations);
    // The search starts behind the marker because the marker itself begins with ".  " and would be
    // found again.
    const std::size_t portsEnd = status.find(".  ", operations + std::strlen(kOperationsStart));
    if (portsEnd == std::string::npos) return parts;
    std::string rest = status.substr(portsEnd + 3);
    // A transfer's count ends its sentence; a file's name may hold anything before it.
    for (const char* transfer : {"Sending ", "Receiving into "}) {
        if (rest.rfind(transfer, 0) != 0) continue;
        const std::size_t end = rest.find(kTransferEnd);
        if (end == std::string::npos) break;
        parts.transfer = rest.substr(0, end + std::strlen(kTransferEnd));
        // The 2 skips the spaces between sentences. When the transfer ends the status they are
        // absent, and min keeps substr from throwing on a start past the end.
        rest = rest.substr(std::min(rest.size(), parts.transfer.size() + 2));
        break;
    }
    const std::size_t closed = rest.find(kClosedPortEnd);
    // The closed-port words are dropped only if they belong to the first sentence left, with no ".
    // " before them. When no ".  " follows either, find gives npos, which is larger than any
    // position, so the test still holds.
    if (closed != std::string::npos && rest.find(".  ") > closed)
        rest = rest.substr(std::min(rest.size(), closed + std::strlen(kClosedPortEnd) + 2));
    parts.news = rest;
    return parts;
}

TerminalLine ReadTerminalLine(Host& host) {
    TerminalLine line;
    const TextWindow* window = FindTerminalWindow(host);
    if (!window) return line;
    const StatusParts parts = SplitStatus(window->statusText);
    line.transfer = parts.transfer;
    if (parts.terminal.empty()) return line;
    // The cut is in range because SplitStatus fills the terminal part only when the status begins
    // with kStatusStart.
    std::string port = parts.terminal.substr(std::strlen(kStatusStart));
    // "COM1 (open)" splits at the last " (" into the port "COM1" and the state " (open)"; a state
    // with other words leaves open false.
    const std::size_t state = port.rfind(" (");
    if (state == std::string::npos) return line;  // "Off line"
    line.open = port.compare(state, std::string::npos, " (open)") == 0;
    line.port = port.substr(0, state);
    // Comes last because it chooses line.port in the dialog.
    ReadSettings(host, &line);
    return line;
}

std::vector<std::string> TerminalBanner(const TerminalLine& line) {
    if (line.port.empty())
        return {"Terminal mode, OFF LINE: keys only edit the ZTK2 window; nothing is sent.",
                "To go on line: Ctrl+] to leave, then ZTKTerminalPort2 COMn (ports lists them), then terminal.",
                "Ctrl+] leaves, Ctrl+T ? lists the command keys."};
    std::vector<std::string> lines = {"Terminal mode on " + line.port + " (" + line.settings +
                                      "), on line: keys go to the port" +
                                      (line.open ? "." : " (closed: type a key, or choose it under Terminal Port, to "
                                                         "open it).")};
    if (!line.transfer.empty()) lines.push_back(line.transfer + " (Ctrl+T s or r stops it)");
    lines.push_back("Ctrl+] leaves, Ctrl+T ? lists the command keys, Ctrl+T c breaks off a wait.");
    return lines;
}

std::string TerminalLineChange(const TerminalLine& before, const TerminalLine& now) {
    // The port's name alone decides: a port that opens or closes, new settings or a transfer give
    // no message.
    if (before.port == now.port) return {};
    // The names differ, so before.port can't be empty here.
    if (now.port.empty())
        return "Terminal port " + before.port + " taken off line (a data operation or the settings took it): keys "
               "only edit the window now.";
    return "Terminal port now " + now.port + " (" + now.settings + "): keys go to it.";
}

}  // namespace tarq
