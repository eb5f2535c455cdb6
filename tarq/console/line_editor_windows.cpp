// The prompt's line editor on Windows, where libedit is not at hand: printable keys, Backspace,
// Delete, arrows, Home/End, Ctrl+A/E/K/U, history with Up/Down kept between sessions and searched
// with Ctrl+R, Tab completion, Ctrl+C to drop the line, Ctrl+D to end input. A line wider than the
// console wraps: each redraw goes back to the prompt's first row and writes prompt and line in one
// write, so that the console never shows half an escape sequence. The history file (one line an
// entry, UTF-8) is written as each line is entered, on top of what it holds then, so that
// sessions side by side keep each other's lines.
#include "line_editor.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "terminal.h"

namespace tarq {

namespace {

constexpr int kTickMilliseconds = 16;
// How long after an Esc the rest of a key's sequence may take.
constexpr int kEscapeAloneMilliseconds = 50;
constexpr std::size_t kHistorySize = 1000;

std::string& HistoryFolder() {
    static std::string folder;
    return folder;
}

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::vector<std::string> ReadHistory(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace

void LineEditor::SetHistoryFolder(const std::string& folder) { HistoryFolder() = folder; }

struct LineEditor::State {
    bool keepHistory = false;
    bool historyLoaded = false;
    std::filesystem::path historyFile;
    std::vector<std::string> history;
    std::function<Completion(std::string_view)> completer;
    // The rows of the cursor and of the line's end below the prompt's first row, as last drawn.
    std::size_t cursorRow = 0;
    std::size_t lastEndRow = 0;
    // A CR was the last key: an LF right after it (a line typed ahead while the console was in
    // line mode ends in CR LF) belongs to the same Return.
    bool afterReturn = false;
    bool reading = false;      // inside ReadLine
    bool escapeCancels = false;
    bool outputBelow = false;  // output went below the line: draw it again when the wait returns

    void Redraw(const std::string& prompt, const std::string& line, std::size_t cursor);
    void LoadHistory();
    void Remember(const std::string& line);
    // Tab: the word before the cursor completed as far as the candidates agree, or them listed.
    void CompleteWord(std::string* line, std::size_t* cursor);
};

void LineEditor::State::Redraw(const std::string& prompt, const std::string& line, std::size_t cursor) {
    const std::size_t width = static_cast<std::size_t>(ScreenColumns());
    const std::size_t end = prompt.size() + line.size();
    const std::size_t endRow = end / width;
    const std::size_t at = prompt.size() + cursor;
    std::string out;
    if (cursorRow == 0 && lastEndRow == 0 && end < width) {
        // Within one row, the plain way: Wine's console draws nothing else cleanly.
        out = "\r" + prompt + line + "\x1b[K";
        if (cursor < line.size()) out += "\x1b[" + std::to_string(line.size() - cursor) + "D";
        lastEndRow = 0;
        WriteTerminal(out);
        return;
    }
    if (cursorRow > 0) out += "\x1b[" + std::to_string(cursorRow) + "A";
    out += "\r" + prompt + line;
    // A line that fills its last row exactly leaves the cursor waiting at the edge; a line feed
    // puts it on the next row, where the arithmetic below expects it (and where clearing the rest
    // of the screen cannot take the last character).
    if (end > 0 && end % width == 0) out += "\r\n";
    out += "\x1b[J";
    const std::size_t row = at / width;
    if (at != end || end % width == 0) {
        if (endRow > row) out += "\x1b[" + std::to_string(endRow - row) + "A";
        out += "\r";
        if (at % width > 0) out += "\x1b[" + std::to_string(at % width) + "C";
    }
    cursorRow = row;
    lastEndRow = endRow;
    WriteTerminal(out);
}

void LineEditor::State::LoadHistory() {
    historyLoaded = true;
    if (!keepHistory || HistoryFolder().empty()) return;
    historyFile = PathOf(HistoryFolder()) / "history";
    history = ReadHistory(historyFile);
}

void LineEditor::State::Remember(const std::string& line) {
    if (line.empty() || (!history.empty() && history.back() == line)) return;
    history.push_back(line);
    if (historyFile.empty()) return;
    std::vector<std::string> lines = ReadHistory(historyFile);
    if (lines.empty() || lines.back() != line) lines.push_back(line);
    if (lines.size() > kHistorySize) lines.erase(lines.begin(), lines.end() - kHistorySize);
    std::error_code ignored;
    std::filesystem::create_directories(historyFile.parent_path(), ignored);
    std::ofstream out(historyFile, std::ios::binary | std::ios::trunc);
    for (const std::string& kept : lines) out << kept << '\n';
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
    cursorRow = lastEndRow = 0;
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

LineEditor::LineEditor(bool keepHistory) : state_(std::make_unique<State>()) { state_->keepHistory = keepHistory; }

void LineEditor::MakeRoomForOutput() {
    State& state = *state_;
    if (!state.reading || state.outputBelow) return;
    const std::size_t down = state.lastEndRow - state.cursorRow;
    WriteTerminal((down > 0 ? "\x1b[" + std::to_string(down) + "B" : std::string()) + "\r\n");
    state.cursorRow = state.lastEndRow = 0;
    state.outputBelow = true;
}

LineEditor::~LineEditor() = default;

void LineEditor::SetEscapeCancels(bool cancels) { state_->escapeCancels = cancels; }

void LineEditor::SetCompleter(std::function<Completion(std::string_view)> completer) {
    state_->completer = std::move(completer);
}

std::optional<std::string> LineEditor::ReadLine(const std::string& prompt, const std::function<void()>& whileWaiting,
                                                const std::function<bool()>& stop,
                                                const std::function<int()>& interval) {
    RawTerminal raw;
    if (!state_->historyLoaded) state_->LoadHistory();
    std::vector<std::string>& history = state_->history;
    std::string line;
    std::size_t cursor = 0;
    struct Reading {
        State& state;
        explicit Reading(State& s) : state(s) { state.reading = true; }
        ~Reading() { state.reading = state.outputBelow = false; }
    } reading(*state_);
    const std::function<void()> waiting = [&] {
        whileWaiting();
        if (!state_->outputBelow) return;
        state_->outputBelow = false;
        state_->Redraw(prompt, line, cursor);
    };
    std::size_t historyIndex = history.size();
    // A byte read ahead that is the next key's (after an Escape that ended a search).
    int readAhead = -1;
    const auto next = [&] {
        const int byte = readAhead >= 0 ? readAhead : NextByte(waiting, stop, interval);
        readAhead = -1;
        return byte;
    };
    // The rest of a cursor or editing key after ESC and `bracket` ([ or O).
    const auto cursorKey = [&](int bracket) {
        if (bracket != '[' && bracket != 'O') return;
        int key = next();
        if (key >= '0' && key <= '9') {
            if (next() != '~') return;
            if (key == '3' && cursor < line.size()) line.erase(cursor, 1);
            if (key == '1' || key == '7') cursor = 0;
            if (key == '4' || key == '8') cursor = line.size();
            return;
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
    };
    state_->cursorRow = state_->lastEndRow = 0;
    state_->Redraw(prompt, line, cursor);
    for (;;) {
        const int byte = next();
        if (byte < 0) return std::nullopt;
        const bool afterReturn = state_->afterReturn;
        state_->afterReturn = byte == '\r';
        if (byte == '\n' && afterReturn) continue;
        switch (byte) {
            case '\r':
            case '\n':
                state_->Redraw(prompt, line, line.size());
                WriteTerminal("\r\n");
                state_->Remember(line);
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
                state_->cursorRow = state_->lastEndRow = 0;
                break;
            case '\t':
                state_->CompleteWord(&line, &cursor);
                break;
            case 18: {  // Ctrl+R: back through the history for what is typed, as in libedit
                // A query that stops matching keeps the last line found, marked as failing, and
                // Return runs that line: libedit's search does the same.
                std::string query, found;
                std::size_t at = history.size();
                bool failing = false;
                const auto find = [&](std::size_t before) {
                    failing = !query.empty();
                    for (std::size_t i = std::min(before, history.size()); i-- > 0;)
                        if (history[i].find(query) != std::string::npos) {
                            at = i;
                            found = history[i];
                            failing = false;
                            return;
                        }
                };
                int key = 0;
                for (;;) {
                    state_->Redraw(std::string(failing ? "(failed search)'" : "(search)'") + query + "': ", found,
                                   found.size());
                    key = next();
                    if (key == 18) {
                        find(at);
                    } else if ((key == 127 || key == 8) && !query.empty()) {
                        query.pop_back();
                        found.clear();
                        find(history.size());
                    } else if (key >= 32 && key != 127) {
                        query += static_cast<char>(key);
                        find(at + 1);
                    } else {
                        break;
                    }
                }
                if (key < 0) return std::nullopt;
                // An arrow or another cursor key (ESC [ or ESC O, then the rest) is no Escape: it
                // takes the line found and moves in it, as in libedit.
                int bracket = -1;
                if (key == 27) {
                    bracket = next();
                    if (bracket < 0) return std::nullopt;
                    if (bracket != '[' && bracket != 'O') readAhead = bracket;
                }
                const bool cursorKeyAfter = bracket == '[' || bracket == 'O';
                // Escape alone and Ctrl+G give up the search; any other key takes the line found,
                // and Return runs it.
                if ((key != 27 || cursorKeyAfter) && key != 7 && !found.empty()) {
                    line = found;
                    cursor = line.size();
                    historyIndex = at;
                }
                if (cursorKeyAfter) cursorKey(bracket);
                if (key == '\r' || key == '\n') {
                    state_->Redraw(prompt, line, line.size());
                    WriteTerminal("\r\n");
                    state_->afterReturn = key == '\r';
                    state_->Remember(line);
                    return line;
                }
                break;
            }
            case 127:
            case 8:
                if (cursor > 0) line.erase(--cursor, 1);
                break;
            case 1: cursor = 0; break;
            case 5: cursor = line.size(); break;
            case 11: line.erase(cursor); break;
            case 21: line.erase(0, cursor); cursor = 0; break;
            case 27:
                // Esc on its own: nothing follows it as fast as a key's sequence does.
                if (state_->escapeCancels && readAhead < 0 &&
                    WaitForInput(kStandardInput, kEscapeAloneMilliseconds) != InputState::kReady) {
                    state_->Redraw(prompt, line, line.size());
                    WriteTerminal("\r\n");
                    return std::string();
                }
                cursorKey(next());
                break;
            default:
                if (byte >= 32) line.insert(cursor++, 1, static_cast<char>(byte));
                break;
        }
        state_->Redraw(prompt, line, cursor);
    }
}

}  // namespace tarq
