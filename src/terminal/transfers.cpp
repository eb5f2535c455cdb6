// Terminal transfers. Every step returns at once: a chunk's write is started in one idle message
// and only looked at in the next, so the host never waits for the line. While sending, nothing
// is read: what arrives waits in the port, and the window shows it once the send has ended or
// been stopped (the instrument's answers to a file of commands, say). Captured bytes go to the
// file exactly as they came, and leave the port's input only once the file has them: a capture
// that fails or stops leaves the rest to the window, so that no byte falls between the two.
#include "terminal/transfers.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/extension.h"
#include "host/alerts.h"
#include "host/helpers.h"
#include "host/host_calls.h"
#include "host/memory.h"
#include "ports/port_io.h"
#include "ports/port_list.h"
#include "ports/port_loss.h"
#include "terminal/terminal_window.h"
#include "terminal/transfer_alerts.h"
#include "terminal/transfer_files.h"

namespace ztk {

TransferState transfers;

namespace {

constexpr const char* kFileFilter = "Text Files (*.txt):*.txt;All Files (*.*):.*;";
constexpr int kFileErrorEntry = 8;  // "Error opening file"

// "Error opening file", and below it the file and the system's reason, in the box itself.
void AlertFileError(const char* path) {
    const int savedErrno = errno;
    char text[256] = {};  // a string list entry's size
    GetZEPIndString(text, kMenuList, kFileErrorEntry);
    std::string alert = text;
    alert += "\r\r";
    alert += path;
    char reason[512] = {};
    if (const unsigned long error = LastFileSystemError())
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason,
                       sizeof reason, nullptr);
    if (!reason[0] && savedErrno) std::snprintf(reason, sizeof reason, "%s", std::strerror(savedErrno));
    std::string why = reason;
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ')) why.pop_back();
    if (!why.empty()) alert += "\r" + why;
    AlertError(alert.c_str());
}

// The terminal port, ready (opened, with an alert when it cannot be) and with no transfer
// running; else null.
PortRecord* PortForNewTransfer() {
    PortRecord* port = nullptr;
    if (MakeTerminalPortReady(1, &port) != 0 || !port || port->transfer != kNoTransfer) return nullptr;
    return port;
}

// Closes the file and releases the text: 0, or the system's reason when the file's close failed.
int ReleaseTransferData() {
    int closeFailure = 0;
    if (transfers.file) {
        errno = 0;
        if (CloseFile(transfers.file) != 0) closeFailure = errno != 0 ? errno : EIO;
        transfers.file = nullptr;
    }
    if (transfers.text) {
        DisposeHandle(transfers.text);
        transfers.text = nullptr;
    }
    transfers.kind = kNoTransfer;
    return closeFailure;
}

void NoteTransferEnd(int kind, bool stopped);

// The transfer's file, quoted, and its counts, as its alerts, status and history line give them.
struct TransferWords {
    std::string file;
    std::string done;
    std::string total;
};

TransferWords CurrentTransferWords() {
    return {std::string("\"") + transfers.path + "\"", std::to_string(transfers.doneCount),
            std::to_string(transfers.doneCount + transfers.remainingCount)};
}

// Stops the transfer, then tells the user what failed it, that its capture's file could not be
// closed, or that the capture lost bytes on the line, in one alert. `told`: the caller says why it
// ended in an alert of its own, which gives the count.
void EndTransfer(FileFailure failure, bool told = false) {
    const int kind = transfers.kind;
    if (PortRecord* terminal = GetTerminalPort()) terminal->lastReceived = 0;
    const PortRecord* capturing = nullptr;
    for (PortRecord* port = ports.list; port; port = port->next) {
        if (port->transfer == kNoTransfer) continue;
        if (port->transfer == kReceivingFile) capturing = port;
        if (port->isOpen && port->transfer == kReceivingFile) {
            // What has come and is not in the file yet shows in the window, as what comes next;
            // bytes the driver lost in the capture's last moments count against its file too.
            LookForLostBytes(port);
            ClearErrorFlags(port);
        } else if (port->isOpen) {
            // Also ends the write of a chunk in flight, before its buffer can be reused.
            CancelPortOutput(port);
            ClearErrorFlags(port);
        }
        port->transfer = kNoTransfer;
    }
    const int closeFailure = ReleaseTransferData();
    if (kind == kReceivingFile && closeFailure != 0 && failure.trouble == FileTrouble::kNone)
        failure = {FileTrouble::kCloseFailed, closeFailure, kFileNotClosed};
    RefreshStatusArea();
    // A failure's alert gives the count; an ending the user chose gets it in the history.
    if (failure.trouble == FileTrouble::kNone && !told) NoteTransferEnd(kind, true);
    const std::string lost = kind == kReceivingFile && transfers.bytesLost && capturing ? OverrunText(capturing) : "";
    transfers.bytesLost = false;
    AlertTransferFailure(failure, transfers.path, transfers.doneCount, transfers.doneCount + transfers.remainingCount,
                         lost);
}

// One line in the history when a file transfer ends or is stopped: the file and its count. A
// stopped send's last chunk may have been cut off on its way out, so its count is what was
// handed to the port.
void NoteTransferEnd(int kind, bool stopped) {
    const auto [file, done, total] = CurrentTransferWords();
    std::string text;
    if (kind == kSendingFile && stopped)
        text = "ZTK2: sending " + file + " stopped after " + done + " of " + total + " bytes were handed to the port.";
    else if (kind == kSendingFile)
        text = "ZTK2: sending " + file + " ended: " + done + " bytes sent.";
    else if (kind == kReceivingFile)
        text = "ZTK2: receiving into " + file + " " + (stopped ? "stopped" : "ended") + ": " + done + " bytes written.";
    if (!text.empty()) PrintNotice((text + "\r").c_str());
}

void StopAndReport(PortRecord* port, int error) {
    // A device that went away is told by the terminal's watch, with the transfer it stops.
    if (port->deviceState != kDevicePresent) return;
    StopTransfer();
    ReportError(error);
}

// 1 when the chunk written before has gone (or none was), 0 while it is still going or when
// its failure stopped the transfer.
int PreviousChunkDone(PortRecord* port) {
    int done = 0;
    if (const int error = PollWrite(port, &done)) {
        StopAndReport(port, error);
        return 0;
    }
    return done;
}

void StartChunk(PortRecord* port, int n) {
    if (const int error = StartWrite(port, transfers.chunk, static_cast<std::uint64_t>(n))) {
        StopAndReport(port, error);
        return;
    }
    transfers.doneCount += n;
    transfers.remainingCount -= n;
    RefreshStatusArea();
}

int NextChunkSize() {
    return static_cast<int>(std::min<std::int64_t>(transfers.remainingCount, kTransferChunk));
}

// The file is sent. What came in meanwhile stays, for the window to show next, and so does the
// end of the file: purging the output as a stop does would throw away the last chunks still on
// their way out. `told`: the end was already said in words of its own (a send that quitting cut
// short), so the usual line would only repeat it.
void EndFileSend(PortRecord* port, bool told = false) {
    port->lastReceived = 0;
    ClearErrorFlags(port);
    port->transfer = kNoTransfer;
    ReleaseTransferData();  // read only: its close has nothing to lose
    RefreshStatusArea();
    if (!told) NoteTransferEnd(kSendingFile, false);
}

void SendFileStep(PortRecord* port) {
    if (!PreviousChunkDone(port)) return;
    if (transfers.remainingCount <= 0 || !transfers.file) {
        EndFileSend(port);
        return;
    }
    const int n = NextChunkSize();
    errno = 0;
    // A file made shorter (or unreadable) since the send began would otherwise just stop, as if
    // it had all gone out.
    if (const int error = ReadFileBytes(transfers.file, transfers.chunk, static_cast<std::uint64_t>(n))) {
        EndTransfer({FileTrouble::kReadFailed, error == kFileEndedEarly ? 0 : errno, error});
        return;
    }
    StartChunk(port, n);
}

// Up to `most` of the port's buffered input into the capture's file: what the file took leaves
// the input and counts; the rest stays. The failure, if the file took less.
FileFailure CaptureBufferedInput(PortRecord* port, std::uint64_t most) {
    std::size_t held = 0;
    const char* received = BufferedInput(port, &held);
    const std::uint64_t n = std::min<std::uint64_t>(held, most);
    if (n == 0) return {};
    std::uint64_t written = 0;
    errno = 0;
    const int error = WriteFileBytes(transfers.file, received, n, &written);
    const int reason = errno;
    TakeBufferedInput(port, static_cast<std::size_t>(written));
    transfers.doneCount += static_cast<std::int64_t>(written);
    transfers.remainingCount += static_cast<std::int64_t>(written);
    if (written > 0) RefreshStatusArea();
    if (error) return {FileTrouble::kWriteFailed, reason, error};
    return {};
}

void ReceiveFileStep(PortRecord* port) {
    if (ReadAvailable(port) <= 0) return;
    if (!transfers.file) {
        StopTransfer();
        return;
    }
    // A full disk, say: the file keeps what it took, the window shows the rest.
    const FileFailure failure = CaptureBufferedInput(port, kTransferChunk);
    if (failure.trouble != FileTrouble::kNone) EndTransfer(failure);
}

void SendTextStep(PortRecord* port) {
    if (!PreviousChunkDone(port)) return;
    if (!transfers.text) {
        StopTransfer();
        return;
    }
    if (transfers.remainingCount <= 0) {
        // The last chunk has gone; unlike a file send, what came in meanwhile stays.
        ReleaseTransferData();
        port->transfer = kNoTransfer;
        return;
    }
    const int n = NextChunkSize();
    std::memcpy(transfers.chunk, *transfers.text + transfers.doneCount, static_cast<std::size_t>(n));
    StartChunk(port, n);
}

}  // namespace

