// Memory operations: the host's table slot when it filled one, else its exported routine.
#include "memory.h"

#include "kit.h"

namespace ztk {

Handle NewHandle(std::int64_t size) {
    // The slot is tested on every call and on its own, so an empty or partly filled table still
    // works, as before ZEPInit has run. The leading :: matters: without it the name would resolve
    // to this very function and recurse without end.
    return kit.memory.newHandle ? kit.memory.newHandle(size) : ::NewHandle(size);
}

void DisposeHandle(Handle handle) {
    // A null handle returns here and reaches neither route.
    if (!handle) return;
    if (kit.memory.disposeHandle)
        kit.memory.disposeHandle(handle);
    else
        ::DisposeHandle(handle);
}

std::int64_t GetHandleSize(Handle handle) {
    return kit.memory.getHandleSize ? kit.memory.getHandleSize(handle) : ::GetHandleSize(handle);
}

int SetHandleSize(Handle handle, std::int64_t size) {
    if (kit.memory.setHandleSize) return kit.memory.setHandleSize(handle, size);
    ::SetHandleSize(handle, size);
    // The exported routine's outcome is picked up from MemError, which must be asked at once,
    // before another memory call replaces it; the table's routine returns its code directly.
    return ::MemError();
}

int HandToHand(Handle* handle) {
    return kit.memory.handToHand ? kit.memory.handToHand(handle) : ::HandToHand(handle);
}

int HandAndHand(Handle source, Handle destination) {
    return kit.memory.handAndHand ? kit.memory.handAndHand(source, destination) : ::HandAndHand(source, destination);
}

Ptr NewPtr(std::int64_t size) { return kit.memory.newPtr ? kit.memory.newPtr(size) : ::NewPtr(size); }

void DisposePtr(Ptr pointer) {
    // GrowingItem relies on this: its first growth disposes of a block that is still null.
    if (!pointer) return;
    if (kit.memory.disposePtr)
        kit.memory.disposePtr(pointer);
    else
        ::DisposePtr(pointer);
}

std::int64_t GetPtrSize(Ptr pointer) {
    return kit.memory.getPtrSize ? kit.memory.getPtrSize(pointer) : ::GetPtrSize(pointer);
}

int SetPtrSize(Ptr pointer, std::int64_t size) {
    if (kit.memory.setPtrSize) return kit.memory.setPtrSize(pointer, size);
    ::SetPtrSize(pointer, size);
    // As in SetHandleSize, nothing may come between the resize and this query.
    return ::MemError();
}

int PtrToHand(Ptr source, Handle* destination, std::int64_t size) {
    return kit.memory.ptrToHand ? kit.memory.ptrToHand(source, destination, size)
                                : ::PtrToHand(source, destination, size);
}

int PtrAndHand(Ptr source, Handle destination, std::int64_t size) {
    return kit.memory.ptrAndHand ? kit.memory.ptrAndHand(source, destination, size)
                                 : ::PtrAndHand(source, destination, size);
}

}  // namespace ztk
