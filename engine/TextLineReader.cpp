#include "engine/TextLineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnu {

namespace {
constexpr char LF = 0x0A;
constexpr char CR = 0x0D;
constexpr char EndOfText = 0x1A;
constexpr char LoneCR[] = {CR};
// An empty run still points at bytes, so that it can be handed to memcpy.
constexpr std::string_view NoText("", 0);
// Lines in a block that make indexing the next pay: lines of 256 bytes or
// less on average.
constexpr std::size_t ManyLines = FileBlockSize / 256;
} // namespace

TTextLineReader::~TTextLineReader() {
    Close();
}

void TTextLineReader::Open(const char* path) {
    fd_ = OpenRegularFile(path);
    if (fd_ < 0) {
        errorCode_ = errno;
        failed_ = true;
        return;
    }
    ownsDescriptor_ = true;
    NoteSource();
}

void TTextLineReader::ReadFrom(int fd, std::string_view taken, int readErrorAfterTaken) {
    fd_ = fd;
    taken_ = taken;
    readErrorAfterTaken_ = readErrorAfterTaken;
    ownsDescriptor_ = false;
    NoteSource();
}

// Notes which file the source is, when it is a regular file, so that no
// piece is opened on it.
void TTextLineReader::NoteSource() {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        errorCode_ = errno;
        failed_ = true;
        Close();
        return;
    }
    hasIdentity_ = S_ISREG(status.st_mode);
    identity_ = {status.st_dev, status.st_ino};
    if (hasIdentity_) {
        // A descriptor handed over may stand past the file's start already.
        const off_t position = ::lseek(fd_, 0, SEEK_CUR);
        if (position >= 0 && position <= status.st_size)
            sourceSize_ = static_cast<std::uint64_t>(status.st_size - position) + taken_.size();
    }
}

void TTextLineReader::ReadAs(TSourceEncoding encoding, std::size_t markBytes) {
    wide_ = CodeUnitBytes(encoding) == 2;
    bigEndian_ = encoding == TSourceEncoding::Utf16Be;
    loneCR_ = !wide_       ? std::string_view(LoneCR, 1)
              : bigEndian_ ? std::string_view("\0\r", 2)
                           : std::string_view("\r\0", 2);
    markLeft_ = markBytes;
}

void TTextLineReader::Close() {
    if (fd_ >= 0 && ownsDescriptor_)
        ::close(fd_);
    fd_ = -1;
}

// Makes the next FileBlockSize bytes of the text at most the block: first
// the bytes taken before the reader came, in place, then what reads of the
// descriptor bring. The text ends at a 0x1A byte: the block stops before it
// and no later byte is read. False when no byte of text came: the end of the
// text, a failed read, whose reason is kept, or a stop request.
//
// CR bytes stay in the block; ReadRun drops the one CR that stands
// right before an LF, also when the two lie in different blocks.
bool TTextLineReader::ReadBlock() {
    if (fd_ < 0 || textEnded_ || errorCode_ != 0 || stopped_)
        return false;
    if (stop_ && stop_->load(std::memory_order_relaxed) != 0) {
        stopped_ = true;
        return false;
    }
    std::size_t count = 0;
    if (wide_) {
        if (!ReadWideBlock(count))
            return false;
        const bool hasNul = CutWideBlock(count);
        bytesBeforeBlock_ += blockCount_;
        blockPosition_ = 0;
        blockCount_ = count;
        blockIndexed_ = false;
        blockHasNul_ = hasNul;
        return TakeBlock();
    }
    if (!taken_.empty()) {
        // No larger than a block read, so that the line-feed index holds it.
        count = std::min(taken_.size(), FileBlockSize);
        blockBytes_ = taken_.data();
        taken_.remove_prefix(count);
    } else if (readErrorAfterTaken_ == EINTR) {
        stopped_ = true;
        return false;
    } else if (readErrorAfterTaken_ != 0) {
        errorCode_ = readErrorAfterTaken_;
        return false;
    } else {
        if (!block_) {
            // One byte more for the NUL that ends the block for CutAtEndOfText.
            block_.reset(new (std::nothrow) char[FileBlockSize + 1]);
            if (!block_) {
                errorCode_ = ENOMEM;
                return false;
            }
        }
        // A read of a regular file never waits for long; only other
        // sources need the looks at the flag while they wait.
        const ssize_t got =
            ReadSome(fd_, block_.get(), FileBlockSize, hasIdentity_ ? nullptr : stop_);
        if (got < 0 && errno == EINTR)
            stopped_ = true;
        else if (got < 0)
            errorCode_ = errno;
        if (got <= 0)
            return false;
        count = static_cast<std::size_t>(got);
        block_[count] = '\0';
        blockBytes_ = block_.get();
    }
    const bool hasNul = CutAtEndOfText(count, blockBytes_ == block_.get());
    bytesBeforeBlock_ += blockCount_;
    blockPosition_ = 0;
    blockCount_ = count;
    // After a block of many short lines the next block is indexed in one
    // pass, so that each line end is a bit search; where lines are few and
    // long, memchr finds their ends sooner.
    blockIndexed_ = linesInBlock_ >= ManyLines;
    linesInBlock_ = 0;
    if (blockIndexed_)
        lineFeeds_.Build(blockBytes_, count);
    blockHasNul_ = hasNul;
    return TakeBlock();
}

