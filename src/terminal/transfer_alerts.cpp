// Transfer failure alerts. The path can be as long as a path buffer, so the text is built to
// fit it whole rather than cut to an ordinary alert's size: the file's name is the point.
#include "terminal/transfer_alerts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "host/host_calls.h"
#include "terminal/transfer_files.h"

namespace ztk {

namespace {

// The system's own reason wins. Without one, an early end gets words of its own, and any other
// code shows as a bare number: a failed write with no errno reads "error 604".
std::string Reason(const FileFailure& failure) {
    if (failure.systemError != 0) return std::strerror(failure.systemError);
    if (failure.code == kFileEndedEarly) return "it ended early: it has been made shorter since the sending began";
    return "error " + std::to_string(failure.code);
}

std::string Count(std::int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

// With no file trouble and nothing lost there is no alert. EndTransfer counts on that, since it
// calls here at every ending, even a StopTransfer with nothing running. The switch has no default,
// so a new FileTrouble needs its own case or its alert comes up without text.
void AlertTransferFailure(const FileFailure& failure, const char* path, std::int64_t done, std::int64_t total,
                          const std::string& lostOnTheLine) {
    const std::string file = std::string("\"") + path + "\"";
    std::string text;
    switch (failure.trouble) {
        case FileTrouble::kNone:
            if (lostOnTheLine.empty()) return;
            text = "Receiving into " + file + " has ended. It holds the " + Count(done) +
                   " that arrived, but not all that was sent.";
            break;
        case FileTrouble::kWriteFailed:
            text = "Receiving into " + file + " has stopped: the file could not be written (" + Reason(failure) +
                   "). It holds the " + Count(done) + " written to it; what arrives now shows in the window.";
            break;
        case FileTrouble::kCloseFailed:
            text = "Receiving into " + file + " has ended, but the file could not be closed (" + Reason(failure) +
                   "): of the " + Count(done) + " written to it, some may be missing.";
            break;
        case FileTrouble::kReadFailed:
            // SendFileStep reads only once the previous chunk has gone, so `done` holds no bytes
            // still in flight. With 512 and 2048 this reads "512 of its 2048 bytes were sent."
            text = "Sending " + file + " has stopped: the file could not be read (" + Reason(failure) + "). " +
                   std::to_string(done) + " of its " + Count(total) + " were sent.";
            break;
    }
    if (!lostOnTheLine.empty()) text += " " + lostOnTheLine;
    AlertError(text.c_str());
}

// `drained` matters even when the whole file was handed over: `done` then equals `total`, yet the
// line may not have taken it all.
void NoteSendCutByQuit(const char* path, std::int64_t done, std::int64_t total, bool drained) {
    const std::string text = std::string("ZTK2: sending \"") + path + "\" stopped as Tarq quit: " + std::to_string(done) +
                             " of its " + Count(total) +
                             (drained ? " were sent.\r" : " were handed to the port; the line had not taken them all.\r");
    PrintNotice(text.c_str());
}

void AlertTransferStoppedByLoss(const char* what, const char* words, bool capture, std::int64_t done,
                                std::int64_t total, const FileFailure& unwritten) {
    // Only a space follows `words`, so it must bring its own full stop.
    std::string text = std::string(what) + " has stopped: " + words + " ";
    // `done` already includes what the last write managed: 1000 bytes captured, then 200 of 300
    // buffered ones written, gives 1200. A send ignores `unwritten`.
    if (capture && unwritten.trouble != FileTrouble::kNone)
        text += "The file holds the " + Count(done) + " written to it; the rest of what came before could not be "
                "written (" + Reason(unwritten) + ").";
    else if (capture)
        text += "The file holds the " + Count(done) + " received before.";
    else
        text += std::to_string(done) + " of its " + Count(total) + " were sent.";
    AlertError(text.c_str());
}

}  // namespace ztk
