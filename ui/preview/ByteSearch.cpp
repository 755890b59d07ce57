#include "ByteSearch.h"

#include "PosixIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace {

// Big enough that a read costs little beside the search, small enough that a
// stop is seen within milliseconds.
constexpr std::int64_t BlockBytes = SearchBlockBytes;

// Reads up to count bytes at the offset: how many it read, or -1.
std::int64_t ReadBlock(int descriptor, std::vector<char>& buffer, std::int64_t count,
                       std::int64_t offset) {
    buffer.resize(static_cast<std::size_t>(count));
    return tarnu::ReadAt(descriptor, buffer.data(), static_cast<std::size_t>(count), offset);
}

} // namespace

TByteMatch FindForward(int descriptor, std::string_view needle, std::int64_t low, std::int64_t high,
                       const std::atomic<bool>& stop) {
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
        const std::int64_t got = ReadBlock(descriptor, buffer, wanted, at);
        if (got < 0)
            return {-1, errno};
        // glibc's memmem is several times faster than a Horspool search here.
        const void* found =
            ::memmem(buffer.data(), static_cast<std::size_t>(got), needle.data(), needle.size());
        if (found != nullptr)
            return {at + (static_cast<const char*>(found) - buffer.data()), 0};
        if (got < wanted)
            break; // the file ends here
    }
    return {};
}

namespace {

// The last match in the bytes that starts before starts; -1 when none. The
// bytes are searched from their end back a slice at a time, so that text
// full of matches costs no more than a slice of them.
std::int64_t LastMatch(const std::vector<char>& bytes, std::int64_t size, std::int64_t starts,
                       std::string_view needle) {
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
            last = static_cast<const char*>(found) - bytes.data();
            at = static_cast<const char*>(found) + 1;
        }
        if (last >= 0)
            return last;
    }
    return -1;
}

} // namespace

TByteMatch FindBackward(int descriptor, std::string_view needle, std::int64_t low,
                        std::int64_t high, const std::atomic<bool>& stop) {
    const auto length = static_cast<std::int64_t>(needle.size());
    if (length == 0)
        return {};
    std::vector<char> buffer;
    for (std::int64_t end = high; end > low; end -= BlockBytes) {
        if (stop.load(std::memory_order_relaxed))
            return {-1, ECANCELED};
        const std::int64_t at = std::max(low, end - BlockBytes);
        const std::int64_t got = ReadBlock(descriptor, buffer, end - at + length - 1, at);
        if (got < 0)
            return {-1, errno};
        const std::int64_t found = LastMatch(buffer, got, end - at, needle);
        if (found >= 0)
            return {at + found, 0};
    }
    return {};
}

TByteMatch FindWrapping(int descriptor, std::string_view needle, std::int64_t from, bool forward,
                        const std::atomic<bool>& stop) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return {-1, errno};
    const std::int64_t size = status.st_size;
    from = std::clamp<std::int64_t>(from, 0, size);
    if (forward) {
        const TByteMatch ahead = FindForward(descriptor, needle, from, size, stop);
        if (ahead.Offset >= 0 || ahead.Error != 0)
            return ahead;
        return FindForward(descriptor, needle, 0, from, stop);
    }
    const TByteMatch behind = FindBackward(descriptor, needle, 0, from, stop);
    if (behind.Offset >= 0 || behind.Error != 0)
        return behind;
    return FindBackward(descriptor, needle, from, size, stop);
}
