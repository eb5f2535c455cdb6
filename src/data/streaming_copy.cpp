// CopyBytes past the cache: SSE2's non-temporal stores, which every x86-64 processor has; other
// processors copy through the cache.
#include "data/streaming_copy.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZTK2_STREAM_WITH_SSE2 1
#endif

namespace ztk {

#ifdef ZTK2_STREAM_WITH_SSE2
void CopyBytes(void* destination, const void* source, std::size_t bytes, bool pastTheCache) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (!pastTheCache || bytes < 16) {
        std::memcpy(to, from, bytes);
        return;
    }
    // Non-temporal stores want 16-byte alignment: the bytes before it go the ordinary way.
    const std::size_t head = (16 - reinterpret_cast<std::uintptr_t>(to) % 16) % 16;
    std::memcpy(to, from, head);
    std::size_t done = head;
    for (; done + 16 <= bytes; done += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done)));
    std::memcpy(to + done, from + done, bytes - done);
}

void FinishCopiesPastTheCache() { _mm_sfence(); }
#else
void CopyBytes(void* destination, const void* source, std::size_t bytes, bool) {
    std::memcpy(destination, source, bytes);
}

void FinishCopiesPastTheCache() {}
#endif

}  // namespace ztk
