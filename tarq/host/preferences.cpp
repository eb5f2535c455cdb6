// The preference file of an extension within the preferences directory.
#include "preferences.h"

#include <filesystem>

namespace tarq {

std::string PreferencesFile(const std::string& directory, const std::string& libraryPath) {
    std::string name = std::filesystem::path(libraryPath).stem().string();
    if (name.rfind("lib", 0) == 0 && name.size() > 3) name.erase(0, 3);
    return (std::filesystem::path(directory) / (name + ".prefs")).string();
}

}  // namespace tarq
