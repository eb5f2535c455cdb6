// TickCount: ticks since the machine started, like the host's own, unless a test holds it or
// starts it elsewhere.
#include "clock.h"

#include <atomic>
#include <chrono>

#include "ztk2_abi.h"

namespace tarq {

namespace {
std::atomic<bool> held{false};
std::atomic<std::uint32_t> heldTicks{0};
std::atomic<std::uint32_t> offset{0};  // added to the machine's ticks, modulo 2^32

std::uint32_t MachineTicks() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 60 /
                                      1000000);
}
}  // namespace

void HoldTickCount(std::optional<std::uint32_t> ticks) {
    if (ticks) heldTicks = *ticks;
    held = ticks.has_value();
}

void StartTickCountAt(std::optional<std::uint32_t> ticks) { offset = ticks ? *ticks - MachineTicks() : 0; }

}  // namespace tarq

extern "C" std::uint32_t TickCount(void) {
    if (tarq::held) return tarq::heldTicks;
    return tarq::MachineTicks() + tarq::offset;
}
