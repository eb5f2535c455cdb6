// Terminal transfers. They come with the terminal window; until then there is none to stop.
#include "terminal/transfers.h"

namespace ztk {

void StopTransfer() {}

}  // namespace ztk
