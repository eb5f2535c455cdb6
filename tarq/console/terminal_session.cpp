// Terminal mode's loop: keys from the console to the ZTK2 window, idle messages, the screen kept
// up to the window's text, Ctrl+] to leave and Ctrl+T for the command keys. The console is raw
// with its signals off, so Ctrl+C is a key for the instrument; while a key is inside the library
// (a write the line may hold up) Ctrl+T breaks the wait off. Escape sequences of cursor and
// editing keys are read as one key: Delete edits the window, the others are dropped.
#include "terminal_session.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "command_keys.h"
#include "console.h"
#include "device_access.h"
#include "host_output.h"
#include "signals.h"
#include "terminal.h"

namespace tarq {

namespace {

// How long the rest of an escape sequence may take to arrive after its ESC.
constexpr int kSequenceMilliseconds = 30;
constexpr unsigned char kLeaveKey = 0x1D;  // Ctrl+]
constexpr unsigned char kEscape = 0x1B;
constexpr const char* kWaitingForDevice = "(waiting for its device)";

// Bytes typed at the console, with a look at what follows an ESC.
class KeyReader {
public:
    // The next byte within `milliseconds` (-1 waits without end); -1 when none came, -2 at the
    // end of input.
    int Next(int milliseconds) {
        if (WaitForInput(kStandardInput, milliseconds) != InputState::kReady) return -1;
        // One byte at a time: what follows Ctrl+] is typed ahead for the prompt and stays queued.
        unsigned char byte;
        if (ReadInput(kStandardInput, reinterpret_cast<char*>(&byte), 1) <= 0) return -2;
        return byte;
    }
};

// After an ESC: the key it starts. False for a sequence that means nothing to the window.
bool ReadEscapeKey(KeyReader& keys, KeyEvent* event, bool* ended) {
    const int next = keys.Next(kSequenceMilliseconds);
    if (next == -2) *ended = true;
    if (next < 0) {
        *event = MakeKeyEvent(kSpecialEscape, "\x1b");
        return true;
    }
    if (next != '[' && next != 'O') {
        // ESC then another key (Alt+key): both go as typed.
        const char typed[2] = {static_cast<char>(kEscape), static_cast<char>(next)};
        *event = MakeKeyEvent(0, std::string_view(typed, 2));
        return true;
    }
    std::string sequence;
    for (;;) {
        const int byte = keys.Next(kSequenceMilliseconds);
        if (byte == -2) *ended = true;
        if (byte < 0) return false;
        sequence += static_cast<char>(byte);
        if (byte >= 0x40 && byte <= 0x7E) break;
    }
    if (next == '[' && sequence == "3~") {
        *event = MakeKeyEvent(kSpecialDelete, "");
        return true;
    }
    return false;
}

// Typed text, Return, Enter, Tab and Escape go to the line; Delete only edits the window, and
// the library has nothing to send for the other special keys.
bool KeyGoesToTheLine(const KeyEvent& event) {
    std::int16_t special = 0;
    std::memcpy(&special, event.data() + zep::kKeyEventSpecialOffset, sizeof special);
    if (special == 0) return event[zep::kKeyEventTextOffset] != 0;
    return special == kSpecialReturn || special == kSpecialEnter || special == kSpecialTab ||
           special == kSpecialEscape;
}

// The bytes a key that goes to the line puts on it: its text, each CR as the line end.
std::uint64_t KeyBytes(const KeyEvent& event, int lineEnd) {
    std::uint64_t count = 0;
    for (std::size_t i = zep::kKeyEventTextOffset; i < event.size() && event[i] != 0; ++i)
        count += event[i] == '\r' && lineEnd == 2 ? 2 : 1;
    return count;
}

// The last number before " bytes" in a transfer's words ("...: 10 of 20 bytes.", "...: 5 bytes
// written."): what the transfer moved; -1 when there is none.
long long TransferCount(const std::string& words) {
    const std::size_t bytes = words.rfind(" bytes");
    if (bytes == std::string::npos) return -1;
    std::size_t start = words.rfind(' ', bytes - 1);
    start = start == std::string::npos ? 0 : start + 1;
    // "10 of 20 bytes": the count done is the one before "of".
    const std::size_t of = words.rfind(" of ", bytes);
    if (of != std::string::npos && of + 4 == start) {
        const std::size_t before = words.rfind(' ', of - 1);
        start = before == std::string::npos ? 0 : before + 1;
    }
    const std::string digits = words.substr(start, words.find_first_not_of("0123456789", start) - start);
    return digits.empty() ? -1 : std::stoll(digits);
}

}  // namespace

void TerminalSession::Print(const std::string& text) {
    std::string out = mirror.AtLineStart() ? "" : "\r\n";
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteTerminal(out + "\r\n");
    mirror.LineWritten();
}

bool TerminalSession::SendKeyEvent(const KeyEvent& event) {
    TextWindow* window = FindTerminalWindow(host);
    if (!window) return false;
    const std::uint64_t alerts = host.UserDialogs().AlertsShown();
    const CommandKeyBreaks breaks;
    SendKey(host, *window, event);
    // Sent when the key has bytes for the line and nothing refused them: no alert (a write that
    // failed or was broken off, a port that would not open, the first key while the port waits
    // for its device) and no wait for the device now (the write that found it gone, the keys
    // after that first one).
    window = FindTerminalWindow(host);
    // The alert of a denied open says the port is in use; permissions that keep the user out are
    // worth telling apart.
    if (host.UserDialogs().AlertsShown() != alerts && !line.port.empty())
        if (const std::string problem = DeviceAccessProblem(line.device); !problem.empty()) Say(problem);
    if (!line.port.empty() && KeyGoesToTheLine(event) && host.UserDialogs().AlertsShown() == alerts && window &&
        !SplitStatus(window->statusText).terminal.ends_with(kWaitingForDevice)) {
        ++keysSent;
        bytesSent += KeyBytes(event, line.lineEnd);
    }
    return breaks.TookCommandKey();
}

void TerminalSession::FollowLine() {
    const TextWindow* window = FindTerminalWindow(host);
    if (!window) return;
    // The status area is not on the screen. Beyond the ports' state, which the user changes and
    // knows, and a running transfer's count, which changes all the time and is one Ctrl+T i away,
    // the library says there what happened on the line (received bytes lost, say): that part is
    // shown as a line of its own when it changes.
    StatusParts parts = SplitStatus(window->statusText);
    CountTransfer(parts.transfer, "");
    if (parts.news != shownNews) {
        shownNews = std::move(parts.news);
        if (!shownNews.empty()) Print("[" + shownNews + "]");
    }
    if (parts.terminal == shownStatus) return;
    shownStatus = std::move(parts.terminal);
    TerminalLine now = ReadTerminalLine(host, line);
    const std::string change = TerminalLineChange(line, now);
    line = std::move(now);
    if (!change.empty()) Say(change);
}

void TerminalSession::CountTransfer(const std::string& status, const std::string& ended) {
    const std::string& words = ended.empty() ? status : ended;
    const long long count = TransferCount(words);
    if (count < 0) return;
    const bool sending = words.starts_with("Sending ") || words.starts_with("ZTK2: sending ");
    if (static_cast<std::uint64_t>(count) >= transferCounted)
        (sending ? bytesSent : bytesReceived) += static_cast<std::uint64_t>(count) - transferCounted;
    // At its end the next transfer starts from nothing.
    transferCounted = ended.empty() ? static_cast<std::uint64_t>(count) : 0;
}

bool TerminalSession::ShowWindow() {
    const TextWindow* window = FindTerminalWindow(host);
    if (!window) return false;
    WriteTerminal(mirror.Update(*window));
    if (log.Running()) {
        std::string problem;
        const std::string path = log.Path();
        if (!log.Write(mirror.Added(), &problem)) Say("Session log " + path + " stopped: " + problem);
    }
    return true;
}

namespace {

// While terminal mode runs, what the host would print (alerts, ZTK2's history) goes below the
// window's text on a line of its own.
HostOutputRedirect::Lines PrintHistory(TerminalSession& session) {
    return [&session](const std::string& text) {
        std::string lines = text;
        while (!lines.empty() && (lines.back() == '\r' || lines.back() == '\n')) lines.pop_back();
        std::replace(lines.begin(), lines.end(), '\r', '\n');
        // A file transfer's end, with its count: "ZTK2: sending "f" ended: 300 bytes sent."
        if (lines.starts_with("ZTK2: sending ") || lines.starts_with("ZTK2: receiving into "))
            session.CountTransfer("", lines);
        session.Print(lines);
    };
}

}  // namespace

void RunTerminalMode(Console& console, Host& host, const std::function<bool()>& stop) {
    const KeyTerminal raw;
    TextWindow* window = FindTerminalWindow(host);
    if (!window) return;
    TerminalSession session(console, host, ReadTerminalLine(host), SplitStatus(window->statusText).terminal, ScreenRows());
    const HostOutputRedirect output(host, [&session](const std::string& line) { session.Print(line); },
                                    PrintHistory(session));
    for (const std::string& line : TerminalBanner(session.line)) WriteTerminal(line + "\r\n");
    // A port that will not open for this user is told before the first key meets it.
    if (!session.line.open)
        if (const std::string problem = DeviceAccessProblem(session.line.device); !problem.empty()) session.Say(problem);
    WriteTerminal(session.mirror.Start(*window));

    KeyReader keys;
    auto lastIdle = std::chrono::steady_clock::now();
    bool ended = false;
    bool commandPending = false;  // Ctrl+T came (as a key or as a break): the next key is its letter
    while (!ended && !session.leaving && !stop()) {
        const auto interval = host.IdleInterval();
        const int byte = keys.Next(static_cast<int>(interval.count()));
        if (byte == -2) break;
        if (byte >= 0) {
            // A Ctrl+Break typed while nothing waited is not meant for this key's write; a stop
            // request that comes after the forgetting taps the key again.
            ForgetBreakKey();
            if (commandPending) {
                commandPending = false;
                RunCommandKey(session, static_cast<unsigned char>(byte));
            } else if (byte == kLeaveKey) {
                break;
            } else if (byte == kCommandKey) {
                commandPending = true;  // the letter is the next key; idle messages go on meanwhile
            } else {
                KeyEvent event{};
                const bool isKey = byte == kEscape ? ReadEscapeKey(keys, &event, &ended)
                                                   : (event = KeyEventOfByte(static_cast<unsigned char>(byte)), true);
                if (isKey && !stop()) commandPending = session.SendKeyEvent(event);
            }
            if (!session.ShowWindow()) break;
        }
        // Idle about every tick (more often while a transfer runs), also while keys keep coming.
        const auto now = std::chrono::steady_clock::now();
        if (byte < 0 || now - lastIdle >= interval) {
            if (!(window = FindTerminalWindow(host))) break;
            // Counted from the text's whole length, what the scrollback took from the front included.
            const std::uint64_t before = window->text.size() + window->droppedBytes;
            host.Idle();
            lastIdle = now;
            window = FindTerminalWindow(host);
            if (!window) break;
            const std::uint64_t after = window->text.size() + window->droppedBytes;
            if (after > before) session.bytesReceived += after - before;
            session.FollowLine();
            if (!session.ShowWindow()) break;
        }
    }
    StopSessionLog(session);
    WriteTerminal(std::string(session.mirror.AtLineStart() ? "" : "\r\n") + "Left terminal mode.\r\n");
}

}  // namespace tarq
