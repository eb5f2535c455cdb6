// The dialog answers of the host's `answer` command: `answer dialog ...` queues what the user
// will do in the next dialog questions.
#pragma once

#include <string>

namespace tarq {

class Console;
class Host;

// Queues one answer given as the words after "dialog"; false (having said why) when they are not
// an answer.
bool AnswerDialog(Console& console, Host& host, const std::string& argumentsAfterTheWordDialog);

// From now on a dialog without queued answers asks at the keyboard.
void UseKeyboardForDialogs();

}  // namespace tarq
