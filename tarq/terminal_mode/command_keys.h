// Terminal mode's command keys: Ctrl+T (kCommandKey, terminal.h) and a letter, as in tio and miniterm. Each does what the
// ZTK2 menu or the ZTK2 operation does, through the library, and answers in one line.
#pragma once

#include <string>

#include "terminal_session.h"

namespace tarq {

// Carries out Ctrl+T followed by `letter`, telling the user what it did.
void RunCommandKey(TerminalSession& session, unsigned char letter);
// Closes the session log when one runs, telling its file and size.
void StopSessionLog(TerminalSession& session);

}  // namespace tarq
