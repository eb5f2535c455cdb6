// The user-interface calls and the desktop API through which the host answers them.
#include <atomic>
#include <cstdio>

#include "desktop.h"
#include "os.h"

namespace {

DesktopMessageBoxHandler messageBoxHandler = nullptr;
void* messageBoxContext = nullptr;

constexpr int kKeyCount = 256;
// Bit 0x8000: down now; bit 0x0001: pressed since the last query. A key may be set from a
// signal handler (Ctrl+Break in the host's console), hence atomics.
std::atomic<unsigned> keyState[kKeyCount];

int DefaultButton(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return IDYES;
        default:
            return IDOK;
    }
}

}  // namespace

void DesktopSetMessageBoxHandler(DesktopMessageBoxHandler handler, void* context) {
    messageBoxHandler = handler;
    messageBoxContext = context;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (messageBoxHandler) return messageBoxHandler(messageBoxContext, owner, text ? text : "", caption ? caption : "", type);
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return DefaultButton(type);
}

void DesktopSetKeyDown(int virtualKey, int down) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return;
    if (down)
        keyState[virtualKey].store(0x8001u);
    else
        keyState[virtualKey].fetch_and(0x0001u);
}

void DesktopTapKey(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return;
    keyState[virtualKey].fetch_or(0x0001u);
}

SHORT GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return 0;
    const unsigned state = keyState[virtualKey].fetch_and(0x8000u);
    return static_cast<SHORT>(state);
}
