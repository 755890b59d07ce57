#include "TextLineIO.h"

#include "PosixIO.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnu {

namespace {
constexpr char LF = 0x0A;
constexpr char CR = 0x0D;
constexpr char EndOfText = 0x1A;
} // namespace

TTextLineReader::~TTextLineReader() {
    Close();
}

void TTextLineReader::Open(const char* path) {
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat status {};
    if (fd_ >= 0 && ::fstat(fd_, &status) == 0 && !S_ISDIR(status.st_mode)) {
        identity_ = {status.st_dev, status.st_ino};
        return;
    }
    Close();
    failed_ = true;
}

void TTextLineReader::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Reads the next FileBlockSize bytes of the file into the block. The text
// ends at a 0x1A byte: the block stops before it and the file position stays
// on it, so every later read starts there and delivers nothing. False when
// no byte of text came.
//
// CR bytes stay in the block; ReadLine drops the one CR that stands right
// before an LF, also when the two lie in different blocks.
bool TTextLineReader::ReadBlock() {
    if (fd_ < 0)
        return false;
    if (!block_) {
        block_.reset(new (std::nothrow) char[FileBlockSize]);
        if (!block_)
            return false;
    }
    const ssize_t got = ReadAt(fd_, block_.get(), FileBlockSize, filePosition_);
    if (got <= 0)
        return false;
    std::size_t count = static_cast<std::size_t>(got);
    if (const void* stop = std::memchr(block_.get(), EndOfText, count))
        count = static_cast<std::size_t>(static_cast<const char*>(stop) - block_.get());
    filePosition_ += static_cast<off_t>(count);
    blockPosition_ = 0;
    blockCount_ = count;
    blockHasNul_ = lineFeeds_.Build(block_.get(), count);
    return count > 0;
}

std::size_t TTextLineReader::ReadLine(char* lineBuffer) {
    if (atEnd_ || failed_) {
        failed_ = true;
        return 0;
    }
    std::size_t stored = 0;
    bool consumed = false;
    bool mayHoldNul = false;
    bool pendingCR = false; // a CR ended the last block: what follows decides
    // Stores a CR that belongs to the line; false, and Failed, when it is full.
    const auto keepCR = [&] {
        if (stored == MaxLineLength) {
            failed_ = true;
            return false;
        }
        lineBuffer[stored++] = CR;
        return true;
    };
    for (;;) {
        if (blockPosition_ == blockCount_ && !ReadBlock()) {
            if (!pendingCR || keepCR()) // a CR at the end of the text stays
                atEnd_ = true;
            break;
        }
        const char* run = block_.get() + blockPosition_;
        const std::size_t available = blockCount_ - blockPosition_;
        mayHoldNul |= blockHasNul_;
        if (pendingCR) {
            pendingCR = false;
            if (run[0] == LF) {
                ++blockPosition_;
                break;
            }
            if (!keepCR())
                break;
        }

        // The line from the block in one run. Its LF may stand at most one
        // byte past the room left, when a CR to be dropped comes before it.
        // Without an LF in the block, a final CR waits for the next block to
        // show whether an LF follows it.
        const std::size_t room = MaxLineLength - stored;
        const std::size_t window = std::min(available, room + 2);
        const std::size_t lf = LineFeedWithin(window);
        const bool ended = lf < window;
        std::size_t length = ended ? lf : std::min(available, room + 1);
        if (ended && lf > 0 && run[lf - 1] == CR) {
            --length;
        } else if (!ended && length == available && run[length - 1] == CR) {
            --length;
            pendingCR = true;
        }
        if (length > room) {
            std::memcpy(lineBuffer + stored, run, room);
            stored += room;
            failed_ = true; // the line goes on past 299 bytes
            break;
        }
        std::memcpy(lineBuffer + stored, run, length);
        stored += length;
        blockPosition_ += ended ? lf + 1 : available;
        consumed = true;
        if (ended)
            break;
    }
    lineBuffer[stored] = '\0';
    if (!consumed)
        failed_ = true;
    return mayHoldNul ? std::strlen(lineBuffer) : stored;
}

std::string_view TTextLineReader::ReadLineText(char* lineBuffer) {
    // A line that lies whole in the block, as most do, is taken where it is.
    if (!atEnd_ && !failed_ && blockPosition_ < blockCount_) {
        const std::size_t available = blockCount_ - blockPosition_;
        const std::size_t window = std::min(available, MaxLineLength + 2);
        const std::size_t lf = LineFeedWithin(window);
        if (lf < window) {
            const char* const line = block_.get() + blockPosition_;
            const std::size_t length = lf > 0 && line[lf - 1] == CR ? lf - 1 : lf;
            if (length <= MaxLineLength) {
                blockPosition_ += lf + 1;
                const void* nul = blockHasNul_ ? std::memchr(line, '\0', length) : nullptr;
                return {line, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - line)
                                  : length};
            }
        }
    }
    const std::size_t length = ReadLine(lineBuffer);
    return {lineBuffer, length};
}

} // namespace tarnu
