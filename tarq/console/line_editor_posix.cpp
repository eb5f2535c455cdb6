// The prompt's line editor on POSIX: libedit in its emacs bindings (Ctrl+W, Ctrl+R, Alt+B/F,
// history, lines wider than the screen), with Tab completion from the session's names and a
// character reader of our own, so that idle messages keep flowing while the prompt waits. The
// history lives in $XDG_STATE_HOME/tarq/history (~/.local/state/tarq/history), written as each line
// is entered, on top of what the file holds then, so that sessions side by side keep each other's
// lines.
#include "line_editor.h"

#include <histedit.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <system_error>

#include "terminal.h"

namespace tarq {

namespace {

constexpr int kTickMilliseconds = 16;
constexpr int kHistorySize = 1000;
// How long the rest of a UTF-8 character may take after its first byte.
constexpr int kSequenceMilliseconds = 50;

std::string HistoryFilePath() {
    // The base directory must be absolute; a relative one is to be ignored.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/tarq/history";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/tarq/history";
    return {};
}

}  // namespace

struct LineEditor::State {
    bool keepHistory = false;
    std::string historyFile;
    std::function<Completion(std::string_view)> completer;

    EditLine* editLine = nullptr;
    History* history = nullptr;
    int columns = 0;

    // Set for the ReadLine under way.
    std::string prompt;
    const std::function<void()>* whileWaiting = nullptr;
    const std::function<bool()>* stop = nullptr;
    const std::function<int()>* interval = nullptr;
    bool stopped = false;
    bool dropped = false;
    bool escapeCancels = false;
    bool cancelled = false;    // Esc on its own ended the line
    int pendingByte = -1;      // read after an Esc to tell it from a key's sequence
    bool searching = false;    // within Ctrl+R's search, as far as the keys typed tell
    bool reading = false;      // inside el_gets
    bool outputBelow = false;  // output went below the line: draw it again when the wait returns

    ~State() {
        if (editLine) el_end(editLine);
        if (history) history_end(history);
    }

    static State& Of(EditLine* editLine) {
        void* state = nullptr;
        el_get(editLine, EL_CLIENTDATA, &state);
        return *static_cast<State*>(state);
    }

    void Start();
    void LoadHistory();
    void Remember(const std::string& line);
    // -1 when stopped or at the end of input; otherwise the byte.
    int NextByte(int firstWaitMilliseconds);
    void FollowScreenWidth();
    // Screen columns of the prompt and the line up to the cursor, and of the whole line.
    void Columns(std::size_t* cursor, std::size_t* end) const;
    void DrawAgain();

    // libedit's callbacks.
    static char* Prompt(EditLine* editLine) { return Of(editLine).prompt.data(); }
    static int ReadCharacter(EditLine* editLine, wchar_t* character);
    int SearchEndingKey();
    static unsigned char CompleteWord(EditLine* editLine, int);
    static unsigned char DropLine(EditLine* editLine, int);
};

// libedit's search ends at an ESC and would take the rest of a cursor key's sequence as typed
// text: within a search, the key goes as the emacs control key that does the same (Left as
// Ctrl+B), which ends the search on the line found and then moves in it, as readline does. An
// ESC that starts no such key stays an ESC.
int LineEditor::State::SearchEndingKey() {
    const int second = NextByte(kSequenceMilliseconds);
    if (second != '[' && second != 'O') {
        pendingByte = second;
        return 0x1B;
    }
    std::string rest;
    for (int byte; (byte = NextByte(kSequenceMilliseconds)) >= 0;) {
        rest += static_cast<char>(byte);
        if (second == 'O' || (byte >= 0x40 && byte <= 0x7E)) break;
    }
    struct Key {
        const char* rest;
        int control;
    };
    static const Key kKeys[] = {{"A", 0x10}, {"B", 0x0E}, {"C", 0x06}, {"D", 0x02}, {"H", 0x01}, {"F", 0x05},
                                {"1~", 0x01}, {"7~", 0x01}, {"4~", 0x05}, {"8~", 0x05}, {"3~", 0x04}};
    for (const Key& key : kKeys)
        if (rest == key.rest) return key.control;
    return 0x1B;  // a key with nothing to do here ends the search, as Esc does
}

int LineEditor::State::ReadCharacter(EditLine* editLine, wchar_t* character) {
    State& state = Of(editLine);
    int first = state.NextByte(-1);
    if (first < 0) return state.stopped ? -1 : 0;
    if (first == 0x12) {
        state.searching = true;
    } else if (state.searching) {
        if (first == 0x1B) {
            first = state.SearchEndingKey();
            if (first != 0x1B) {
                state.searching = false;
                *character = static_cast<wchar_t>(first);
                return 1;
            }
        }
        // Typed text, Backspace and Ctrl+R or Ctrl+S again stay in the search; anything else ends it.
        state.searching = first >= 0x20 || first == 0x08 || first == 0x13;
    }
    if (first == 0x1B && state.escapeCancels) {
        state.pendingByte = state.NextByte(kSequenceMilliseconds);
        if (state.pendingByte < 0 && !state.stopped) {
            state.cancelled = true;
            return 0;
        }
    }
    // UTF-8 by hand: libedit's own decoding sits in the reader that this one replaces.
    int length = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0) {
        *character = 0xFFFD;
        return 1;
    }
    wchar_t value = length == 1 ? first : first & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const int next = state.NextByte(kSequenceMilliseconds);
        if (next < 0 || (next & 0xC0) != 0x80) {
            *character = 0xFFFD;
            return 1;
        }
        value = (value << 6) | (next & 0x3F);
    }
    *character = value;
    return 1;
}

