// Raw-mode line editing: printable keys, Backspace, Delete, arrows, Home/End, Ctrl+A/E/K/U,
// history with Up/Down, Ctrl+C to drop the line, Ctrl+D to end input.
#include "line_editor.h"

#include <cstdio>

#include "terminal.h"

namespace tarq {

namespace {

// Edits one line held in memory, taking a byte at a time and redrawing prompt and line after a key
// that does not end the input. NextByte waits in short ticks and calls the caller's function
// between them, so other work goes on while nobody types. ReadLine returns the text on Enter, and
// nullopt when stop says so, input ends or Ctrl+D meets an empty line.
constexpr int kTickMilliseconds = 16;

void Redraw(const std::string& prompt, const std::string& line, std::size_t cursor) {
    // The closing escape clears to the end of the row, removing characters left over after a
    // deletion.
    std::string out = "\r" + prompt + line + "\x1b[K";
    // The terminal's cursor stands after the text and moves back by what lies to its right: 4
    // characters with the cursor at 1 give a move of 3. The test avoids a count of 0, which
    // terminals take as 1.
    if (cursor < line.size()) out += "\x1b[" + std::to_string(line.size() - cursor) + "D";
    WriteTerminal(out);
}

// Next byte from the terminal, calling whileWaiting every interval; -1 when stopped or at end.
int NextByte(const std::function<void()>& whileWaiting, const std::function<bool()>& stop,
             const std::function<int()>& interval) {
    for (;;) {
        // Tested before each wait, so a stop is noticed even if no key comes.
        if (stop()) return -1;
        if (WaitForInput(kStandardInput, interval ? interval() : kTickMilliseconds) == InputState::kReady) {
            char byte;
            // The unsigned cast keeps byte 255 apart from the -1 that means the end.
            return ReadInput(kStandardInput, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : -1;
        }
        whileWaiting();
    }
}

}  // namespace

std::optional<std::string> LineEditor::ReadLine(const std::string& prompt, const std::function<void()>& whileWaiting,
                                                const std::function<bool()>& stop,
                                                const std::function<int()>& interval) {
    RawTerminal raw;
    std::string line;
    std::size_t cursor = 0;
    // One past the newest entry stands for the line being typed.
    std::size_t historyIndex = history_.size();
    Redraw(prompt, line, cursor);
    for (;;) {
        const int byte = NextByte(whileWaiting, stop, interval);
        if (byte < 0) return std::nullopt;
        switch (byte) {
            case '\r':
            case '\n':
                WriteTerminal("\r\n");
                // An empty line or a repeat of the newest entry is not added.
                if (!line.empty() && (history_.empty() || history_.back() != line)) history_.push_back(line);
                return line;
            case 4:  // Ctrl+D
                if (line.empty()) {
                    WriteTerminal("\r\n");
                    return std::nullopt;
                }
                if (cursor < line.size()) line.erase(cursor, 1);
                break;
            case 3:  // Ctrl+C drops the line
                WriteTerminal("^C\r\n");
                line.clear();
                cursor = 0;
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
                // Sequences with a digit end in ~, for example 3~ for Delete.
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
                    line = history_[--historyIndex];
                    cursor = line.size();
                }
                // Stepping down past the newest entry gives an empty line; what was typed before
                // Up is not kept.
                if (key == 'B' && historyIndex < history_.size()) {
                    ++historyIndex;
                    line = historyIndex < history_.size() ? history_[historyIndex] : std::string();
                    cursor = line.size();
                }
                break;
            }
            default:
                // Other control bytes are ignored, though the line is still redrawn.
                if (byte >= 32) line.insert(cursor++, 1, static_cast<char>(byte));
                break;
        }
        Redraw(prompt, line, cursor);
    }
}

}  // namespace tarq
