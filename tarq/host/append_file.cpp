// Opening a file by its UTF-8 path for appending, by its wide path; a refusal in the user's words.
#include "host/append_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/file_kinds.h"
#include "win32.h"

namespace tarq {

std::FILE* OpenForAppending(const std::string& path, std::string* problem) {
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    std::vector<WCHAR> wide(static_cast<std::size_t>(units > 0 ? units : 1));
    if (path.empty() || units <= 0 ||
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), units) != units) {
        *problem = "not a file name this system can use";
        return nullptr;
    }
    static const WCHAR kAppend[] = {'a', 'b', 0};
    std::FILE* file = _wfopen(wide.data(), kAppend);
    if (file) return file;
    const int reason = errno;
    // The system's words for a FIFO, a device or a link in the file's place ("No such device or
    // address", "Too many levels of symbolic links") say nothing of what the user gave it.
    const std::string kind = OtherKindOfFile(path, false);
    *problem = kind.empty() ? std::strerror(reason) : NotARegularFileReason(kind);
    return nullptr;
}

}  // namespace tarq
