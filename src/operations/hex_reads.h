// What the four hex operations share: the digit count of /W and /L and their own error codes.
#pragma once

#include <cstdint>

#include "operations/framework.h"
#include "operations/hex_text.h"
#include "operations/parameter_blocks.h"

namespace ztk {

constexpr int kHexTextWave = 911;
constexpr int kHexStringVariable = 912;

// 4 digits with /W, else 8 with /L, else 2.
HexWidth HexWidthOf(std::int32_t wordPresent, std::int32_t longPresent);

}  // namespace ztk
