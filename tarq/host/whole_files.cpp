// Files read whole and replaced whole: the new bytes go to a temporary file in the same directory,
// which is then renamed over the old one, so that a session that dies while writing leaves the
// old file intact.
#include "whole_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tarq {

bool ReadWholeFile(const std::string& path, std::optional<std::string>* bytes, std::string* problem) {
    bytes->reset();
    // A device or a pipe could keep the reader waiting for ever: only regular files are read.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    if (status.type() != std::filesystem::file_type::regular) {
        *problem = "cannot read " + path + ": " + (error ? error.message() : std::string("not a regular file"));
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (errno == ENOENT) return true;
        *problem = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string content;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *problem = "cannot read " + path;
        return false;
    }
    *bytes = std::move(content);
    return true;
}

bool ReplaceWholeFile(const std::string& path, const std::string& bytes, std::string* problem) {
    const std::filesystem::path file(path);
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        *problem = "cannot make " + file.parent_path().string() + ": " + error.message();
        return false;
    }
    const std::string temporary = path + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            *problem = "cannot write " + temporary;
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::filesystem::rename(temporary, file, error);
    if (error) {
        *problem = "cannot replace " + path + ": " + error.message();
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace tarq
