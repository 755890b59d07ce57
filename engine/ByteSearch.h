#pragma once

// Finding bytes in an open file of any size: big positioned reads, each
// block searched at memory speed, stopping when asked to. Plain C++ over a
// file descriptor, so that it runs on a worker thread.

#include "engine/PosixIO.h" // TStopFlag

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnu {

// The bytes read at once; a match may lie across the end of one block.
inline constexpr std::int64_t SearchBlockBytes = std::int64_t{8} << 20;

struct TByteMatch {
    std::int64_t Offset = -1; // where the match starts; -1 when there is none
    int Error = 0;            // the errno of a read that failed, ECANCELED when stopped
};

// Only a match that starts at a multiple of unitBytes from the file's start
// counts, so that a text of two-byte code units (UTF-16) is searched unit
// for unit; 1 takes a match at any byte.

// The first match that starts in [low, high), reading up to the needle's
// length past high. Where the file ends sooner, it is searched as far as it
// goes. A read that fails, even after some bytes of a block came, ends the
// search with its errno, unless a match lies before it. A nonzero stop ends
// it with ECANCELED.
TByteMatch FindForward(int descriptor, std::string_view needle, std::int64_t low, std::int64_t high,
                       const TStopFlag& stop, std::size_t unitBytes = 1);

// The last match that starts in [low, high); a read that fails ends it with its errno.
TByteMatch FindBackward(int descriptor, std::string_view needle, std::int64_t low,
                        std::int64_t high, const TStopFlag& stop, std::size_t unitBytes = 1);

// The next match from the offset on, or the previous one before it, over the
// whole file, going on from the other end when that end is reached.
TByteMatch FindWrapping(int descriptor, std::string_view needle, std::int64_t from, bool forward,
                        const TStopFlag& stop, std::size_t unitBytes = 1);

} // namespace tarnu
