// Terminal mode's loop: keys from the console to the ZTK2 window, idle messages, the screen kept
// up to the window's text, Ctrl+] to leave and Ctrl+T for the command keys. The console is raw
// with its signals off, so Ctrl+C is a key for the instrument; while a key is inside the library
// (a write the line may hold up) Ctrl+T breaks the wait off. The escape sequence of a cursor,
// editing or function key is read as one key and goes to the device whole, as a terminal sent it.
#include "terminal_session.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "command_keys.h"
#include "console/commands.h"
#include "console/console.h"
#include "console/device_access.h"
#include "host/append_file.h"
#include "console/host_output.h"
#include "console/signals.h"
#include "console/terminal.h"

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

// After an ESC: the rest of the key it starts, as the console sent it (ESC [ A for Up, ESC O P
// for F1, ESC and a key for Alt+key); ESC alone when nothing follows in time.
std::string ReadEscapeKey(KeyReader& keys, bool* ended) {
    std::string typed(1, static_cast<char>(kEscape));
    const int next = keys.Next(kSequenceMilliseconds);
    if (next == -2) *ended = true;
    if (next < 0) return typed;
    typed += static_cast<char>(next);
    if (next != '[' && next != 'O') return typed;
    // A control sequence ends with its final byte; SS3 (ESC O) with the one byte after it.
    for (;;) {
        const int byte = keys.Next(kSequenceMilliseconds);
        if (byte == -2) *ended = true;
        if (byte < 0) return typed;
        typed += static_cast<char>(byte);
        if (next == 'O' || (byte >= 0x40 && byte <= 0x7E)) return typed;
    }
}

// The key event of what one key typed: a lone ESC is Escape, anything longer typed text for the
// device. Off line the keys edit the window, where a sequence would be junk text: Delete is its
// editing key there, and the other cursor keys are nothing (an empty event).
KeyEvent KeyEventOfTyped(const std::string& typed, bool onLine) {
    if (typed.size() == 1) return KeyEventOfByte(static_cast<unsigned char>(typed[0]));
    if (onLine) return MakeKeyEvent(0, typed);
    return MakeKeyEvent(typed == "\x1b[3~" ? kSpecialDelete : 0, "");
}

// Typed text, Return, Enter, Tab and Escape go to the line; the library has nothing to send for
// the other special keys.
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

void TerminalSession::FinishAppending() {
    if (appending.part.empty() || MenuOffers(host, "ZTK2", "Stop Receiving File")) return;
    const Appending done = std::exchange(appending, {});
    std::string problem;
    std::uint64_t bytes = 0;
    if (AppendFileTo(done.part, done.file, &bytes, &problem))
        Say("Appended " + std::to_string(bytes) + " bytes to " + done.file + ".");
    else
        Say("The capture stays in " + done.part + ": it could not be appended to " + done.file + " (" + problem + ").");
}

bool TerminalSession::ShowWindow() {
    TextWindow* window = FindTerminalWindow(host);
    if (!window) return false;
    std::vector<TextWindow::Arrival> arrived;
    arrived.swap(window->arrivals);
    for (const TextWindow::Arrival& arrival : arrived)
        if (!arrival.typed) bytesReceived += arrival.bytes.size();
    // The mirror follows the window in every view, so that the text view can come back at once.
    bool atLineStart = mirror.AtLineStart();
    const std::string text = mirror.Update(*window);
    std::string shown = mirror.Added();
    if (ShowsArrivals()) {
        shown = arrivals.Show(arrived, mirror.View(), &atLineStart);
        mirror.Wrote(atLineStart);
        WriteTerminal(shown);
    } else {
        WriteTerminal(text);
    }
    if (log.Running()) {
        std::string problem;
        const std::string path = log.Path();
        if (!log.Write(shown, &problem)) Say("Session log " + path + " stopped: " + problem);
    }
    return true;
}

