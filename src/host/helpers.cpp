// Abort polling, name comparison, handle-to-text copying and indexed strings.
#include "helpers.h"

#include <cstring>

#include "kit.h"
#include "memory.h"
#include "ticks.h"
#include "win32.h"

namespace ztk {

namespace {
constexpr std::uint32_t kAbortPollInterval = 6;  // ticks
constexpr std::uint32_t kTicksPerSecond = 60;
constexpr SHORT kDownOrPressed = static_cast<SHORT>(0x8001);

bool KeyDownOrPressed(int virtualKey) { return (GetAsyncKeyState(virtualKey) & kDownOrPressed) != 0; }
}  // namespace

int PollUserAbort(std::uint32_t deadline) {
    const std::uint32_t now = TickCount();
    if (TicksSince(kit.lastAbortPoll, now) < kAbortPollInterval) return 0;
    kit.lastAbortPoll = now;
    if (deadline != 0 && TickIsPast(deadline, now)) return 1;
    // Query both keys every time so that a stale press of either is not held over to the next poll.
    const bool breakKey = KeyDownOrPressed(VK_CANCEL);
    const bool altKey = KeyDownOrPressed(VK_MENU);
    if (breakKey && !altKey) return kUserAbort;
    return 0;
}

std::uint32_t MillisecondsUntilAbortPoll() {
    const std::uint32_t waited = TicksSince(kit.lastAbortPoll, TickCount());
    if (waited >= kAbortPollInterval) return 0;
    // Rounded up, and one more: a sleep that ends just before the tick turns costs a round.
    return ((kAbortPollInterval - waited) * 1000 + kTicksPerSecond - 1) / kTicksPerSecond + 1;
}

int CompareNoCase(const char* a, const char* b) {
    const auto fold = [](unsigned char c) -> unsigned char { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    for (;; ++a, ++b) {
        const unsigned char x = fold(static_cast<unsigned char>(*a));
        const unsigned char y = fold(static_cast<unsigned char>(*b));
        if (x != y) return x < y ? -1 : 1;
        if (x == '\0') return 0;
    }
}

int HandleToCString(Handle handle, char* buffer, std::int64_t maxLength) {
    buffer[0] = '\0';
    if (!handle) return kNullStringHandle;
    const std::int64_t size = GetHandleSize(handle);
    const std::int64_t length = size < maxLength ? size : maxLength;
    if (length > 0) std::memcpy(buffer, *handle, static_cast<std::size_t>(length));
    buffer[length > 0 ? length : 0] = '\0';
    return size > maxLength ? kStringTooLong : 0;
}

void GetZEPIndString(char* buffer, int listNumber, int index) {
    buffer[0] = '\0';
    if (!IsMainThread("GetZEPIndString")) return;
    GetWinIndString(GetZEPModule(kit.ioRecord), buffer, listNumber, index);
}

}  // namespace ztk
