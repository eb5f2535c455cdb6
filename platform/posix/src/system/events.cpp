// CreateEventA and the event state the overlapped calls keep.
#include "events.h"

namespace platform {

void SetEventState(HANDLE event, bool signalled) {
    if (auto* object = dynamic_cast<Event*>(FindHandle(event))) object->signalled = signalled;
}

}  // namespace platform

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    // Named events are shared between processes on Windows; nothing here needs that.
    if (name != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto event = std::make_unique<platform::Event>();
    event->manualReset = manualReset != FALSE;
    event->signalled = initialState != FALSE;
    SetLastError(ERROR_SUCCESS);
    return platform::AddHandle(std::move(event));
}
