#include "engine/ByteSearch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tarnu {

namespace {

// Big enough that a read costs little beside the search, small enough that a
// stop is seen within milliseconds.
constexpr std::int64_t BlockBytes = SearchBlockBytes;

// What a read of a block gave: the bytes that came, and the errno of the
// read that failed after them, if one did. Fewer bytes without an error
// only where the file ends: a failure is never taken for the file's end.
struct TBlockRead {
    std::int64_t Got = 0;
    int Error = 0;
};

TBlockRead ReadBlock(int descriptor, std::vector<char>& buffer, std::int64_t count,
                     std::int64_t offset) {
    buffer.resize(static_cast<std::size_t>(count));
    TBlockRead read;
    while (read.Got < count) {
        const ssize_t n = ::pread(descriptor, buffer.data() + read.Got,
                                  static_cast<std::size_t>(count - read.Got), offset + read.Got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            read.Error = errno;
            break;
        }
        if (n == 0)
            break;
        read.Got += n;
    }
    return read;
}

// The first match in the size bytes that starts at a multiple of unitBytes
// from the file's start, the bytes lying at base in it; -1 when none.
std::int64_t FirstMatch(const std::vector<char>& bytes, std::int64_t size, std::string_view needle,
                        std::int64_t base, std::size_t unitBytes) {
    const auto unit = static_cast<std::int64_t>(unitBytes);
    const char* const end = bytes.data() + size;
    for (const char* at = bytes.data(); at < end;) {
        // glibc's memmem is several times faster than a Horspool search here.
        const void* found =
            ::memmem(at, static_cast<std::size_t>(end - at), needle.data(), needle.size());
        if (found == nullptr)
            return -1;
        const std::int64_t offset = static_cast<const char*>(found) - bytes.data();
        if ((base + offset) % unit == 0)
            return offset;
        at = static_cast<const char*>(found) + 1;
    }
    return -1;
}

} // namespace

TByteMatch FindForward(int descriptor, std::string_view needle, std::int64_t low, std::int64_t high,
                       const TStopFlag& stop, std::size_t unitBytes) {
    const auto length = static_cast<std::int64_t>(needle.size());
    if (length == 0)
        return {};
    std::vector<char> buffer;
    for (std::int64_t at = low; at < high; at += BlockBytes) {
        if (stop.load(std::memory_order_relaxed))
            return {-1, ECANCELED};
        const std::int64_t starts = std::min(BlockBytes, high - at);
        // A match that begins in this block may end in the next one.
        const std::int64_t wanted = starts + length - 1;
        const TBlockRead read = ReadBlock(descriptor, buffer, wanted, at);
        // A match in what came before a failed read is the first.
        const std::int64_t found = FirstMatch(buffer, read.Got, needle, at, unitBytes);
        if (found >= 0)
            return {at + found, 0};
        if (read.Error != 0)
            return {-1, read.Error};
        if (read.Got < wanted)
            break; // the file ends here
    }
    return {};
}

namespace {

// The last match in the bytes that starts before starts, at a multiple of
// unitBytes from the file's start (the bytes lying at base in it); -1 when
// none. The bytes are searched from their end back a slice at a time, so
// that text full of matches costs no more than a slice of them.
std::int64_t LastMatch(const std::vector<char>& bytes, std::int64_t size, std::int64_t starts,
                       std::string_view needle, std::int64_t base, std::size_t unitBytes) {
    constexpr std::int64_t SliceBytes = 64 * 1024;
    const auto length = static_cast<std::int64_t>(needle.size());
    for (std::int64_t end = starts; end > 0; end -= SliceBytes) {
        const std::int64_t begin = std::max<std::int64_t>(end - SliceBytes, 0);
        const char* const stop = bytes.data() + std::min(size, end + length - 1);
        std::int64_t last = -1;
        for (const char* at = bytes.data() + begin; at < stop;) {
            const void* found =
                ::memmem(at, static_cast<std::size_t>(stop - at), needle.data(), needle.size());
            if (found == nullptr)
                break;
            const std::int64_t offset = static_cast<const char*>(found) - bytes.data();
            if ((base + offset) % static_cast<std::int64_t>(unitBytes) == 0)
                last = offset;
            at = static_cast<const char*>(found) + 1;
        }
        if (last >= 0)
            return last;
    }
    return -1;
}

} // namespace

TByteMatch FindBackward(int descriptor, std::string_view needle, std::int64_t low,
                        std::int64_t high, const TStopFlag& stop, std::size_t unitBytes) {
    const auto length = static_cast<std::int64_t>(needle.size());
    if (length == 0)
        return {};
    std::vector<char> buffer;
    for (std::int64_t end = high; end > low; end -= BlockBytes) {
        if (stop.load(std::memory_order_relaxed))
            return {-1, ECANCELED};
        const std::int64_t at = std::max(low, end - BlockBytes);
        const TBlockRead read = ReadBlock(descriptor, buffer, end - at + length - 1, at);
        // What could not be read may hold a later match than what came.
        if (read.Error != 0)
            return {-1, read.Error};
        const std::int64_t found = LastMatch(buffer, read.Got, end - at, needle, at, unitBytes);
        if (found >= 0)
            return {at + found, 0};
    }
    return {};
}

TByteMatch FindWrapping(int descriptor, std::string_view needle, std::int64_t from, bool forward,
                        const TStopFlag& stop, std::size_t unitBytes) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return {-1, errno};
    const std::int64_t size = status.st_size;
    from = std::clamp<std::int64_t>(from, 0, size);
    if (forward) {
        const TByteMatch ahead = FindForward(descriptor, needle, from, size, stop, unitBytes);
        if (ahead.Offset >= 0 || ahead.Error != 0)
            return ahead;
        return FindForward(descriptor, needle, 0, from, stop, unitBytes);
    }
    const TByteMatch behind = FindBackward(descriptor, needle, 0, from, stop, unitBytes);
    if (behind.Offset >= 0 || behind.Error != 0)
        return behind;
    return FindBackward(descriptor, needle, from, size, stop, unitBytes);
}

} // namespace tarnu