// The block just read is the one runs are taken from: false when it holds
// no text. The byte order mark at the text's start is skipped, and a block
// that holds nothing else gives way to the next.
bool TTextLineReader::TakeBlock() {
    if (blockCount_ == 0)
        return false;
    if (markLeft_ > 0) {
        blockPosition_ = std::min(markLeft_, blockCount_);
        markLeft_ -= blockPosition_;
        if (blockPosition_ == blockCount_)
            return ReadBlock();
    }
    if (blockRead_)
        blockRead_();
    return true;
}

// Fills block_ with the next bytes of a UTF-16 text, an even count of them:
// a byte that ends a read inside a code unit waits for the next block, and
// one left at the end of the text is its odd final byte. False when no code
// unit came.
bool TTextLineReader::ReadWideBlock(std::size_t& count) {
    if (!block_) {
        block_.reset(new (std::nothrow) char[FileBlockSize + 2]);
        if (!block_) {
            errorCode_ = ENOMEM;
            return false;
        }
    }
    char* const block = block_.get();
    blockBytes_ = block;
    count = 0;
    if (hasCarry_) {
        block[count++] = carry_;
        hasCarry_ = false;
    }
    bool ended = false;
    while (count < 2) {
        std::size_t got = 0;
        if (!taken_.empty()) {
            got = std::min(taken_.size(), FileBlockSize - count);
            std::memcpy(block + count, taken_.data(), got);
            taken_.remove_prefix(got);
        } else if (readErrorAfterTaken_ == EINTR) {
            stopped_ = true;
            break;
        } else if (readErrorAfterTaken_ != 0) {
            errorCode_ = readErrorAfterTaken_;
            break;
        } else {
            const ssize_t read =
                ReadSome(fd_, block + count, FileBlockSize - count, hasIdentity_ ? nullptr : stop_);
            if (read < 0 && errno == EINTR)
                stopped_ = true;
            else if (read < 0)
                errorCode_ = errno;
            if (read <= 0) {
                ended = read == 0;
                break;
            }
            got = static_cast<std::size_t>(read);
        }
        count += got;
    }
    if (count % 2 != 0) {
        --count;
        if (ended) {
            hasOddByte_ = true;
            oddByte_ = block[count];
        } else if (errorCode_ == 0 && !stopped_) {
            hasCarry_ = true;
            carry_ = block[count];
        }
    }
    return count > 0;
}

