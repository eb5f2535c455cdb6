// The extension's global state: the terminal window and the flags that tell the host whether
// anything needs saving.
#pragma once

#include <cstdint>

#include "host/host_calls.h"
#include "win32.h"
#include "ztk2_abi.h"

namespace ztk {

struct ExtensionState {
    Handle terminalText;
    WindowRef terminalWindow;
    int settingsChanged;
    int windowModified;
    std::int16_t saveWithExperiment;
    int shuttingDown;  // once set, every host message is ignored
};

// One instance per load, living from ZEPMain to the cleanup message.
extern ExtensionState extension;

// The entry callback the host calls for every host message.
void EntryCallback();

// Stops the terminal window: sets the shutting-down flag, disposes the window, forgets it.
void DisposeTerminalWindow();

}  // namespace ztk

// The library's one export: start-up. 0 when the extension runs, 1 when it refuses.
extern "C" ZTK_EXPORT int ZEPMain(zep::IORecordHandle ioRecord);
