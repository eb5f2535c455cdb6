// The handle table.
#include "handles.h"

#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// Owns the live objects in a map keyed by their own address, so a handle is looked up before
// anything behind it is touched. One non-recursive mutex covers each table access. Closing finds
// the object, asks its Close() with the mutex free, and only then takes it out of the map.
std::mutex tableLock;

std::unordered_map<const void*, std::unique_ptr<HandleObject>>& Table() {
    // Never deleted, so lookups still work while other statics are destroyed at exit.
    static auto* table = new std::unordered_map<const void*, std::unique_ptr<HandleObject>>;
    return *table;
}

}  // namespace

void* AddHandle(std::unique_ptr<HandleObject> object) {
    std::lock_guard<std::mutex> hold(tableLock);
    void* handle = object.get();
    Table().emplace(handle, std::move(object));
    return handle;
}

HandleObject* FindHandle(const void* handle) {
    std::lock_guard<std::mutex> hold(tableLock);
    auto found = Table().find(handle);
    return found == Table().end() ? nullptr : found->second.get();
}

void VisitHandles(void (*visit)(HandleObject* object, void* context), void* context) {
    std::lock_guard<std::mutex> hold(tableLock);
    for (auto& entry : Table()) visit(entry.second.get(), context);
}

bool CloseAndRemoveHandle(const void* handle) {
    HandleObject* object = FindHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!object->Close()) return false;
    // Declared outside the locked block so that the destructor runs after the mutex is released.
    std::unique_ptr<HandleObject> gone;
    {
        std::lock_guard<std::mutex> hold(tableLock);
        auto found = Table().find(handle);
        if (found != Table().end()) {
            gone = std::move(found->second);
            Table().erase(found);
        }
    }
    return true;
}

}  // namespace platform

BOOL CloseHandle(HANDLE object) { return platform::CloseAndRemoveHandle(object) ? TRUE : FALSE; }