void SwitchRawView(TerminalSession& session) {
    TextView& view = session.mirror.View();
    view.raw = !view.raw;
    session.Say(view.raw ? "Raw view: received bytes reach the console as they came (the window keeps its text)."
                         : "Text view: control characters shown as ^X, line ends as the window keeps them.");
}

namespace {

// While it lives, the library hands the ZTK2 window the bytes it receives as they came, and the
// window keeps them, with the keys typed, for the raw and hex views.
class ReceivedBytesTold {
public:
    explicit ReceivedBytesTold(Host& host) : host_(host) { Tell(true); }
    ~ReceivedBytesTold() { Tell(false); }
    ReceivedBytesTold(const ReceivedBytesTold&) = delete;
    ReceivedBytesTold& operator=(const ReceivedBytesTold&) = delete;

private:
    void Tell(bool on) {
        host_.SendMessage(zep::kMessageTellReceivedBytes, {on ? 1 : 0, 0});
        if (TextWindow* window = FindTerminalWindow(host_)) {
            window->keepArrivals = on;
            window->arrivals.clear();
        }
    }
    Host& host_;
};

// While it lives, an alert with only an OK button (a device gone, a key not sent meanwhile) is a
// line on the screen: the keys stay the device's, and the session goes on when it is back.
class OkAlertsTold {
public:
    explicit OkAlertsTold(Host& host) : host_(host) { host_.UserDialogs().SetOkAlertsTold(true); }
    ~OkAlertsTold() { host_.UserDialogs().SetOkAlertsTold(false); }
    OkAlertsTold(const OkAlertsTold&) = delete;
    OkAlertsTold& operator=(const OkAlertsTold&) = delete;

private:
    Host& host_;
};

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

void RunTerminalMode(Console& console, Host& host, const std::function<bool()>& stop, const TextView& view) {
    const KeyTerminal raw;
    TextWindow* window = FindTerminalWindow(host);
    if (!window) return;
    TerminalSession session(console, host, ReadTerminalLine(host), SplitStatus(window->statusText).terminal, ScreenRows());
    session.mirror.View() = view;
    const ReceivedBytesTold told(host);
    const OkAlertsTold alerts(host);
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
                // A cursor or function key after the command key is no command: its whole
                // sequence goes, none of it reaches the device.
                if (byte == kEscape) ReadEscapeKey(keys, &ended);
                RunCommandKey(session, static_cast<unsigned char>(byte));
            } else if (byte == kLeaveKey) {
                break;
            } else if (byte == kCommandKey) {
                commandPending = true;  // the letter is the next key; idle messages go on meanwhile
            } else {
                const KeyEvent event = byte == kEscape ? KeyEventOfTyped(ReadEscapeKey(keys, &ended), !session.line.port.empty())
                                                       : KeyEventOfByte(static_cast<unsigned char>(byte));
                if (!stop()) commandPending = session.SendKeyEvent(event);
            }
            if (!session.ShowWindow()) break;
        }
        // Idle about every tick (more often while a transfer runs), also while keys keep coming.
        const auto now = std::chrono::steady_clock::now();
        if (byte < 0 || now - lastIdle >= interval) {
            host.Idle();
            lastIdle = now;
            if (!(window = FindTerminalWindow(host))) break;
            session.FollowLine();
            session.FinishAppending();
            if (!session.ShowWindow()) break;
        }
    }
    StopSessionLog(session);
    // The capture's bytes are joined to the file's only while terminal mode runs to see its end.
    if (!session.appending.part.empty() && MenuOffers(host, "ZTK2", "Stop Receiving File")) {
        std::string problem;
        session.Say("Leaving terminal mode stops the capture to be appended to " + session.appending.file + ".");
        if (!ChooseMenuText(host, "ZTK2", "Stop Receiving File", &problem)) session.Say("Cannot stop: " + problem);
    }
    session.FinishAppending();
    WriteTerminal(std::string(session.mirror.AtLineStart() ? "" : "\r\n") + "Left terminal mode.\r\n");
}

}  // namespace tarq
