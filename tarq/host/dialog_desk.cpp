// The dialog desk: renders each question of a running dialog (in full the first time, then the
// lines that changed) and answers it from the queue, the keyboard, or by walking away.
#include "dialog_desk.h"

#include <cstdio>

#include "client_window.h"

#include "ztk2_abi.h"

namespace tarq {

namespace {

// Handles the platform's dialog events through one callback: opening may use up a queued alt, each
// question is printed and answered, and closing drops what was kept for that dialog. Answers come
// from answers_ first, then from keyboard_, and are turned into platform actions. shown_ keeps the
// lines last printed for each dialog, so a repeated question prints only its differences, while
// altHeld_ is a stack that pairs openings with closings. Install registers the callback, so it has
// to run before any of this takes effect.
DesktopDialogActionKind ActionKind(DialogAnswer::Kind kind) {
    switch (kind) {
        case DialogAnswer::Kind::kClick: return DESKTOP_DIALOG_CLICK;
        case DialogAnswer::Kind::kChoose: return DESKTOP_DIALOG_CHOOSE;
        case DialogAnswer::Kind::kArrow: return DESKTOP_DIALOG_ARROW;
        case DialogAnswer::Kind::kType: return DESKTOP_DIALOG_TYPE;
        case DialogAnswer::Kind::kOk: return DESKTOP_DIALOG_OK;
        case DialogAnswer::Kind::kCancel: return DESKTOP_DIALOG_CANCEL;
        default: return DESKTOP_DIALOG_CLOSE;
    }
}

// Not the inverse of ActionKind: it serves to describe what was done on the screen, and whatever
// is neither a choice nor typing reads as a click.
DialogAnswer::Kind AnswerKind(int actionKind) {
    switch (actionKind) {
        case DESKTOP_DIALOG_CHOOSE: return DialogAnswer::Kind::kChoose;
        case DESKTOP_DIALOG_TYPE: return DialogAnswer::Kind::kType;
        default: return DialogAnswer::Kind::kClick;
    }
}

}  // namespace

DialogDesk& DialogDesk::Instance() {
    static DialogDesk desk;
    return desk;
}

// The desk passes itself as the context, from which the static OnDialog gets the object back.
void DialogDesk::Install() {
    DesktopSetDialogHandler(&DialogDesk::OnDialog, this);
    SetClientWindowRect(clientRect_);
}

std::size_t DialogDesk::DropAnswers() {
    const std::size_t count = answers_.size();
    answers_.clear();
    return count;
}

// This empties altHeld_ as well, so Closed has to cope with finding no entry.
void DialogDesk::Reset() {
    answers_.clear();
    shown_.clear();
    altHeld_.clear();
}

void DialogDesk::SetClientWindowRect(const RECT& rect) {
    clientRect_ = rect;
    DesktopSetWindowRect(static_cast<HWND>(GetTarqClientHWND()), &clientRect_);
}

void DialogDesk::Print(const std::string& line) {
    if (output_) {
        output_(line);
        return;
    }
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Returns 1 when action has been filled in and 0 when there is nothing to carry out; a question
// can also end in DESKTOP_DIALOG_DONE_ON_SCREEN.
int DialogDesk::OnDialog(void* context, const DesktopDialogView* view, DesktopDialogAction* action) {
    auto* desk = static_cast<DialogDesk*>(context);
    switch (view->event) {
        case DESKTOP_DIALOG_OPENING: desk->Opening(); return 0;
        case DESKTOP_DIALOG_ASK: return desk->Ask(*view, action);
        case DESKTOP_DIALOG_CLOSED: desk->Closed(*view); return 0;
    }
    return 0;
}

void DialogDesk::Opening() {
    // Only an alt at the very front counts. With alt, ok queued, the alt is used up here and Ask
    // then finds the ok.
    const bool alt = !answers_.empty() && answers_.front().kind == DialogAnswer::Kind::kAlt;
    if (alt) {
        answers_.pop_front();
        DesktopSetKeyDown(VK_MENU, 1);
    }
    // Pushed even when false, so that each close pops its own entry. If an outer dialog opened
    // with alt and an inner one without, the stack is true, false; closing the inner one leaves
    // the key down.
    altHeld_.push_back(alt);
}

void DialogDesk::Closed(const DesktopDialogView& view) {
    if (!altHeld_.empty()) {
        if (altHeld_.back()) DesktopSetKeyDown(VK_MENU, 0);
        altHeld_.pop_back();
    }
    // Forgetting the lines means a later dialog with the same handle is printed in full.
    shown_.erase(view.dialog);
    const std::string result = view.resultUnknown ? std::string() : " with " + std::to_string(view.result);
    Print("dialog \"" + std::string(view.caption) + "\" closed" + result);
}

void DialogDesk::Show(const DesktopDialogView& view) {
    const std::vector<std::string> lines = DialogLines(view);
    auto shown = shown_.find(view.dialog);
    if (shown == shown_.end()) {
        for (const std::string& line : lines) Print(line);
    } else {
        // Lines are compared by position: after A, B, C, a view of A, X, C, D prints X and D. A
        // line that has gone from the end prints nothing.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (i >= shown->second.size() || lines[i] != shown->second[i]) Print(lines[i]);
    }
    shown_[view.dialog] = lines;
}

std::optional<DialogAnswer> DialogDesk::NextAnswer(const DesktopDialogView& view, bool* typed) {
    *typed = false;
    // An alt still queued now is too late, so it is reported and skipped. With alt, alt, ok,
    // Opening takes the first, this loop drops the second and returns the ok.
    while (!answers_.empty()) {
        DialogAnswer answer = std::move(answers_.front());
        answers_.pop_front();
        if (answer.kind != DialogAnswer::Kind::kAlt) return answer;
        Print("dialog: alt only counts before a dialog opens; skipped");
    }
    if (!keyboard_) {
        Print("dialog: no answers left, cancelled");
        return std::nullopt;
    }
    for (;;) {
        const std::optional<std::string> line = keyboard_("dialog> ");
        // No line means no answer from the console; Ask then checks whether the screen supplied
        // one.
        if (!line) return std::nullopt;
        if (*line == "show") {
            // With its remembered lines erased, the dialog counts as new and Show prints all of
            // it.
            shown_.erase(view.dialog);
            Show(view);
            continue;
        }
        if (*line == "help") {
            Print(kDialogAnswerForms);
            Print("show                the dialog again\nwhere               where it and its controls are on the screen");
            continue;
        }
        if (*line == "where") {
            const std::vector<std::string> places = ScreenPlaces();
            if (places.empty()) Print("dialog: not on a screen");
            for (const std::string& place : places) Print(place);
            continue;
        }
        DialogAnswer answer;
        std::string problem;
        // A well-formed alt is turned down here too. It leaves problem empty, which selects the
        // alt message below.
        if (ParseDialogAnswer(*line, &answer, &problem) && answer.kind != DialogAnswer::Kind::kAlt) {
            *typed = true;
            return answer;
        }
        Print("dialog: " + (problem.empty() ? std::string("alt only counts before a dialog opens") : problem) +
              " (type help for the answers)");
    }
}

void DialogDesk::LookAt(const std::function<void()>& open, const std::vector<DialogAnswer>& answers,
                        const std::function<void(const DesktopDialogView&)>& look) {
    // The queue and output are set aside while open runs and put back after it, so open must see
    // the dialog through before it returns.
    std::deque<DialogAnswer> queued = std::move(answers_);
    std::function<void(const std::string&)> output = std::move(output_);
    answers_.assign(answers.begin(), answers.end());
    // Guarantees an end to the dialog and marks the moment to look: with two answers given, three
    // are queued, and look is called when only this one remains.
    answers_.push_back({DialogAnswer::Kind::kCancel, 0, ""});
    // A function that does nothing, not an empty one, because Print falls back to stdout when
    // output_ is empty.
    output_ = [](const std::string&) {};
    look_ = &look;
    open();
    look_ = nullptr;
    answers_ = std::move(queued);
    output_ = std::move(output);
}

int DialogDesk::Ask(const DesktopDialogView& view, DesktopDialogAction* action) {
    // The last answer of a look is the cancel after it.
    if (look_ && answers_.size() == 1) (*look_)(view);
    if (view.refusal) Print("dialog: refused: " + std::string(view.refusal));
    Show(view);
    bool typed = false;
    const std::optional<DialogAnswer> answer = NextAnswer(view, &typed);
    if (!answer) {
        const std::optional<ScreenAction> onScreen = ScreenActionSinceAsked();
        if (!onScreen) return 0;
        // The console's answer is no longer wanted; the one who typed it is told what came first.
        Print("dialog: done on the screen first: " +
              DescribeDialogAnswer({AnswerKind(onScreen->kind), onScreen->item, onScreen->text}));
        return DESKTOP_DIALOG_DONE_ON_SCREEN;
    }
    // A typed answer is on the screen already as it was typed.
    if (!typed) Print("dialog> " + DescribeDialogAnswer(*answer));
    // The action carries a bare pointer to the text, so the text is kept in a member that outlives
    // the local answer.
    actionText_ = answer->text;
    *action = {ActionKind(answer->kind), answer->item, actionText_.c_str()};
    return 1;
}

}  // namespace tarq
