// Copies into memory that is not worth keeping in the cache: a wave widened in place is written
// once and is larger than the cache, and stores that skip it need no read of the old contents
// first, which halves the memory traffic of the widening.
#pragma once

#include <cstddef>

namespace ztk {

// Arrays that are written this large go past the cache.
constexpr std::size_t kPastTheCacheBytes = std::size_t{8} << 20;

// Copies `bytes` bytes; with `pastTheCache`, in stores that leave the cache alone where the
// processor has them. The areas need no alignment and must not overlap.
void CopyBytes(void* destination, const void* source, std::size_t bytes, bool pastTheCache);

// Makes every copy made past the cache visible to other threads before anything stored later.
void FinishCopiesPastTheCache();

}  // namespace ztk
