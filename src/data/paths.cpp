// Path preparation. The host decides what its path form becomes (host call 172); the text
// conversion is the system's, so that a name reaches the file calls exactly as Windows reads it.
#include "data/paths.h"

#include <cstring>

#include "host/kit.h"

namespace ztk {

int PathToSystemForm(const char* path, char* systemPath) {
    const std::size_t length = std::strlen(path);
    if (length > static_cast<std::size_t>(kLongestPath)) return kPathTooLong;
    if (systemPath != path) std::memmove(systemPath, path, length + 1);
    return static_cast<int>(Call(zep::kCallGetPathToSystemForm, systemPath));
}

int WidenUtf8Text(const char* text, std::int32_t size, WCHAR* wide) {
    const int units = size / 2;
    // Asked for no units at all, the system would answer the length needed, not convert.
    if (units < 1) return kTextNotConverted;
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, units) == 0) {
        wide[0] = 0;
        return kTextNotConverted;
    }
    return 0;
}

int PlainFileExists(const char* path) {
    char systemPath[kLongestPath + 1];
    if (const int error = PathToSystemForm(path, systemPath)) return error;
    WCHAR wide[kWidePathSize / 2];
    if (const int error = WidenUtf8Text(systemPath, kWidePathSize, wide)) return error;
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}

}  // namespace ztk
