// The handle table: every object the platform hands out (serial ports, events, registry keys)
// is kept here, so that a stale or foreign handle is refused with ERROR_INVALID_HANDLE instead
// of being followed.
#pragma once

#include <memory>

#include "win32.h"

namespace platform {

struct HandleObject {
    virtual ~HandleObject() = default;
    // Asked by CloseHandle before the object goes; false (last error set) keeps it alive.
    virtual bool Close() { return true; }
};

// Takes the object over; its address is the handle.
void* AddHandle(std::unique_ptr<HandleObject> object);
HandleObject* FindHandle(const void* handle);
// Calls `visit` with each object in the table, the table held meanwhile (`visit` must not add or
// remove handles).
void VisitHandles(void (*visit)(HandleObject* object, void* context), void* context);
// Closes and deletes the object: false (last error set) when it is unknown or refuses.
bool CloseAndRemoveHandle(const void* handle);

// The object of that kind behind a handle, or null with ERROR_INVALID_HANDLE.
template <typename T>
T* FindHandleOf(const void* handle) {
    T* object = dynamic_cast<T*>(FindHandle(handle));
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

}  // namespace platform
