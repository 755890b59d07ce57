#include "ByteSearch.h"

#include "PosixIO.h"

#include <algorithm>
#include <cerrno>
#include <functional>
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
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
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
        const auto end = buffer.begin() + static_cast<std::ptrdiff_t>(got);
        const auto found = std::search(buffer.begin(), end, searcher);
        if (found != end)
            return {at + (found - buffer.begin()), 0};
        if (got < wanted)
            break; // the file ends here
    }
    return {};
}

TByteMatch FindBackward(int descriptor, std::string_view needle, std::int64_t low,
                        std::int64_t high, const std::atomic<bool>& stop) {
    const auto length = static_cast<std::int64_t>(needle.size());
    if (length == 0)
        return {};
    // The last match is the first one in the bytes read backwards.
    const std::boyer_moore_horspool_searcher searcher(needle.rbegin(), needle.rend());
    std::vector<char> buffer;
    for (std::int64_t end = high; end > low; end -= BlockBytes) {
        if (stop.load(std::memory_order_relaxed))
            return {-1, ECANCELED};
        const std::int64_t at = std::max(low, end - BlockBytes);
        const std::int64_t got = ReadBlock(descriptor, buffer, end - at + length - 1, at);
        if (got < 0)
            return {-1, errno};
        const auto first =
            std::make_reverse_iterator(buffer.begin() + static_cast<std::ptrdiff_t>(got));
        const auto last = buffer.rend();
        const auto found = std::search(first, last, searcher);
        if (found != last)
            return {at + (last - found) - length, 0};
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
