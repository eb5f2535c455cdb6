// The preferences directory on POSIX: under the home directory, where desktop programs keep
// their settings.
#include <cstdlib>

#include "preferences.h"

namespace tarq {

std::string DefaultPreferencesDirectory() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return std::string(home) + "/.config/tarq";
}

const char* PreferencesDirectoryVariable() { return "HOME"; }

}  // namespace tarq
