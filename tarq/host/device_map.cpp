// Choosing and making the device map directory.
#include "device_map.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tarq {

namespace fs = std::filesystem;

// Settles which directory is the device map, and enters a device in it as a COM symlink. Prepare
// fills path_, which EnterForSession then searches and adds to, so Prepare has to come first. The
// destructor undoes only what this object made: the link it recorded, then the whole directory if
// it was a temporary one.
DeviceMapDirectory::~DeviceMapDirectory() {
    std::error_code ignored;
    if (!sessionLink_.empty()) fs::remove(sessionLink_, ignored);
    if (!temporary_) return;
    fs::remove_all(path_, ignored);
}

bool DeviceMapDirectory::Prepare(const std::string& chosen, bool needOne, std::string* problem) {
    if (!chosen.empty()) {
        std::error_code error;
        if (!fs::is_directory(chosen, error)) {
            *problem = "the device map " + chosen + " is not a folder" +
                       (fs::exists(chosen, error) ? "" : " that exists (make it with mkdir -p " + chosen + ")");
            return false;
        }
        path_ = chosen;
        setenv("ZTK2_DEVICES", path_.c_str(), 1);
        return true;
    }
    if (const char* inForce = std::getenv("ZTK2_DEVICES"); inForce && *inForce) {
        path_ = inForce;
        // Without needOne an inherited folder is only recorded, neither checked nor made.
        if (!needOne) return true;
        std::error_code error;
        fs::create_directories(path_, error);
        if (error || !fs::is_directory(path_)) {
            *problem = "cannot make the device map " + path_ + (error ? ": " + error.message() : "");
            return false;
        }
        return true;
    }
    if (!needOne) return true;
    std::string pattern = (fs::temp_directory_path() / "tarq-devices-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
    if (!mkdtemp(pattern.data())) {
        *problem = "cannot make a temporary device map";
        return false;
    }
    path_ = pattern;
    // Set only on this path, so a chosen or inherited folder is never deleted by the destructor.
    temporary_ = true;
    setenv("ZTK2_DEVICES", path_.c_str(), 1);
    return true;
}

}  // namespace tarq

namespace tarq {

bool DeviceMapDirectory::EnterForSession(const std::string& device, std::string* name, std::string* problem) {
    std::error_code error;
    const fs::path target = fs::canonical(device, error);
    if (error) {
        *problem = device + ": " + error.message();
        return false;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(path_, error)) {
        std::error_code ignored;
        // Both sides are canonical, so a device given through another symlink still matches its
        // entry. A dangling entry gives an empty path, which cannot equal target.
        if (entry.is_symlink(ignored) && fs::canonical(entry.path(), ignored) == target) {
            *name = entry.path().filename().string();
            return true;
        }
    }
    for (int number = 1; number < 256; ++number) {
        const fs::path link = fs::path(path_) / ("COM" + std::to_string(number));
        // Looks at the link itself, not at what it points to: a dangling COM1 counts as taken and
        // the search goes on to COM2.
        if (fs::symlink_status(link, error).type() != fs::file_type::not_found) continue;
        fs::create_symlink(device, link, error);
        if (error) {
            *problem = "cannot enter " + device + " in the device map " + path_ + ": " + error.message();
            return false;
        }
        // Only a link made here is recorded; an entry found by the search above returned earlier
        // and stays in the map.
        sessionLink_ = link.string();
        *name = link.filename().string();
        return true;
    }
    *problem = "the device map " + path_ + " has no free COM name";
    return false;
}

}  // namespace tarq
