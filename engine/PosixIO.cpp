#include "PosixIO.h"

#include <cerrno>
#include <unistd.h>

namespace tarnu {

ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t position) {
    ssize_t got;
    do {
        got = ::pread(fd, buffer, count, position);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace tarnu
