// The words of the divider's --progress lines around the engine's figures.

#include "cli/ProgressLine.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace tarnu;

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

TEST(ProgressText, SaysTheFiguresInItsUnits) {
    // A total of 0 drops the total, percent and time left; 0 seconds gives "--". For example, 1
    // MiB of 4000 MiB read in 1 s gives 1.0 MiB/s, and the 3999 MiB left take 3999 s, shown as
    // 1:06:39.
    const struct {
        TDivisionProgress progress;
        double seconds;
        const char* text;
    } cases[] = {
        {{379 * MiB, 1024 * MiB, 12},
         0.92,
         "379 MiB of 1.0 GiB (37%), 12 pieces, 412 MiB/s, 0:02 left"},
        {{0, 1024 * MiB, 1}, 0, "0 B of 1.0 GiB (0%), 1 piece, -- B/s, --:-- left"},
        {{MiB, 4000 * MiB, 2}, 1, "1.0 MiB of 3.9 GiB (0%), 2 pieces, 1.0 MiB/s, 1:06:39 left"},
        // What was read sets the rate; what is done stays at the end.
        {{2048, 1024, 1}, 1, "1.0 KiB of 1.0 KiB (100%), 1 piece, 2.0 KiB/s, 0:00 left"},
        {{512, 0, 1}, 0, "512 B, 1 piece, -- B/s"},
        {{3 * MiB / 2 * 1024, 0, 40}, 3, "1.5 GiB, 40 pieces, 512 MiB/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cli::ProgressText(c.progress, c.seconds), c.text);
}

// The rate is bytes read over seconds: 1 MiB in 2 s is 512 KiB/s. The total is never shown.
TEST(FinalProgressText, SaysTheBytesReadThePiecesAndTheRate) {
    EXPECT_EQ(cli::FinalProgressText({MiB, 0, 3}, 2),
              "1048576 bytes (1.0 MiB) read, 3 pieces, 2.0 s, 512 KiB/s");
    EXPECT_EQ(cli::FinalProgressText({2048, 1024, 1}, 0),
              "2048 bytes (2.0 KiB) read, 1 piece, 0.0 s, -- B/s");
}

} // namespace
