// Module file names, resource directories and the resource calls built on them.
#include "modules.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "os.h"

namespace platform {
namespace {

// Finds a loaded module's file path and the resources it exports by way of the dynamic linker's
// record for its handle, with a null handle standing for the running program. The Win32 calls at
// the end build on this: FindResourceA hands out a pointer to a directory entry as its handle, and
// LoadResource and SizeofResource read that entry in place, so no resource data is copied.
std::string ProgramPath() {
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t length = os::calls.readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

link_map* LinkMapOf(HMODULE module) {
    void* handle = module ? module : dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
    return map;
}

std::string CanonicalPath(const char* path) {
    char resolved[PATH_MAX];
    return os::calls.realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

}  // namespace

std::string ModulePath(HMODULE module) {
    link_map* map = LinkMapOf(module);
    if (!map) return {};
    // The dynamic linker leaves the main program's name empty, so its path comes from /proc
    // instead.
    if (map->l_name == nullptr || map->l_name[0] == '\0') return ProgramPath();
    return map->l_name;
}

const PlatformResourceDirectory* ModuleResources(HMODULE module) {
    link_map* map = LinkMapOf(module);
    void* handle = module ? module : dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (!map || !handle) return nullptr;
    void* symbol = dlsym(handle, PLATFORM_RESOURCE_DIRECTORY_NAME);
    if (!symbol) return nullptr;
    // dlsym also searches the module's dependencies; only the module's own directory counts.
    Dl_info info;
    link_map* owner = nullptr;
    // Link map pointers identify modules: if a module without a directory depends on a library
    // that has one, dlsym finds the library's symbol, owner differs from map and the result is
    // null.
    if (!dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != map)
        return nullptr;
    return static_cast<const PlatformResourceDirectory*>(symbol);
}

const PlatformResourceDirectory* ResourcesOfFile(const char* path) {
    const std::string wanted = CanonicalPath(path);
    // Both sides are canonical, so a symbolic link to the program still matches.
    if (CanonicalPath(ProgramPath().c_str()) == wanted) return ModuleResources(nullptr);
    // RTLD_NOLOAD gives null for a file that is not already loaded, so asking never brings a
    // module in.
    void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return nullptr;
    const PlatformResourceDirectory* directory = ModuleResources(handle);
    dlclose(handle);  // drops only the reference RTLD_NOLOAD took
    return directory;
}

const PlatformResource* FindInDirectory(const PlatformResourceDirectory* directory, LPCSTR type,
                                        std::uint32_t id) {
    if (!directory) return nullptr;
    for (std::uint32_t i = 0; i < directory->count; ++i) {
        const PlatformResource& entry = directory->entries[i];
        if (entry.id != id) continue;
        // An integer type is a number held in a pointer, and strcmp would read it as an address,
        // so the kinds must agree first.
        const bool sameKind = IS_INTRESOURCE(type) == IS_INTRESOURCE(entry.type);
        if (!sameKind) continue;
        if (IS_INTRESOURCE(type) ? type == entry.type : std::strcmp(type, entry.type) == 0) return &entry;
    }
    return nullptr;
}

}  // namespace platform

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    const std::string path = platform::ModulePath(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // Handled before the copy because size - 1 would wrap around.
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // As on Windows: a name that does not fit is cut, terminated, and the buffer size returned.
    if (path.size() >= size) {
        // For the 9-character path /a/lib.so, size 9 stores 8 characters and size 10 stores all 9;
        // both return 9, so only the last error tells them apart.
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    // Only integer identifiers can be found; the number travels in the pointer value itself.
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const auto* found = platform::FindInDirectory(platform::ModuleResources(module), type,
                                                  static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(name)));
    if (!found) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return const_cast<PlatformResource*>(found);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return resource ? const_cast<void*>(static_cast<const PlatformResource*>(resource)->data) : nullptr;
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
    return resource ? static_cast<const PlatformResource*>(resource)->size : 0;
}
