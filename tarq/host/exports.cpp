// The host's exported routines other than memory and time.
#include <algorithm>
#include <cstring>

#include "client_window.h"
#include "host.h"
#include "module_loader.h"
#include "win32.h"

namespace {
constexpr int kWindowsErrorBase = 100000;  // host codes for Windows errors: base + the error
}  // namespace

extern "C" {

void* GetTarqModule(void) { return tarq::ProgramModule(); }

void* GetZEPModule(zep::IORecordHandle) {
    tarq::Host* host = tarq::Host::Current();
    return host ? host->Module() : nullptr;
}

void* GetTarqClientHWND(void) { return tarq::ClientWindow(); }

// A string list resource ("STR#"): a 16-bit count, then each string NUL-terminated.
void GetWinIndString(void* module, char* buffer, int listNumber, int index) {
    buffer[0] = '\0';
    HRSRC found = FindResourceA(static_cast<HMODULE>(module), MAKEINTRESOURCEA(listNumber), "STR#");
    if (!found) return;
    const auto* data = static_cast<const char*>(LockResource(LoadResource(static_cast<HMODULE>(module), found)));
    const DWORD size = SizeofResource(static_cast<HMODULE>(module), found);
    if (!data || size < 2) return;
    std::uint16_t count;
    std::memcpy(&count, data, sizeof count);
    if (index < 1 || index > count) return;
    std::size_t offset = 2;
    for (int i = 1; i < index && offset < size; ++i) offset += strnlen(data + offset, size - offset) + 1;
    if (offset >= size) return;
    const std::size_t length = std::min<std::size_t>(strnlen(data + offset, size - offset), 255);
    std::memcpy(buffer, data + offset, length);
    buffer[length] = '\0';
}

int WindowsErrorToTarqError(int windowsError) { return windowsError == 0 ? 0 : kWindowsErrorBase + windowsError; }

int TQGetLastError(void) { return WindowsErrorToTarqError(static_cast<int>(GetLastError())); }

}  // extern "C"
