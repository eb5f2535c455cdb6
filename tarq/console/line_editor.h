// The interactive prompt's line editor, one per OS: libedit on POSIX (line_editor_posix.cpp),
// a small editor of our own on Windows (line_editor_windows.cpp). Either calls back while it
// waits for a key so that the host can keep sending idle messages.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "completion.h"

namespace tarq {

class LineEditor {
public:
    // With `keepHistory` the lines entered are kept between sessions (where the OS's editor keeps
    // a history file); otherwise only while this editor lives.
    explicit LineEditor(bool keepHistory = false);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // The folder of the history file where the OS's editor has no place of its own for it
    // (Windows: the preferences folder, %APPDATA%\tarq unless --prefs names another); set before
    // the first line is read. POSIX keeps it in $XDG_STATE_HOME/tarq whatever this says.
    static void SetHistoryFolder(const std::string& folder);

    // Esc on its own ends the line with an empty answer (a prompt that Esc cancels); an Esc that
    // starts a key's sequence stays that key.
    void SetEscapeCancels(bool cancels);

    // What Tab offers for the text before the cursor; none when never set.
    void SetCompleter(std::function<Completion(std::string_view beforeCursor)> completer);

    // Reads one line from the terminal on standard input; nullopt at end of input (Ctrl+D on an
    // empty line) or when `stop` says so. `whileWaiting` runs about every tick, or as many
    // milliseconds apart as `interval` answers when it is given. Keys typed before the call
    // (while a command ran) are read first.
    std::optional<std::string> ReadLine(const std::string& prompt, const std::function<void()>& whileWaiting,
                                        const std::function<bool()>& stop,
                                        const std::function<int()>& interval = nullptr);

    // Output is about to be printed while a line is being read (an alert or a message that came
    // with an idle message): the cursor goes to a new line below the typed text, and the prompt
    // and that text are drawn again below the output once the wait that printed it returns.
    // Nothing while no line is being read.
    void MakeRoomForOutput();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tarq