namespace {

// Whether the UTF-16 code units at the bytes hold U+0000, and whether they
// hold `endOfText` (U+001A as this machine reads a unit of the text's byte
// order): one pass over whole units that the compiler widens.
void LookForUnits(const char* bytes, std::size_t count, std::uint16_t endOfText, bool& nul,
                  bool& ends) {
    // Counted rather than or-ed: the sums widen into vector adds.
    std::size_t nuls = 0, ends_ = 0;
    for (std::size_t unitAt = 0; unitAt < count / 2; ++unitAt) {
        std::uint16_t unit;
        std::memcpy(&unit, bytes + 2 * unitAt, 2);
        nuls += unit == 0;
        ends_ += unit == endOfText;
    }
    nul = nuls != 0;
    ends = ends_ != 0;
}

} // namespace

// Cuts a UTF-16 block of `count` bytes before its first U+001A, which ends
// the text, and tells whether the units kept hold a U+0000.
bool TTextLineReader::CutWideBlock(std::size_t& count) {
    std::uint16_t endOfText = EndOfText;
    const unsigned char unitBytes[2] = {static_cast<unsigned char>(bigEndian_ ? 0 : EndOfText),
                                        static_cast<unsigned char>(bigEndian_ ? EndOfText : 0)};
    std::memcpy(&endOfText, unitBytes, 2);
    bool hasNul = false, endsText = false;
    LookForUnits(blockBytes_, count, endOfText, hasNul, endsText);
    if (endsText) {
        std::size_t at = 0;
        while (UnitAt(blockBytes_ + at) != EndOfText)
            at += 2;
        count = at;
        textEnded_ = true;
        hasCarry_ = false;
        LookForUnits(blockBytes_, count, endOfText, hasNul, endsText);
    }
    return hasNul;
}

// Cuts the `count` bytes at blockBytes_ before their first 0x1A, which ends
// the text, and tells whether the bytes kept hold a NUL. Both are looked for
// in one pass when a NUL follows the bytes (`terminated`): strchrnul stops
// at the first 0x1A or NUL, and only a NUL inside sends it on to a 0x1A.
bool TTextLineReader::CutAtEndOfText(std::size_t& count, bool terminated) {
    const char* const bytes = blockBytes_;
    const char* stop = nullptr;
    bool hasNul = false;
    if (terminated) {
        const char* const first = ::strchrnul(bytes, EndOfText);
        if (first < bytes + count && *first == EndOfText) {
            stop = first;
        } else if (first < bytes + count) {
            hasNul = true;
            stop = static_cast<const char*>(
                std::memchr(first, EndOfText, count - static_cast<std::size_t>(first - bytes)));
        }
    } else {
        stop = static_cast<const char*>(std::memchr(bytes, EndOfText, count));
        const std::size_t kept = stop ? static_cast<std::size_t>(stop - bytes) : count;
        hasNul = std::memchr(bytes, '\0', kept) != nullptr;
    }
    if (stop) {
        count = static_cast<std::size_t>(stop - bytes);
        textEnded_ = true;
    }
    return hasNul;
}

// What AnyRun gives once the block is used up and no further one comes: the
// end of the text, a failed read or a stop.
TLineRun TTextLineReader::NoFurtherBlock() {
    if (errorCode_ != 0) {
        failed_ = true;
        return {NoText, TRunEnd::ReadFailed};
    }
    if (stopped_)
        return {NoText, TRunEnd::Stopped};
    atEnd_ = true;
    // A CR at the very end of the text stays.
    const bool lastCR = pendingCR_ && !skippingLine_;
    pendingCR_ = skippingLine_ = false;
    return {lastCR ? loneCR_ : NoText, TRunEnd::EndOfText};
}

