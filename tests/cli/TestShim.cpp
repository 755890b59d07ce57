// Preloaded into the divider (LD_PRELOAD) by the tests, to make what is
// otherwise a matter of timing happen every time:
// - TARNU_SHIM_TAKE_NAME=path: right after lstat finds nothing at path,
//   another program creates a file there;
// - TARNU_SHIM_SIGNAL_AT_START=n: signal n arrives while the command line is
//   read, before any division begins.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int lstat(const char* path, struct stat* status) {
    static const auto next = Next<int (*)(const char*, struct stat*)>("lstat");
    const int result = next(path, status);
    const char* const taken = std::getenv("TARNU_SHIM_TAKE_NAME");
    if (result != 0 && errno == ENOENT && taken && std::strcmp(path, taken) == 0) {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            const bool written = ::write(fd, "someone else's\n", 15) == 15;
            ::close(fd);
            if (!written) // the test would look for a file that is not there
                std::abort();
        }
        errno = ENOENT;
    }
    return result;
}

extern "C" int getopt_long(int argc, char* const* argv, const char* options,
                           const struct option* longOptions, int* index) {
    static const auto next =
        Next<int (*)(int, char* const*, const char*, const struct option*, int*)>("getopt_long");
    static bool signalled = false;
    if (const char* signal = std::getenv("TARNU_SHIM_SIGNAL_AT_START"); signal && !signalled) {
        signalled = true;
        ::raise(std::atoi(signal));
    }
    return next(argc, argv, options, longOptions, index);
}
