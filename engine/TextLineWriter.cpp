#include "TextLineIO.h"

#include "PosixIO.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace tarnu {

TTextLineWriter::~TTextLineWriter() {
    if (fd_ >= 0)
        Close();
}

void TTextLineWriter::Open(const char* path) {
    if (fd_ >= 0) {
        failed_ = true;
        return;
    }
    // O_NONBLOCK only keeps a FIFO without a reader from blocking the open;
    // such a file then fails to open or to be cut, like any unwritable name.
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0)
        failed_ = true;
}

void TTextLineWriter::WriteText(const char* text) {
    Queue(text, std::strlen(text));
}

void TTextLineWriter::WriteLineEnd() {
    if (failed_ || !ReserveBuffer())
        return;
    buffer_[buffered_++] = '\r';
    buffer_[buffered_++] = '\n';
    if (++queued_ == FileBlockSize)
        SendBuffer();
}

void TTextLineWriter::WriteLine(const char* text, std::size_t length) {
    if (failed_ || !ReserveBuffer())
        return;
    // A line whose LF still leaves the block short of full is copied as it
    // is: it holds no LF of its own.
    if (length + 1 < FileBlockSize - queued_) {
        char* const out = buffer_.get() + buffered_;
        std::memcpy(out, text, length);
        out[length] = '\r';
        out[length + 1] = '\n';
        buffered_ += length + 2;
        queued_ += length + 1;
        return;
    }
    Queue(text, length);
    WriteLineEnd();
}

bool TTextLineWriter::ReserveBuffer() {
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) char[OutputBufferSize]);
        if (!buffer_)
            failed_ = true;
    }
    return !failed_;
}

// Adds bytes to the output buffer, each LF as CR LF; once FileBlockSize bytes
// are queued they go to the file. After a failed write the rest is dropped.
void TTextLineWriter::Queue(const char* bytes, std::size_t count) {
    if (failed_ || count == 0 || !ReserveBuffer())
        return;
    while (count > 0) {
        const std::size_t taken = std::min(count, FileBlockSize - queued_);
        const char* const end = bytes + taken;
        while (bytes < end) {
            const void* lf = std::memchr(bytes, '\n', static_cast<std::size_t>(end - bytes));
            const char* const stop = lf ? static_cast<const char*>(lf) : end;
            std::memcpy(buffer_.get() + buffered_, bytes, static_cast<std::size_t>(stop - bytes));
            buffered_ += static_cast<std::size_t>(stop - bytes);
            bytes = stop;
            if (lf) {
                buffer_[buffered_++] = '\r';
                buffer_[buffered_++] = '\n';
                ++bytes;
            }
        }
        count -= taken;
        queued_ += taken;
        if (queued_ == FileBlockSize && !SendBuffer())
            return;
    }
}

// Writes the buffer to the file and empties it; a failed write loses its bytes.
bool TTextLineWriter::SendBuffer() {
    const bool sent = WriteAll(fd_, buffer_.get(), buffered_);
    buffered_ = 0;
    queued_ = 0;
    if (!sent)
        failed_ = true;
    return sent;
}

void TTextLineWriter::Close() {
    bool closed = fd_ >= 0;
    if (fd_ >= 0) {
        if (buffered_ > 0 && !SendBuffer())
            closed = false;
        if (::close(fd_) != 0)
            closed = false;
        fd_ = -1;
    }
    if (!closed)
        failed_ = true;
}

} // namespace tarnu
