// The terminal window. Its port traffic comes with the port layer; until then it does nothing.
#include "terminal/terminal_window.h"

namespace ztk {

void RefreshStatusArea() {}
int HandleTerminalKey(const unsigned char*) { return 0; }
void TerminalIdle() {}

}  // namespace ztk
