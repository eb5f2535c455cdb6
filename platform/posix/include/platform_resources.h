// How a module carries resources on POSIX: it exports one directory under a fixed name, which
// FindResourceA and GetFileVersionInfoA read the way Windows reads a PE resource section.
#pragma once

#include <cstdint>

struct PlatformResource {
    const char* type;  // a name, or an integer identifier below 65536 (MAKEINTRESOURCEA)
    std::uint32_t id;
    const void* data;
    std::uint32_t size;
};

struct PlatformResourceDirectory {
    std::uint32_t count;
    const PlatformResource* entries;
};

// The symbol every module with resources exports.
#define PLATFORM_RESOURCE_DIRECTORY ZtkModuleResources
#define PLATFORM_RESOURCE_DIRECTORY_NAME "ZtkModuleResources"
