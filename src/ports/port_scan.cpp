// The registry scan behind the port list: the names registered under SERIALCOMM, each followed
// by ";", and the kept result of the scan that built the list.
#include <cstring>

#include "host/helpers.h"
#include "ports/port_list.h"
#include "win32.h"

namespace ztk {

void ScanPortNames(char* buffer, int length, int* count) {
    std::memset(buffer, 0, static_cast<std::size_t>(length) + 1);
    *count = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        char valueName[kRegistryTextSize];
        BYTE data[kRegistryTextSize];
        DWORD valueNameSize = sizeof valueName, dataSize = sizeof data, type = 0;
        if (RegEnumValueA(key, index, valueName, &valueNameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        // Registry data need not end in a NUL; never read past what was stored.
        const std::size_t dataLength =
            strnlen(reinterpret_cast<const char*>(data), dataSize < sizeof data ? dataSize : sizeof data - 1);
        const std::size_t used = std::strlen(buffer);
        if (used + dataLength < static_cast<std::size_t>(length)) {
            std::memcpy(buffer + used, data, dataLength);
            buffer[used + dataLength] = ';';
        }
        ++*count;
    }
    RegCloseKey(key);
}

int RegisteredPortCount() { return ports.scanCount; }

int GetPortNamesText(char* buffer, int length) {
    const std::size_t size = std::strlen(ports.scanText);
    if (size > static_cast<std::size_t>(length)) {
        buffer[0] = '\0';
        return kStringTooLong;
    }
    std::memcpy(buffer, ports.scanText, size + 1);
    return 0;
}

bool GetScannedPortName(int index, char* name) {
    if (index < 0 || index >= ports.scanCount) return false;
    const char* start = ports.scanText;
    for (int skipped = 0; skipped < index; ++skipped) {
        const char* separator = std::strchr(start, ';');
        if (!separator) return false;
        start = separator + 1;
    }
    const char* end = std::strchr(start, ';');
    if (!end) return false;
    std::size_t length = static_cast<std::size_t>(end - start);
    if (length > kPortNameSize - 1) length = kPortNameSize - 1;
    std::memcpy(name, start, length);
    name[length] = '\0';
    return true;
}

void ClearScanResult() {
    std::memset(ports.scanText, 0, sizeof ports.scanText);
    ports.scanCount = 0;
}

}  // namespace ztk
