// Sending and capturing text and files on the terminal port.
#pragma once

#include "ports/port_record.h"

namespace ztk {

void StopTransfer();
// One idle message's share of the transfer running on the open terminal port.
void TransferStep(PortRecord* port);

}  // namespace ztk
