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
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        failed_ = true;
        return;
    }
    if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        failed_ = true;
        return;
    }
    fd_ = fd;
}

void TTextLineWriter::WriteText(const char* text) { Queue(text, std::strlen(text)); }

void TTextLineWriter::WriteLineEnd() { Queue("\n", 1); }

// Adds bytes to the output buffer; a buffer that becomes full goes to the file
// at once. After a failed write the rest of the bytes are dropped.
void TTextLineWriter::Queue(const char* bytes, std::size_t count) {
    if (failed_ || count == 0)
        return;
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) char[FileBlockSize]);
        if (!buffer_) {
            failed_ = true;
            return;
        }
    }
    while (count > 0) {
        const std::size_t taken = std::min(count, FileBlockSize - buffered_);
        std::memcpy(buffer_.get() + buffered_, bytes, taken);
        buffered_ += taken;
        bytes += taken;
        count -= taken;
        if (buffered_ == FileBlockSize) {
            buffered_ = 0;
            if (!WriteBlock(buffer_.get(), FileBlockSize)) {
                failed_ = true;
                return;
            }
        }
    }
}

// Sends bytes to the file through the translation area, each LF as CR LF.
// The search for the next LF covers no more bytes than the area can still
// take with a CR LF in place of that LF.
bool TTextLineWriter::WriteBlock(const char* bytes, std::size_t count) {
    char area[TranslationAreaSize];
    std::size_t used = 0;
    while (count > 0) {
        const std::size_t searched = std::min(count, TranslationAreaSize - 1 - used);
        const void* lf = std::memchr(bytes, '\n', searched);
        const std::size_t copied =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes) : searched;
        std::memcpy(area + used, bytes, copied);
        used += copied;
        bytes += copied;
        count -= copied;
        if (lf) {
            area[used++] = '\r';
            area[used++] = '\n';
            ++bytes;
            --count;
        }
        if (used >= TranslationAreaSize - 1 || count == 0) {
            if (!WriteAll(fd_, area, used))
                return false;
            used = 0;
        }
    }
    return true;
}

void TTextLineWriter::Close() {
    bool closed = fd_ >= 0;
    if (fd_ >= 0) {
        if (buffered_ > 0 && !WriteBlock(buffer_.get(), buffered_))
            closed = false;
        buffered_ = 0;
        if (::close(fd_) != 0)
            closed = false;
        fd_ = -1;
    }
    if (!closed)
        failed_ = true;
}

} // namespace tarnu
