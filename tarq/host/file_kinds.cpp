// Kinds of files in the user's words.
#include "host/file_kinds.h"

namespace tarq {

// Finds out what kind of thing stands at a path and puts it into words for messages, with PathOf
// passing the bytes on as char8_t so that the filesystem library reads them as UTF-8 on each
// platform.
std::filesystem::path PathOf(const std::string& path) { return std::u8string(path.begin(), path.end()); }

std::string OtherKindOfFile(const std::string& path, bool followLinks) {
    // With an error code the lookup does not throw; a missing path matches none of the cases below
    // and gives the empty answer.
    std::error_code error;
    const std::filesystem::file_status status =
        followLinks ? std::filesystem::status(PathOf(path), error) : std::filesystem::symlink_status(PathOf(path), error);
    switch (status.type()) {
        case std::filesystem::file_type::directory: return "a folder";
        case std::filesystem::file_type::fifo: return "a FIFO";
        case std::filesystem::file_type::character:
        case std::filesystem::file_type::block: return "a device";
        case std::filesystem::file_type::socket: return "a socket";
        case std::filesystem::file_type::symlink: return "a symbolic link";
        default: return {};
    }
}

std::string NotARegularFile(const std::string& path, const std::string& kind) {
    return path + " is " + kind + ", not a regular file";
}

std::string NotARegularFileReason(const std::string& kind) { return "it is " + kind + ", not a regular file"; }

}  // namespace tarq
