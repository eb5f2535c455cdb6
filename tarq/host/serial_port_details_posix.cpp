// Serial ports described from sysfs: /sys/class/tty/NAME/device leads to the driver and, for a
// USB adapter, up to the USB device with its IDs and strings; /dev/serial/by-id holds the links
// udev keeps for each adapter, which stay the same when the kernel numbers devices differently.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "serial_devices.h"
#include "serial_port_details.h"
#include "serial_port_map.h"

namespace tarq {

namespace {

namespace fs = std::filesystem;

fs::path Canonical(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? fs::path() : resolved;
}

std::string Attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string value;
    std::getline(in, value);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r' || value.back() == '\n')) value.pop_back();
    return value;
}

bool IsWithin(const fs::path& path, const fs::path& directory) {
    const auto [end, ignored] = std::mismatch(directory.begin(), directory.end(), path.begin(), path.end());
    return end == directory.end();
}

void AddSysfsDetails(const fs::path& root, const fs::path& target, SerialPortDetails* port) {
    const fs::path sys = Canonical(root / "sys");
    const fs::path device = Canonical(root / "sys/class/tty" / target.filename() / "device");
    if (sys.empty() || device.empty()) return;
    port->driver = Canonical(device / "driver").filename().string();
    // The USB device is the first directory above the tty's device that carries USB IDs (the
    // interface for ACM, the interface's port for usb-serial adapters).
    for (fs::path at = device; IsWithin(at, sys) && at != sys; at = at.parent_path()) {
        std::error_code error;
        if (!fs::exists(at / "idVendor", error)) continue;
        port->vendorId = Attribute(at / "idVendor");
        port->productId = Attribute(at / "idProduct");
        port->manufacturer = Attribute(at / "manufacturer");
        port->product = Attribute(at / "product");
        port->serialNumber = Attribute(at / "serial");
        break;
    }
}

std::string StablePath(const fs::path& root, const fs::path& target) {
    std::vector<fs::path> links;
    std::error_code error;
    for (fs::directory_iterator it(root / "dev/serial/by-id", error); !error && it != fs::directory_iterator();
         it.increment(error))
        links.push_back(it->path());
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links)
        if (Canonical(link) == target) return link.string();
    return {};
}

void Describe(const fs::path& root, SerialPortDetails* port) {
    // A map entry may name the device through a by-id link: what counts is where it leads.
    const fs::path target = Canonical(port->device);
    if (target.empty()) {
        port->missing = true;
        return;
    }
    AddSysfsDetails(root, target, port);
    port->stablePath = StablePath(root, target);
}

void AddKernelDevice(void* context, const char*, const char* device) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(device);
}

}  // namespace

std::vector<SerialPortDetails> DescribeSerialPorts(const std::string& systemRoot) {
    const fs::path root = systemRoot.empty() ? fs::path("/") : fs::path(systemRoot);
    std::vector<SerialPortDetails> ports;
    std::set<fs::path> named;
    for (const auto& [name, device] : SerialPortMap()) {
        SerialPortDetails port;
        port.name = name;
        port.device = device;
        Describe(root, &port);
        named.insert(Canonical(device));
        ports.push_back(std::move(port));
    }
    std::vector<std::string> kernelDevices;
    PlatformListKernelSerialDevices((root / "sys/class/tty").c_str(), (root / "dev").c_str(), &AddKernelDevice,
                                    &kernelDevices);
    for (const std::string& device : kernelDevices) {
        const fs::path target = Canonical(device);
        if (named.count(target.empty() ? fs::path(device) : target)) continue;
        SerialPortDetails port;
        port.device = device;
        Describe(root, &port);
        ports.push_back(std::move(port));
    }
    return ports;
}

}  // namespace tarq
