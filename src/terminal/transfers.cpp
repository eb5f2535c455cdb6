// Terminal transfers. Not built yet: none starts, so there is none to stop or move along.
#include "terminal/transfers.h"

namespace ztk {

void StartSendingFile() {}
void StartReceivingFile() {}
void StartSendingText() {}
void StopTransfer() {}
void TransferStep(PortRecord*) {}

}  // namespace ztk
