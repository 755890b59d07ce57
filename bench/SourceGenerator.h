#pragma once

// The benchmark's source: a text file that looks like a GBK-encoded book,
// the same bytes on every run and machine for a given size.

#include <cstdint>
#include <string>

namespace tarnu::bench {

struct TSourceStats {
    std::uint64_t Bytes = 0;
    std::uint64_t Lines = 0;
    std::uint64_t MarkerLines = 0; // lines beginning with \E
};

// Writes a new file at path of targetBytes bytes or slightly more (the last
// line is finished). Every line is 20 to 200 bytes including its CR LF, and
// holds double-byte characters (lead 0xB0-0xF7, trail 0xA1-0xFE) mixed with
// ASCII words, numbers and punctuation, but never a backslash, NUL or 0x1A.
// About every 1000th line is a chapter line beginning with \E; the file
// opens with ordinary lines, so the first marker line never comes first.
TSourceStats GenerateSource(const std::string& path, std::uint64_t targetBytes);

} // namespace tarnu::bench
