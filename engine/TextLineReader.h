#pragma once

// Reads a source file as text lines. Works on bytes only and reports trouble
// through sticky flags.

#include "engine/LineFeedIndex.h"
#include "engine/PosixIO.h"
#include "engine/SourceEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace tarnu {

// How a run of a line's text ends.
enum class TRunEnd {
    LineGoesOn, // more runs of the same line follow
    LineFeed,   // the line ended with its LF, which is consumed
    EndOfText,  // the text ended: the line had no line end, or there was no line
    ReadFailed, // a read of the source failed; the line is cut
    Stopped,    // a stop was asked for (see StopWhen); the line is cut
};

// Part of one line's text, in place in the reader's block: valid until the
// next call on the reader. Holds no LF and no NUL.
struct TLineRun {
    std::string_view Text;
    TRunEnd End;
};

// Reads a file as text.
//
// The text is the file's bytes up to its first 0x1A byte (or a failing read),
// with each CR LF read as LF. Each LF ends a line and belongs to none. A
// line's text is its bytes before its first NUL. AtEnd and Failed are sticky.
// In UTF-16 (see ReadAs) the same holds of code units: U+001A, U+000D
// U+000A, U+000A and U+0000 at even offsets, and a line's text is whole
// code units.
class TTextLineReader {
public:
    TTextLineReader() = default;
    ~TTextLineReader();
    TTextLineReader(const TTextLineReader&) = delete;
    TTextLineReader& operator=(const TTextLineReader&) = delete;

    // Opens an existing regular file, read-only. Anything else leaves the
    // reader Failed, with ErrorCode saying why.
    void Open(const char* path);

    // Reads from a descriptor that is open already (a file, a pipe) from its
    // current position. The reader does not close it.
    //
    // `taken` are bytes the caller already read from it: they come first, as
    // if read from it, and must stay valid while the reader reads. When
    // `readErrorAfterTaken` is not 0, the read that followed them failed for
    // that reason (errno): the text ends after them as at any failing read,
    // and the descriptor is not read. EINTR says a stop was asked for while
    // that read waited: the runs give Stopped after them.
    void ReadFrom(int fd, std::string_view taken = {}, int readErrorAfterTaken = 0);

    // Reads the text in the encoding's code units (bytes unless UTF-16),
    // skipping the byte order mark of `markBytes` bytes that the text
    // begins with: it belongs to no line, and BytesConsumed counts it. Called
    // before the first run; bytes are read by default, with no mark.
    void ReadAs(TSourceEncoding encoding, std::size_t markBytes = 0);

    // Whether a UTF-16 text ended with an odd byte, which is no code unit and
    // so in no line; FinalByte is that byte. Known once AtEnd.
    bool HasOddFinalByte() const { return hasOddByte_; }
    char FinalByte() const { return oddByte_; }

    // The next run of a line of any length: the line's text up to its LF or
    // the end of the block, whichever comes first. A run that ends the line
    // says how. Of a line with a NUL, nothing after the NUL is delivered; its
    // bytes are consumed all the same. At the end of the text every call
    // gives an empty run with EndOfText; after a failed read, with ReadFailed.
    [[nodiscard]] TLineRun ReadRun() {
        // Most lines lie whole in a block that holds no NUL: those are taken
        // here, inline, and all others by AnyRun.
        if (blockPosition_ < blockCount_ && !blockHasNul_ && !pendingCR_ && !skippingLine_ &&
            !wide_) {
            const char* const run = blockBytes_ + blockPosition_;
            const std::size_t available = blockCount_ - blockPosition_;
            const std::size_t lf = LineFeedWithin(run, available);
            if (lf < available) {
                ++linesInBlock_;
                blockPosition_ += lf + 1;
                // The CR of a CR LF belongs to the line end.
                const std::size_t length = lf > 0 && run[lf - 1] == '\r' ? lf - 1 : lf;
                return {{run, length}, TRunEnd::LineFeed};
            }
        }
        return AnyRun();
    }

    // Once *stop is set, the next block is not read: the runs give Stopped
    // instead. It is looked at before every block, so once per block of a
    // line of any length, and at least every StopLookMs while a read waits
    // (on a pipe, say). The bytes taken before the reader came are blocks
    // as well.
    void StopWhen(const TStopFlag* stop) { stop_ = stop; }

    // Calls `blockRead` after every read that brings bytes of text: once a
    // block, never once a line, so that a caller can look at the time there.
    void CallAfterEveryBlock(std::function<void()> blockRead) { blockRead_ = std::move(blockRead); }

    // The bytes of the text consumed so far: the lines and line ends taken,
    // counted as they stand in the source.
    std::uint64_t BytesConsumed() const { return bytesBeforeBlock_ + blockPosition_; }

