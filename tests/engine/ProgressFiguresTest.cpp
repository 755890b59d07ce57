// The figures of a division's progress that the command line's progress line
// and the window's help line both show.

#include "engine/ProgressFigures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace tarnu;

namespace {

// The constant is 64-bit, so products such as 5000 * MiB are worked in 64 bits, as the past-4 GiB
// case needs.
constexpr std::uint64_t MiB = 1024 * 1024;

// The braces in progress hold bytes read, total bytes and piece count in that order, as the checks
// read them back. Done, percent, rate and seconds left are what ProgressFigures must work out from
// them.
struct FiguresCase {
    const char* name;
    TDivisionProgress progress;
    double seconds;
    std::uint64_t done;
    int percent;
    double rate;        // bytes a second
    double secondsLeft; // -1: not told
};

void PrintTo(const FiguresCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgressFiguresTest : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(ProgressFiguresTest, DoneRateAndTimeLeft) {
    const FiguresCase& c = GetParam();
    // The first three figures are passed through unchanged; the last four are derived from
    // progress and the seconds given.
    const TProgressFigures figures = ProgressFigures(c.progress, c.seconds);
    EXPECT_EQ(figures.BytesRead, c.progress.BytesRead);
    EXPECT_EQ(figures.TotalBytes, c.progress.TotalBytes);
    EXPECT_EQ(figures.PieceCount, c.progress.PieceCount);
    EXPECT_EQ(figures.BytesDone, c.done);
    EXPECT_EQ(figures.Percent, c.percent);
    EXPECT_DOUBLE_EQ(figures.BytesPerSecond, c.rate);
    EXPECT_DOUBLE_EQ(figures.SecondsLeft, c.secondsLeft);
}

// Here 99 of 1000 is 9.9 percent, kept as 9, and leaves 901 bytes at 99 a second. 5000 MiB in 50
// seconds is 100 MiB a second, so the other 5000 MiB take 50 more. With no time passed, nothing
// read or a total of 0, seconds left is -1.
const std::vector<FiguresCase> FiguresCases = {
    {"a quarter in a second", {256 * MiB, 1024 * MiB, 3}, 1, 256 * MiB, 25, 256.0 * MiB, 3},
    {"at the start", {0, 1024 * MiB, 1}, 0, 0, 0, 0, -1},
    {"nothing read yet, time passed", {0, 1024, 1}, 2, 0, 0, 0, -1},
    {"a percent not yet whole", {99, 1000, 3}, 1, 99, 9, 99, 901.0 / 99},
    {"done", {1024, 1024, 7}, 2, 1024, 100, 512, 0},
    // The rate is of what was read; what is done stays at the end.
    {"a source that grew", {2048, 1024, 1}, 1, 1024, 100, 2048, 0},
    {"unknown total", {3 * MiB, 0, 40}, 3, 3 * MiB, 0, 1.0 * MiB, -1},
    {"past 4 GiB", {5000 * MiB, 10000 * MiB, 2}, 50, 5000 * MiB, 50, 100.0 * MiB, 50},
};

INSTANTIATE_TEST_SUITE_P(Progress, ProgressFiguresTest, ::testing::ValuesIn(FiguresCases),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so spaces and commas in the readable case names are
                             // replaced.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ' || c == ',')
                                     c = '_';
                             return name;
                         });

TEST(ScaledBytes, TheLeastPowerOf1024BelowIt) {
    // Value is bytes divided by 1024 to the power Power, using the greatest power that keeps Value
    // at 1 or more. So 1536 gives 1.5 at power 1, one byte short of a MiB stays at power 1, and
    // zero stays at power 0. In the last case 2048 remains after dividing by 1024 five times, so
    // the power stops at MostBytePower.
    const struct {
        double bytes;
        double value;
        int power;
    } cases[] = {
        {0, 0, 0},
        {1023, 1023, 0},
        {1024, 1, 1},
        {1536, 1.5, 1},
        {1024.0 * 1024 - 1, (1024.0 * 1024 - 1) / 1024, 1},
        {3.5 * MiB, 3.5, 2},
        {1024.0 * 1024 * MiB, 1, 4},
        {2048.0 * 1024 * 1024 * 1024 * MiB, 2048, MostBytePower}, // no unit past PiB
    };
    for (const auto& c : cases) {
        const TScaledBytes scaled = ScaledBytes(c.bytes);
        // Streaming bytes names the failing case in the message.
        EXPECT_DOUBLE_EQ(scaled.Value, c.value) << c.bytes;
        EXPECT_EQ(scaled.Power, c.power) << c.bytes;
    }
}

} // namespace
