// Serial ports described from sysfs: /sys/class/tty/NAME/device leads to the driver and, for a
// USB adapter, up to the USB device with its IDs and strings; /dev/serial/by-id holds the links
// udev keeps for each adapter, which stay the same when the kernel numbers devices differently.
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

// The pseudo-terminal slaves (majors 136 to 143, and 3 for the old BSD ones) have no sysfs entry.
bool IsPseudoTerminalMajor(unsigned deviceMajor) { return (deviceMajor >= 136 && deviceMajor <= 143) || deviceMajor == 3; }

// What the target is when it is no serial device: any file that is not a character device, or
// a character device whose sysfs class is not tty (/dev/null is "mem"). Only looked at: opening
// a device to ask can change its state, and a FIFO can keep the opener waiting.
std::string OtherThanSerial(const fs::path& root, const fs::path& target) {
    struct stat status {};
    if (stat(target.c_str(), &status) != 0) return {};
    if (S_ISREG(status.st_mode)) return "a regular file";
    if (S_ISDIR(status.st_mode)) return "a folder";
    if (S_ISFIFO(status.st_mode)) return "a FIFO";
    if (S_ISSOCK(status.st_mode)) return "a socket";
    if (S_ISBLK(status.st_mode)) return "a block device";
    if (!S_ISCHR(status.st_mode) || IsPseudoTerminalMajor(major(status.st_rdev))) return {};
    const std::string number = std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev));
    const std::string subsystem = Canonical(root / "sys/dev/char" / number / "subsystem").filename().string();
    return subsystem.empty() || subsystem == "tty" ? std::string() : "a " + subsystem + " device";
}

void Describe(const fs::path& root, SerialPortDetails* port) {
    // A map entry may name the device through a by-id link: what counts is where it leads.
    const fs::path target = Canonical(port->device);
    if (target.empty()) {
        port->missing = true;
        return;
    }
    port->notSerial = OtherThanSerial(root, target);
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
