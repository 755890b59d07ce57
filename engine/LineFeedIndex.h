#pragma once

// Where the LF bytes of a block are, found in one pass over the block, so
// that finding the end of each line is a bit search rather than a scan.

#include <cstddef>
#include <cstdint>

namespace tarnu {

class TLineFeedIndex {
public:
    static constexpr std::size_t Capacity = 4096;

    // Indexes the first `count` bytes (at most Capacity) and tells whether
    // they hold a NUL byte.
    bool Build(const char* bytes, std::size_t count);

    // The position of the first LF in [from, limit), or limit when there is none.
    std::size_t Find(std::size_t from, std::size_t limit) const {
        std::size_t word = from / 64;
        std::uint64_t bits = words_[word] & (~std::uint64_t{0} << (from % 64));
        for (;;) {
            if (bits != 0) {
                const std::size_t found =
                    word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                return found < limit ? found : limit;
            }
            if (++word * 64 >= limit)
                return limit;
            bits = words_[word];
        }
    }

private:
    std::uint64_t words_[Capacity / 64] = {}; // bit i of word w: byte 64 w + i is an LF
};

} // namespace tarnu
