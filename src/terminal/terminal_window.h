// The terminal window: its status area, typed keys and received characters.
#pragma once

namespace ztk {

void RefreshStatusArea();
// Edit message 1509 with the host's key-event record; answers whether the window took the key.
int HandleTerminalKey(const unsigned char* keyEvent);
// The terminal's share of an idle message: show received characters, or move a transfer along.
void TerminalIdle();

}  // namespace ztk
