// Where the host keeps its preferences on disk: each extension's preferences block in a file of
// its own under one directory (--prefs DIR, by default ~/.config/tarq), read before the extension
// starts and written when the session ends.
#pragma once

#include <string>

namespace tarq {

// ~/.config/tarq; empty when there is no home directory.
std::string DefaultPreferencesDirectory();

// The file of the extension loaded from `libraryPath`: DIRECTORY/NAME.prefs, NAME being the
// library's file name without "lib" in front and without its extension (libztk2.so: ztk2.prefs).
std::string PreferencesFile(const std::string& directory, const std::string& libraryPath);

}  // namespace tarq
