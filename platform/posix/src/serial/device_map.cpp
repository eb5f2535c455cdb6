// The device map: a directory of links named like ports, or the kernel's serial devices.
#include "device_map.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <string_view>

#include "os.h"
#include "serial_devices.h"

namespace platform {

namespace {

// Lists serial ports as names with device paths from one of two sources, then visits or searches
// that list. MapDirectory picks the source: a directory whose entries name the ports or, when it
// gives an empty string, the kernel's tty class, where ports get COM numbers by sorted position.
// Nothing is cached, so each listing or lookup reads the file system again, and a COM number can
// shift when devices come or go.
constexpr const char* kDefaultMapDirectory = "/.ztk2/devices";

bool Exists(const std::string& path) {
    struct stat info;
    return os::calls.stat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return os::calls.stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "" when the kernel's devices are in force.
std::string MapDirectory() {
    // The variable wins without a check: a missing directory gives an empty list, not the kernel's
    // devices, while an empty value selects the kernel's devices even if a map exists under HOME.
    if (const char* chosen = getenv("ZTK2_DEVICES")) return chosen;
    const char* home = getenv("HOME");
    if (!home || !*home) return {};
    std::string path = std::string(home) + kDefaultMapDirectory;
    return IsDirectory(path) ? path : std::string();
}

// Natural order: runs of digits compare by value, so COM2 comes before COM10.
bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
            std::string_view runA = a.substr(i, endA - i), runB = b.substr(j, endB - j);
            while (runA.size() > 1 && runA[0] == '0') runA.remove_prefix(1);
            while (runB.size() > 1 && runB[0] == '0') runB.remove_prefix(1);
            // With leading zeros gone, the longer run is the larger number, so nothing is
            // converted and nothing can overflow: for COM2 and COM10 the runs are 2 and 10, and
            // one digit against two decides.
            if (runA.size() != runB.size()) return runA.size() < runB.size();
            if (runA != runB) return runA < runB;
            i = endA;
            j = endB;
        } else {
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    // At least one side is used up here, so a prefix sorts first. Counting what remains, not the
    // total length, keeps COM01 and COM1 equivalent.
    return a.size() - i < b.size() - j;
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = os::calls.opendir(directory.c_str());
    if (!dir) return names;
    // The name test drops . and .. along with hidden entries; the order is whatever readdir gives,
    // so callers sort.
    while (dirent* entry = os::calls.readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    os::calls.closedir(dir);
    return names;
}

std::string LinkTarget(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t length = os::calls.readlink(path.c_str(), target, sizeof target - 1);
    // readlink fails on an entry that is not a link, which then stands as its own target. A
    // relative target is returned as stored.
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : path;
}

std::vector<SerialDevice> MappedDevices(const std::string& directory) {
    std::vector<SerialDevice> devices;
    for (const std::string& name : DirectoryEntries(directory)) {
        const std::string path = directory + "/" + name;
        // stat follows links, so a link to a directory is skipped, while a dangling link stays
        // listed.
        if (IsDirectory(path)) continue;
        devices.push_back({name, path, LinkTarget(path)});
    }
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return NaturalLess(a.name, b.name); });
    return devices;
}

std::string ReadSmallFile(const std::string& path) {
    const int fd = os::calls.open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[64];
    const ssize_t length = os::calls.read(fd, buffer, sizeof buffer);
    os::calls.close(fd);
    // Any trailing newline is kept; a failed read and an empty file both give an empty string.
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// UARTs first (the machine's own ports are COM1 and COM2 by custom), then adapters.
int KernelRank(const std::string& name) {
    if (name.rfind("ttyS", 0) == 0) return 0;
    if (name.rfind("ttyUSB", 0) == 0) return 1;
    if (name.rfind("ttyACM", 0) == 0) return 2;
    return 3;
}

// The strings belong to the list, which the callers here drop afterwards, so a visitor must copy
// what it wants to keep.
void Visit(const std::vector<SerialDevice>& devices, PlatformSerialDeviceVisitor visitor, void* context) {
    if (!visitor) return;
    for (const SerialDevice& device : devices) visitor(context, device.name.c_str(), device.device.c_str());
}

}  // namespace

std::vector<SerialDevice> KernelSerialDevices(const std::string& classDirectory, const std::string& devDirectory) {
    std::vector<std::string> found;
    for (const std::string& entry : DirectoryEntries(classDirectory)) {
        const std::string base = classDirectory + "/" + entry;
        // Virtual terminals, ptys and the console have no device behind them.
        if (!Exists(base + "/device")) continue;
        // A serial-core port reports its UART type; 0 is a slot with no chip (the ttyS
        // placeholders), and opening one would only fail.
        const std::string type = ReadSmallFile(base + "/type");
        // A port with no readable type is kept. For the text 0 and a newline, atoi stops at the
        // newline and gives 0, so that entry is dropped.
        if (!type.empty() && std::atoi(type.c_str()) == 0) continue;
        found.push_back(entry);
    }
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        const int rankA = KernelRank(a), rankB = KernelRank(b);
        return rankA != rankB ? rankA < rankB : NaturalLess(a, b);
    });
    std::vector<SerialDevice> devices;
    for (const std::string& entry : found) {
        const std::string path = devDirectory + "/" + entry;
        // Numbers follow the sorted position, so gaps close: ttyS0, ttyS4 and ttyUSB0 become COM1,
        // COM2 and COM3.
        devices.push_back({"COM" + std::to_string(devices.size() + 1), path, path});
    }
    return devices;
}

std::vector<SerialDevice> ListSerialDevices() {
    const std::string directory = MapDirectory();
    if (!directory.empty()) return MappedDevices(directory);
    return KernelSerialDevices("/sys/class/tty", "/dev");
}

bool FindSerialDevice(const char* name, SerialDevice* found) {
    // Folds ASCII letters only, whatever the locale.
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    for (SerialDevice& device : ListSerialDevices()) {
        const char* a = device.name.c_str();
        const char* b = name;
        while (*a && upper(static_cast<unsigned char>(*a)) == upper(static_cast<unsigned char>(*b))) ++a, ++b;
        // Both strings must end together, or COM1 would match a request for COM10.
        if (*a == '\0' && *b == '\0') {
            *found = std::move(device);
            return true;
        }
    }
    return false;
}

}  // namespace platform

void PlatformListSerialDevices(PlatformSerialDeviceVisitor visitor, void* context) {
    platform::Visit(platform::ListSerialDevices(), visitor, context);
}

void PlatformListKernelSerialDevices(const char* classDirectory, const char* devDirectory,
                                     PlatformSerialDeviceVisitor visitor, void* context) {
    platform::Visit(platform::KernelSerialDevices(classDirectory, devDirectory), visitor, context);
}
