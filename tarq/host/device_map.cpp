// Choosing and making the device map directory.
#include "device_map.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tarq {

namespace fs = std::filesystem;

DeviceMapDirectory::~DeviceMapDirectory() {
    if (!temporary_) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

bool DeviceMapDirectory::Prepare(const std::string& chosen, bool needOne, std::string* problem) {
    if (!chosen.empty()) {
        std::error_code error;
        fs::create_directories(chosen, error);
        if (error || !fs::is_directory(chosen)) {
            *problem = "cannot make the device map " + chosen + (error ? ": " + error.message() : "");
            return false;
        }
        path_ = chosen;
        setenv("ZTK2_DEVICES", path_.c_str(), 1);
        return true;
    }
    if (const char* inForce = std::getenv("ZTK2_DEVICES"); inForce && *inForce) {
        path_ = inForce;
        if (needOne) return Prepare(path_, false, problem);
        return true;
    }
    if (!needOne) return true;
    std::string pattern = (fs::temp_directory_path() / "tarq-devices-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        *problem = "cannot make a temporary device map";
        return false;
    }
    path_ = pattern;
    temporary_ = true;
    setenv("ZTK2_DEVICES", path_.c_str(), 1);
    return true;
}

}  // namespace tarq
