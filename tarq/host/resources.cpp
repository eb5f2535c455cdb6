// A VS_VERSIONINFO block laid out as Windows lays it out, in the program's resource directory.
#include "resources.h"

#include <cstring>

#include "platform_resources.h"
#include "win32.h"

namespace tarq {
namespace {

// wLength, wValueLength, wType, L"VS_VERSION_INFO" with its NUL, padding, VS_FIXEDFILEINFO.
constexpr char16_t kKey[] = u"VS_VERSION_INFO";
constexpr std::size_t kHeader = 6;
constexpr std::size_t kValueOffset = (kHeader + sizeof kKey + 3) & ~std::size_t{3};
constexpr std::size_t kBlockSize = kValueOffset + sizeof(VS_FIXEDFILEINFO);
static_assert(kValueOffset == 40 && kBlockSize == 92);

unsigned char versionBlock[kBlockSize];
PlatformResource entries[] = {{RT_VERSION, 1, versionBlock, kBlockSize}};

}  // namespace

void SetProgramFileVersion(const std::uint16_t version[4]) {
    std::memset(versionBlock, 0, sizeof versionBlock);
    const WORD header[3] = {static_cast<WORD>(kBlockSize), static_cast<WORD>(sizeof(VS_FIXEDFILEINFO)), 0};
    std::memcpy(versionBlock, header, sizeof header);
    std::memcpy(versionBlock + kHeader, kKey, sizeof kKey);
    VS_FIXEDFILEINFO info{};
    info.dwSignature = VS_FFI_SIGNATURE;
    info.dwStrucVersion = VS_FFI_STRUCVERSION;
    info.dwFileVersionMS = static_cast<DWORD>(version[0]) << 16 | version[1];
    info.dwFileVersionLS = static_cast<DWORD>(version[2]) << 16 | version[3];
    info.dwProductVersionMS = info.dwFileVersionMS;
    info.dwProductVersionLS = info.dwFileVersionLS;
    std::memcpy(versionBlock + kValueOffset, &info, sizeof info);
}

}  // namespace tarq

extern "C" __attribute__((visibility("default"))) const PlatformResourceDirectory PLATFORM_RESOURCE_DIRECTORY = {
    1, tarq::entries};
