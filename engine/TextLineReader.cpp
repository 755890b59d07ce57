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

TTextLineReader::~TTextLineReader() { Close(); }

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

// Reads up to FileBlockSize bytes at the file position and keeps, in place,
// the bytes that belong to the text: the walk stops at a 0x1A byte, whose
// position then stays the file position, so every later read starts on it and
// delivers nothing; a CR right before an LF is dropped, looking one byte ahead
// in the file when the CR is the last byte read.
bool TTextLineReader::ReadBlock() {
    if (fd_ < 0)
        return false;
    if (!block_) {
        block_.reset(new (std::nothrow) char[FileBlockSize]);
        if (!block_)
            return false;
    }
    char* const block = block_.get();
    const ssize_t got = ReadAt(fd_, block, FileBlockSize, filePosition_);
    if (got <= 0)
        return false;

    std::size_t count = static_cast<std::size_t>(got);
    if (const void* stop = std::memchr(block, EndOfText, count))
        count = static_cast<std::size_t>(static_cast<const char*>(stop) - block);
    filePosition_ += static_cast<off_t>(count);

    // Drop each CR that stands before an LF, moving the runs between them forward.
    std::size_t kept = 0;
    std::size_t from = 0;
    while (from < count) {
        const void* found = std::memchr(block + from, CR, count - from);
        const std::size_t cr =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - block) : count;
        if (kept != from)
            std::memmove(block + kept, block + from, cr - from);
        kept += cr - from;
        if (cr == count)
            break;
        bool beforeLF;
        if (cr + 1 < count) {
            beforeLF = block[cr + 1] == LF;
        } else {
            char ahead = 0;
            beforeLF = ReadAt(fd_, &ahead, 1, filePosition_) == 1 && ahead == LF;
        }
        if (!beforeLF)
            block[kept++] = CR;
        from = cr + 1;
    }

    blockPosition_ = 0;
    blockCount_ = kept;
    return kept > 0;
}

void TTextLineReader::ReadLine(char* lineBuffer) {
    if (atEnd_ || failed_) {
        failed_ = true;
        return;
    }
    std::size_t stored = 0;
    std::size_t consumed = 0;
    for (;;) {
        if (blockPosition_ == blockCount_ && !ReadBlock()) {
            atEnd_ = true;
            break;
        }
        // Take the line from the block in one run: up to its LF, or as much
        // as still fits; one byte more is looked at to tell a full line that
        // ends right there from one that is too long.
        const char* run = block_.get() + blockPosition_;
        const std::size_t available = blockCount_ - blockPosition_;
        const std::size_t room = MaxLineLength - stored;
        const std::size_t looked = std::min(available, room + 1);
        const void* lf = std::memchr(run, LF, looked);
        const std::size_t length =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - run)
               : std::min(available, room);
        std::memcpy(lineBuffer + stored, run, length);
        stored += length;
        consumed += length;
        blockPosition_ += length;
        if (lf) {
            ++blockPosition_;
            ++consumed;
            break;
        }
        if (available > room) {
            failed_ = true; // the line goes on past 299 bytes
            break;
        }
    }
    lineBuffer[stored] = '\0';
    if (consumed == 0)
        failed_ = true;
}

} // namespace tarnu