void StartSendingFile() {
    PortRecord* port = PortForNewTransfer();
    if (!port) return;
    char path[kPathBufferSize];
    if (HostOpenFileDialog("Choose file to send", kFileFilter, &transfers.openFilterIndex, path) != 0) return;
    StopTransfer();  // whatever an earlier transfer may have left behind
    transfers.doneCount = 0;
    std::FILE* file = nullptr;
    if (OpenFileForReading(path, &file) != 0) {
        AlertFileError(path);
        return;
    }
    std::int64_t length = 0;
    if (GetFileLength(file, &length) != 0) {
        CloseFile(file);
        AlertFileError(path);
        return;
    }
    transfers.file = file;
    transfers.kind = kSendingFile;
    std::memcpy(transfers.path, path, sizeof transfers.path);
    transfers.remainingCount = length;
    port->lastReceived = 0;
    port->transfer = kSendingFile;
    RefreshStatusArea();
}

void StartReceivingFile() {
    PortRecord* port = PortForNewTransfer();
    if (!port) return;
    char path[kPathBufferSize];
    if (HostSaveFileDialog("Name of file to create", kFileFilter, &transfers.saveFilterIndex, path) != 0) return;
    StopTransfer();
    if (CreateFileReplacing(path) != 0) {
        AlertFileError(path);
        return;
    }
    transfers.doneCount = 0;
    transfers.remainingCount = 0;
    std::FILE* file = nullptr;
    if (OpenFileForWriting(path, &file) != 0) {
        AlertFileError(path);
        return;
    }
    // Bytes lost before the capture are told now, not counted against its file.
    LookForLostBytes(port);
    transfers.bytesLost = false;
    transfers.file = file;
    transfers.kind = kReceivingFile;
    std::memcpy(transfers.path, path, sizeof transfers.path);
    port->lastReceived = 0;
    port->transfer = kReceivingFile;
    RefreshStatusArea();
}

