// Dialog answers from the command line and from the keyboard.
#include "dialog_box_answers.h"

#include "console.h"
#include "host/client_window.h"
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

std::optional<std::string> AskForScreenWindow(LineEditor& editor, const std::string& prompt) {
    const SavedTerminalModes modes;
    // The window asked about stays alive to the mouse and keys while the console waits; what is
    // done to it first ends the wait.
    std::optional<std::string> line =
        editor.ReadLine(prompt, &DispatchScreenInput,
                        [] { return Console::stopRequested.load() || ScreenActionSinceAsked().has_value(); });
    if (!line && ScreenActionSinceAsked()) WriteTerminal("\r\n");
    return line;
}

void UseKeyboardForDialogs() {
    static LineEditor editor;
    DialogDesk::Instance().SetKeyboard([](const std::string& prompt) { return AskForScreenWindow(editor, prompt); });
}

}  // namespace tarq
