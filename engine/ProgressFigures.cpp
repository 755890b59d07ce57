/*
 * Turns a division's progress into the figures front ends show: the bytes done, held to a known
 * total, a percent rounded down, the mean rate, the time left at that rate, and byte counts scaled
 * by 1024.
 */
#include "engine/ProgressFigures.h"

#include <algorithm>

namespace tarnu {

TProgressFigures ProgressFigures(const TDivisionProgress& progress, double seconds) {
    TProgressFigures figures{.BytesRead = progress.BytesRead,
                             .BytesDone = progress.BytesRead,
                             .TotalBytes = progress.TotalBytes,
                             .PieceCount = progress.PieceCount};
    if (seconds > 0)
        figures.BytesPerSecond = static_cast<double>(progress.BytesRead) / seconds;
    const std::uint64_t total = progress.TotalBytes;
    if (total == 0)
        return figures;
    // A source that grew past its total counts as done: 150 read of 100 gives 100 and 100%.
    const std::uint64_t done = std::min(progress.BytesRead, total);
    figures.BytesDone = done;
    figures.Percent = static_cast<int>(done * 100 / total);
    // 25 of 100 bytes done in 10 s leaves 75 × 10 / 25 = 30 s.
    if (done > 0 && seconds > 0)
        figures.SecondsLeft =
            static_cast<double>(total - done) * seconds / static_cast<double>(done);
    return figures;
}

TScaledBytes ScaledBytes(double bytes) {
    TScaledBytes scaled{.Value = bytes, .Power = 0};
    // Stops at PiB: 3 × 1024^6 bytes gives Value 3072 at Power 5.
    while (scaled.Value >= 1024 && scaled.Power < MostBytePower) {
        scaled.Value /= 1024;
        ++scaled.Power;
    }
    return scaled;
}

} // namespace tarnu