void StartSendingText() {
    PortRecord* port = PortForNewTransfer();
    if (!port) return;
    StopTransfer();
    transfers.doneCount = 0;
    transfers.remainingCount = 0;
    Handle text = nullptr;
    const int error = TerminalSelectionIsEmpty()
                          ? TUFetchText2(extension.terminalText, nullptr, nullptr, &text, 0, 0)
                          : TUFetchSelectedText(extension.terminalText, &text, 0, 0);
    transfers.text = text;
    if (error == 0 && text) transfers.remainingCount = GetHandleSize(text);
    if (transfers.remainingCount <= 0) {
        // Nothing to send: nothing starts.
        if (text) DisposeHandle(text);
        transfers.text = nullptr;
        transfers.remainingCount = 0;
        return;
    }
    transfers.kind = kSendingText;
    port->lastReceived = 0;
    port->transfer = kSendingText;
    RefreshStatusArea();
}

void StopTransferAtQuit() {
    if (transfers.kind == kSendingFile) {
        for (PortRecord* port = ports.list; port; port = port->next) {
            if (port->transfer != kSendingFile || !port->isOpen) continue;
            // The chunks already handed over go out as at any close, so they count as sent.
            const bool drained = DrainOutput(port);
            const std::int64_t total = transfers.doneCount + transfers.remainingCount;
            const bool cut = transfers.remainingCount > 0 || !drained;
            if (cut) NoteSendCutByQuit(transfers.path, transfers.doneCount, total, drained);
            EndFileSend(port, cut);
            return;
        }
    }
    StopTransfer();
}

// Only the terminal port runs a transfer, but the terminal port can change, or the port list be
// rebuilt, while one runs, and a port can be closed under it: a stop ends the transfer wherever
// it was left, and what it held, rather than leave a file open for the next transfer to take over.
void StopTransfer() { EndTransfer({}); }

std::string DescribeTransfer() {
    const PortRecord* port = GetTerminalPort();
    if (!port || port->transfer == kNoTransfer) return {};
    const auto [file, done, total] = CurrentTransferWords();
    switch (port->transfer) {
        case kSendingFile: return "  Sending " + file + ": " + done + " of " + total + " bytes.";
        case kReceivingFile: return "  Receiving into " + file + ": " + done + " bytes.";
        case kSendingText: return "  Sending text: " + done + " of " + total + " bytes.";
        default: return {};
    }
}

void StopTransferForLostDevice(PortRecord* port, const char* words) {
    const int kind = port->transfer;
    // What came before the loss belongs in the file; a file that cannot take it is said in the
    // loss's alert, which is the one the user must read: the port is gone either way.
    FileFailure unwritten;
    if (kind == kReceivingFile && transfers.file) unwritten = CaptureBufferedInput(port, SIZE_MAX);
    const std::int64_t done = transfers.doneCount;
    const std::int64_t total = transfers.doneCount + transfers.remainingCount;
    const std::string file = CurrentTransferWords().file;
    const std::string what = kind == kReceivingFile ? "Receiving into " + file
                             : kind == kSendingFile ? "Sending " + file
                                                    : std::string("Sending the window's text");
    EndTransfer({}, true);
    AlertTransferStoppedByLoss(what.c_str(), words, kind == kReceivingFile, done, total, unwritten);
}

void TransferStep(PortRecord* port) {
    switch (port->transfer) {
        case kSendingFile: SendFileStep(port); break;
        case kReceivingFile: ReceiveFileStep(port); break;
        case kSendingText: SendTextStep(port); break;
        default: break;
    }
}

}  // namespace ztk
