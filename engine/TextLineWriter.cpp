#include "engine/TextLineWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace tarnu {

TTextLineWriter::~TTextLineWriter() {
    if (fd_ >= 0)
        Close();
}

bool TTextLineWriter::Open(const char* path, bool mustBeNew) {
    if (fd_ >= 0) {
        Fail(EBUSY);
        return false;
    }
    bytesSent_ = 0;
    lineEndSent_ = 0;
    cutErrorCode_ = 0;
    lineEnds_ = 0;
    lineStart_ = {};
    // A piece never goes through a symbolic link (O_NOFOLLOW). A file made
    // anew here is a regular file, written as it is.
    constexpr int Flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    if (mustBeNew) {
        // O_EXCL: whatever took the name since the caller looked is left alone.
        fd_ = ::open(path, Flags | O_EXCL, 0666);
        if (fd_ < 0 && errno != EEXIST)
            Fail(errno);
        return fd_ >= 0;
    }
    // Something may be there already. O_NONBLOCK keeps a FIFO without a
    // reader from blocking the open; it is cleared right after, so that
    // writes wait for a slow reader instead of failing. F_SETFL changes no
    // other flag that this open set.
    fd_ = ::open(path, Flags | O_TRUNC | O_NONBLOCK, 0666);
    if (fd_ < 0) {
        Fail(errno);
        return false;
    }
    if (::fcntl(fd_, F_SETFL, 0) != 0) {
        Fail(errno);
        ::close(fd_);
        fd_ = -1;
    }
    return fd_ >= 0;
}

void TTextLineWriter::Fail(int reason) {
    if (!failed_)
        errorCode_ = reason;
    failed_ = true;
}

void TTextLineWriter::WriteLineEnd() {
    if (failed_ || !ReserveBuffer())
        return;
    buffer_[buffered_++] = '\r';
    buffer_[buffered_++] = '\n';
    ++lineEnds_;
    if (++queued_ == FileBlockSize)
        static_cast<void>(SendBuffer()); // a failure is sticky in failed_
}

void TTextLineWriter::WritePart(const char* text, std::size_t length) {
    if (failed_ || !ReserveBuffer())
        return;
    while (length > 0) {
        const std::size_t taken = std::min(length, FileBlockSize - queued_);
        std::memcpy(buffer_.get() + buffered_, text, taken);
        buffered_ += taken;
        queued_ += taken;
        text += taken;
        length -= taken;
        if (queued_ == FileBlockSize && !SendBuffer())
            return;
    }
}

void TTextLineWriter::WriteLine(const char* text, std::size_t length) {
    if (failed_ || !ReserveBuffer())
        return;
    // A line whose LF still leaves the block short of full is copied in one
    // step; one that fills the block goes the long way, which sends it.
    if (length + 1 < FileBlockSize - queued_) {
        char* const out = buffer_.get() + buffered_;
        std::memcpy(out, text, length);
        out[length] = '\r';
        out[length + 1] = '\n';
        buffered_ += length + 2;
        queued_ += length + 1;
        ++lineEnds_;
        return;
    }
    WritePart(text, length);
    WriteLineEnd();
}

void TTextLineWriter::MarkLineStart() {
    lineStart_ = {bytesSent_, buffered_, queued_};
}

bool TTextLineWriter::TakeBackLine() {
    if (bytesSent_ == lineStart_.bytesSent) {
        buffered_ = lineStart_.buffered;
        queued_ = lineStart_.queued;
        return true;
    }
    // Part of the line reached the file already: cut the file back to where
    // the line began.
    const off_t lineBegin = static_cast<off_t>(lineStart_.bytesSent + lineStart_.buffered);
    buffered_ = 0;
    queued_ = 0;
    if (fd_ < 0 || ::ftruncate(fd_, lineBegin) != 0 || ::lseek(fd_, lineBegin, SEEK_SET) < 0) {
        cutErrorCode_ = fd_ < 0 ? EBADF : errno;
        return false;
    }
    bytesSent_ = static_cast<std::uint64_t>(lineBegin);
    return true;
}

bool TTextLineWriter::ReserveBuffer() {
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) char[OutputBufferSize]);
        if (!buffer_)
            Fail(ENOMEM);
    }
    return !failed_;
}

// Writes the buffer to the file and empties it; a failed write loses its
// bytes, and the file is cut back to its last whole line.
bool TTextLineWriter::SendBuffer() {
    std::size_t sent = 0;
    const int reason = WriteAll(fd_, buffer_.get(), buffered_, &sent);
    if (reason != 0) {
        Fail(reason);
        CutBackToLineEnd(sent);
    } else {
        // Looked for from the end, the last LF of a block is found at once.
        if (const void* lf = ::memrchr(buffer_.get(), '\n', buffered_))
            lineEndSent_ = bytesSent_ +
                           static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.get()) +
                           1;
        bytesSent_ += buffered_;
    }
    buffered_ = 0;
    queued_ = 0;
    return reason == 0;
}

// After a write that sent only the first bytes of the buffer: the file ends
// after its last LF again, and the line ends that did not reach it are no
// longer counted. Every LF in the buffer ends a line.
void TTextLineWriter::CutBackToLineEnd(std::size_t sent) {
    const char* const buffer = buffer_.get();
    const std::uint64_t reached = bytesSent_ + sent; // what the file may hold now
    const void* lf = ::memrchr(buffer, '\n', sent);
    const std::size_t kept =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - buffer) + 1 : 0;
    if (lf)
        lineEndSent_ = bytesSent_ + kept;
    lineEnds_ -= static_cast<std::uint64_t>(std::count(buffer + kept, buffer + buffered_, '\n'));
    bytesSent_ = lineEndSent_;
    if (::ftruncate(fd_, static_cast<off_t>(lineEndSent_)) != 0) {
        cutErrorCode_ = errno;
        bytesSent_ = reached;
    }
}

void TTextLineWriter::Close() {
    if (fd_ < 0) {
        Fail(EBADF);
        return;
    }
    if (buffered_ > 0)
        static_cast<void>(SendBuffer()); // closed all the same; a failure is sticky in failed_
    if (::close(fd_) != 0)
        Fail(errno);
    fd_ = -1;
}

} // namespace tarnu
