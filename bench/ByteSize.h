#pragma once

// Sizes on the command line: "100M", "1G", "512K" or a plain byte count.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnu::bench {

// Decimal digits with an optional suffix K, M or G (either case; powers of
// 1024). Empty for anything else, for 0 and for sizes that overflow 64 bits.
std::optional<std::uint64_t> ParseByteSize(std::string_view text);

// The size in the largest binary unit that keeps it at 1 or more, with one
// decimal: "100.0 MiB", "1.0 GiB", "512 bytes".
std::string FormatByteSize(std::uint64_t bytes);

} // namespace tarnu::bench
