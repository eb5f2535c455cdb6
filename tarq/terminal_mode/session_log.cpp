// The session log's file.
#include "session_log.h"

#include <cerrno>
#include <cstring>

#include "host/append_file.h"
#include "host/file_kinds.h"

namespace tarq {

namespace {

std::uint64_t FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(PathOf(path), error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

}  // namespace

bool SessionLog::Start(const std::string& path, std::string* problem) {
    Stop();
    file_ = OpenForAppending(path, problem);
    if (!file_) return false;
    path_ = path;
    bytes_ = 0;
    sizeAtStart_ = FileSize(path);
    return true;
}

bool SessionLog::Write(const std::string& shown, std::string* problem) {
    if (!file_ || shown.empty()) return true;
    std::string text;
    text.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (!(shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n')) text += shown[i];
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        const std::string reason = std::strerror(errno);
        std::fclose(file_);
        file_ = nullptr;
        // A write cut short (a full disk) may have put part of the text in: the file's own
        // growth is what it holds of this log, as a capture's alert counts its file.
        const std::uint64_t size = FileSize(path_);
        if (size >= sizeAtStart_ + bytes_) bytes_ = size - sizeAtStart_;
        *problem = reason + ". The file holds the " + std::to_string(bytes_) + (bytes_ == 1 ? " byte" : " bytes") +
                   " written to it.";
        return false;
    }
    bytes_ += text.size();
    return true;
}

bool SessionLog::Stop(std::string* problem) {
    if (!file_) return true;
    const bool closed = std::fclose(file_) == 0;
    if (!closed && problem) *problem = std::strerror(errno);
    file_ = nullptr;
    return closed;
}

}  // namespace tarq
