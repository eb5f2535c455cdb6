// What the user is told when a transfer's file fails it, or a capture's file misses bytes the
// driver lost: one alert, titled as ZTK2's other errors, that names the file, gives the reason and
// says how many bytes got through.
#pragma once

#include <cstdint>
#include <string>

namespace ztk {

enum class FileTrouble {
    kNone,
    kWriteFailed,  // capturing: fewer bytes reached the file than were given to it
    kCloseFailed,  // capturing: closing the file failed, which may have lost what it held
    kReadFailed,   // sending: the file could not be read as far as its length said
};

// Why, for the alert: the trouble, the system's error number (0 when it gave none) and the host
// code of the file layer's answer.
struct FileFailure {
    FileTrouble trouble = FileTrouble::kNone;
    int systemError = 0;
    int code = 0;
};

// `done` is the bytes written (capturing) or sent (sending), `total` the file's length when the
// send began; `lostOnTheLine`, when not empty, says that a capture lost received bytes and what
// to do about it (OverrunText).
void AlertTransferFailure(const FileFailure& failure, const char* path, std::int64_t done, std::int64_t total,
                          const std::string& lostOnTheLine = {});

}  // namespace ztk
