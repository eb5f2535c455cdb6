// Dialog answers from the command line and from the keyboard.
#include "dialog_box_answers.h"

#include "console.h"
#include "host/dialog_desk.h"
#include "line_editor.h"
#include "terminal.h"

namespace tarq {

bool AnswerDialog(Console& console, Host&, const std::string& argumentsAfterTheWordDialog) {
    DialogAnswer answer;
    std::string problem;
    if (!ParseDialogAnswer(argumentsAfterTheWordDialog, &answer, &problem)) {
        console.Fail("error: answer dialog: " + problem);
        return false;
    }
    DialogDesk::Instance().Queue(std::move(answer));
    return true;
}

void UseKeyboardForDialogs() {
    static LineEditor editor;
    DialogDesk::Instance().SetKeyboard([](const std::string& prompt) {
        const SavedTerminalModes modes;
        return editor.ReadLine(prompt, [] {}, [] { return Console::stopRequested.load(); });
    });
}

}  // namespace tarq
