// The preferences directory on Windows: %APPDATA%\tarq. Windows has no HOME, and a HOME that a
// POSIX shell (or Wine) passes on names no Windows place; the roaming application data folder is
// where Windows programs keep their users' settings.
#include <cstdlib>

#include "preferences.h"

namespace tarq {

std::string DefaultPreferencesDirectory() {
    const char* appData = std::getenv("APPDATA");
    if (!appData || !*appData) return {};
    return std::string(appData) + "\\tarq";
}

const char* PreferencesDirectoryVariable() { return "APPDATA"; }

}  // namespace tarq
