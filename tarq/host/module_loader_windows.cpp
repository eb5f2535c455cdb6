// Modules on Windows: LoadLibrary handles. A library that imports from Tarq64.exe binds to this
// process's own module, since Windows matches the import by the program's name.
#include <string>

#include "module_loader.h"
#include "win32.h"

namespace tarq {

namespace {

// Wraps the Windows loader calls behind the portable module functions and works out paths from the
// program's own location. LoadModule turns a failure into readable text through SystemMessage, and
// DefaultLibraryPath builds on ProgramDirectory.
std::string SystemMessage(DWORD error) {
    char* text = nullptr;
    // The system allocates the text, hence the cast pointer to a pointer and the LocalFree.
    // Inserts are ignored because no arguments are supplied for them.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : std::string();
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return "Windows error " + std::to_string(error) + (message.empty() ? "" : ": " + message);
}

}  // namespace

void* LoadModule(const std::string& path, std::string* problem) {
    HMODULE module = LoadLibraryA(path.c_str());
    // The error code must be fetched before another system call can replace it.
    if (!module && problem) *problem = SystemMessage(GetLastError());
    return module;
}

void* FindSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

// This handle adds no reference, so it must not go to UnloadModule.
void* ProgramModule() { return GetModuleHandleA(nullptr); }

std::string ProgramDirectory() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that does not fit is cut and reported with the full buffer size, so it is rejected.
    if (length == 0 || length >= sizeof path) return ".";
    const std::string program(path, length);
    const auto separator = program.find_last_of("\\/");
    return separator == std::string::npos ? "." : program.substr(0, separator);
}

std::string DefaultLibraryPath() { return ProgramDirectory() + "\\ztk2.dll"; }

}  // namespace tarq