unsigned char LineEditor::State::CompleteWord(EditLine* editLine, int) {
    State& state = Of(editLine);
    if (!state.completer) return CC_REFRESH_BEEP;
    const LineInfo* line = el_line(editLine);
    const std::string before(line->buffer, line->cursor);
    const Completion completion = state.completer(before);
    if (completion.candidates.empty()) return CC_REFRESH_BEEP;
    const std::string typed = before.substr(completion.start);
    const std::string replacement = completion.candidates.size() == 1 ? completion.candidates.front() + completion.suffix
                                                                       : CommonStart(completion.candidates);
    if (replacement != typed) {
        // libedit counts characters, not bytes.
        int characters = 0;
        for (const char c : typed) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        el_deletestr(editLine, characters);
        el_insertstr(editLine, replacement.c_str());
        return CC_REFRESH;
    }
    const std::string columns = "\n" + CandidateColumns(completion.candidates, static_cast<std::size_t>(state.columns));
    WriteTerminal(columns);
    return CC_REDISPLAY;
}

// Ctrl+C drops the line being typed and starts a new one, as shells do: "^C" goes at its end,
// and the Return pushed after it ends it the way a typed one would, drawing included.
unsigned char LineEditor::State::DropLine(EditLine* editLine, int) {
    const LineInfoW* line = el_wline(editLine);
    el_cursor(editLine, static_cast<int>(line->lastchar - line->cursor));
    el_insertstr(editLine, "^C");
    el_push(editLine, "\n");
    Of(editLine).dropped = true;
    return CC_REFRESH;
}

