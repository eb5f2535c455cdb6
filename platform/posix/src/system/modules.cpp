// Module file names, the resource notes of loaded objects, and the resource calls built on them.
#include "modules.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "os.h"

namespace platform {
namespace {

// Answers path and resource queries from what the dynamic linker already has in memory. A module
// handle is turned into its link map, the link map is matched to a loaded object's program
// headers, and the PT_NOTE segments found there are walked for resource images whose entries are
// compared by type and id. The resource handle given out is the address of the matching entry
// inside the mapped module, so nothing is copied or freed, and it holds only while that module
// stays loaded.
std::string ProgramPath() {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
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
    // A path that cannot be resolved is kept as given, so it can still be compared literally.
    return os::calls.realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

// Walks every loaded object until `match` accepts one.
template <typename Match>
bool FindObject(Match match, LoadedObject* object) {
    struct Search {
        Match* match;
        LoadedObject* object;
    } search{&match, object};
    auto visit = [](dl_phdr_info* info, std::size_t, void* context) -> int {
        auto* search = static_cast<Search*>(context);
        // Returning 0 moves on to the next object. A nonzero result ends the walk and becomes
        // dl_iterate_phdr's own result, which is how a match is told from none.
        if (!(*search->match)(*info)) return 0;
        *search->object = {info->dlpi_addr, info->dlpi_phdr, info->dlpi_phnum};
        return 1;
    };
    return dl_iterate_phdr(visit, &search) != 0;
}

// Upper-cases ASCII letters only, as resource names are compared.
bool SameName(const char* a, const char* b, std::size_t limit) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (std::size_t i = 0; i < limit; ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return b[limit] == '\0';  // `a` fills the whole field
}

// A type or name as an integer: an integer resource, or "#N". 0 when it is a plain name.
std::uint32_t IntegerOf(LPCSTR value) {
    if (IS_INTRESOURCE(value)) return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
    if (value[0] != '#') return 0;
    char* end = nullptr;
    const unsigned long number = std::strtoul(value + 1, &end, 10);
    // "#16" gives 16, while "#0", "#12x" and "#65536" give 0 and so count as plain names.
    return *end == '\0' && number > 0 && number < 0x10000 ? static_cast<std::uint32_t>(number) : 0;
}

bool TypeMatches(const PlatformResourceEntry& entry, LPCSTR type) {
    const std::uint32_t typeId = IntegerOf(type);
    // Names are compared only when neither side has an integer; an integer against a name is 0
    // against nonzero and never matches.
    if (typeId != 0 || entry.typeId != 0) return typeId == entry.typeId;
    return SameName(entry.typeName, type, sizeof entry.typeName);
}

// `alignment` must be a power of two: 5 rounded to 4 is (5 + 3) & ~3 = 8.
std::size_t RoundUp(std::size_t value, std::size_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// Calls `visit` for each resource image among the object's notes.
template <typename Visit>
void ForEachImage(const LoadedObject& object, Visit visit) {
    // sizeof counts the terminating NUL, as n_namesz does in an ELF note.
    constexpr char kOwner[] = PLATFORM_RESOURCE_NOTE_OWNER;
    for (ElfW(Half) i = 0; i < object.headerCount; ++i) {
        const ElfW(Phdr)& header = object.headers[i];
        if (header.p_type != PT_NOTE) continue;
        const std::size_t alignment = header.p_align == 8 ? 8 : 4;
        const auto* notes = reinterpret_cast<const unsigned char*>(object.base + header.p_vaddr);
        std::size_t at = 0;
        // A note is a header, a padded name and a padded descriptor. With a 12-byte header, 4-byte
        // alignment, a name of 5 and a descriptor of 10, the descriptor starts at 12 + 8 = 20 and
        // the next note at 20 + 12 = 32.
        while (at + sizeof(ElfW(Nhdr)) <= header.p_memsz) {
            ElfW(Nhdr) note;
            std::memcpy(&note, notes + at, sizeof note);
            const std::size_t nameAt = at + sizeof note;
            const std::size_t descriptorAt = nameAt + RoundUp(note.n_namesz, alignment);
            const std::size_t next = descriptorAt + RoundUp(note.n_descsz, alignment);
            // Sizes that run past the segment end the walk, before the name or descriptor is read.
            if (next > header.p_memsz) break;
            if (note.n_type == PLATFORM_RESOURCE_NOTE_TYPE && note.n_namesz == sizeof kOwner &&
                std::memcmp(notes + nameAt, kOwner, sizeof kOwner) == 0 &&
                note.n_descsz >= sizeof(PlatformResourceImageHeader)) {
                PlatformResourceImageHeader image;
                std::memcpy(&image, notes + descriptorAt, sizeof image);
                // Dividing the space left gives the number of whole entries that fit; an image
                // claiming more is skipped entirely.
                const std::size_t room = (note.n_descsz - sizeof image) / sizeof(PlatformResourceEntry);
                if (image.entryCount <= room) {
                    const auto* entries =
                        reinterpret_cast<const PlatformResourceEntry*>(notes + descriptorAt + sizeof image);
                    visit(entries, image.entryCount);
                }
            }
            at = next;
        }
    }
}

}  // namespace

std::string ModulePath(HMODULE module) {
    link_map* map = LinkMapOf(module);
    if (!map) return {};
    // The program's own link map has an empty name, so its path comes from /proc instead.
    if (map->l_name == nullptr || map->l_name[0] == '\0') return ProgramPath();
    return map->l_name;
}

bool ObjectOfModule(HMODULE module, LoadedObject* object) {
    link_map* map = LinkMapOf(module);
    if (!map) return false;
    // The object whose dynamic section is the one the link map names: unique to the module,
    // unlike its name (empty for the program and for the vDSO) or a symbol (also found in its
    // dependencies).
    return FindObject(
        [map](const dl_phdr_info& info) {
            // l_ld is a run-time address while p_vaddr is relative to the load base: base 0x7000
            // and p_vaddr 0x200 match an l_ld of 0x7200.
            for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i)
                if (info.dlpi_phdr[i].p_type == PT_DYNAMIC)
                    return info.dlpi_addr + info.dlpi_phdr[i].p_vaddr == reinterpret_cast<ElfW(Addr)>(map->l_ld);
            return false;
        },
        object);
}

bool ObjectOfFile(const char* path, LoadedObject* object) {
    const std::string wanted = CanonicalPath(path);
    const std::string program = CanonicalPath(ProgramPath().c_str());
    bool first = true;  // the program comes first
    return FindObject(
        [&](const dl_phdr_info& info) {
            // The program is recognised by its place in the walk, so the flag must be cleared on
            // the first call whether or not the path matches.
            const bool isProgram = first;
            first = false;
            if (isProgram) return program == wanted;
            return info.dlpi_name && info.dlpi_name[0] == '/' && CanonicalPath(info.dlpi_name) == wanted;
        },
        object);
}

// Only integer identifiers can match: a plain name leaves `id` at 0, and the search then fails
// even if the type exists. `*error` is written only on failure.
const PlatformResourceEntry* FindEntry(const LoadedObject& object, LPCSTR type, LPCSTR name, DWORD* error) {
    const std::uint32_t id = IntegerOf(name);
    bool anyImage = false, anyOfType = false;
    const PlatformResourceEntry* found = nullptr;
    ForEachImage(object, [&](const PlatformResourceEntry* entries, std::uint32_t count) {
        anyImage = true;
        // The walk over images cannot be stopped from here, so `!found` keeps later ones from
        // replacing the first match.
        for (std::uint32_t i = 0; i < count && !found; ++i) {
            if (!TypeMatches(entries[i], type)) continue;
            anyOfType = true;
            if (id != 0 && entries[i].id == id) found = &entries[i];
        }
    });
    if (!found)
        *error = !anyImage    ? ERROR_RESOURCE_DATA_NOT_FOUND
                 : !anyOfType ? ERROR_RESOURCE_TYPE_NOT_FOUND
                              : ERROR_RESOURCE_NAME_NOT_FOUND;
    return found;
}

// The offset counts from the entry itself, so the entry must be the one in the mapped note; a copy
// would lead to the wrong bytes.
const void* EntryData(const PlatformResourceEntry* entry) {
    return reinterpret_cast<const unsigned char*>(entry) + entry->dataOffset;
}

}  // namespace platform

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    const std::string path = platform::ModulePath(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // As on Windows: a name that does not fit is cut, terminated, and the buffer size returned.
    if (path.size() >= size) {
        // The terminator needs a byte too, so a 10-character path in a buffer of 10 is cut to 9.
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
    platform::LoadedObject object;
    // Integer resource 0 is also a null pointer and is refused here.
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!platform::ObjectOfModule(module, &object)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    const PlatformResourceEntry* entry = platform::FindEntry(object, type, name, &error);
    if (!entry) SetLastError(error);
    return const_cast<PlatformResourceEntry*>(entry);
}

// The module is not needed, since the entry locates its own data.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return resource ? const_cast<void*>(platform::EntryData(static_cast<const PlatformResourceEntry*>(resource)))
                    : nullptr;
}

// The data is already mapped, so the handle is its address.
LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
    return resource ? static_cast<const PlatformResourceEntry*>(resource)->size : 0;
}
