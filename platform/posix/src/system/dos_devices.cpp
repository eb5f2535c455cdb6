// QueryDosDeviceA for port names: what device a COM name stands for, as Windows answers with
// \Device\Serial0. Here it is the device map's entry for the port (the link's target), which is
// what a user recognises when the library says which device went away.
#include <cstring>

#include "device_map.h"
#include "win32.h"

DWORD QueryDosDeviceA(LPCSTR deviceName, LPSTR targetPath, DWORD size) {
    platform::SerialDevice found;
    if (!deviceName || !platform::FindSerialDevice(deviceName, &found)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // A list of names, each ended by a NUL, the list by one more.
    const std::size_t length = found.device.size();
    if (!targetPath || length + 2 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(targetPath, found.device.c_str(), length + 1);
    targetPath[length + 1] = '\0';
    return static_cast<DWORD>(length + 2);
}
