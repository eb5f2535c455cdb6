// Where the host keeps its preferences on disk: each extension's preferences block in a file of
// its own under one directory (--prefs DIR, by default ~/.config/tarq on POSIX and %APPDATA%\tarq
// on Windows), read before the extension starts and written when the session ends.
#pragma once

#include <string>

namespace tarq {

// The user's place for tarq's preferences: ~/.config/tarq on POSIX, %APPDATA%\tarq on Windows
// (which has no HOME; the roaming application data folder is where programs keep settings).
// Empty when the variable it comes from is not set.
std::string DefaultPreferencesDirectory();

// What DefaultPreferencesDirectory needs, for telling the user why there is none: "HOME" or
// "APPDATA".
const char* PreferencesDirectoryVariable();

// The file of the extension loaded from `libraryPath`: DIRECTORY/NAME.prefs, NAME being the
// library's file name without "lib" in front and without its extension (libztk2.so: ztk2.prefs).
std::string PreferencesFile(const std::string& directory, const std::string& libraryPath);

}  // namespace tarq
