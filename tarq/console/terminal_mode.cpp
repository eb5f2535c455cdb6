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

// One byte as the screen shows it.
void AppendShown(std::string* out, unsigned char byte) {
    // A CR ends a paragraph, so it becomes CR LF to reach the start of the next row. Flipping bit
    // 0x40 gives the caret letter: 0x07 becomes "^G" and 0x7F becomes "^?". Bytes from 0x80 up
    // pass unchanged, which keeps UTF-8 whole.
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
        // Continuation bytes (10xxxxxx) add no column: C3 A9 counts once, for its first byte.
        if ((byte & 0xC0) == 0x80) continue;
        // Must agree with AppendShown, which writes a control character as two, such as "^G".
        columns += byte < 0x20 || byte == 0x7F ? 2 : 1;
    }
    return columns;
}

}  // namespace

KeyEvent MakeKeyEvent(std::int16_t special, std::string_view typed) {
    KeyEvent event{};
    std::memcpy(event.data() + zep::kKeyEventKindOffset, &kKeyKind, sizeof kKeyKind);
    std::memcpy(event.data() + zep::kKeyEventSpecialOffset, &special, sizeof special);
    // One byte is held back so that the zero-filled record still ends the text with a NUL when the
    // text is cut.
    const std::size_t room = kKeyEventSize - zep::kKeyEventTextOffset - 1;
    std::memcpy(event.data() + zep::kKeyEventTextOffset, typed.data(), std::min(typed.size(), room));
    return event;
}

KeyEvent KeyEventOfByte(unsigned char byte) {
    // The array has no NUL after its byte, so the views below give the length themselves.
    // MakeKeyEvent copies the byte before this array goes away.
    const char typed[1] = {static_cast<char>(byte)};
    switch (byte) {
        case '\r': return MakeKeyEvent(kSpecialReturn, std::string_view(typed, 1));
        case '\t': return MakeKeyEvent(kSpecialTab, std::string_view(typed, 1));
        case kEscape: return MakeKeyEvent(kSpecialEscape, std::string_view(typed, 1));
        default: return MakeKeyEvent(0, std::string_view(typed, 1));
    }
}

TextWindow* FindTerminalWindow(Host& host) {
    // The first window with the title wins. The pointer belongs to the host, and the session looks
    // it up again after sending a key or idling, since the window may be gone by then.
    for (TextWindow* window : host.Windows())
        if (window->title == kTerminalTitle) return window;
    return nullptr;
}

std::int64_t SendKey(Host& host, TextWindow& window, const KeyEvent& event) {
    // The window's tag and the record travel as plain addresses, so both must stay in place until
    // SendMessage returns.
    return host.SendMessage(zep::kMessageKey, {reinterpret_cast<std::intptr_t>(&window.windowTag),
                                               reinterpret_cast<std::intptr_t>(event.data())});
}

std::int64_t SendEditMessage(Host& host, TextWindow& window, std::int16_t message) {
    return host.SendMessage(message, {reinterpret_cast<std::intptr_t>(&window.windowTag), 0});
}

std::string ScreenMirror::LastLines(const std::string& text) {
    // Walks back until rows_ - 1 paragraph ends are passed. With rows_ 3, "a\rb\rc" stops behind
    // the first CR and shows "b" and "c". A text with fewer ends is shown whole.
    std::size_t start = text.size();
    for (int lines = 0; start > 0; --start)
        if (text[start - 1] == '\r' && ++lines == rows_ - 1) break;
    const std::string shown = Shown(std::string_view(text).substr(start));
    // Shown writes '\n' only for a CR (a line feed becomes "^J"), so a final '\n' means the text
    // ended its paragraph.
    atLineStart_ = shown.empty() || shown.back() == '\n';
    return shown;
}

std::string ScreenMirror::ShownInView(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // atLineStart_ lasts between calls, so a line that arrives in pieces is stamped once, at
        // its first byte.
        if (view_.timestamps && atLineStart_) out += TimeStamp();
        if (view_.hex) {
            static const char kDigits[] = "0123456789ABCDEF";
            // High half first: "A\r" comes out as "41 0D" and then a new row.
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
            out += byte == '\r' ? "\r\n" : " ";
        } else {
            AppendShown(&out, byte);
        }
        atLineStart_ = byte == '\r';
    }
    return out;
}

std::string ScreenMirror::Start(const TextWindow& window) {
    // Text and both counters are the baseline Update measures from, so Start has to come before
    // the first Update.
    shown_ = window.text;
    shownDropped_ = window.droppedBytes;
    shownRewrites_ = window.rewrites;
    added_.clear();
    return LastLines(shown_);
}

std::string ScreenMirror::Redraw(const std::string& text) {
    shown_ = text;
    // Moves the cursor home and clears the screen before the last lines are written.
    return "\x1b[H\x1b[2J" + LastLines(text);
}

std::string ScreenMirror::Update(const TextWindow& window) {
    // Only the append case below fills added_; after a rub-out or a redraw it stays empty.
    added_.clear();
    const std::string& text = window.text;
    // What the scrollback took from the front was on the screen already; the screen keeps it.
    const std::uint64_t dropped = window.droppedBytes - shownDropped_;
    shownDropped_ = window.droppedBytes;
    // If "abcdef" was shown and 2 bytes were dropped, "cdef" remains to compare with the new text
    // "cdefgh", and "gh" is new. Without this the front would no longer match and the screen would
    // be redrawn.
    shown_.erase(0, static_cast<std::size_t>(std::min<std::uint64_t>(dropped, shown_.size())));
    // With no edit but appends since, what lies past the shown text is new, with no look at it.
    const bool onlyAppended = window.rewrites == shownRewrites_;
    shownRewrites_ = window.rewrites;
    if (text.size() >= shown_.size() && (onlyAppended || text.compare(0, shown_.size(), shown_) == 0)) {
        added_ = ShownInView(std::string_view(text).substr(shown_.size()));
        shown_.append(text, shown_.size());
        return added_;
    }
    // Rubbing out works for text cut at its end. In the hex view a byte takes several columns,
    // which Columns does not count.
    if (!view_.hex && text.size() < shown_.size() && shown_.compare(0, text.size(), text) == 0) {
        const std::string_view removed = std::string_view(shown_).substr(text.size());
        // Backspaces can't reliably undo a new row or a tab's jump, so those removals go on to the
        // redraw.
        if (removed.find_first_of("\r\t") == std::string_view::npos) {
            std::string out;
            // Step back, blank, step back, once for each column: a removed "^G" needs two.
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
    // Taken from the same instant as the seconds, so the two parts can't disagree at the turn of a
    // second.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char text[32];
    std::strftime(text, sizeof text, "[%H:%M:%S", std::localtime(&seconds));
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d] ", text, static_cast<int>(milliseconds));
    return out;
}

}  // namespace tarq
