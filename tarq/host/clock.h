// The host's tick counter: 60 ticks a second from a monotonic clock, which tests can hold, or
// set running from any value (to see a session cross the counter's wrap to 0).
#pragma once

#include <cstdint>
#include <optional>

namespace tarq {

// Holds TickCount at the value given (tests), or lets it run again (nullopt).
void HoldTickCount(std::optional<std::uint32_t> ticks);

// TickCount answers `ticks` now and runs on from there, wrapping to 0 after 4294967295; nullopt
// makes it the machine's count again.
void StartTickCountAt(std::optional<std::uint32_t> ticks);

}  // namespace tarq
