// tarq's desk for the platform's dialogs: shows a running dialog as text and plays the user,
// taking the next action from answers queued in advance (scripts) or, when the console is
// interactive, from the keyboard. A dialog nobody answers is cancelled.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop.h"

namespace tarq {

struct DialogAnswer {
    enum class Kind { kClick, kChoose, kArrow, kType, kOk, kCancel, kClose, kAlt };
    Kind kind;
    int item = 0;
    std::string text;
};

// One answer in its command form, e.g. `choose 4 "COM2"`, `click 7`, `ok`, `alt`. False with the
// reason when the words are not an answer.
bool ParseDialogAnswer(const std::string& words, DialogAnswer* answer, std::string* problem);
// The answer back in its command form.
std::string DescribeDialogAnswer(const DialogAnswer& answer);
// The answer forms, one per line, for help texts.
extern const char* const kDialogAnswerForms;

// The dialog as text: a title line, then one line per control in template order.
std::vector<std::string> DialogLines(const DesktopDialogView& view);

class DialogDesk {
public:
    static DialogDesk& Instance();

    // Becomes the platform's dialog handler and names the host's main client window.
    void Install();

    // `alt` holds Alt down while the next dialog opens (until it closes); the others are taken in
    // order by the dialogs' questions.
    void Queue(DialogAnswer answer) { answers_.push_back(std::move(answer)); }
    std::size_t Pending() const { return answers_.size(); }
    // Forgets the queued answers; answers how many there were.
    std::size_t DropAnswers();
    // Forgets queued answers and what was shown.
    void Reset();

    // Opens a dialog with `open` only to look at it: `look` gets the dialog as it shows after the
    // given answers, then it is cancelled. Nothing is printed, and the queued answers stay queued.
    void LookAt(const std::function<void()>& open, const std::vector<DialogAnswer>& answers,
                const std::function<void(const DesktopDialogView&)>& look);

    // Where the desk writes; standard output by default.
    void SetOutput(std::function<void(const std::string&)> output) { output_ = std::move(output); }
    const std::function<void(const std::string&)>& GetOutput() const { return output_; }
    // Asks the user for a line when no answer is queued; without it the dialog is cancelled.
    using Keyboard = std::function<std::optional<std::string>(const std::string& prompt)>;
    void SetKeyboard(Keyboard keyboard) { keyboard_ = std::move(keyboard); }

    // The host's main client window, on the screen; dialogs open over it.
    void SetClientWindowRect(const RECT& rect);
    const RECT& ClientWindowRect() const { return clientRect_; }

private:
    static int OnDialog(void* context, const DesktopDialogView* view, DesktopDialogAction* action);
    void Opening();
    int Ask(const DesktopDialogView& view, DesktopDialogAction* action);
    void Closed(const DesktopDialogView& view);
    void Show(const DesktopDialogView& view);
    // `typed`: the answer came from the keyboard rather than the queue.
    std::optional<DialogAnswer> NextAnswer(const DesktopDialogView& view, bool* typed);
    void Print(const std::string& line);

    std::deque<DialogAnswer> answers_;
    std::map<HWND, std::vector<std::string>> shown_;  // the lines last shown, per open dialog
    std::vector<bool> altHeld_;                       // per open dialog, innermost last
    std::string actionText_;
    std::function<void(const std::string&)> output_;
    Keyboard keyboard_;
    const std::function<void(const DesktopDialogView&)>* look_ = nullptr;
    RECT clientRect_ = {0, 0, 1280, 800};
};

}  // namespace tarq
