// How an error code reaches the user from the terminal, menu, dialog and transfer paths (the
// operations return theirs to the host instead).
#pragma once

namespace ztk {

constexpr int kOwnCodesFirst = 10000;
constexpr int kOwnCodesLast = 11999;
constexpr int kErrorList = 1100;  // string list of the library's own error texts
constexpr int kMenuList = 1102;   // string list of the menu and transfer texts

// What was being done when an error happened: a sentence with one %s for the port's name, the
// size of the buffer it is formatted into (a longer name is cut), and what separates it from the
// error's text.
struct ErrorPrefix {
    const char* format;
    int bufferSize;
    const char* separator;
};

inline constexpr ErrorPrefix kChangingSettingsPrefix{
    "While changing settings for %s port, the following error occurred: ", 128, ""};
inline constexpr ErrorPrefix kClosingPrefix{"While closing %s port, the following error occurred: ", 128, ""};
inline constexpr ErrorPrefix kOpeningPrefix{"While opening %s port, the following error occurred: ", 128, ""};
// Choosing a port in a port submenu. The sentence has no separator of its own.
inline constexpr ErrorPrefix kSubmenuOpeningPrefix{"While trying to open the %s port", 256, ": "};

// The library's own codes as an alert titled "ZTK2 Error" with their text; any other code
// through the host's own error routine.
void ReportError(int code);

// An alert titled "ZTK2 Error" with the given text, or with entry `index` of string list
// `list` when the text is null.
void AlertError(const char* text, int list = 0, int index = 0);

// An alert titled "ZTK2 Error": the prefix formatted with the port's name, then the code's own
// text, or "Error number %d" for a code that is not the library's (the host is not asked).
// The whole text is cut to 255 characters.
void ReportErrorWithPrefix(int code, const ErrorPrefix& prefix, const char* portName);

}  // namespace ztk
