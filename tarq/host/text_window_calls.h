// tarq's answers to the library's text-window host calls (the TU routines) and its window
// calls (place and state, active, show): one handler per call code.
#pragma once

#include <cstdint>

namespace tarq {

class Host;

using TextWindowCall = std::int64_t (*)(Host& host, const std::int64_t* items);

// The handler of a text-window or window call code; null for any other code.
TextWindowCall FindTextWindowCall(std::int32_t code);

}  // namespace tarq
