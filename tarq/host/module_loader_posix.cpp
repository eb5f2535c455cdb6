// Modules on POSIX: dlopen handles. The extension is loaded locally, as LoadLibrary does, so
// only its one export is visible to the host.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "module_loader.h"

namespace tarq {

void* LoadModule(const std::string& path, std::string* problem) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module && problem) *problem = dlerror();
    return module;
}

void* FindSymbol(void* module, const char* name) { return dlsym(module, name); }

void UnloadModule(void* module) {
    if (module) dlclose(module);
}

void* ProgramModule() { return dlopen(nullptr, RTLD_LAZY); }

std::string ProgramDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

std::string DefaultLibraryPath() { return ProgramDirectory() + "/libztk2.so"; }

}  // namespace tarq
