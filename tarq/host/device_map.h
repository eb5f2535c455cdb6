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

    // `chosen` (from --devices, may be empty) becomes ZTK2_DEVICES; it must exist, since a
    // mistyped folder would otherwise give an empty port list without a word. With `needOne` and
    // no directory chosen here or in ZTK2_DEVICES, a temporary one is made and removed again with
    // this object. False with the reason when that fails.
    bool Prepare(const std::string& chosen, bool needOne, std::string* problem);
    // Enters a device (a path) in the map for this session, removed again with this object: under
    // the name the map already gives it, else the first free COMn. False with the reason.
    bool EnterForSession(const std::string& device, std::string* name, std::string* problem);
    // The directory in force; empty when the platform's default applies.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool temporary_ = false;
    std::string sessionLink_;
};

}  // namespace tarq
