// The session log's file.
#include "session_log.h"

#include <cerrno>
#include <cstring>

#include "host/append_file.h"

namespace tarq {

bool SessionLog::Start(const std::string& path, std::string* problem) {
    // Any log already open is closed first, so a failure to open the new path leaves no log
    // running.
    Stop();
    file_ = OpenForAppending(path, problem);
    if (!file_) return false;
    path_ = path;
    bytes_ = 0;
    return true;
}

bool SessionLog::Write(const std::string& shown, std::string* problem) {
    // With no log open there is nothing to do, and that counts as success, so callers need not ask
    // first.
    if (!file_ || shown.empty()) return true;
    std::string text;
    text.reserve(shown.size());
    // Turns CR LF into LF: "a\r\nb" is written as "a\nb". A CR with anything else after it, or at
    // the end of this text, is kept.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (!(shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n')) text += shown[i];
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        *problem = std::strerror(errno);
        // The reason is taken from errno before this call, which could change it. Clearing file_
        // afterwards makes later writes do nothing.
        std::fclose(file_);
        file_ = nullptr;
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
