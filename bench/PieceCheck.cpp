/*
 * Checks that the files targetBase1, targetBase2 and so on, read in order, give the source back
 * byte for byte. Each piece is read in 1 MiB chunks against as many source bytes, and
 * BytesCompared keeps the running source offset for the messages.
 */
#include "PieceCheck.h"

#include "Interruption.h"
#include "PosixFile.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tarnu::bench {

namespace {

constexpr std::size_t ChunkBytes = 1 << 20;

} // namespace

TPieceCheck ComparePiecesWithSource(const std::string& sourcePath, const std::string& targetBase) {
    TPieceCheck check;
    TPosixFile source = TPosixFile::OpenForReading(sourcePath);
    std::vector<char> pieceBytes(ChunkBytes);
    std::vector<char> sourceBytes(ChunkBytes);

    // The first missing name ends the pieces, so numbers after a gap are never opened; with no
    // first piece PiecesRead stays 0.
    for (std::int32_t n = 1;; ++n) {
        const std::string name = targetBase + std::to_string(n);
        std::optional<TPosixFile> piece = TPosixFile::OpenForReadingIfExists(name);
        if (!piece)
            break;
        check.PiecesRead = n;
        while (const std::size_t got = piece->ReadFull(pieceBytes.data(), ChunkBytes)) {
            // Fewer than got bytes come back only at the source's end, and the min keeps mismatch
            // within both buffers.
            const std::size_t expected = source.ReadFull(sourceBytes.data(), got);
            const char* pieceStart = pieceBytes.data();
            const char* firstDifference =
                std::mismatch(pieceStart, pieceStart + std::min(got, expected), sourceBytes.data())
                    .first;
            const auto same = static_cast<std::size_t>(firstDifference - pieceStart);
            // If same is below expected, a byte differs; otherwise the source ran out first, e.g.
            // got 10, expected 4, same 4.
            if (same < got) {
                const std::uint64_t offset = check.BytesCompared + same;
                check.Difference = "piece " + name +
                                   (same < expected ? " differs from the source at source byte "
                                                    : " goes on past the source's end at byte ") +
                                   std::to_string(offset);
                return check;
            }
            check.BytesCompared += got;
        }
        ThrowIfInterrupted();
    }

    char next;
    // Once the pieces are used up, one more source byte means they stop short.
    if (source.ReadFull(&next, 1) != 0) {
        check.Difference = "the pieces end at source byte " + std::to_string(check.BytesCompared) +
                           ", before the source does";
        return check;
    }
    check.Equal = true;
    return check;
}

} // namespace tarnu::bench
