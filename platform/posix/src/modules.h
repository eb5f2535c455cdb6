// Modules as the platform sees them: an HMODULE is a dlopen handle (null for the program itself),
// and each module may export a resource directory.
#pragma once

#include <string>

#include "platform_resources.h"
#include "win32.h"

namespace platform {

// The module's file path; empty when the handle names no loaded module.
std::string ModulePath(HMODULE module);

// The resource directory the module itself exports (not one of its dependencies), or null.
const PlatformResourceDirectory* ModuleResources(HMODULE module);

// The resource directory of the loaded module whose file is at `path`, or null.
const PlatformResourceDirectory* ResourcesOfFile(const char* path);

// The resource of this type and identifier in a directory, or null.
const PlatformResource* FindInDirectory(const PlatformResourceDirectory* directory, LPCSTR type,
                                        std::uint32_t id);

}  // namespace platform
