// The dialog answers of the host's `answer` command: `answer dialog ...` queues what the user
// will do in the next dialog questions.
#pragma once

#include <optional>
#include <string>

namespace tarq {

class Console;
class Host;
class LineEditor;

// Queues one answer given as the words after "dialog"; false (having said why) when they are not
// an answer.
bool AnswerDialog(Console& console, Host& host, const std::string& argumentsAfterTheWordDialog);

// Reads the answer to a window's question (an alert's, a dialog's) at the console; nullopt at
// the end of input, or when a person acted on the window itself first (ScreenActionSinceAsked).
std::optional<std::string> AskForScreenWindow(LineEditor& editor, const std::string& prompt);

// From now on a dialog without queued answers asks at the keyboard.
void UseKeyboardForDialogs();

}  // namespace tarq
