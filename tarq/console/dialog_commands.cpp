// Dialog commands: answers queued in advance for the alerts and file dialogs to come, as a
// script gives them, and the message an error code is shown with.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "dialog_box_answers.h"
#include "error_text.h"
#include "host/host.h"
#include "language/lexer.h"
#include "path_argument.h"

namespace tarq {

namespace {

// Parses the answer and message command lines word by word. Answer passes the text after its first
// word to a handler for alerts, files or dialogs, which checks it and queues the result for a
// later question to use. The alert and file handlers queue nothing from a line they refuse.
// Message queues nothing at all and prints the text of a code.
constexpr const char* kUsage =
    "usage: answer alert OK|Cancel|Yes|No ... | answer file \"PATH\" [filter N] | answer file cancel | answer dialog ACTION";

// Splits off the first word (or a double-quoted text) of `rest`; false when nothing is left or
// a quote is not closed.
bool NextWord(std::string& rest, std::string* word) {
    const std::size_t start = rest.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    std::size_t end;
    if (rest[start] == '"') {
        end = rest.find('"', start + 1);
        if (end == std::string::npos) return false;
        *word = rest.substr(start + 1, end - start - 1);
        // Moves past the closing quote, or the next call would take it as an opening one: "a b"
        // filter 2 gives the word a b and leaves filter 2 with its leading blank.
        ++end;
    } else {
        end = rest.find_first_of(" \t", start);
        *word = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    rest = end == std::string::npos ? std::string() : rest.substr(end);
    return true;
}

// The constant false lets a handler print the reason with the usage and fail in one return
// statement.
bool Refuse(Console& console, const std::string& why) {
    console.Fail("error: " + why + "\n" + kUsage);
    return false;
}

bool AnswerAlerts(Console& console, Host& host, std::string rest) {
    std::vector<int> buttons;
    std::string word;
    // Buttons are collected before any is queued, so an unknown name in second place does not
    // leave the first one queued.
    while (NextWord(rest, &word)) {
        const int button = Dialogs::ButtonOfName(word);
        if (button == 0) return Refuse(console, "no alert button is called " + word);
        buttons.push_back(button);
    }
    if (buttons.empty()) return Refuse(console, "answer alert needs a button");
    for (int button : buttons) host.UserDialogs().QueueAlertAnswer(button);
    return true;
}

bool AnswerFile(Console& console, Host& host, std::string rest) {
    std::string word;
    const std::size_t start = rest.find_first_not_of(" \t");
    // Remembers the quotes, because "cancel" in quotes is a path while the bare word cancels the
    // dialog.
    const bool quoted = start != std::string::npos && rest[start] == '"';
    if (quoted) {
        Lexer lexer(rest);
        std::string problem;
        if (!ReadPath(lexer, &word, &problem)) return Refuse(console, problem);
        // ReadPath has taken the path from the lexer; the words after it are split by NextWord
        // again.
        rest = std::string(lexer.Rest());
    } else if (!NextWord(rest, &word)) {
        return Refuse(console, "answer file needs a path in quotes, or cancel");
    }
    FileAnswer answer;
    if (!quoted && word == "cancel") {
        answer.cancel = true;
    } else {
        if (!quoted) return Refuse(console, "answer file needs a path in quotes, or cancel");
        if (word.size() > Dialogs::kMaxPath)
            return Refuse(console, "the path is longer than " + std::to_string(Dialogs::kMaxPath) + " bytes");
        answer.path = word;
        std::string number;
        if (NextWord(rest, &word)) {
            // At most four digits reach std::stoi, so it cannot overflow and the filter lies
            // between 1 and 9999. The empty test comes before it because NextWord accepts "" as a
            // word and stoi throws on empty text.
            if (word != "filter" || !NextWord(rest, &number) || number.empty() || number.size() > 4 ||
                number.find_first_not_of("0123456789") != std::string::npos || std::stoi(number) < 1)
                return Refuse(console, "expected filter and a number from 1 after the path");
            answer.filterIndex = std::stoi(number);
        }
    }
    // Both forms reach this test, so words after cancel are refused as well as words after the
    // filter number.
    if (NextWord(rest, &word)) return Refuse(console, "unexpected " + word);
    host.UserDialogs().QueueFileAnswer(std::move(answer));
    return true;
}

bool Answer(Console& console, Host& host, const std::string& arguments) {
    std::string rest = arguments, kind;
    if (!NextWord(rest, &kind)) return Refuse(console, "answer what?");
    if (kind == "alert") return AnswerAlerts(console, host, rest);
    if (kind == "file") return AnswerFile(console, host, rest);
    if (kind == "dialog") return AnswerDialog(console, host, rest);
    return Refuse(console, "answer alert, answer file or answer dialog, not " + kind);
}

bool Message(Console& console, Host& host, const std::string& arguments) {
    std::string rest = arguments, word;
    char* end = nullptr;
    const long code = NextWord(rest, &word) ? std::strtol(word.c_str(), &end, 10) : 0;
    // The empty test must come first: without a word strtol has not run and end is still null. In
    // 12x the x is left at end and refuses the line, and the range test keeps the cast to int from
    // losing bits.
    if (word.empty() || *end != '\0' || code < INT32_MIN || code > INT32_MAX || NextWord(rest, &word)) {
        console.Fail("error: usage: message CODE");
        return false;
    }
    console.Print(ErrorLine(host, static_cast<int>(code)));
    return true;
}

const HostCommand kCommands[] = {
    {"answer", "answer alert OK|Cancel|Yes|No ... | answer file \"PATH\" [filter N] | answer file cancel | answer dialog ACTION",
     "queue answers for the alerts or file dialogs to come; unanswered, an alert takes its default\n"
     "      button and a file dialog is cancelled (at the prompt you are asked instead)",
     &Answer},
    {"message", "message CODE", "show the message an error code is reported with", &Message},
};

}  // namespace

// The span views a static table, so it stays valid after the call.
std::span<const HostCommand> DialogCommands() { return kCommands; }

}  // namespace tarq
