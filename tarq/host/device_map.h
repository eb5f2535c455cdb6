// The device map the platform answers the registry from (ZTK2_DEVICES): chosen with
// --devices, or a temporary one made for virtual ports, set up before the library loads.
#pragma once

#include <string>

namespace tarq {

class DeviceMapDirectory {
public:
    DeviceMapDirectory() = default;
    ~DeviceMapDirectory();
    DeviceMapDirectory(const DeviceMapDirectory&) = delete;
    DeviceMapDirectory& operator=(const DeviceMapDirectory&) = delete;

    // `chosen` (from --devices, may be empty) becomes ZTK2_DEVICES, made if missing. With
    // `needOne` and no directory chosen here or in ZTK2_DEVICES, a temporary one is made and
    // removed again with this object. False with the reason when that fails.
    bool Prepare(const std::string& chosen, bool needOne, std::string* problem);
    // The directory in force; empty when the platform's default applies.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool temporary_ = false;
};

}  // namespace tarq