void LineEditor::State::Start() {
    // Characters beyond ASCII are shown and returned in the terminal's own encoding.
    std::setlocale(LC_CTYPE, "");
    editLine = el_init("tarq", stdin, stdout, stderr);
    if (!editLine) return;
    el_set(editLine, EL_CLIENTDATA, this);
    el_set(editLine, EL_EDITOR, "emacs");
    el_set(editLine, EL_PROMPT, &Prompt);
    el_set(editLine, EL_GETCFN, &ReadCharacter);
    // Ctrl+C is a key at the prompt: tarq's SIGINT handler is for the operations.
    el_set(editLine, EL_SETTY, "-d", "-isig", nullptr);
    el_set(editLine, EL_ADDFN, "tarq-complete", "complete the word before the cursor", &CompleteWord);
    el_set(editLine, EL_ADDFN, "tarq-drop-line", "drop the line being typed", &DropLine);
    el_set(editLine, EL_BIND, "^I", "tarq-complete", nullptr);
    el_set(editLine, EL_BIND, "^C", "tarq-drop-line", nullptr);
    // As in readline: Ctrl+R searches the history backwards as you type, Ctrl+W rubs out a word.
    el_set(editLine, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    el_set(editLine, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
    history = history_init();
    if (history) {
        HistEvent event;
        ::history(history, &event, H_SETSIZE, kHistorySize);
        ::history(history, &event, H_SETUNIQUE, 1);
        el_set(editLine, EL_HIST, ::history, history);
        if (keepHistory) LoadHistory();
    }
    columns = ScreenColumns();
}

void LineEditor::State::LoadHistory() {
    historyFile = HistoryFilePath();
    if (historyFile.empty()) return;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(historyFile).parent_path(), ignored);
    HistEvent event;
    ::history(history, &event, H_LOAD, historyFile.c_str());
}

void LineEditor::State::Remember(const std::string& line) {
    HistEvent event;
    if (!history || ::history(history, &event, H_ENTER, line.c_str()) < 0) return;
    if (historyFile.empty()) return;
    // The file as it is now (another session may have added to it) with this line after it, cut
    // to the history's size.
    History* file = history_init();
    if (!file) return;
    ::history(file, &event, H_SETSIZE, kHistorySize);
    ::history(file, &event, H_SETUNIQUE, 1);
    ::history(file, &event, H_LOAD, historyFile.c_str());
    ::history(file, &event, H_ENTER, line.c_str());
    ::history(file, &event, H_SAVE, historyFile.c_str());
    history_end(file);
}

void LineEditor::State::FollowScreenWidth() {
    const int now = ScreenColumns();
    if (now == columns) return;
    columns = now;
    el_resize(editLine);
    el_set(editLine, EL_REFRESH);
}

void LineEditor::State::Columns(std::size_t* cursor, std::size_t* end) const {
    const LineInfo* line = el_line(editLine);
    const auto count = [](const char* from, const char* to) {
        std::size_t columns = 0;
        for (; from < to; ++from) columns += (static_cast<unsigned char>(*from) & 0xC0) != 0x80;
        return columns;
    };
    *cursor = prompt.size() + count(line->buffer, line->cursor);
    *end = prompt.size() + count(line->buffer, line->lastchar);
}

// libedit keeps where the cursor is relative to the line's first row: drawing the line again
// with the cursor at the same place on the new rows keeps its picture of the screen true.
void LineEditor::State::DrawAgain() {
    const LineInfo* line = el_line(editLine);
    const std::size_t width = static_cast<std::size_t>(columns > 0 ? columns : 80);
    std::size_t cursor = 0, end = 0;
    Columns(&cursor, &end);
    std::string out = prompt + std::string(line->buffer, line->lastchar);
    if (end > 0 && end % width == 0) out += " \b";
    if (end / width > cursor / width) out += "\x1b[" + std::to_string(end / width - cursor / width) + "A";
    out += "\r";
    if (cursor % width > 0) out += "\x1b[" + std::to_string(cursor % width) + "C";
    WriteTerminal(out);
}

int LineEditor::State::NextByte(int firstWaitMilliseconds) {
    if (pendingByte >= 0) return std::exchange(pendingByte, -1);
    for (;;) {
        if ((*stop)()) {
            stopped = true;
            return -1;
        }
        const int wait = firstWaitMilliseconds >= 0 ? firstWaitMilliseconds
                         : *interval                ? (*interval)()
                                                    : kTickMilliseconds;
        const InputState input = WaitForInput(kStandardInput, wait);
        if (input == InputState::kReady) {
            unsigned char byte;
            return ReadInput(kStandardInput, reinterpret_cast<char*>(&byte), 1) == 1 ? byte : -1;
        }
        if (firstWaitMilliseconds >= 0 && input == InputState::kQuiet) return -1;
        if (input == InputState::kQuiet) (*whileWaiting)();
        if (outputBelow) {
            outputBelow = false;
            DrawAgain();
        }
        FollowScreenWidth();
    }
}

LineEditor::LineEditor(bool keepHistory) : state_(std::make_unique<State>()) { state_->keepHistory = keepHistory; }

LineEditor::~LineEditor() = default;

void LineEditor::MakeRoomForOutput() {
    State& state = *state_;
    if (!state.reading || state.outputBelow || !state.editLine) return;
    const std::size_t width = static_cast<std::size_t>(state.columns > 0 ? state.columns : 80);
    std::size_t cursor = 0, end = 0;
    state.Columns(&cursor, &end);
    std::string out;
    if (end / width > cursor / width) out += "\x1b[" + std::to_string(end / width - cursor / width) + "B";
    WriteTerminal(out + "\r\n");
    state.outputBelow = true;
}

void LineEditor::SetHistoryFolder(const std::string&) {}

void LineEditor::SetEscapeCancels(bool cancels) { state_->escapeCancels = cancels; }

void LineEditor::SetCompleter(std::function<Completion(std::string_view)> completer) {
    state_->completer = std::move(completer);
}

std::optional<std::string> LineEditor::ReadLine(const std::string& prompt, const std::function<void()>& whileWaiting,
                                                const std::function<bool()>& stop,
                                                const std::function<int()>& interval) {
    // Made at the first prompt, so that runs without one never touch the terminal.
    if (!state_->editLine) state_->Start();
    if (!state_->editLine) return std::nullopt;
    state_->prompt = prompt;
    state_->whileWaiting = &whileWaiting;
    state_->stop = &stop;
    state_->interval = &interval;
    state_->stopped = false;
    for (;;) {
        state_->dropped = false;
        state_->cancelled = false;
        int count = 0;
        state_->reading = true;
        const char* text = el_gets(state_->editLine, &count);
        state_->reading = false;
        state_->outputBelow = false;
        if (state_->dropped && !state_->stopped) continue;
        if (state_->cancelled) {
            // What was typed is dropped with the Esc; the next line starts empty.
            const LineInfo* line = el_line(state_->editLine);
            el_cursor(state_->editLine, static_cast<int>(line->lastchar - line->cursor));
            el_deletestr(state_->editLine, static_cast<int>(el_wline(state_->editLine)->lastchar - el_wline(state_->editLine)->buffer));
            WriteTerminal("\r\n");
            return std::string();
        }
        if (!text || count <= 0 || state_->stopped) {
            // The cursor stays after the prompt at the end of input; the shell's prompt comes next.
            if (!state_->stopped) WriteTerminal("\n");
            return std::nullopt;
        }
        std::string line(text, static_cast<std::size_t>(count));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) state_->Remember(line);
        return line;
    }
}

}  // namespace tarq
