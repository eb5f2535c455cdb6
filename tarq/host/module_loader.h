// Loading the extension and naming modules, the host's side of LoadLibrary.
#pragma once

#include <string>

namespace tarq {

// A loaded module, or null with the loader's explanation.
void* LoadModule(const std::string& path, std::string* problem);
void* FindSymbol(void* module, const char* name);
void UnloadModule(void* module);
// The host program's own module.
void* ProgramModule();
// The directory the host program was started from.
std::string ProgramDirectory();
// The library beside the program (libztk2.so, or ztk2.dll on Windows).
std::string DefaultLibraryPath();

}  // namespace tarq
