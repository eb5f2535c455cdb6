// The replaceable system-call table: each entry has a name, the call in force and the original.
#include "system_calls.h"

#include <cstring>
#include <iterator>

#include "os.h"

namespace os {

// Holds the table that the platform's system calls go through and lets it be read, changed and
// listed by name. Constant initialization makes it usable before any dynamic initializer runs.
constinit SystemCalls calls;

namespace {

struct Entry {
    const char* name;
    void (*set)(void* function);  // null puts the original back
    void* (*get)();
};

// Each row's captureless lambdas convert between void* and that call's own function type, so one
// row type serves all signatures.
const Entry kEntries[] = {
#define PLATFORM_ENTRY(name)                                                                          \
    {#name, [](void* function) { calls.name.Set(reinterpret_cast<decltype(calls.name.Get())>(function)); }, \
     [] { return reinterpret_cast<void*>(calls.name.Get()); }},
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

int PlatformSetSystemCall(const char* name, void* function) {
    const os::Entry* entry = name ? os::Find(name) : nullptr;
    if (!entry) return -1;
    // The signature is not checked; the function must match the named call.
    entry->set(function);
    return 0;
}

void* PlatformGetSystemCall(const char* name) {
    const os::Entry* entry = name ? os::Find(name) : nullptr;
    return entry ? entry->get() : nullptr;
}

// Start with null and pass back each name returned; the last name, or an unknown one, gives null.
const char* PlatformNextSystemCall(const char* name) {
    if (!name) return os::kEntries[0].name;
    for (std::size_t i = 0; i + 1 < std::size(os::kEntries); ++i)
        if (std::strcmp(os::kEntries[i].name, name) == 0) return os::kEntries[i + 1].name;
    return nullptr;
}
