// Serial ports described on Windows: the registry's port list, each port matched by its name to
// the Ports class of the system's device list (SetupAPI), which gives the name Device Manager
// shows ("USB Serial Port (COM5)"), the maker, the driver's service and the USB IDs.
#include <map>

#include "serial_port_details.h"
#include "serial_port_map.h"
#include "win32.h"

#include <setupapi.h>

namespace tarq {

namespace {

// The Ports (COM & LPT) device class.
const GUID kPortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// Gives an empty string when the device lacks the property or its value needs more than the 511
// bytes offered, so a missing detail leaves one field blank and the device stays listed.
std::string Property(HDEVINFO devices, SP_DEVINFO_DATA* device, DWORD property) {
    char text[512];
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(devices, device, property, &type, reinterpret_cast<BYTE*>(text),
                                           sizeof text - 1, nullptr))
        return {};
    text[sizeof text - 1] = 0;
    return text;  // a multi-string's first string
}

// The name is kept in the device's own registry key. An empty result means no key, no REG_SZ value
// or a name too long for the buffer, and DeviceList then skips the device.
std::string PortName(HDEVINFO devices, SP_DEVINFO_DATA* device) {
    HKEY key = SetupDiOpenDevRegKey(devices, device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return {};
    char name[64];
    DWORD size = sizeof name - 1, type = 0;
    const bool read = RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
                          ERROR_SUCCESS && type == REG_SZ;
    RegCloseKey(key);
    if (!read) return {};
    // A registry string may be stored without its terminator. The call sets size to the bytes
    // read, at most 63, so this index stays inside the array.
    name[size] = 0;
    return name;
}

// "USB\VID_0403&PID_6001&REV_0600" -> 0403, 6001.
void AddUsbIds(const std::string& hardwareId, SerialPortDetails* port) {
    // In the example above VID_ is at offset 4, so the four characters from 8 are taken; PID_ is
    // at 13, giving those from 17. An ID without these marks leaves the fields empty.
    const auto vendor = hardwareId.find("VID_");
    const auto product = hardwareId.find("PID_");
    if (vendor != std::string::npos) port->vendorId = hardwareId.substr(vendor + 4, 4);
    if (product != std::string::npos) port->productId = hardwareId.substr(product + 4, 4);
}

std::map<std::string, SerialPortDetails> DeviceList() {
    std::map<std::string, SerialPortDetails> found;
    HDEVINFO devices = SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return found;
    SP_DEVINFO_DATA device{};
    // SetupAPI checks this size and refuses the structure if it is not set before the first call.
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        const std::string name = PortName(devices, &device);
        if (name.empty()) continue;
        SerialPortDetails& port = found[name];
        port.friendlyName = Property(devices, &device, SPDRP_FRIENDLYNAME);
        port.manufacturer = Property(devices, &device, SPDRP_MFG);
        port.driver = Property(devices, &device, SPDRP_SERVICE);
        AddUsbIds(Property(devices, &device, SPDRP_HARDWAREID), &port);
    }
    SetupDiDestroyDeviceInfoList(devices);
    return found;
}

}  // namespace

std::vector<SerialPortDetails> DescribeSerialPorts(const std::string&) {
    // The registry's list decides which ports appear and in what order; a device found only here
    // is left out, and a port without a matching device keeps just its name and path.
    const std::map<std::string, SerialPortDetails> known = DeviceList();
    std::vector<SerialPortDetails> ports;
    for (const auto& [name, device] : SerialPortMap()) {
        const auto found = known.find(name);
        SerialPortDetails port = found == known.end() ? SerialPortDetails{} : found->second;
        port.name = name;
        port.device = device;
        ports.push_back(std::move(port));
    }
    return ports;
}

}  // namespace tarq
