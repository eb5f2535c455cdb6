// What the four hex operations share: the digit count of /W and /L, the point range of the wave
// operations, and their own error codes.
#pragma once

#include <cstdint>

#include "operations/hex_text.h"
#include "operations/parameter_blocks.h"

namespace ztk {

constexpr int kNoWave = 330;
constexpr int kHexTextWave = 911;
constexpr int kHexStringVariable = 912;

// 4 digits with /W, else 8 with /L, else 2.
HexWidth HexWidthOf(std::int32_t wordPresent, std::int32_t longPresent);

// The first and last point number: /R's values truncated toward zero, or else 0 and the first
// wave's point count - 1 (330 when there is no first wave).
int HexPointRange(const RangeFlag& range, WaveHandle firstWave, std::int64_t* start, std::int64_t* end);

}  // namespace ztk
