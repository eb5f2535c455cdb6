// Comparing values of the host's 32-bit tick counter, which wraps to 0 every 2^32 ticks (about
// 828 days at 60 a second): by the difference of two ticks, never by their size, so that a
// session running across the wrap keeps its deadlines, throttles and Ctrl+Break.
#pragma once

#include <cstdint>

namespace ztk {

// The ticks from `since` to `now`, however the counter wrapped in between.
constexpr std::uint32_t TicksSince(std::uint32_t since, std::uint32_t now) { return now - since; }

// Whether `now` is later than `tick`; both must lie within 2^31 ticks (about 414 days) of each
// other, as a deadline and the clock do.
constexpr bool TickIsPast(std::uint32_t tick, std::uint32_t now) {
    return static_cast<std::int32_t>(now - tick) > 0;
}

}  // namespace ztk
