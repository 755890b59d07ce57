#pragma once

// Standard input as the source of a division: a pipe or a redirected file,
// read as it streams in.

#include "engine/SourceEncoding.h"

#include "engine/PosixIO.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarnu::cli {

class TStandardInput {
public:
    // Why standard input cannot be divided (a terminal, a folder, or not
    // open), or an empty text when it can.
    [[nodiscard]] static std::string Refusal();

    // Tells the encoding of its first MiB (see DetectSourceEncoding). A
    // redirected file is looked at in place; from a pipe the first MiB (or
    // all of a shorter input) is taken in and held for the division to read
    // first. onlyUnits: only whether the text is UTF-16 or has a byte order
    // mark matters (the division takes any other encoding byte for byte),
    // so the bytes are held only until they tell that: a mark, a UTF-16 line
    // end, or an LF with no NUL byte before it. A read that fails ends them, and the division meets
    // that failure after them. So does a stop request that comes while they are taken in: the
    // encoding is told from the bytes held then, which the division divides before it stops
    // (HeldReadError gives EINTR), for nothing read is thrown away.
    [[nodiscard]] TEncodingDetection DetectEncoding(const TStopFlag* stopRequested,
                                                    bool onlyUnits = false);

    // The first bytes of the input, up to `count`, without taking them from
    // a redirected file; from a pipe, of the bytes held.
    [[nodiscard]] std::string Start(std::size_t count) const;

    // Holds the first MiB of a pipe (or all of a shorter one) for the first
    // look of a division by chapters, when the encoding is known already.
    // A redirected file is looked at in place.
    void HoldStart(const TStopFlag* stopRequested);

    // Whether the held bytes are all of the input: it ended within them.
    bool HeldWhole() const { return heldWhole_; }

    // The bytes taken from standard input to tell its encoding: the
    // division reads them before the rest. Valid while this object lives.
    std::string_view Held() const { return {held_.get(), heldSize_}; }

    // Why the read that followed the held bytes failed (errno); 0 when none
    // did, EINTR when a stop request ended the reads.
    int HeldReadError() const { return heldReadError_; }

private:
    // Takes in up to a MiB, as DetectEncoding says; with onlyUnits, only
    // until the bytes tell whether the text is read in bytes.
    void Hold(const TStopFlag* stopRequested, bool onlyUnits = false);

    std::unique_ptr<char[]> held_; // the first bytes of a pipe, taken to tell the encoding
    std::size_t heldSize_ = 0;
    int heldReadError_ = 0;
    bool heldWhole_ = false;
};

} // namespace tarnu::cli
