// The console: runs host commands typed at the prompt, given with -c or read from a script,
// and keeps the host's idle messages flowing while it waits for input.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "line_editor.h"

namespace tarq {

class Console {
public:
    explicit Console(Host& host) : host_(host) {}

    // Runs the commands of one line given with -c or read from a script, echoing the line first
    // when echo is on; false when a command on it failed.
    bool RunLine(const std::string& line);
    // Echo each line given with -c or read from a script before running it (prompt lines are
    // never echoed: the terminal shows them already).
    void SetEcho(bool echo) { echo_ = echo; }
    // Runs lines until `quit` or the end; the descriptor is read with idle messages meanwhile.
    void RunDescriptor(int fd);
    // The prompt, after `firstLine` run as if typed there (empty: none).
    void RunInteractive(const std::string& firstLine = "");

    // Runs the commands of a line as if typed at the prompt; false when one failed.
    bool RunTyped(const std::string& line) { return RunCommands(line); }
    // The same for a line made from a user's answer (terminal mode's command keys): a refusal is
    // told and asked again there, and never becomes the exit status.
    bool RunAnswered(const std::string& line);
    // A line the user types in answer to `prompt` (terminal mode's questions), the console's
    // modes kept; nullopt at the end of input or when stopped.
    std::optional<std::string> AskLine(const std::string& prompt);
    // The same for a file's name: Tab completes paths, ~ stands for the home folder, and Esc (as
    // Enter on an empty line) gives an empty answer, which cancels.
    std::optional<std::string> AskPath(const std::string& prompt);

    bool AnyFailed() const { return anyFailed_; }
    bool QuitRequested() const { return quit_; }
    void RequestQuit();

    // Prints one line to the console's output.
    void Print(const std::string& line);
    // Reports a failed command: one "error ..." line, and the exit status becomes 1.
    void Fail(const std::string& message);
    // What the user can do about the failure just reported, as "hint: STEP" on standard error,
    // where it helps a person without changing what scripts read; nothing for an empty step.
    void Hint(const std::string& step);
    // Something the user would have seen happen on screen, as "note: TEXT" on standard error.
    void Note(const std::string& text);

    // Set from signal handlers: end the session (SIGTERM, SIGHUP) at the next chance.
    static std::atomic<bool> stopRequested;

private:
    bool RunCommands(const std::string& line);
    // A command that fails drops the answers queued for it.
    bool RunCommand(const std::string& command);
    bool RunNamedCommand(const std::string& command, const std::string& name, const std::string& rest);

    Host& host_;
    LineEditor editor_{true};    // commands, kept between sessions
    LineEditor answerEditor_;    // answers to alerts and file dialogs
    LineEditor pathEditor_;      // files named in terminal mode
    bool anyFailed_ = false;
    bool quit_ = false;
    bool echo_ = false;
};

}  // namespace tarq
