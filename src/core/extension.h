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
    int tellReceivedBytes;  // the host asked for the terminal's bytes as they came
};

// One instance per load, living from ZEPMain to the cleanup message.
extern ExtensionState extension;

}  // namespace ztk
