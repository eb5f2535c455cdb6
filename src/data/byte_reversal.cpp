// ReverseElementBytes: the bytes of every element of an array turned around, in place. Every
// binary read and write without /B runs a whole wave through it, so the 2-, 4- and 8-byte
// elements go 16 bytes at a time through SSE2 (which every x86-64 processor has); the tail,
// other sizes and other processors go element by element.
#include <cstring>
#include <utility>

#include "data/conversion.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZTK2_REVERSE_WITH_SSE2 1
#endif

namespace ztk {
namespace {

template <typename Word>
Word SwapBytes(Word value) {
    if constexpr (sizeof(Word) == 2) return static_cast<Word>((value >> 8) | (value << 8));
    if constexpr (sizeof(Word) == 4) return __builtin_bswap32(value);
    if constexpr (sizeof(Word) == 8) return __builtin_bswap64(value);
}

// Element by element; the data need not be aligned.
template <typename Word>
void ReverseWords(unsigned char* data, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i, data += sizeof(Word)) {
        Word word;
        std::memcpy(&word, data, sizeof word);
        word = SwapBytes(word);
        std::memcpy(data, &word, sizeof word);
    }
}

#ifdef ZTK2_REVERSE_WITH_SSE2
// 16 bytes whose 16-bit lanes first have their order inside each element reversed: the lanes of
// a 4-byte element are swapped, those of an 8-byte element turned end for end. Turning the two
// bytes of every lane then completes the reversal.
template <std::size_t Size>
__m128i ReverseBlock(__m128i block) {
    if constexpr (Size == 4) {
        block = _mm_shufflelo_epi16(block, _MM_SHUFFLE(2, 3, 0, 1));
        block = _mm_shufflehi_epi16(block, _MM_SHUFFLE(2, 3, 0, 1));
    } else if constexpr (Size == 8) {
        block = _mm_shufflelo_epi16(block, _MM_SHUFFLE(0, 1, 2, 3));
        block = _mm_shufflehi_epi16(block, _MM_SHUFFLE(0, 1, 2, 3));
    }
    return _mm_or_si128(_mm_slli_epi16(block, 8), _mm_srli_epi16(block, 8));
}

// The whole blocks of the array; answers how many elements they held.
template <std::size_t Size>
std::int64_t ReverseBlocks(unsigned char* data, std::int64_t count) {
    constexpr std::int64_t kPerBlock = 16 / Size;
    const std::int64_t blocks = count / kPerBlock;
    auto* block = reinterpret_cast<__m128i*>(data);
    for (std::int64_t i = 0; i < blocks; ++i)
        _mm_storeu_si128(block + i, ReverseBlock<Size>(_mm_loadu_si128(block + i)));
    return blocks * kPerBlock;
}
#else
template <std::size_t Size>
std::int64_t ReverseBlocks(unsigned char*, std::int64_t) {
    return 0;
}
#endif

template <typename Word>
void ReverseFixedSize(unsigned char* data, std::int64_t count) {
    const std::int64_t done = ReverseBlocks<sizeof(Word)>(data, count);
    ReverseWords<Word>(data + done * static_cast<std::int64_t>(sizeof(Word)), count - done);
}

}  // namespace

void ReverseElementBytes(void* data, std::int32_t size, std::int64_t count) {
    if (size <= 1 || count <= 0) return;
    auto* bytes = static_cast<unsigned char*>(data);
    switch (size) {
        case 2: return ReverseFixedSize<std::uint16_t>(bytes, count);
        case 4: return ReverseFixedSize<std::uint32_t>(bytes, count);
        case 8: return ReverseFixedSize<std::uint64_t>(bytes, count);
        default: break;
    }
    for (std::int64_t i = 0; i < count; ++i, bytes += size) {
        for (std::int32_t low = 0, high = size - 1; low < high; ++low, --high) std::swap(bytes[low], bytes[high]);
    }
}

}  // namespace ztk
