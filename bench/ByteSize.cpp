/*
 * Parses command-line sizes with an optional binary suffix, checking each step for 64-bit
 * overflow, and formats byte counts back as bytes, KiB, MiB or GiB.
 */
#include "ByteSize.h"

#include <array>
#include <cstdio>
#include <limits>

namespace tarnu::bench {

namespace {

// The multiplier a suffix stands for; 0 when it is none of K, M, G.
std::uint64_t SuffixMultiplier(char suffix) {
    switch (suffix) {
    case 'K':
    case 'k':
        return std::uint64_t{1} << 10;
    case 'M':
    case 'm':
        return std::uint64_t{1} << 20;
    case 'G':
    case 'g':
        return std::uint64_t{1} << 30;
    default:
        return 0;
    }
}

} // namespace

std::optional<std::uint64_t> ParseByteSize(std::string_view text) {
    constexpr std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t multiplier = 1;
    // A trailing non-digit must be a known suffix, so "100X" fails, while "100M" leaves "100" with
    // a multiplier of 2^20.
    if (!text.empty() && (text.back() < '0' || text.back() > '9')) {
        multiplier = SuffixMultiplier(text.back());
        if (multiplier == 0)
            return std::nullopt;
        text.remove_suffix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t count = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        const auto value = static_cast<std::uint64_t>(digit - '0');
        // Checked before multiplying: count*10+value exceeds Max exactly when count >
        // (Max-value)/10, so the sum never wraps.
        if (count > (Max - value) / 10)
            return std::nullopt;
        count = count * 10 + value;
    }
    // A count of 17179869184 with G (2^34 times 2^30) is refused here, since Max/2^30 is 2^34-1.
    if (count == 0 || count > Max / multiplier)
        return std::nullopt;
    return count * multiplier;
}

std::string FormatByteSize(std::uint64_t bytes) {
    constexpr std::array<const char*, 3> Units = {"KiB", "MiB", "GiB"};
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Stops at GiB, so 1536 bytes gives "1.5 KiB" and 3 TiB gives "3072.0 GiB".
    while (value >= 1024 && unit + 1 < Units.size()) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, Units[unit]);
    return text;
}

} // namespace tarnu::bench
