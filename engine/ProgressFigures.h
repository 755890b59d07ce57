#pragma once

// The figures of a division's progress, worked out once for every front end:
// how much of the source is done, the mean rate, the time left, and byte
// counts in units of 1024. The words around them are each front end's.

#include "engine/DivideFile.h"

#include <cstdint>

namespace tarnu {

struct TProgressFigures {
    std::uint64_t BytesRead = 0; // as the division told them
    // BytesRead, held to TotalBytes when that is known: a source that grows
    // while it is read stays at its end (100%).
    std::uint64_t BytesDone = 0;
    std::uint64_t TotalBytes = 0; // 0 when not known (a pipe)
    int Percent = 0;              // of TotalBytes that is done, rounded down; 0 without it
    double BytesPerSecond = 0;    // the mean rate of BytesRead; 0 before any time has passed
    // What is left of TotalBytes at the mean rate so far; -1 when that
    // cannot be told: no total, nothing done yet, or no time passed.
    double SecondsLeft = -1;
    std::int64_t PieceCount = 0;
};

// The figures of a division that began `seconds` ago and has come so far.
[[nodiscard]] TProgressFigures ProgressFigures(const TDivisionProgress& progress, double seconds);

// A count of bytes as Value units of 1024^Power: the least Power (up to 5, a
// PiB) that leaves Value below 1024.
struct TScaledBytes {
    double Value = 0;
    int Power = 0; // 0: bytes, 1: KiB, 2: MiB … 5: PiB
};
inline constexpr int MostBytePower = 5;

[[nodiscard]] TScaledBytes ScaledBytes(double bytes);

} // namespace tarnu
