/*
 * Builds a bitmap of where the LF bytes of a block are, one 64-bit word for each 64 bytes. With
 * SSE2, 16 bytes are compared at a time; without it, one byte at a time. TLineFeedIndex::Find then
 * searches these words.
 */
#include "engine/LineFeedIndex.h"

#include <cstring>

#if defined(__SSE2__) && !defined(TARNU_PORTABLE_LINE_FEED_INDEX)
#define TARNU_SSE2_LINE_FEED_INDEX
#include <emmintrin.h>
#endif

namespace tarnu {

namespace {

// One bit per byte of a 64-byte chunk: which bytes are LF.
#if defined(TARNU_SSE2_LINE_FEED_INDEX)
std::uint64_t Scan(const char* chunk) {
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t lfBits = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + 16 * part));
        // Each 16-byte part's mask bits go to bits 16 × part of the word; for example, part 2
        // covers bytes 32 to 47.
        lfBits |= static_cast<std::uint64_t>(
                      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))))
                  << (16 * part);
    }
    return lfBits;
}
#else
std::uint64_t Scan(const char* chunk) {
    std::uint64_t lfBits = 0;
    for (int i = 0; i < 64; ++i)
        lfBits |= static_cast<std::uint64_t>(chunk[i] == '\n') << i;
    return lfBits;
}
#endif

} // namespace

void TLineFeedIndex::Build(const char* bytes, std::size_t count) {
    assert(count <= Capacity);
    // Find's limit may not pass this count.
    indexed_ = count;
    const std::size_t whole = count / 64;
    for (std::size_t word = 0; word < whole; ++word)
        words_[word] = Scan(bytes + 64 * word);
    if (const std::size_t rest = count % 64; rest > 0) {
        // The last, partial chunk: padded with bytes that are not LF.
        char chunk[64];
        // Zero padding keeps the bits past count clear. For example, count 100 gives whole 1 and
        // rest 36, so bits 36 to 63 of word 1 stay 0.
        std::memset(chunk, 0, sizeof chunk);
        std::memcpy(chunk, bytes + 64 * whole, rest);
        words_[whole] = Scan(chunk);
    }
}

} // namespace tarnu
