// Terminal transfers. They come with the transfer menu items; until then none runs, so there is
// none to stop or move along.
#include "terminal/transfers.h"

namespace ztk {

void StopTransfer() {}
void TransferStep(PortRecord*) {}

}  // namespace ztk
