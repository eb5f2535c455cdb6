// A session log: a file that gets what the terminal window shows, as the screen shows it (hex
// view and timestamps included), as PuTTY and tio log. Each piece is flushed as it comes, so a
// session that is killed loses nothing it showed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tarq {

class SessionLog {
public:
    SessionLog() = default;
    ~SessionLog() { Stop(); }
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Starts logging to the file, appending to what it holds; false with the system's reason.
    bool Start(const std::string& path, std::string* problem);
    // Shown text, with the screen's line ends as the file's ("\r\n" as "\n"). False with the
    // reason, and the bytes the file holds of the log, when the file refused it; the log has
    // then stopped.
    bool Write(const std::string& shown, std::string* problem);
    // Closes the file; false with the reason when the last bytes could not be written.
    bool Stop(std::string* problem = nullptr);

    bool Running() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }
    std::uint64_t Bytes() const { return bytes_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::uint64_t bytes_ = 0;
    std::uint64_t sizeAtStart_ = 0;  // what the file held before the log appended to it
};

}  // namespace tarq
