// The program's version resource on Windows: compiled into Tarq64.exe from tarq.rc, so the
// library reads it from the program file as it reads the real host's. It cannot change at run
// time; tarq only claims the version it carries.
#include <vector>

#include "resources.h"
#include "win32.h"

namespace tarq {

namespace {

bool ReadOwnVersion(std::uint16_t version[4]) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return false;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) return false;
    std::vector<char> block(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!GetFileVersionInfoA(path, 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&info), &infoSize) || infoSize < sizeof *info)
        return false;
    version[0] = HIWORD(info->dwFileVersionMS);
    version[1] = LOWORD(info->dwFileVersionMS);
    version[2] = HIWORD(info->dwFileVersionLS);
    version[3] = LOWORD(info->dwFileVersionLS);
    return true;
}

}  // namespace

void SetProgramFileVersion(const std::uint16_t[4]) {}

bool CanSetProgramFileVersion(const std::uint16_t version[4]) {
    std::uint16_t own[4];
    if (!ReadOwnVersion(own)) return false;
    for (int i = 0; i < 4; ++i)
        if (own[i] != version[i]) return false;
    return true;
}

}  // namespace tarq
