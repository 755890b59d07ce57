#include "engine/PosixIO.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnu {

int OpenRegularFile(const std::string& path) {
    // O_NONBLOCK only keeps the open of a FIFO without a writer from waiting;
    // such a file is refused right after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat status {};
    int reason = 0;
    if (::fstat(fd, &status) != 0)
        reason = errno;
    else if (S_ISDIR(status.st_mode))
        reason = EISDIR;
    else if (!S_ISREG(status.st_mode))
        reason = ENOTSUP;
    else if (const int flags = ::fcntl(fd, F_GETFL);
             flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        reason = errno;
    if (reason == 0)
        return fd;
    ::close(fd);
    errno = reason;
    return -1;
}

TSourceOpenFault SourceOpenFaultOf(int errorCode) {
    switch (errorCode) {
    case ENOENT:
    case ENOTDIR:
        return TSourceOpenFault::Missing;
    case ELOOP:
        return TSourceOpenFault::LinkLoop;
    case ENAMETOOLONG:
        return TSourceOpenFault::NameTooLong;
    case EISDIR:
        return TSourceOpenFault::Folder;
    case ENOTSUP:
        return TSourceOpenFault::NotRegular;
    case EACCES:
    case EPERM:
        return TSourceOpenFault::NoPermission;
    default:
        return TSourceOpenFault::Unreadable;
    }
}

TDescriptor& TDescriptor::operator=(TDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

int TDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void TDescriptor::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t position) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + got, count - got,
                                  position + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return got > 0 ? static_cast<ssize_t>(got) : -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

ssize_t ReadSome(int fd, void* buffer, std::size_t count, const TStopFlag* stop) {
    for (;;) {
        if (stop) {
            if (stop->load(std::memory_order_relaxed) != 0) {
                errno = EINTR;
                return -1;
            }
            // The flag may be set by a signal that came just before the
            // wait, or by another thread, which interrupts nothing: the wait
            // is cut into slices. Anything but "nothing yet" is for read(2)
            // to tell: bytes, the end, or what is wrong with the descriptor.
            pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
            const int ready = ::poll(&waiting, 1, StopLookMs);
            if (ready == 0 || (ready < 0 && errno == EINTR))
                continue;
        }
        const ssize_t got = ::read(fd, buffer, count);
        if (got < 0 && errno == EINTR)
            continue; // the loop looks at the flag again
        return got;
    }
}

std::int64_t CoarseMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int WriteAll(int fd, const char* bytes, std::size_t count, std::size_t* written) {
    std::size_t done = 0;
    int reason = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = n < 0 ? errno : EIO; // a write that takes nothing would never finish
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (written)
        *written = done;
    return reason;
}

} // namespace tarnu
