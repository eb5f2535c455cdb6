// Where preference files live.
#include "preferences.h"

#include <cstdlib>
#include <filesystem>

namespace tarq {

std::string DefaultPreferencesDirectory() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return std::string(home) + "/.config/tarq";
}

std::string PreferencesFile(const std::string& directory, const std::string& libraryPath) {
    std::string name = std::filesystem::path(libraryPath).stem().string();
    if (name.rfind("lib", 0) == 0 && name.size() > 3) name.erase(0, 3);
    return (std::filesystem::path(directory) / (name + ".prefs")).string();
}

}  // namespace tarq
