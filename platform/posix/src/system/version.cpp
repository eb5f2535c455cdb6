// Version information read from a module's VS_VERSIONINFO resource (type RT_VERSION, id 1),
// a block laid out exactly as on Windows.
#include <cstring>

#include "modules.h"

namespace {

constexpr std::uint32_t kVersionResourceId = 1;

// The version resource of the loaded module whose file is `fileName`. Only loaded modules are
// read: a version made at run time (the host's) exists only in memory.
const PlatformResourceEntry* VersionResource(LPCSTR fileName) {
    platform::LoadedObject object;
    if (!fileName || !*fileName || !platform::ObjectOfFile(fileName, &object)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    const PlatformResourceEntry* entry =
        platform::FindEntry(object, RT_VERSION, MAKEINTRESOURCEA(kVersionResourceId), &error);
    if (!entry) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return entry;
}

std::size_t AlignTo4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
    if (handle) *handle = 0;
    const PlatformResourceEntry* resource = VersionResource(fileName);
    return resource ? resource->size : 0;
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD length, LPVOID data) {
    const PlatformResourceEntry* resource = VersionResource(fileName);
    if (!resource) return FALSE;
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memcpy(data, platform::EntryData(resource), length < resource->size ? length : resource->size);
    return TRUE;
}

// Only the root block ("\") is answered: the fixed file information after the header and key.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
    if (!block || !subBlock || std::strcmp(subBlock, "\\") != 0) return FALSE;
    const auto* bytes = static_cast<const unsigned char*>(block);
    WORD totalLength, valueLength;
    std::memcpy(&totalLength, bytes, 2);
    std::memcpy(&valueLength, bytes + 2, 2);
    std::size_t offset = 6;  // wLength, wValueLength, wType
    while (offset + 1 < totalLength && (bytes[offset] | bytes[offset + 1]) != 0) offset += 2;
    offset = AlignTo4(offset + 2);
    if (valueLength < sizeof(VS_FIXEDFILEINFO) || offset + valueLength > totalLength) return FALSE;
    DWORD signature;
    std::memcpy(&signature, bytes + offset, 4);
    if (signature != VS_FFI_SIGNATURE) return FALSE;
    *buffer = const_cast<unsigned char*>(bytes + offset);
    *length = valueLength;
    return TRUE;
}
