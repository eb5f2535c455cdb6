// What stands at a path when it is no regular file, in the words a user knows ("a FIFO", "a
// folder"): for refusing it by name before a system call refuses it with words of its own.
#pragma once

#include <filesystem>
#include <string>

namespace tarq {

// Paths are UTF-8 on every system.
std::filesystem::path PathOf(const std::string& path);

// "a folder", "a FIFO", "a device" or "a socket", and "a symbolic link" when links are not
// followed; empty for a regular file or nothing at all. Only a look: opening a FIFO or a device
// could wait for ever.
std::string OtherKindOfFile(const std::string& path, bool followLinks = true);

// "PATH is a FIFO, not a regular file", and as a reason behind the path: "it is a FIFO, not a
// regular file".
std::string NotARegularFile(const std::string& path, const std::string& kind);
std::string NotARegularFileReason(const std::string& kind);

}  // namespace tarq
