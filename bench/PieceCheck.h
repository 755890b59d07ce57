#pragma once

// Whether a division lost, added or changed any byte: its pieces, put back
// together in number order, must be the source again.

#include <cstdint>
#include <string>

namespace tarnu::bench {

struct TPieceCheck {
    bool Equal = false;
    std::int32_t PiecesRead = 0;
    std::uint64_t BytesCompared = 0;
    std::string Difference; // where the pieces first part from the source; empty when Equal
};

// Streams targetBase1, targetBase2, ... (up to the first number with no file)
// one after another against the source, a chunk at a time, so memory stays
// small whatever the size. The names are taken without "@", so the pieces
// must have been written into a folder that held none of those names.
TPieceCheck ComparePiecesWithSource(const std::string& sourcePath, const std::string& targetBase);

} // namespace tarnu::bench
