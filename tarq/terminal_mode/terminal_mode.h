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
#include "terminal_line.h"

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

// How what the window takes in is shown: its text with control characters in caret notation
// (the text view); the bytes received as they came, for the console to act on (the raw view,
// as tio and picocom show them); or each byte as two hex digits, typed ones told apart. With or
// without the time at the start of each line. Only the screen (and a session log) see it.
struct TextView {
    bool hex = false;
    bool raw = false;
    bool timestamps = false;
};

// Bytes as the text view shows them: a line end as one, control characters in caret notation
// (^G), C1 ones too (M-^[ for CSI), where the console would act on them; a UTF-8 character,
// whose later bytes lie in the C1 range, as it is. Keeps the character under way between pieces.
class CaretText {
public:
    // A 0xC2 is held until the byte after it tells whether the pair is a C1 control.
    void Append(std::string* out, unsigned char byte);
    static std::string Shown(std::string_view text);

private:
    static void AppendControl(std::string* out, unsigned char byte);

    int continuation_ = 0;     // bytes the UTF-8 character under way still has
    bool heldC1Lead_ = false;  // a 0xC2 came last and is not shown yet
};

// Keeps a console screen showing a window's text in the text view: paragraphs as lines, control
// characters in caret notation (CaretText), with timestamps when chosen. Text added at the end is
// written as it comes, also when the window's scrollback took lines from the front meanwhile, and
// a backspace at the end is rubbed out; any other change redraws the last screenful. A window that only grows is followed
// by its counts, so a tick costs what it added, not a look at the whole text.
class ScreenMirror {
public:
    explicit ScreenMirror(int rows) : rows_(rows < 2 ? 2 : rows) {}
    // The last screenful of the window's text, written below what the screen shows.
    std::string Start(const TextWindow& window);
    // What to write so that the screen, showing the window as it was, shows it now.
    std::string Update(const TextWindow& window);
    // What the last Update added at the end, as shown (for a session log); empty when it
    // rubbed out or redrew.
    const std::string& Added() const { return added_; }

    TextView& View() { return view_; }
    // The screen's cursor is at the start of a line (a message may go there).
    bool AtLineStart() const { return atLineStart_; }
    // Something else was written on the screen, ending with a line end.
    void LineWritten() { atLineStart_ = true; }
    // Something else was written on the screen, ending where it says.
    void Wrote(bool atLineStart) { atLineStart_ = atLineStart; }

private:
    std::string Redraw(const std::string& text);
    std::string LastLines(const std::string& text);
    std::string ShownInView(std::string_view text);

    int rows_;
    std::string shown_;  // the window's text as the screen shows it, kept by appends and trims
    std::uint64_t shownDropped_ = 0;
    std::uint64_t shownRewrites_ = 0;
    std::string added_;
    TextView view_;
    CaretText caret_;
    bool atLineStart_ = true;
};

// The time of day as "[HH:MM:SS.mmm] ", for the timestamped view.
std::string TimeStamp();

}  // namespace tarq