    // The bytes there are to read when the source is a regular file: the
    // taken bytes and the rest of the file from the descriptor's position.
    // 0 when the source is not a regular file.
    std::uint64_t SourceSize() const { return sourceSize_; }

    bool AtEnd() const { return atEnd_; }
    [[nodiscard]] bool Failed() const { return failed_; }

    // Why the open or a read failed (errno); 0 when none did.
    [[nodiscard]] int ErrorCode() const { return errorCode_; }

    // The identity of the source when it is a regular file.
    bool HasIdentity() const { return hasIdentity_; }
    FileIdentity Identity() const { return identity_; }

    void Close();

private:
    // Fills the block with the next bytes of the text; false when it ended
    // or a read failed.
    [[nodiscard]] bool ReadBlock();
    [[nodiscard]] bool TakeBlock();

    // Cuts a block's `count` bytes at the end of the text and tells whether
    // the bytes kept hold a NUL.
    [[nodiscard]] bool CutAtEndOfText(std::size_t& count, bool terminated);

    // ReadRun in every case: a line that crosses a block end, a NUL, a CR
    // left over from the last block, the end.
    [[nodiscard]] TLineRun AnyRun();

    // AnyRun's steps: the run when no block follows the used-up one, the
    // run up to the next LF or the block's end, and a run's text cut at a NUL.
    [[nodiscard]] TLineRun NoFurtherBlock();
    [[nodiscard]] TLineRun TakeRun(const char* run, std::size_t available);
    [[nodiscard]] std::string_view TextBeforeNul(const TLineRun& taken);

    // The same for UTF-16: the block read in whole code units, and a run
    // taken and cut on them.
    [[nodiscard]] bool ReadWideBlock(std::size_t& count);
    [[nodiscard]] bool CutWideBlock(std::size_t& count);
    [[nodiscard]] TLineRun TakeWideRun(const char* run, std::size_t available);
    [[nodiscard]] std::string_view WideTextBeforeNul(const TLineRun& taken);
    // The code unit at the bytes.
    unsigned UnitAt(const char* bytes) const {
        const auto* unit = reinterpret_cast<const unsigned char*>(bytes);
        return bigEndian_ ? unit[0] << 8 | unit[1] : unit[1] << 8 | unit[0];
    }

    // Where the first LF is among the `available` bytes at `run`, the rest
    // of the block from the block position, counted from there; `available`
    // when there is none. An indexed block answers from its index, any
    // other by memchr.
    std::size_t LineFeedWithin(const char* run, std::size_t available) const {
        if (blockIndexed_)
            return lineFeeds_.Find(blockPosition_, blockCount_) - blockPosition_;
        const void* const lf = std::memchr(run, '\n', available);
        return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - run) : available;
    }

    void NoteSource();

    int fd_ = -1;
    bool ownsDescriptor_ = false;
    bool atEnd_ = false;
    bool failed_ = false;
    bool textEnded_ = false; // a 0x1A byte was met: no later byte is text
    int errorCode_ = 0;
    const TStopFlag* stop_ = nullptr;
    bool stopped_ = false; // a stop request ended the reads
    bool hasIdentity_ = false;
    FileIdentity identity_;
    std::uint64_t sourceSize_ = 0;
    std::function<void()> blockRead_;
    std::uint64_t bytesBeforeBlock_ = 0; // text bytes of the blocks before this one

    std::string_view taken_;           // bytes read before the reader came, not yet in a block
    int readErrorAfterTaken_ = 0;      // why the read after them failed
    std::unique_ptr<char[]> block_;    // allocated at the first read
    const char* blockBytes_ = nullptr; // the block: in block_, or in place among the taken bytes
    std::size_t blockPosition_ = 0;    // next unconsumed byte
    std::size_t blockCount_ = 0;       // bytes of text in the block
    bool blockHasNul_ = false;         // so only then a line's text needs measuring
    TLineFeedIndex lineFeeds_;         // where the block's LFs are, when indexed
    bool blockIndexed_ = false;        // ReadBlock indexed the block: its lines are short
    std::size_t linesInBlock_ = 0;     // lines ReadRun ended in the block

    // The encoding's code units.
    bool wide_ = false;                // UTF-16: lines are cut on two-byte code units
    bool bigEndian_ = false;           // and these are big-endian
    std::string_view loneCR_{"\r", 1}; // a CR as a code unit of the text
    std::size_t markLeft_ = 0;         // bytes of the byte order mark still to skip
    bool hasCarry_ = false;            // UTF-16: a read ended inside a code unit, whose
    char carry_ = 0;                   // first byte this is, for the next block
    bool hasOddByte_ = false;          // the text ended inside a code unit
    char oddByte_ = 0;

    // ReadRun's place within a line.
    bool pendingCR_ = false;    // a CR ended the last block: what follows decides
    bool skippingLine_ = false; // a NUL cut the line's text: the rest is consumed unseen
};

} // namespace tarnu
