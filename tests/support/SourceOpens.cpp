// Compiled without _FORTIFY_SOURCE, so that open and openat can be defined
// here; calls to them from the program and its libraries come here first.

#include "tests/support/SourceOpens.h"

#include <QFile>

#include <atomic>
#include <cstdarg>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> watching{false};
std::atomic<dev_t> watchedDevice{0};
std::atomic<ino_t> watchedInode{0};
std::atomic<int> opens{0};

// Counts the open that gave fd when it opened the watched file.
int Counted(int fd) {
    if (fd < 0 || !watching.load())
        return fd;
    const int saved = errno;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_dev == watchedDevice.load() &&
        status.st_ino == watchedInode.load())
        ++opens;
    errno = saved;
    return fd;
}

int OpenAt(int folder, const char* path, int flags, mode_t mode) {
    return Counted(static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode)));
}

// The mode, which only a file that may be created is given.
mode_t ModeOf(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenAt(folder, path, flags, mode);
}

// What callers built with _FORTIFY_SOURCE call when the flags are not known
// when they are compiled.
int __open_2(const char* path, int flags) {
    return OpenAt(AT_FDCWD, path, flags, 0);
}

int __openat_2(int folder, const char* path, int flags) {
    return OpenAt(folder, path, flags, 0);
}

// The 64-bit names are the same calls on this system.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int folder, const char* path, int flags, ...) __attribute__((alias("openat")));
int __open64_2(const char* path, int flags) __attribute__((alias("__open_2")));
int __openat64_2(int folder, const char* path, int flags) __attribute__((alias("__openat_2")));

} // extern "C"

namespace SourceOpens {

void Watch(const QString& path) {
    watching = false;
    opens = 0;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return;
    watchedDevice = status.st_dev;
    watchedInode = status.st_ino;
    watching = true;
}

void Forget() {
    watching = false;
}

int Count() {
    return opens.load();
}

} // namespace SourceOpens
