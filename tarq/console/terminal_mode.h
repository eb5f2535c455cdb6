// Terminal mode: the library's terminal window live in the console. Every key goes to the
// library as edit message 1509, idle messages keep running, and whatever the window's text gains
// appears on the screen as it happens. Also the key events and edit messages that tarq's
// script commands send the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace tarq {

// tarq's key-event records: kind, special-key code and typed text at the library's offsets; the
// typed text ends at a NUL within the record.
constexpr std::size_t kKeyEventSize = 128;
using KeyEvent = std::array<unsigned char, kKeyEventSize>;

// A key event of kind 1 with the special code and the typed bytes (cut to fit the record).
KeyEvent MakeKeyEvent(std::int16_t special, std::string_view typed);
// One typed byte as a key: CR is Return, TAB is Tab, ESC is Escape, anything else typed text.
KeyEvent KeyEventOfByte(unsigned char byte);

// The library's terminal window, titled ZTK2; null when there is none.
TextWindow* FindTerminalWindow(Host& host);
// Edit message 1509 for the window with the key; answers the message's result.
std::int64_t SendKey(Host& host, TextWindow& window, const KeyEvent& event);
// An edit message with the window as its item; answers the message's result.
std::int64_t SendEditMessage(Host& host, TextWindow& window, std::int16_t message);

// Keeps a console screen showing a window's text: paragraphs as lines, control characters in
// caret notation (^G). Text added at the end is written as it comes and a backspace at the end
// is rubbed out; any other change redraws the last screenful.
class ScreenMirror {
public:
    explicit ScreenMirror(int rows) : rows_(rows < 2 ? 2 : rows) {}
    // The last screenful of the text, written below what the screen shows.
    std::string Start(const std::string& text);
    // What to write so that the screen, showing the previous text, shows this one.
    std::string Update(const std::string& text);

private:
    std::string Redraw(const std::string& text);
    std::string LastLines(const std::string& text) const;

    int rows_;
    std::string shown_;
};

// Runs terminal mode on the terminal at standard input and output until Ctrl+] is typed, the
// input ends, the terminal window goes away or `stop` says so.
void RunTerminalMode(Host& host, const std::function<bool()>& stop);

}  // namespace tarq
