// The key events and edit messages behind terminal mode and tarq's script commands, and the
// screen that shows the terminal window's text as it changes.
#include "terminal_mode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>


namespace tarq {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr std::int16_t kKeyKind = 1;
constexpr const char* kTerminalTitle = "ZTK2";

bool IsC1Control(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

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

}  // namespace

void CaretText::Append(std::string* out, unsigned char byte) {
    constexpr unsigned char kC1Lead = 0xC2;  // leads U+0080 to U+00BF, the C1 controls among them
    if (heldC1Lead_) {
        heldC1Lead_ = false;
        // U+0080 to U+009F in UTF-8 are C1 controls as well, which a UTF-8 console acts on.
        if (IsC1Control(byte)) return AppendControl(out, byte);
        *out += static_cast<char>(kC1Lead);
        if ((byte & 0xC0) == 0x80) {
            *out += static_cast<char>(byte);
            return;
        }
    }
    if (continuation_ > 0 && (byte & 0xC0) == 0x80) {
        --continuation_;
        *out += static_cast<char>(byte);
        return;
    }
    continuation_ = byte >= 0xF0 && byte <= 0xF4 ? 3 : byte >= 0xE0 && byte <= 0xEF ? 2 : byte >= 0xC3 && byte <= 0xDF ? 1 : 0;
    if (byte == kC1Lead) {
        heldC1Lead_ = true;
        return;
    }
    if (byte == '\r') {
        *out += "\r\n";
    } else if (byte == '\t' || (byte >= 0x20 && byte != 0x7F && !IsC1Control(byte))) {
        *out += static_cast<char>(byte);
    } else {
        AppendControl(out, byte);
    }
}

void CaretText::AppendControl(std::string* out, unsigned char byte) {
    // A C1 control (CSI, OSC, ...) would steer the user's terminal as an escape sequence does:
    // shown as cat -v shows it, M- before its C0 twin.
    if (IsC1Control(byte)) *out += "M-";
    *out += '^';
    *out += static_cast<char>((byte & 0x7F) ^ 0x40);
}

std::string CaretText::Shown(std::string_view text) {
    CaretText caret;
    std::string out;
    for (const char c : text) caret.Append(&out, static_cast<unsigned char>(c));
    if (caret.heldC1Lead_) out += static_cast<char>(0xC2);
    return out;
}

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

std::string ScreenMirror::LastLines(const std::string& text) {
    std::size_t start = text.size();
    for (int lines = 0; start > 0; --start)
        if (text[start - 1] == '\r' && ++lines == rows_ - 1) break;
    caret_ = CaretText();
    const std::string shown = CaretText::Shown(std::string_view(text).substr(start));
    atLineStart_ = shown.empty() || shown.back() == '\n';
    return shown;
}

std::string ScreenMirror::ShownInView(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (view_.timestamps && atLineStart_) out += TimeStamp();
        caret_.Append(&out, byte);
        atLineStart_ = byte == '\r';
    }
    return out;
}

std::string ScreenMirror::Start(const TextWindow& window) {
    shown_ = window.text;
    shownDropped_ = window.droppedBytes;
    shownRewrites_ = window.rewrites;
    added_.clear();
    return LastLines(shown_);
}

std::string ScreenMirror::Redraw(const std::string& text) {
    shown_ = text;
    return "\x1b[H\x1b[2J" + LastLines(text);
}

std::string ScreenMirror::Update(const TextWindow& window) {
    added_.clear();
    const std::string& text = window.text;
    // What the scrollback took from the front was on the screen already; the screen keeps it.
    const std::uint64_t dropped = window.droppedBytes - shownDropped_;
    shownDropped_ = window.droppedBytes;
    shown_.erase(0, static_cast<std::size_t>(std::min<std::uint64_t>(dropped, shown_.size())));
    // With no edit but appends since, what lies past the shown text is new, with no look at it.
    const bool onlyAppended = window.rewrites == shownRewrites_;
    shownRewrites_ = window.rewrites;
    if (text.size() >= shown_.size() && (onlyAppended || text.compare(0, shown_.size(), shown_) == 0)) {
        added_ = ShownInView(std::string_view(text).substr(shown_.size()));
        shown_.append(text, shown_.size());
        return added_;
    }
    if (text.size() < shown_.size() && shown_.compare(0, text.size(), text) == 0) {
        const std::string_view removed = std::string_view(shown_).substr(text.size());
        const auto c1 = std::find_if(removed.begin(), removed.end(), [](char c) { return IsC1Control(static_cast<unsigned char>(c)); });
        if (removed.find_first_of("\r\t") == std::string_view::npos && c1 == removed.end()) {
            std::string out;
            for (std::size_t i = Columns(removed); i > 0; --i) out += "\b \b";
            shown_.resize(text.size());
            return out;
        }
    }
    return Redraw(text);
}

std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char text[32];
    std::strftime(text, sizeof text, "[%H:%M:%S", std::localtime(&seconds));
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d] ", text, static_cast<int>(milliseconds));
    return out;
}

}  // namespace tarq
