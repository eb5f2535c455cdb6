// TickCount: ticks since the machine started, like the host's own, unless a test holds it.
#include "clock.h"

#include <atomic>
#include <chrono>

#include "ztk2_abi.h"

namespace tarq {

namespace {
std::atomic<bool> held{false};
std::atomic<std::uint32_t> heldTicks{0};
}  // namespace

void HoldTickCount(std::optional<std::uint32_t> ticks) {
    if (ticks) heldTicks = *ticks;
    held = ticks.has_value();
}

}  // namespace tarq

extern "C" std::uint32_t TickCount(void) {
    if (tarq::held) return tarq::heldTicks;
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 60 /
                                      1000000);
}
