/*
 * Wraps open, read, write and close on one descriptor, retrying calls interrupted by a signal and
 * turning other failures into TBenchError through ThrowSystemError with the file's path. The four
 * static openers all go through OpenDescriptor and hand the descriptor to the private constructor.
 * A move takes the descriptor and leaves -1 behind, which the destructor and Close treat as
 * nothing to close.
 */
#include "PosixFile.h"

#include "BenchError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace tarnu::bench {

int TPosixFile::OpenDescriptor(const std::string& path, int flags) {
    int fd;
    do {
        // The 0644 mode only matters when flags hold O_CREAT, which only Create passes.
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

TPosixFile TPosixFile::OpenForReading(const std::string& path) {
    const int fd = OpenDescriptor(path, O_RDONLY);
    if (fd < 0)
        ThrowSystemError("cannot open", path);
    return TPosixFile(fd, path);
}

std::optional<TPosixFile> TPosixFile::OpenForReadingIfExists(const std::string& path) {
    const int fd = OpenDescriptor(path, O_RDONLY);
    // Only a missing name gives an empty result; any other failure, such as a permission error,
    // still throws.
    if (fd < 0 && errno == ENOENT)
        return std::nullopt;
    if (fd < 0)
        ThrowSystemError("cannot open", path);
    return TPosixFile(fd, path);
}

TPosixFile TPosixFile::Create(const std::string& path) {
    const int fd = OpenDescriptor(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        ThrowSystemError("cannot create", path);
    return TPosixFile(fd, path);
}

TPosixFile TPosixFile::OpenForWriting(const std::string& path) {
    const int fd = OpenDescriptor(path, O_WRONLY);
    if (fd < 0)
        ThrowSystemError("cannot open for writing", path);
    return TPosixFile(fd, path);
}

TPosixFile::TPosixFile(TPosixFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

TPosixFile::~TPosixFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t TPosixFile::ReadFull(char* buffer, std::size_t count) {
    std::size_t total = 0;
    while (total < count) {
        const ssize_t got = ::read(fd_, buffer + total, count - total);
        // Interrupted before any byte arrived, so the same request is made again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ThrowSystemError("cannot read", path_);
        // End of file: total stays below count, and is 0 when nothing was left to read.
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

void TPosixFile::WriteAll(const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd_, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            ThrowSystemError("cannot write", path_);
        // Without this throw a zero-byte write would leave count unchanged and loop forever.
        if (written == 0)
            throw TBenchError("cannot write '" + path_ + "': no byte was written");
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

void TPosixFile::Close() {
    // Linux frees the descriptor even when close fails, so it is not retried.
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        ThrowSystemError("cannot close", path_);
}

} // namespace tarnu::bench
