// Terminal commands: terminal mode at the keyboard, and for scripts the same keys, idle time,
// edit messages and a look at the terminal window's text, selection and status area.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "commands.h"
#include "console.h"
#include "error_text.h"
#include "language/lexer.h"
#include "language/values.h"
#include "terminal_mode/terminal_mode.h"
#include "terminal_mode/terminal_session.h"

namespace tarq {

namespace {

// In seconds, so an hour; Wait refuses anything longer.
constexpr double kLongestWait = 3600;
// The upper limit for the count given to Idle.
constexpr double kMostIdleMessages = 1000000;

// The terminal window, or a failure saying there is none.
TextWindow* TerminalWindowOrFail(Console& console, Host& host) {
    // Looked up anew at each call, since the window exists only while the extension runs. The
    // error is printed here, so a caller that gets null just returns false.
    TextWindow* window = FindTerminalWindow(host);
    if (!window) console.Fail("error: there is no terminal window (ZTK2 is not running)");
    return window;
}

// Returns false in every case, so a handler can print its usage and fail in one return statement.
bool Usage(Console& console, const char* usage) {
    console.Fail(std::string("error: usage: ") + usage);
    return false;
}

// A whole number from `lowest` to `highest`, and nothing after it unless `more`.
bool ReadCount(Lexer& lexer, double lowest, double highest, double* number) {
    const Token token = lexer.Next();
    // The last operand stores the number and yields true, so *number changes only when all tests
    // before it pass; a caller's default survives a refusal. 2.5 is refused because its floor is
    // 2. What follows the number is left in the lexer for the caller to check.
    return token.Is(TokenKind::kNumber) && token.number >= lowest && token.number <= highest &&
           std::floor(token.number) == token.number && (*number = token.number, true);
}

bool Terminal(Console& console, Host& host, const std::string& arguments) {
    TextView view;
    // The words are compared exactly, without SameName. Both "text" and no argument leave the view
    // at its defaults.
    if (arguments == "raw") view.raw = true;
    else if (arguments == "hex") view.hex = true;
    else if (!arguments.empty() && arguments != "text") return Usage(console, "terminal [text|raw|hex]");
    if (!TerminalWindowOrFail(console, host)) return false;
    // Terminal mode reads keys from standard input, so a pipe or a file there is refused before
    // the mode starts.
    if (!isatty(STDIN_FILENO)) {
        console.Fail("error: terminal mode needs a terminal on standard input (scripts use type, idle and wait)");
        return false;
    }
    // The function passed in lets terminal mode ask whether a stop signal has come and leave by
    // itself.
    RunTerminalMode(console, host, [] { return Console::stopRequested.load(); }, view);
    return true;
}

bool Type(Console& console, Host& host, const std::string& arguments) {
    constexpr const char* kUsage = "type \"KEYS\"   (\\r is Return, \\t Tab, \\x1b Esc)";
    Lexer lexer(arguments);
    Value keys;
    // Exactly one string is accepted. An empty one passes: it sends no key and succeeds.
    if (ParseValue(lexer, nullptr, &keys) != 0 || keys.kind != ValueKind::kString || !lexer.AtEnd())
        return Usage(console, kUsage);
    TextWindow* window = TerminalWindowOrFail(console, host);
    if (!window) return false;
    for (const char byte : keys.text) {
        // The cast keeps bytes from 0x80 up positive where char is signed: \xE9 goes out as 233,
        // not -23.
        SendKey(host, *window, KeyEventOfByte(static_cast<unsigned char>(byte)));
        // The library may have closed the window meanwhile (it never does while running).
        if (!(window = FindTerminalWindow(host))) return TerminalWindowOrFail(console, host) != nullptr;
    }
    return true;
}

bool Idle(Console& console, Host& host, const std::string& arguments) {
    Lexer lexer(arguments);
    double count = 1;
    // With no argument the count stays 1; "idle 0" is valid and sends nothing.
    if (!lexer.AtEnd() && (!ReadCount(lexer, 0, kMostIdleMessages, &count) || !lexer.AtEnd()))
        return Usage(console, "idle [N]");
    // A stop request ends the loop between two messages, so a large count does not hold up the end
    // of the session. The double counts exactly, as the limit is far below 2^53.
    for (double i = 0; i < count && !Console::stopRequested; ++i) host.Idle();
    return true;
}

// Idle messages about every tick (more often while a transfer runs) for the time given; with `until`, only until the terminal
// window's text holds the given text (a failure if it never does).
bool Wait(Console& console, Host& host, const std::string& arguments) {
    constexpr const char* kUsage = "wait SECONDS [until \"TEXT\"]";
    Lexer lexer(arguments);
    const Token seconds = lexer.Next();
    // Written as a negated >= so that a value that is not a number would be refused too. Both 0
    // and 3600 are accepted.
    if (!seconds.Is(TokenKind::kNumber) || !(seconds.number >= 0) || seconds.number > kLongestWait)
        return Usage(console, kUsage);
    bool until = false;
    Value wanted;
    if (!lexer.AtEnd()) {
        const Token word = lexer.Next();
        if (!word.Is(TokenKind::kName) || !SameName(word.text, "until") || ParseValue(lexer, nullptr, &wanted) != 0 ||
            wanted.kind != ValueKind::kString || !lexer.AtEnd())
            return Usage(console, kUsage);
        until = true;
        // Only the form with "until" needs the window; a plain wait works without one.
        if (!TerminalWindowOrFail(console, host)) return false;
    }
    // Finds the window on every call, so one that closes during the wait counts as not showing the
    // text. The whole text is searched, so text that was there before the wait also matches, and
    // an empty string matches at once.
    auto shows = [&] {
        const TextWindow* window = FindTerminalWindow(host);
        return window && window->text.find(wanted.text) != std::string::npos;
    };
    // The steady clock keeps the length of the wait independent of changes to the system's time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds.number);
    for (;;) {
        // Idling comes before both tests, so "wait 0" still sends one idle message and looks for
        // the text once. After the last sleep there is likewise one more idle and one more look
        // before the time is found to be up.
        host.Idle();
        if (until && shows()) return true;
        if (std::chrono::steady_clock::now() >= end || Console::stopRequested) break;
        // The sleep is not cut to the time left, so the wait can run over by about one interval.
        std::this_thread::sleep_for(host.IdleInterval());
    }
    // A plain wait succeeds however the loop ended; with "until", getting here means the text was
    // not seen.
    if (!until) return true;
    console.Fail("error: the terminal window did not show " + FormatString(wanted.text) + " within " +
                 FormatNumber(seconds.number) + " s");
    return false;
}

// P,C,P,C: the paragraph and character position of the selection's start and end.
bool ReadLocations(Lexer& lexer, zep::TextLocation locations[2]) {
    for (int i = 0; i < 4; ++i) {
        // The comma is required between numbers, so none is taken before the first.
        if (i > 0 && !lexer.Accept(',')) return false;
        double number = 0;
        // The limits are the largest values of the 32-bit paragraph and the 16-bit position, so
        // the casts below cannot overflow.
        if (!ReadCount(lexer, 0, i % 2 == 0 ? 2147483647.0 : 32767.0, &number)) return false;
        // Even turns are paragraphs and odd ones positions, and i / 2 picks the start or the end:
        // "0,5,2,10" gives paragraph 0, position 5 and paragraph 2, position 10.
        if (i % 2 == 0)
            locations[i / 2].paragraph = static_cast<std::int32_t>(number);
        else
            locations[i / 2].position = static_cast<std::int16_t>(number);
    }
    return lexer.AtEnd();
}

// Writes the form ReadLocations reads, so what "window selection" prints can be given back to
// "window select".
std::string FormatLocation(const zep::TextLocation& location) {
    return std::to_string(location.paragraph) + "," + std::to_string(location.position);
}

bool Window(Console& console, Host& host, const std::string& arguments) {
    constexpr const char* kUsage = "window text | status | selection | select all|none|P,C,P,C";
    Lexer lexer(arguments);
    const Token what = lexer.Next();
    if (!what.Is(TokenKind::kName)) return Usage(console, kUsage);
    TextWindow* window = TerminalWindowOrFail(console, host);
    if (!window) return false;
    if (SameName(what.text, "select")) {
        // Only peeked at, because when it is neither "all" nor "none" it is the first number,
        // which ReadLocations has to read itself.
        const Token how = lexer.Peek();
        if (how.Is(TokenKind::kName) && SameName(how.text, "all")) {
            lexer.Next();
            // Tested before the selection changes, so a command with extra words leaves the window
            // as it was.
            if (!lexer.AtEnd()) return Usage(console, kUsage);
            window->SelectAll();
        } else if (how.Is(TokenKind::kName) && SameName(how.text, "none")) {
            lexer.Next();
            if (!lexer.AtEnd()) return Usage(console, kUsage);
            // Start and end are both the text's length, which selects nothing and puts the
            // insertion point at the end.
            window->Select(window->text.size(), window->text.size());
        } else {
            zep::TextLocation locations[2] = {};
            if (!ReadLocations(lexer, locations)) return Usage(console, kUsage);
            // The window keeps its selection as offsets into the text, so each paragraph and
            // position pair is converted first.
            window->Select(window->OffsetOf(locations[0]), window->OffsetOf(locations[1]));
        }
        return true;
    }
    // The other forms take no further words. The test stands after "select", which checks its own.
    if (!lexer.AtEnd()) return Usage(console, kUsage);
    if (SameName(what.text, "text"))
        console.Print(FormatString(window->text));
    else if (SameName(what.text, "status"))
        console.Print(window->statusText);
    else if (SameName(what.text, "selection"))
        console.Print(FormatLocation(window->LocationOf(window->selectionStart)) + "," +
                      FormatLocation(window->LocationOf(window->selectionEnd)));
    else
        return Usage(console, kUsage);
    return true;
}

bool Edit(Console& console, Host& host, const std::string& arguments) {
    constexpr const char* kUsage = "edit cut|copy|paste|clear|selectall|undo|insertfile";
    struct Row {
        const char* name;
        std::int16_t message;
    };
    static const Row kRows[] = {
        {"cut", zep::kMessageCut},
        {"copy", zep::kMessageCopy},
        {"paste", zep::kMessagePaste},
        {"clear", zep::kMessageClearSelection},
        {"selectall", zep::kMessageSelectAll},
        {"undo", zep::kMessageUndo},
        {"insertfile", zep::kMessageInsertFile},
    };
    Lexer lexer(arguments);
    const Token what = lexer.Next();
    const Row* row = nullptr;
    for (const Row& candidate : kRows)
        if (what.Is(TokenKind::kName) && SameName(what.text, candidate.name)) row = &candidate;
    // A first token that is not a name matches no row, so it ends here as well, as does anything
    // after the name.
    if (!row || !lexer.AtEnd()) return Usage(console, kUsage);
    TextWindow* window = TerminalWindowOrFail(console, host);
    if (!window) return false;
    // Zero means the message went through; any other result is an error number, which ErrorLine
    // turns into the text shown.
    if (const std::int64_t result = SendEditMessage(host, *window, row->message)) {
        console.Fail(ErrorLine(host, static_cast<int>(result)));
        return false;
    }
    return true;
}

// The breaks and indents inside the longer summaries do not reach the help output: Summary in
// session_commands.cpp joins them into one paragraph and wraps it to the width.
const HostCommand kCommands[] = {
    {"terminal", "terminal [text|raw|hex]",
     "the ZTK2 window live: keys go to the terminal port (or edit the window when it is off line),\n"
     "      received characters appear as they come; Ctrl+] leaves, Ctrl+T ? lists the command keys.\n"
     "      The view: text (the window's text, control characters as ^X; the default), raw (received\n"
     "      bytes as they came, for the console to act on, as tio shows them) or hex (each byte)",
     &Terminal},
    {"type", "type \"KEYS\"",
     "each byte a key typed in the ZTK2 window: \\r is Return, \\t Tab, \\x1b Esc", &Type},
    {"idle", "idle [N]", "send the extension N idle messages (1 when not given)", &Idle},
    {"wait", "wait SECONDS [until \"TEXT\"]",
     "idle about every tick for SECONDS, or until the ZTK2 window's text holds TEXT (failing if it never does)",
     &Wait},
    {"window", "window text | status | selection | select all|none|P,C,P,C",
     "the ZTK2 window's text, its status area, its selection as paragraph,position pairs; or select text\n"
     "      as a user would (none puts the insertion point at the end)",
     &Window},
    {"edit", "edit cut|copy|paste|clear|selectall|undo|insertfile",
     "an Edit menu command in the ZTK2 window (insertfile asks for a file: see answer file)", &Edit},
};

}  // namespace

// The span points into the constant table above, which lasts as long as the program.
std::span<const HostCommand> TerminalCommands() { return kCommands; }

}  // namespace tarq
