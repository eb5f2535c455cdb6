// Modules as the platform sees them: an HMODULE is a dlopen handle (null for the program itself),
// and a module's resources are the resource notes in its own PT_NOTE segments.
#pragma once

#include <link.h>

#include <cstdint>
#include <string>

#include "platform_resources.h"
#include "win32.h"

namespace platform {

// One loaded object: where it is mapped and its program headers.
struct LoadedObject {
    ElfW(Addr) base;
    const ElfW(Phdr)* headers;
    ElfW(Half) headerCount;
};

// The module's file path; empty when the handle names no loaded module.
std::string ModulePath(HMODULE module);

// The loaded object of a module handle; false when there is none.
bool ObjectOfModule(HMODULE module, LoadedObject* object);

// The loaded object whose file is at `path`; false when no loaded object has that file.
bool ObjectOfFile(const char* path, LoadedObject* object);

// The object's resource of this type and identifier (each an integer resource or a name, "#N"
// standing for the integer N), or null with the Windows error code that says why.
const PlatformResourceEntry* FindEntry(const LoadedObject& object, LPCSTR type, LPCSTR name, DWORD* error);

// The first byte of an entry's resource.
const void* EntryData(const PlatformResourceEntry* entry);

}  // namespace platform
