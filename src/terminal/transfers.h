// Sending and capturing text and files on the terminal port, one chunk per idle message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/alerts.h"
#include "ports/port_record.h"
#include "ztk2_abi.h"

namespace ztk {

// The kinds kept in the terminal port's `transfer`.
constexpr int kNoTransfer = 0;
constexpr int kSendingFile = 1;
constexpr int kReceivingFile = 2;
constexpr int kSendingText = 3;

// Bytes moved per idle message.
constexpr int kTransferChunk = 256;

// The one transfer there can be, valid while the terminal port's `transfer` is nonzero.
struct TransferState {
    int kind = 0;               // of the transfer that holds the file or text below
    std::FILE* file = nullptr;  // sent or written (kinds 1 and 2)
    char path[kPathBufferSize] = {};  // the file's, for telling the user what failed
    Handle text = nullptr;      // sent (kind 3)
    std::int64_t doneCount = 0;       // bytes sent, or written; where the next text chunk starts
    std::int64_t remainingCount = 0;  // bytes still to send; bytes written while receiving
    unsigned char chunk[kTransferChunk] = {};  // the chunk in flight: the port writes from here
    bool bytesLost = false;  // capturing: the driver lost received bytes while the capture ran
    // The entry each file dialog showed last, kept from one use to the next.
    std::int32_t openFilterIndex = 1;
    std::int32_t saveFilterIndex = 1;
};

// One instance per load.
extern TransferState transfers;

// Menu actions, used when the terminal port has no transfer running. Each asks for what it
// needs (a file, or the window's text), alerts on a file that cannot be opened and starts
// nothing then.
void StartSendingFile();
void StartReceivingFile();
void StartSendingText();
// Ends the running transfer (closing its file, releasing its text). A send's output still under
// way is purged; what has been received stays, to show in the window. A capture whose file
// cannot be closed, or that lost received bytes on the line, is reported.
void StopTransfer();
// The stop at quitting: a file send lets what it handed to the port go out and, unless that was
// the whole file, tells in one line of the history how much of the file was sent; any other
// transfer stops as StopTransfer stops it.
void StopTransferAtQuit();
// One idle message's share of the transfer running on the open terminal port.
void TransferStep(PortRecord* port);
// The running transfer and its count for the status area ("  Sending "PATH": 512 of 2048
// bytes."); empty when none runs.
std::string DescribeTransfer();
// The terminal port's device went away (`words` say so): the transfer ends with one alert that
// says why and how far it got. A capture first takes what came before the loss into its file.
void StopTransferForLostDevice(PortRecord* port, const char* words);

}  // namespace ztk
