// Sending and capturing text and files on the terminal port, one chunk per idle message.
#pragma once

#include "ports/port_record.h"

namespace ztk {

// The kinds kept in the terminal port's `transfer`.
constexpr int kNoTransfer = 0;
constexpr int kSendingFile = 1;
constexpr int kReceivingFile = 2;
constexpr int kSendingText = 3;

// Menu actions, used when the terminal port has no transfer running. Each asks for what it
// needs (a file, or the window's text), alerts on a file that cannot be opened and starts
// nothing then.
void StartSendingFile();
void StartReceivingFile();
void StartSendingText();
// Ends the running transfer (closing its file, releasing its text) and cancels the port's I/O.
void StopTransfer();
// One idle message's share of the transfer running on the open terminal port.
void TransferStep(PortRecord* port);

}  // namespace ztk
