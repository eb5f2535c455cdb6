// Opening a file by its UTF-8 path for appending, by its wide path; a refusal in the user's words.
#include "host/append_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "host/file_kinds.h"
#include "host/whole_files.h"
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

bool AppendFileTo(const std::string& from, const std::string& to, std::uint64_t* bytes, std::string* problem) {
    std::optional<std::string> content;
    if (!ReadWholeFile(from, &content, problem)) return false;
    if (!content) {
        *problem = from + " is not there";
        return false;
    }
    std::FILE* file = OpenForAppending(to, problem);
    if (!file) return false;
    const bool written = std::fwrite(content->data(), 1, content->size(), file) == content->size();
    const int error = errno;
    if (std::fclose(file) != 0 || !written) {
        *problem = std::strerror(written ? errno : error);
        return false;
    }
    *bytes = content->size();
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(from), ignored);
    return true;
}

}  // namespace tarq
