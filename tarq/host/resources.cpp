// The program's version resource: a VS_VERSIONINFO block laid out as Windows lays it out, made at
// run time from the version the host claims. A resource note (see platform_resources.h) points
// at the block, so the platform's version calls read it as they read any module's resources.
#include "resources.h"

#include <cstring>

#include "platform_resources.h"
#include "win32.h"

namespace tarq {
namespace {

// wLength, wValueLength, wType, L"VS_VERSION_INFO" with its NUL, padding, VS_FIXEDFILEINFO.
constexpr char16_t kKey[] = u"VS_VERSION_INFO";
constexpr std::size_t kHeader = 6;
constexpr std::size_t kValueOffset = (kHeader + sizeof kKey + 3) & ~std::size_t{3};
constexpr std::size_t kBlockSize = kValueOffset + sizeof(VS_FIXEDFILEINFO);
static_assert(kValueOffset == 40 && kBlockSize == 92);

}  // namespace
}  // namespace tarq

// Written at run time, so it lives outside the (read-only) note; hidden, so that the note's
// offset to it is settled by the linker and the program exports nothing more.
extern "C" __attribute__((visibility("hidden"))) unsigned char tarqVersionBlock[tarq::kBlockSize];
unsigned char tarqVersionBlock[tarq::kBlockSize];

#define TARQ_TEXT(x) #x
#define TARQ_STRING(x) TARQ_TEXT(x)

// The note: owner, one-entry image header, and the entry (data offset from the entry, size,
// RT_VERSION, identifier 1, no type name), laid out as PlatformResourceEntry.
static_assert(sizeof(PlatformResourceEntry) == 32 && tarq::kBlockSize == 92);
asm(".pushsection " PLATFORM_RESOURCE_NOTE_SECTION ", \"a\"\n"
    "    .balign 4\n"
    "    .long 5, 2f - 1f, " TARQ_STRING(PLATFORM_RESOURCE_NOTE_TYPE) "\n"
    "    .asciz \"" PLATFORM_RESOURCE_NOTE_OWNER "\"\n"
    "    .balign 4\n"
    "1:  .long 1, 0\n"
    "    .long tarqVersionBlock - ., 92, 16, 1\n"
    "    .zero 16\n"
    "2:\n"
    "    .popsection\n");

namespace tarq {

bool CanSetProgramFileVersion(const std::uint16_t[4]) { return true; }

void SetProgramFileVersion(const std::uint16_t version[4]) {
    std::memset(tarqVersionBlock, 0, sizeof tarqVersionBlock);
    const WORD header[3] = {static_cast<WORD>(kBlockSize), static_cast<WORD>(sizeof(VS_FIXEDFILEINFO)), 0};
    std::memcpy(tarqVersionBlock, header, sizeof header);
    std::memcpy(tarqVersionBlock + kHeader, kKey, sizeof kKey);
    VS_FIXEDFILEINFO info{};
    info.dwSignature = VS_FFI_SIGNATURE;
    info.dwStrucVersion = VS_FFI_STRUCVERSION;
    info.dwFileVersionMS = static_cast<DWORD>(version[0]) << 16 | version[1];
    info.dwFileVersionLS = static_cast<DWORD>(version[2]) << 16 | version[3];
    info.dwProductVersionMS = info.dwFileVersionMS;
    info.dwProductVersionLS = info.dwFileVersionLS;
    std::memcpy(tarqVersionBlock + kValueOffset, &info, sizeof info);
}

}  // namespace tarq
