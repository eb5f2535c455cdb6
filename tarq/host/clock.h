// The host's tick counter: 60 ticks a second from a monotonic clock, which tests can hold.
#pragma once

#include <cstdint>
#include <optional>

namespace tarq {

// Holds TickCount at the value given (tests), or lets it run again (nullopt).
void HoldTickCount(std::optional<std::uint32_t> ticks);

}  // namespace tarq
