// The replaceable system-call table: each entry has a name, the call in force and the original.
#include "system_calls.h"

#include <cstring>
#include <iterator>

#include "os.h"

namespace os {

SystemCalls calls = {
#define PLATFORM_ORIGINAL_CALL(name) &::name,
    PLATFORM_SYSTEM_CALLS(PLATFORM_ORIGINAL_CALL)
#undef PLATFORM_ORIGINAL_CALL
};

namespace {

// Ties a name to its slot in `calls`, so a replacement made by name is what the next call through
// the table runs. The original address is kept apart from the slot, which lets a replaced call be
// put back.
struct Entry {
    const char* name;
    void** current;
    void* original;
};

const Entry kEntries[] = {
#define PLATFORM_ENTRY(name) {#name, reinterpret_cast<void**>(&calls.name), reinterpret_cast<void*>(&::name)},
    PLATFORM_SYSTEM_CALLS(PLATFORM_ENTRY)
#undef PLATFORM_ENTRY
};

const Entry* Find(const char* name) {
    for (const Entry& entry : kEntries)
        if (std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

}  // namespace
}  // namespace os

// A null function restores the original. A null or unknown name answers -1 and changes nothing.
int PlatformSetSystemCall(const char* name, void* function) {
    const os::Entry* entry = name ? os::Find(name) : nullptr;
    if (!entry) return -1;
    *entry->current = function ? function : entry->original;
    return 0;
}

void* PlatformGetSystemCall(const char* name) {
    const os::Entry* entry = name ? os::Find(name) : nullptr;
    return entry ? *entry->current : nullptr;
}

// Null gives the first name and a name gives its successor. The last name and an unknown one both
// give null.
const char* PlatformNextSystemCall(const char* name) {
    if (!name) return os::kEntries[0].name;
    for (std::size_t i = 0; i + 1 < std::size(os::kEntries); ++i)
        if (std::strcmp(os::kEntries[i].name, name) == 0) return os::kEntries[i + 1].name;
    return nullptr;
}
