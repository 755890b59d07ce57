// Preloaded into the divider (LD_PRELOAD) by the tests, to make what is
// otherwise a matter of timing happen every time:
// - TARNU_SHIM_TAKE_NAME=path: right after lstat finds nothing at path,
//   another program creates a file there;
// - TARNU_SHIM_SIGNAL_AT_START=n: signal n arrives while the command line is
//   read, before any division begins;
// - TARNU_SHIM_NO_CHARSET=name: iconv knows no conversion from or to the
//   charset, as a system without its module;
// - TARNU_SHIM_FAIL_CREATE=function: that PCRE2 create call finds no memory.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <getopt.h>
#include <iconv.h>
#include <strings.h>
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

extern "C" iconv_t iconv_open(const char* toCharset, const char* fromCharset) {
    static const auto next = Next<iconv_t (*)(const char*, const char*)>("iconv_open");
    const char* const missing = std::getenv("TARNU_SHIM_NO_CHARSET");
    if (missing &&
        (::strcasecmp(toCharset, missing) == 0 || ::strcasecmp(fromCharset, missing) == 0)) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    return next(toCharset, fromCharset);
}

namespace {

// Whether the test asked this create call to fail.
bool FailsCreate(const char* function) {
    const char* const failing = std::getenv("TARNU_SHIM_FAIL_CREATE");
    return failing && std::strcmp(failing, function) == 0;
}

} // namespace

// PCRE2's create calls, as its 8-bit library names them; their arguments
// pass through untouched.
extern "C" void* pcre2_match_data_create_from_pattern_8(const void* code, void* context) {
    static const auto next =
        Next<void* (*)(const void*, void*)>("pcre2_match_data_create_from_pattern_8");
    return FailsCreate("pcre2_match_data_create_from_pattern_8") ? nullptr : next(code, context);
}

extern "C" void* pcre2_match_context_create_8(void* context) {
    static const auto next = Next<void* (*)(void*)>("pcre2_match_context_create_8");
    return FailsCreate("pcre2_match_context_create_8") ? nullptr : next(context);
}

extern "C" void* pcre2_jit_stack_create_8(std::size_t start, std::size_t most, void* context) {
    static const auto next =
        Next<void* (*)(std::size_t, std::size_t, void*)>("pcre2_jit_stack_create_8");
    return FailsCreate("pcre2_jit_stack_create_8") ? nullptr : next(start, most, context);
}
