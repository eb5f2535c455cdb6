// The prompt's line editor on Windows, where libedit is not at hand: printable keys, Backspace,
// Delete, arrows, Home/End, Ctrl+A/E/K/U, history with Up/Down, Tab completion, Ctrl+C to drop
// the line, Ctrl+D to end input. A line wider than the console wraps: each redraw goes back to
// the prompt's first row and writes prompt and line in one write, so that the console never shows
// half an escape sequence.
#include "line_editor.h"

#include <vector>

#include "terminal.h"

namespace tarq {

namespace {

constexpr int kTickMilliseconds = 16;

}  // namespace

struct LineEditor::State {
    std::vector<std::string> history;
    std::function<Completion(std::string_view)> completer;
    // The row of the cursor below the prompt's first row, as last drawn.
    std::size_t cursorRow = 0;
    // A CR was the last key: an LF right after it (a line typed ahead while the console was in
    // line mode ends in CR LF) belongs to the same Return.
    bool afterReturn = false;

    void Redraw(const std::string& prompt, const std::string& line, std::size_t cursor);
    // Tab: the word before the cursor completed as far as the candidates agree, or them listed.
    void CompleteWord(std::string* line, std::size_t* cursor);
};

void LineEditor::State::Redraw(const std::string& prompt, const std::string& line, std::size_t cursor) {
    const std::size_t width = static_cast<std::size_t>(ScreenColumns());
    std::string out;
    if (cursorRow > 0) out += "\x1b[" + std::to_string(cursorRow) + "A";
    // Cleared before it is written: a clear at the right edge would take the last character.
    out += "\r\x1b[J" + prompt + line;
    const std::size_t end = prompt.size() + line.size();
    const std::size_t endRow = end / width;
    // A line that fills its last row exactly leaves the cursor waiting at the edge; a line feed
    // puts it on the next row, where the arithmetic below expects it.
    if (end > 0 && end % width == 0) out += "\r\n";
    const std::size_t at = prompt.size() + cursor;
    const std::size_t row = at / width;
    if (endRow > row) out += "\x1b[" + std::to_string(endRow - row) + "A";
    out += "\r";
    if (at % width > 0) out += "\x1b[" + std::to_string(at % width) + "C";
    cursorRow = row;
    WriteTerminal(out);
}

void LineEditor::State::CompleteWord(std::string* line, std::size_t* cursor) {
    if (!completer) return;
    const Completion completion = completer(std::string_view(*line).substr(0, *cursor));
    if (completion.candidates.empty()) return;
    const std::size_t typed = *cursor - completion.start;
    const std::string replacement = completion.candidates.size() == 1 ? completion.candidates.front() + completion.suffix
                                                                       : CommonStart(completion.candidates);
    if (replacement != line->substr(completion.start, typed)) {
        line->replace(completion.start, typed, replacement);
        *cursor = completion.start + replacement.size();
        return;
    }
    // Below the line, then the prompt again under the list.
    std::string list = "\r\n";
    for (const char c : CandidateColumns(completion.candidates, static_cast<std::size_t>(ScreenColumns())))
        list += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteTerminal(list);
    cursorRow = 0;
}

namespace {

// Next byte from the terminal, calling whileWaiting every interval; -1 when stopped or at end.
int NextByte(const std::function<void()>& whileWaiting, const std::function<bool()>& stop,
             const std::function<int()>& interval) {
    for (;;) {
        if (stop()) return -1;
        if (WaitForInput(kStandardInput, interval ? interval() : kTickMilliseconds) == InputState::kReady) {
            char byte;
            return ReadInput(kStandardInput, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : -1;
        }
        whileWaiting();
    }
}

}  // namespace

LineEditor::LineEditor(bool) : state_(std::make_unique<State>()) {}

LineEditor::~LineEditor() = default;

void LineEditor::SetCompleter(std::function<Completion(std::string_view)> completer) {
    state_->completer = std::move(completer);
}

std::optional<std::string> LineEditor::ReadLine(const std::string& prompt, const std::function<void()>& whileWaiting,
                                                const std::function<bool()>& stop,
                                                const std::function<int()>& interval) {
    RawTerminal raw;
    std::vector<std::string>& history = state_->history;
    std::string line;
    std::size_t cursor = 0;
    std::size_t historyIndex = history.size();
    state_->cursorRow = 0;
    state_->Redraw(prompt, line, cursor);
    for (;;) {
        const int byte = NextByte(whileWaiting, stop, interval);
        if (byte < 0) return std::nullopt;
        const bool afterReturn = state_->afterReturn;
        state_->afterReturn = byte == '\r';
        if (byte == '\n' && afterReturn) continue;
        switch (byte) {
            case '\r':
            case '\n':
                state_->Redraw(prompt, line, line.size());
                WriteTerminal("\r\n");
                if (!line.empty() && (history.empty() || history.back() != line)) history.push_back(line);
                return line;
            case 4:  // Ctrl+D
                if (line.empty()) {
                    WriteTerminal("\r\n");
                    return std::nullopt;
                }
                if (cursor < line.size()) line.erase(cursor, 1);
                break;
            case 3:  // Ctrl+C drops the line
                state_->Redraw(prompt, line, line.size());
                WriteTerminal("^C\r\n");
                line.clear();
                cursor = 0;
                state_->cursorRow = 0;
                break;
            case '\t':
                state_->CompleteWord(&line, &cursor);
                break;
            case 127:
            case 8:
                if (cursor > 0) line.erase(--cursor, 1);
                break;
            case 1: cursor = 0; break;
            case 5: cursor = line.size(); break;
            case 11: line.erase(cursor); break;
            case 21: line.erase(0, cursor); cursor = 0; break;
            case 27: {
                const int bracket = NextByte(whileWaiting, stop, interval);
                if (bracket != '[' && bracket != 'O') break;
                int key = NextByte(whileWaiting, stop, interval);
                if (key >= '0' && key <= '9') {
                    if (NextByte(whileWaiting, stop, interval) != '~') break;
                    if (key == '3' && cursor < line.size()) line.erase(cursor, 1);
                    if (key == '1' || key == '7') cursor = 0;
                    if (key == '4' || key == '8') cursor = line.size();
                    break;
                }
                if (key == 'D' && cursor > 0) --cursor;
                if (key == 'C' && cursor < line.size()) ++cursor;
                if (key == 'H') cursor = 0;
                if (key == 'F') cursor = line.size();
                if (key == 'A' && historyIndex > 0) {
                    line = history[--historyIndex];
                    cursor = line.size();
                }
                if (key == 'B' && historyIndex < history.size()) {
                    ++historyIndex;
                    line = historyIndex < history.size() ? history[historyIndex] : std::string();
                    cursor = line.size();
                }
                break;
            }
            default:
                if (byte >= 32) line.insert(cursor++, 1, static_cast<char>(byte));
                break;
        }
        state_->Redraw(prompt, line, cursor);
    }
}

}  // namespace tarq
