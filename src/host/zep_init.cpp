// Start-up of the host kit: the I/O record, the main thread, the host version, the call form
// and the memory-function table.
#include "kit.h"
#include "win32.h"

namespace ztk {

namespace {

constexpr std::int32_t kProbeNeedsVersion = 620;
constexpr std::int32_t kMemoryTableNeedsVersion = 800;

// The version from the host executable's version resource, or 0 when it cannot be read. The
// memory table is not there yet, so the block comes from the host's exported routines.
std::int32_t VersionFromExecutable() {
    HMODULE module = static_cast<HMODULE>(GetTarqModule());
    if (!module) return 0;
    char fileName[256] = {};
    if (GetModuleFileNameA(module, fileName, sizeof fileName) == 0 || fileName[0] == '\0') return 0;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(fileName, &ignored);
    if (size == 0) return 0;
    Ptr block = ::NewPtr(size);
    if (!block) return 0;
    std::int32_t version = 0;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoLength = 0;
    if (GetFileVersionInfoA(fileName, 0, size, block) &&
        VerQueryValueA(block, "\\", reinterpret_cast<LPVOID*>(&info), &infoLength) && info) {
        const std::uint32_t ms = info->dwFileVersionMS;
        const std::uint32_t ls = info->dwFileVersionLS;
        version = static_cast<std::int32_t>((ms >> 16) * 100 + (ms & 0xFFFF) * 10 + (ls >> 16));
    }
    ::DisposePtr(block);
    return version;
}

std::int32_t HostVersion() {
    std::int32_t tenTimesVersion = 0;
    if (Call(zep::kCallHostVersion, &tenTimesVersion) == 0) return tenTimesVersion / 10;
    return VersionFromExecutable();
}

}  // namespace

void ZEPInit(zep::IORecordHandle ioRecord) {
    kit.ioRecord = ioRecord;
    if (kit.mainThread == 0) kit.mainThread = GetCurrentThreadId();
    IsMainThread("ZEPInit");
    kit.hostVersion = HostVersion();
    if (kit.hostVersion >= kProbeNeedsVersion && Call(zep::kCallProbeCallRecords, 1) == 0)
        kit.useCallRecords = 1;
    if (kit.hostVersion >= kMemoryTableNeedsVersion)
        Call(zep::kCallMemoryFunctions, zep::kMemoryFunctionsName, 0, zep::kMemoryFunctionsVersion, &kit.memory);
}

}  // namespace ztk
