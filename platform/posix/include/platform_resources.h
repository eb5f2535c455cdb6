// How a module carries resources on POSIX, with no exported symbol: an ELF note in one of the
// module's PT_NOTE segments, owner "ZTK2", type PLATFORM_RESOURCE_NOTE_TYPE. Its descriptor is a
// resource image: a header, a directory of entries, and (usually) the resources' bytes. FindResourceA
// and GetFileVersionInfoA read it the way Windows reads a PE resource section. A module may carry
// several such notes (a program that links a library statically carries both).
#pragma once

#include <cstddef>
#include <cstdint>

#define PLATFORM_RESOURCE_NOTE_OWNER "ZTK2"
#define PLATFORM_RESOURCE_NOTE_TYPE 0x5253
// The section that holds the notes; the linker puts it in a PT_NOTE segment.
#define PLATFORM_RESOURCE_NOTE_SECTION ".note.ztk2.resources"
// The note segment is walked as back-to-back notes, so nothing may pad the note: clang's
// AddressSanitizer would put a poisoned redzone after it, inside the segment, and the walk would
// read it as more notes. (GCC leaves globals in named sections unpadded and knows no such
// attribute for variables.)
#if defined(__clang__)
#define PLATFORM_RESOURCE_NOTE_UNPADDED __attribute__((no_sanitize("address")))
#else
#define PLATFORM_RESOURCE_NOTE_UNPADDED
#endif

struct PlatformResourceImageHeader {
    std::uint32_t entryCount;
    std::uint32_t reserved;
};

// No absolute addresses, so a note needs no relocation: the data is found from the entry's own
// address, and may lie outside the note (in a writable block of the module, for data the module
// makes at run time).
struct PlatformResourceEntry {
    std::int32_t dataOffset;  // from the first byte of this entry to the resource's first byte
    std::uint32_t size;
    std::uint32_t typeId;     // an integer type (below 65536), or 0 when typeName names the type
    std::uint32_t id;
    char typeName[16];        // upper case, zero-padded; empty for an integer type
};

static_assert(sizeof(PlatformResourceImageHeader) == 8);
static_assert(offsetof(PlatformResourceEntry, dataOffset) == 0);
static_assert(offsetof(PlatformResourceEntry, size) == 4);
static_assert(offsetof(PlatformResourceEntry, typeId) == 8);
static_assert(offsetof(PlatformResourceEntry, id) == 12);
static_assert(offsetof(PlatformResourceEntry, typeName) == 16);
static_assert(sizeof(PlatformResourceEntry) == 32);
