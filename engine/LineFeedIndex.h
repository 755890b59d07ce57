#pragma once

// Where the LF bytes of a block are, found in one pass over the block, so
// that finding the end of each line is a bit search rather than a scan.

#include "engine/PosixIO.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace tarnu {

class TLineFeedIndex {
public:
    static constexpr std::size_t Capacity = FileBlockSize;
    static_assert(Capacity >= FileBlockSize && Capacity % 64 == 0,
                  "a whole block must fit the index, in whole words");

    // Indexes the LFs of the first `count` bytes (at most Capacity).
    void Build(const char* bytes, std::size_t count);

    // The position of the first LF in [from, limit), or limit when there is none.
    // Contract: from < limit <= bytes indexed <= Capacity, so the search never
    // reads a word that the last Build did not fill.
    std::size_t Find(std::size_t from, std::size_t limit) const {
        assert(from < limit && limit <= indexed_ && indexed_ <= Capacity);
        std::size_t word = from / 64;
        std::uint64_t bits = words_[word] & (~std::uint64_t{0} << (from % 64));
        for (;;) {
            if (bits != 0) {
                const std::size_t found =
                    word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                return found < limit ? found : limit;
            }
            if (++word * 64 >= limit)
                return limit;
            bits = words_[word];
        }
    }

private:
    std::uint64_t words_[Capacity / 64] = {}; // bit i of word w: byte 64 w + i is an LF
    std::size_t indexed_ = 0;
};

} // namespace tarnu
