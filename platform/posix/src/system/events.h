// Events as the overlapped calls use them: a completed request signals its event.
#pragma once

#include "handles.h"

namespace platform {

struct Event : HandleObject {
    bool manualReset = true;
    bool signalled = false;
    const void* port = nullptr;  // the serial port whose request signals it, looked up anew each wait
};

// Sets or clears the event behind the handle; an unknown or null handle is ignored.
void SetEventState(HANDLE event, bool signalled);

}  // namespace platform
