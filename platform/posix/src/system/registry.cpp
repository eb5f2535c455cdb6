// The one registry key the library reads, HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM,
// answered from the device map. As on Windows each value is named after the device object
// (here \Device\ and the device's file name) and its data is the port name; the key does not
// exist while no port is mapped.
#include <cstring>
#include <string>
#include <vector>

#include "device_map.h"
#include "handles.h"

namespace platform {
namespace {

constexpr const char* kSerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

struct RegistryValue {
    std::string name;
    std::string data;
};

// A snapshot of the map taken when the key is opened, so that an enumeration sees one list.
struct RegistryKey : HandleObject {
    std::vector<RegistryValue> values;
};

bool EqualNoCase(const char* a, const char* b) {
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    for (; *a && *b; ++a, ++b)
        if (upper(static_cast<unsigned char>(*a)) != upper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

std::string DeviceObjectName(const std::string& device) {
    const auto slash = device.find_last_of('/');
    return "\\Device\\" + (slash == std::string::npos ? device : device.substr(slash + 1));
}

}  // namespace
}  // namespace platform

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (key != HKEY_LOCAL_MACHINE || !subKey || !platform::EqualNoCase(subKey, platform::kSerialCommKey))
        return ERROR_FILE_NOT_FOUND;
    auto opened = std::make_unique<platform::RegistryKey>();
    for (const platform::SerialDevice& device : platform::ListSerialDevices())
        opened->values.push_back({platform::DeviceObjectName(device.device), device.name});
    if (opened->values.empty()) return ERROR_FILE_NOT_FOUND;
    *result = static_cast<HKEY>(platform::AddHandle(std::move(opened)));
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength, LPDWORD, LPDWORD type,
                      LPBYTE data, LPDWORD dataLength) {
    auto* opened = dynamic_cast<platform::RegistryKey*>(platform::FindHandle(key));
    if (!opened) return ERROR_INVALID_HANDLE;
    if (!valueName || !valueNameLength) return ERROR_INVALID_PARAMETER;
    if (index >= opened->values.size()) return ERROR_NO_MORE_ITEMS;
    const platform::RegistryValue& value = opened->values[index];
    // Lengths count the terminating NUL for the buffers, not in the name length answered.
    if (*valueNameLength < value.name.size() + 1) return ERROR_MORE_DATA;
    const DWORD dataSize = static_cast<DWORD>(value.data.size() + 1);
    if (data && (!dataLength || *dataLength < dataSize)) {
        if (dataLength) *dataLength = dataSize;
        return ERROR_MORE_DATA;
    }
    std::memcpy(valueName, value.name.c_str(), value.name.size() + 1);
    *valueNameLength = static_cast<DWORD>(value.name.size());
    if (type) *type = REG_SZ;
    if (data) std::memcpy(data, value.data.c_str(), dataSize);
    if (dataLength) *dataLength = dataSize;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    if (!dynamic_cast<platform::RegistryKey*>(platform::FindHandle(key))) return ERROR_INVALID_HANDLE;
    platform::CloseAndRemoveHandle(key);
    return ERROR_SUCCESS;
}
