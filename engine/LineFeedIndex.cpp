#include "LineFeedIndex.h"

#include <cstring>

#if defined(__SSE2__) && !defined(TARNU_PORTABLE_LINE_FEED_INDEX)
#define TARNU_SSE2_LINE_FEED_INDEX
#include <emmintrin.h>
#endif

namespace tarnu {

namespace {

// One bit per byte of a 64-byte chunk: which bytes are LF, and whether one is NUL.
struct ChunkBits {
    std::uint64_t lf;
    bool hasNul;
};

#if defined(TARNU_SSE2_LINE_FEED_INDEX)
ChunkBits Scan(const char* chunk) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t lfBits = 0;
    int nulBits = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + 16 * part));
        lfBits |= static_cast<std::uint64_t>(
                      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))))
                  << (16 * part);
        nulBits |= _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero));
    }
    return {lfBits, nulBits != 0};
}
#else
ChunkBits Scan(const char* chunk) {
    ChunkBits bits{0, false};
    for (int i = 0; i < 64; ++i) {
        bits.lf |= static_cast<std::uint64_t>(chunk[i] == '\n') << i;
        bits.hasNul |= chunk[i] == '\0';
    }
    return bits;
}
#endif

} // namespace

bool TLineFeedIndex::Build(const char* bytes, std::size_t count) {
    assert(count <= Capacity);
    indexed_ = count;
    bool hasNul = false;
    const std::size_t whole = count / 64;
    for (std::size_t word = 0; word < whole; ++word) {
        const ChunkBits bits = Scan(bytes + 64 * word);
        words_[word] = bits.lf;
        hasNul |= bits.hasNul;
    }
    if (const std::size_t rest = count % 64; rest > 0) {
        // The last, partial chunk: padded with bytes that are neither LF nor NUL.
        char chunk[64];
        std::memset(chunk, 1, sizeof chunk);
        std::memcpy(chunk, bytes + 64 * whole, rest);
        const ChunkBits bits = Scan(chunk);
        words_[whole] = bits.lf;
        hasNul |= bits.hasNul;
    }
    return hasNul;
}

} // namespace tarnu
