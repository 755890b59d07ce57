// Finding bytes in a file of any size: matches across the ends of the blocks
// read, a stop obeyed, and only matches at whole code units for UTF-16.

#include "engine/ByteSearch.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace tarnu;
using namespace tarnu::testing;

namespace {

// An open file that closes with the test.
class TOpenFile {
public:
    explicit TOpenFile(const std::string& bytes) {
        WriteBytes(dir_ / "source.txt", bytes);
        descriptor_ = ::open((dir_ / "source.txt").c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~TOpenFile() { ::close(descriptor_); }
    int Descriptor() const { return descriptor_; }

private:
    TempDir dir_;
    int descriptor_ = -1;
};

struct TBlockEndCase {
    const char* Name;
    std::int64_t At; // where the needle lies
};

constexpr std::int64_t Block = SearchBlockBytes;
constexpr std::int64_t FileBytes = 2 * Block + 1000;

const TBlockEndCase BlockEndCases[] = {
    {"at_the_start", 0},
    {"across_a_block_end", Block - 3},
    // A backward search goes through a block in slices of 64 KiB.
    {"across_a_slice_end", 3 * 65536 - 2},
    {"just_before_a_block_end", Block - 6},
    {"just_after_a_block_end", Block},
    {"across_the_second_block_end", 2 * Block - 1},
    {"at_the_files_end", FileBytes - 6},
};

class BlockEndTest : public ::testing::TestWithParam<std::tuple<TBlockEndCase, bool>> {};

TEST_P(BlockEndTest, FindsTheOneMatchFromEitherSide) {
    const auto& [place, forward] = GetParam();
    // Nearly the needle everywhere, so that only the whole of it matches.
    std::string bytes(FileBytes, 'n');
    for (std::size_t i = 0; i < bytes.size(); i += 7)
        bytes[i] = 'e';
    bytes.replace(static_cast<std::size_t>(place.At), 6, "needle");
    const TOpenFile file(bytes);
    const TStopFlag stop{0};
    // From either side of it, going round the file's end when it lies behind.
    for (const std::int64_t from : {std::int64_t{0}, place.At, place.At + 1, FileBytes}) {
        SCOPED_TRACE(from);
        const TByteMatch match = FindWrapping(file.Descriptor(), "needle", from, forward, stop);
        EXPECT_EQ(match.Error, 0);
        EXPECT_EQ(match.Offset, place.At);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, BlockEndTest,
                         ::testing::Combine(::testing::ValuesIn(BlockEndCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "_forward" : "_backward");
                         });

TEST(ByteSearch, StoppedSearchSaysSo) {
    const TOpenFile file(std::string(1000, 'x') + "needle");
    const TStopFlag stopped{1};
    EXPECT_EQ(FindForward(file.Descriptor(), "needle", 0, 1006, stopped).Error, ECANCELED);
    EXPECT_EQ(FindBackward(file.Descriptor(), "needle", 0, 1006, stopped).Error, ECANCELED);
}

// U+001A in UTF-16 LE is 1A 00; the same bytes at an odd offset are halves
// of U+1A00 and U+xx00, and no match. Blocks begin at even offsets and odd ones.
struct TUnitCase {
    const char* Name;
    std::int64_t Low;
};

const TUnitCase UnitCases[] = {{"from_an_even_offset", 0}, {"from_an_odd_offset", 1}};

class UnitSearchTest : public ::testing::TestWithParam<TUnitCase> {};

TEST_P(UnitSearchTest, OnlyMatchesAtWholeUnitsCount) {
    // 61 1A | 00 62 | ... | 1A 00 at 2 * 5000.
    std::string bytes = std::string("a\x1A\0b", 4);
    while (bytes.size() < 10000)
        bytes += std::string("c\0", 2);
    const std::int64_t aligned = static_cast<std::int64_t>(bytes.size());
    bytes += std::string("\x1A\0"
                         "d\0",
                         4);
    const TOpenFile file(bytes);
    const TStopFlag stop{0};
    const std::string unit("\x1A\0", 2);
    const auto size = static_cast<std::int64_t>(bytes.size());
    EXPECT_EQ(FindForward(file.Descriptor(), unit, GetParam().Low, size, stop, 2).Offset, aligned);
    EXPECT_EQ(FindForward(file.Descriptor(), unit, GetParam().Low, size, stop, 1).Offset, 1);
    EXPECT_EQ(FindBackward(file.Descriptor(), unit, GetParam().Low, aligned, stop, 2).Offset, -1);
    EXPECT_EQ(FindBackward(file.Descriptor(), unit, GetParam().Low, size, stop, 2).Offset, aligned);
    EXPECT_EQ(FindWrapping(file.Descriptor(), unit, size, true, stop, 2).Offset, aligned);
}

INSTANTIATE_TEST_SUITE_P(Starts, UnitSearchTest, ::testing::ValuesIn(UnitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
