// What the user is told when a transfer's file fails it, or a capture's file misses bytes the
// driver lost: one alert, titled as ZTK2's other errors, that names the file, gives the reason and
// says how many bytes got through; and, when quitting cuts a file send short, one line in the
// history that says as much.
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
// The port's device went away: `what` is the transfer ("Receiving into \"name\""), `words` the
// loss; a capture counts the bytes its file holds, and says why when the file could not take all
// that came before the loss (`unwritten`), a send counts those sent of `total`.
void AlertTransferStoppedByLoss(const char* what, const char* words, bool capture, std::int64_t done,
                                std::int64_t total, const FileFailure& unwritten = {});

// The line in the history that tells of a file send cut short by quitting: how much of the file
// went, or, when the line had not taken it all by the close (`drained` false), how much was
// handed to the port.
void NoteSendCutByQuit(const char* path, std::int64_t done, std::int64_t total, bool drained);

}  // namespace ztk
