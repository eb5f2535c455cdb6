// Terminal mode and the key events behind it. The console's terminal is put in raw mode but
// keeps its signals, so that Ctrl+C still reaches the host as Ctrl+Break and can end a write the
// line holds up; suspend and quit keys are switched off, since they would take the terminal away
// from the instrument. Escape sequences of cursor and editing keys are read as one key: Delete
// edits the window, the others are dropped.
#include "terminal_mode.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "signals.h"
#include "terminal.h"

namespace tarq {

namespace {

// How long the rest of an escape sequence may take to arrive after its ESC.
constexpr int kSequenceMilliseconds = 30;
constexpr unsigned char kLeaveKey = 0x1D;  // Ctrl+]
constexpr unsigned char kEscape = 0x1B;
constexpr std::int16_t kKeyKind = 1;
constexpr const char* kTerminalTitle = "ZTK2";

void Write(const std::string& bytes) { WriteTerminal(bytes); }

// One byte as the screen shows it.
void AppendShown(std::string* out, unsigned char byte) {
    if (byte == '\r') {
        *out += "\r\n";
    } else if (byte == '\t' || (byte >= 0x20 && byte != 0x7F)) {
        *out += static_cast<char>(byte);
    } else {
        *out += '^';
        *out += static_cast<char>(byte ^ 0x40);
    }
}

std::string Shown(std::string_view text) {
    std::string out;
    for (const char c : text) AppendShown(&out, static_cast<unsigned char>(c));
    return out;
}

// Screen columns of text that holds no line end or tab: a UTF-8 sequence takes one.
std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80) continue;
        columns += byte < 0x20 || byte == 0x7F ? 2 : 1;
    }
    return columns;
}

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

// The window's status area is not on the screen. Beyond the ports' state, which the user changes
// and knows, the library says there what happened on the line (received bytes lost, say): that
// part is shown as a line of its own when it changes.
std::string StatusNews(const std::string& status) {
    const std::size_t ports = status.find("Operations port: ");
    const std::size_t end = ports == std::string::npos ? std::string::npos : status.find(".  ", ports);
    return end == std::string::npos ? std::string() : status.substr(end + 3);
}

}  // namespace

KeyEvent MakeKeyEvent(std::int16_t special, std::string_view typed) {
    KeyEvent event{};
    std::memcpy(event.data() + zep::kKeyEventKindOffset, &kKeyKind, sizeof kKeyKind);
    std::memcpy(event.data() + zep::kKeyEventSpecialOffset, &special, sizeof special);
    const std::size_t room = kKeyEventSize - zep::kKeyEventTextOffset - 1;
    std::memcpy(event.data() + zep::kKeyEventTextOffset, typed.data(), std::min(typed.size(), room));
    return event;
}

KeyEvent KeyEventOfByte(unsigned char byte) {
    const char typed[1] = {static_cast<char>(byte)};
    switch (byte) {
        case '\r': return MakeKeyEvent(kSpecialReturn, std::string_view(typed, 1));
        case '\t': return MakeKeyEvent(kSpecialTab, std::string_view(typed, 1));
        case kEscape: return MakeKeyEvent(kSpecialEscape, std::string_view(typed, 1));
        default: return MakeKeyEvent(0, std::string_view(typed, 1));
    }
}

TextWindow* FindTerminalWindow(Host& host) {
    for (TextWindow* window : host.Windows())
        if (window->title == kTerminalTitle) return window;
    return nullptr;
}

std::int64_t SendKey(Host& host, TextWindow& window, const KeyEvent& event) {
    return host.SendMessage(zep::kMessageKey, {reinterpret_cast<std::intptr_t>(&window.windowTag),
                                               reinterpret_cast<std::intptr_t>(event.data())});
}

std::int64_t SendEditMessage(Host& host, TextWindow& window, std::int16_t message) {
    return host.SendMessage(message, {reinterpret_cast<std::intptr_t>(&window.windowTag), 0});
}

std::string ScreenMirror::LastLines(const std::string& text) const {
    std::size_t start = text.size();
    for (int lines = 0; start > 0; --start)
        if (text[start - 1] == '\r' && ++lines == rows_ - 1) break;
    return Shown(std::string_view(text).substr(start));
}

std::string ScreenMirror::Start(const std::string& text) {
    shown_ = text;
    return LastLines(text);
}

std::string ScreenMirror::Redraw(const std::string& text) {
    shown_ = text;
    return "\x1b[H\x1b[2J" + LastLines(text);
}

std::string ScreenMirror::Update(const std::string& text) {
    if (text == shown_) return {};
    if (text.size() >= shown_.size() && text.compare(0, shown_.size(), shown_) == 0) {
        std::string added = Shown(std::string_view(text).substr(shown_.size()));
        shown_ = text;
        return added;
    }
    if (text.size() < shown_.size() && shown_.compare(0, text.size(), text) == 0) {
        const std::string_view removed = std::string_view(shown_).substr(text.size());
        if (removed.find_first_of("\r\t") == std::string_view::npos) {
            std::string out;
            for (std::size_t i = Columns(removed); i > 0; --i) out += "\b \b";
            shown_ = text;
            return out;
        }
    }
    return Redraw(text);
}

void RunTerminalMode(Host& host, const std::function<bool()>& stop) {
    KeyTerminal raw;
    Write("Terminal mode: keys go to the ZTK2 window. Ctrl+] leaves, Ctrl+C breaks off a wait.\r\n");
    TextWindow* window = FindTerminalWindow(host);
    if (!window) return;
    ScreenMirror mirror(ScreenRows());
    Write(mirror.Start(window->text));
    std::string news;

    KeyReader keys;
    auto lastIdle = std::chrono::steady_clock::now();
    bool ended = false;
    while (!ended && !stop()) {
        const auto interval = host.IdleInterval();
        const int byte = keys.Next(static_cast<int>(interval.count()));
        if (byte == kLeaveKey) break;
        if (byte == -2) break;
        if (byte >= 0) {
            KeyEvent event{};
            const bool isKey = byte == kEscape ? ReadEscapeKey(keys, &event, &ended)
                                               : (event = KeyEventOfByte(static_cast<unsigned char>(byte)), true);
            // A Ctrl+C typed while nothing waited is not meant for this key's write; a stop
            // request that comes after the forgetting taps the key again.
            ForgetBreakKey();
            if (isKey && !stop()) SendKey(host, *window, event);
        }
        // Idle about every tick (more often while a transfer runs), also while keys keep coming.
        const auto now = std::chrono::steady_clock::now();
        if (byte < 0 || now - lastIdle >= interval) {
            host.Idle();
            lastIdle = now;
        }
        window = FindTerminalWindow(host);
        if (!window) break;
        Write(mirror.Update(window->text));
        if (StatusNews(window->statusText) != news) {
            news = StatusNews(window->statusText);
            if (!news.empty()) Write("\r\n[" + news + "]\r\n");
        }
    }
    Write("\r\nLeft terminal mode.\r\n");
}

}  // namespace tarq
