// Command lines: commands separated by ";" or line ends, "//" comments, blank lines skipped. A
// line's first name is a host command, an operation the extension registered or, followed by
// "=" or "[", the target of an assignment.
#include "console.h"

#include <algorithm>
#include <cstdio>

#include "commands.h"
#include "completion.h"
#include "data_commands.h"
#include "dialog_box_answers.h"
#include "host_output.h"
#include "host/dialog_desk.h"
#include "language/lexer.h"
#include "nearest_names.h"
#include "operation_calls.h"
#include "path_argument.h"
#include "signals.h"
#include "string_hints.h"
#include "terminal.h"

namespace tarq {

std::atomic<bool> Console::stopRequested{false};

namespace {

const std::string kPrompt = "tarq> ";

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

void Console::Print(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void Console::Fail(const std::string& message) {
    anyFailed_ = true;
    Print(message);
}

void Console::Hint(const std::string& step) {
    if (step.empty()) return;
    editor_.MakeRoomForOutput();
    std::fputs(("hint: " + step + "\n").c_str(), stderr);
    std::fflush(stderr);
}

void Console::Note(const std::string& text) {
    if (text.empty()) return;
    editor_.MakeRoomForOutput();
    std::fputs(("note: " + text + "\n").c_str(), stderr);
    std::fflush(stderr);
}

bool Console::RunLine(const std::string& line) {
    // A comment line is the script talking to the reader, so it is shown without the prompt.
    if (echo_ && !Trim(line).empty()) Print(Trim(line).starts_with("//") ? Trim(line) : kPrompt + Trim(line));
    return RunCommands(line);
}

bool Console::RunCommands(const std::string& line) {
    const std::vector<std::string> commands = SplitCommands(line);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // A Ctrl+Break typed between commands was meant for none of them. Forgotten before the
        // stop request is looked at: a stop signal that comes later taps the key again.
        ForgetBreakKey();
        if (quit_ || stopRequested) break;
        // What follows a failed command on its line was meant to build on it.
        if (!RunCommand(commands[i])) {
            const std::size_t skipped = commands.size() - i - 1;
            if (skipped > 0)
                Hint(std::to_string(skipped) + (skipped == 1 ? " command" : " commands") +
                     " after it on the line did not run");
            return false;
        }
    }
    return true;
}

bool Console::RunCommand(const std::string& command) {
    std::size_t end = 0;
    while (end < command.size() && IsNameCharacter(command[end])) ++end;
    if (end == 0) end = command.find_first_of(" \t");
    const std::string name = command.substr(0, end);
    const std::string rest = end == std::string::npos ? std::string() : command.substr(end);
    // A path's backslashes read as escapes: the string is taken as written, and the user told.
    const bool ownHint = SameName(name, "print") || SameName(name, "answer");
    if (!ownHint) Note(ControlEscapeNote(command));
    if (RunNamedCommand(command, name, rest)) return true;
    if (!ownHint) Hint(MalformedEscapeHint(command));
    // The answers were queued for what this command was to do (a menu item that turned out to be
    // disabled, say): left queued, they would answer whatever dialog comes next, and a file
    // answer could name the file a later capture overwrites. A refused `answer` queued nothing.
    if (FindHostCommand(name) != FindHostCommand("answer")) {
        const std::size_t dropped = host_.UserDialogs().DropQueuedAnswers() + DialogDesk::Instance().DropAnswers();
        if (dropped > 0)
            Hint(std::to_string(dropped) + (dropped == 1 ? " queued answer was" : " queued answers were") +
                 " dropped with the failed command; queue them again for the next try");
    }
    return false;
}

bool Console::RunNamedCommand(const std::string& command, const std::string& name, const std::string& rest) {
    if (const HostCommand* hostCommand = FindHostCommand(name)) {
        if (hostCommand->run(*this, host_, Trim(rest))) return true;
        anyFailed_ = true;
        return false;
    }
    if (const RegisteredOperation* operation = FindOperation(host_, name))
        return RunOperation(*this, host_, *operation, rest);
    if (IsAssignment(rest)) {
        if (RunAssignment(*this, host_, command)) return true;
        anyFailed_ = true;
        return false;
    }
    Fail("error: unknown command " + name);
    const std::vector<std::string> nearest = NearestNames(name, CommandAndOperationNames(host_));
    Hint(nearest.empty() ? "help lists the commands and operations"
                      : "did you mean " + JoinNames(nearest) + "? help lists the commands and operations");
    return false;
}

void Console::RunDescriptor(int fd) {
    std::string pending;
    char buffer[4096];
    while (!quit_ && !stopRequested) {
        const auto newline = pending.find('\n');
        if (newline != std::string::npos) {
            const std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            RunLine(line);
            continue;
        }
        const InputState state = WaitForInput(fd, static_cast<int>(host_.IdleInterval().count()));
        if (state == InputState::kQuiet) {
            host_.Idle();
            continue;
        }
        if (state == InputState::kInterrupted) continue;  // a signal; the loop condition decides
        const long count = ReadInput(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(count));
    }
    if (!quit_ && !stopRequested && !pending.empty()) RunLine(pending);
}

void Console::RunInteractive(const std::string& firstLine) {
    // Someone is at the keyboard: alerts and file dialogs without a queued answer ask them. No
    // idle messages meanwhile: the extension is inside a call.
    // An alert answered in terminal mode leaves the console raw, as it found it.
    host_.UserDialogs().SetAsker([this](const std::string& prompt) { return AskLine(prompt); });
    // What an idle message prints while the prompt waits (an alert, a line of ZTK2's history)
    // goes below the typed line, which is then drawn again.
    const HostOutputRedirect output(
        host_,
        [this](const std::string& line) {
            editor_.MakeRoomForOutput();
            Print(line);
        },
        [this](const std::string& text) {
            editor_.MakeRoomForOutput();
            std::string lines = text;
            std::replace(lines.begin(), lines.end(), '\r', '\n');
            std::fputs(lines.c_str(), stdout);
            std::fflush(stdout);
        });
    editor_.SetCompleter([this](std::string_view beforeCursor) {
        return Complete(beforeCursor, SessionCompletionSources(host_));
    });
    static bool greeted = false;
    if (!greeted) Print("type help for commands, quit to leave");
    greeted = true;
    if (!firstLine.empty()) RunCommands(firstLine);
    while (!quit_ && !stopRequested) {
        auto line = editor_.ReadLine(
            kPrompt, [this] { host_.Idle(); }, [] { return stopRequested.load(); },
            [this] { return static_cast<int>(host_.IdleInterval().count()); });
        if (!line) break;
        RunCommands(*line);
    }
    host_.UserDialogs().SetAsker(nullptr);
}

std::optional<std::string> Console::AskLine(const std::string& prompt) {
    return AskForScreenWindow(answerEditor_, prompt);
}

std::optional<std::string> Console::AskPath(const std::string& prompt) {
    const SavedTerminalModes modes;
    pathEditor_.SetEscapeCancels(true);
    pathEditor_.SetCompleter([](std::string_view beforeCursor) { return CompleteFilePath(beforeCursor); });
    std::optional<std::string> answer = pathEditor_.ReadLine(prompt, [] {}, [] { return stopRequested.load(); });
    if (answer) *answer = ExpandHome(Trim(*answer));
    return answer;
}

bool Console::RunAnswered(const std::string& line) {
    const bool failedBefore = anyFailed_;
    const bool done = RunCommands(line);
    anyFailed_ = failedBefore;
    return done;
}

void Console::RequestQuit() { quit_ = true; }

}  // namespace tarq
