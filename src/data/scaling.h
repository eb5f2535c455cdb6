// The offset and multiplier of the binary reads applied to a block of elements in the block's own
// number type.
#pragma once

#include <cstdint>

namespace ztk {

// Each element becomes (element + offset) x multiplier, worked in doubles and stored back into its
// own type (integers truncated by the store rule, single-precision to the nearest float). Offset
// 0 with multiplier 1 leaves the block untouched, NaNs and all; a NaN offset or multiplier does
// scale. Only the ten real numeric number-type codes are handled: any other code (complex, text,
// unknown) leaves the block alone, as does a count of 0 or less. The block needs no alignment.
void ScaleElements(std::int32_t numberType, void* data, const double* offset,
                   const double* multiplier, std::int64_t count);

}  // namespace ztk
