// Paths given to tarq's commands, all read one way: a string in double quotes with the command
// language's escapes, so that \\ is a backslash. A Windows path typed as it is shown
// ("C:\temp\new.txt") would otherwise hold a Tab, or fail on an escape that does not exist; such
// a path is refused with how to write it instead.
#pragma once

#include <string>

#include "language/lexer.h"

namespace tarq {

// The path the next token gives; false with the reason when it is no string, is empty, or holds
// a control character or a backslash that is no escape.
bool ReadPath(Lexer& lexer, std::string* path, std::string* problem);

// A path typed at a prompt with ~ or ~/ at its start standing for the home folder ($HOME, on
// Windows %USERPROFILE% when HOME is not set), as shells read it; anything else as it is.
std::string ExpandHome(const std::string& path);

}  // namespace tarq