// Takes the `available` bytes at `run` up to the LF, whose CR is dropped;
// without one, to the end of the block, where a last CR waits for the next
// block to show whether an LF follows it.
inline TLineRun TTextLineReader::TakeRun(const char* run, std::size_t available) {
    const std::size_t lf = LineFeedWithin(run, available);
    std::size_t length = lf;
    if (lf < available) {
        ++linesInBlock_;
        blockPosition_ += lf + 1;
        if (lf > 0 && run[lf - 1] == CR)
            --length;
        return {{run, length}, TRunEnd::LineFeed};
    }
    blockPosition_ = blockCount_;
    if (run[length - 1] == CR) {
        --length;
        pendingCR_ = true;
    }
    return {{run, length}, TRunEnd::LineGoesOn};
}

// The run's text before its first NUL; a run cut there that does not end
// its line leaves the rest of the line to be skipped.
inline std::string_view TTextLineReader::TextBeforeNul(const TLineRun& taken) {
    const std::string_view text = taken.Text;
    const void* const nul = std::memchr(text.data(), '\0', text.size());
    if (!nul)
        return text;
    skippingLine_ = taken.End == TRunEnd::LineGoesOn;
    return {text.data(), static_cast<std::size_t>(static_cast<const char*>(nul) - text.data())};
}

// TakeRun on UTF-16 code units: the LF is a unit, found by its LF byte at
// the unit's place (most 0x0A bytes of Chinese text are halves of others).
TLineRun TTextLineReader::TakeWideRun(const char* run, std::size_t available) {
    const std::size_t lfByte = bigEndian_ ? 1 : 0; // where a unit holds its 0x0A
    std::size_t lf = available;
    for (std::size_t at = lfByte; at < available;) {
        const void* found = std::memchr(run + at, LF, available - at);
        if (!found)
            break;
        const auto position = static_cast<std::size_t>(static_cast<const char*>(found) - run);
        if ((position - lfByte) % 2 == 0 && run[position ^ 1] == 0) {
            lf = position - lfByte;
            break;
        }
        at = position + 1;
    }
    std::size_t length = lf;
    if (lf < available) {
        blockPosition_ += lf + 2;
        if (lf > 0 && UnitAt(run + lf - 2) == CR)
            length -= 2;
        return {{run, length}, TRunEnd::LineFeed};
    }
    blockPosition_ = blockCount_;
    if (UnitAt(run + length - 2) == CR) {
        length -= 2;
        pendingCR_ = true;
    }
    return {{run, length}, TRunEnd::LineGoesOn};
}

// TextBeforeNul on UTF-16 code units.
std::string_view TTextLineReader::WideTextBeforeNul(const TLineRun& taken) {
    const std::string_view text = taken.Text;
    for (std::size_t at = 0; at < text.size(); at += 2) {
        if (UnitAt(text.data() + at) == 0) {
            skippingLine_ = taken.End == TRunEnd::LineGoesOn;
            return text.substr(0, at);
        }
    }
    return text;
}

TLineRun TTextLineReader::AnyRun() {
    if (atEnd_)
        return {NoText, TRunEnd::EndOfText};
    for (;;) {
        if (blockPosition_ == blockCount_ && !ReadBlock())
            return NoFurtherBlock();
        const char* const run = blockBytes_ + blockPosition_;
        const std::size_t available = blockCount_ - blockPosition_;
        if (pendingCR_) {
            pendingCR_ = false;
            if (wide_ ? UnitAt(run) == LF : run[0] == LF) {
                blockPosition_ += loneCR_.size();
                skippingLine_ = false;
                return {NoText, TRunEnd::LineFeed};
            }
            if (!skippingLine_)
                return {loneCR_, TRunEnd::LineGoesOn};
        }

        TLineRun taken = wide_ ? TakeWideRun(run, available) : TakeRun(run, available);
        if (skippingLine_) {
            if (taken.End == TRunEnd::LineGoesOn)
                continue;
            skippingLine_ = false;
            return {NoText, taken.End};
        }
        if (blockHasNul_)
            taken.Text = wide_ ? WideTextBeforeNul(taken) : TextBeforeNul(taken);
        return taken;
    }
}

} // namespace tarnu
