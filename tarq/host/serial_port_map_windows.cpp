// The serial ports on Windows: HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, whose values are
// named after the devices and hold the port names (Wine fills it from its Ports key at start-up).
#include "serial_port_map.h"
#include "win32.h"

namespace tarq {

std::string SerialPortMapSource() { return "the registry's HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM"; }

std::vector<std::pair<std::string, std::string>> SerialPortMap() {
    std::vector<std::pair<std::string, std::string>> ports;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ports;
    for (DWORD index = 0;; ++index) {
        char device[256];
        BYTE name[256];
        DWORD deviceLength = sizeof device, nameLength = sizeof name - 1, type = 0;
        const LSTATUS status = RegEnumValueA(key, index, device, &deviceLength, nullptr, &type, name, &nameLength);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS || type != REG_SZ) continue;
        name[nameLength] = 0;
        ports.emplace_back(reinterpret_cast<const char*>(name), std::string(device, deviceLength));
    }
    RegCloseKey(key);
    return ports;
}

}  // namespace tarq
