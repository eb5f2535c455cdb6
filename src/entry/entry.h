// The top of the library: ZEPMain starts the extension, and the entry callback hands each host
// message to the terminal, menu, settings or port code that handles it.
#pragma once

#include "win32.h"
#include "ztk2_abi.h"

namespace ztk {

// The entry callback the host calls for every host message.
void EntryCallback();

// Stops the terminal window: sets the shutting-down flag, disposes the window, forgets it.
void DisposeTerminalWindow();

}  // namespace ztk

// The library's one export: start-up. 0 when the extension runs, 1 when it refuses.
extern "C" ZTK_EXPORT int ZEPMain(zep::IORecordHandle ioRecord);
