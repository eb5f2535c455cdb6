// How an error code reaches the user from the terminal, menu, dialog and transfer paths (the
// operations return theirs to the host instead).
#pragma once

namespace ztk {

constexpr int kOwnCodesFirst = 10000;
constexpr int kOwnCodesLast = 11999;
constexpr int kErrorList = 1100;  // string list of the library's own error texts
constexpr int kMenuList = 1102;   // string list of the menu and transfer texts

// The library's own codes as an alert titled "ZTK2 Error" with their text; any other code
// through the host's own error routine.
void ReportError(int code);

// An alert titled "ZTK2 Error" with the given text, or with entry `index` of string list
// `list` when the text is null.
void AlertError(const char* text, int list = 0, int index = 0);

// The alert text is the prefix (a format with one %s, given `portName`) followed by the code's
// own text, or by "Error number %d" for a code that is not the library's.
void ReportErrorWithPrefix(int code, const char* prefixFormat, const char* portName);

}  // namespace ztk
