// Sending and capturing text and files on the terminal port.
#pragma once

namespace ztk {

void StopTransfer();

}  // namespace ztk
