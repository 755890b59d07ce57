// The division job: which lines go into which piece, how pieces are named,
// and how a job that cannot go on ends.

#include "DivideFile.h"
#include "FileSizeLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tarnu;
using namespace tarnu::testing;
using namespace std::string_literals;

namespace {

// Every file in the folder but the source, by name, with its bytes.
std::map<std::string, std::string> FilesBeside(const TempDir& dir, const std::string& source) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name != source && entry.is_regular_file())
            files[name] = ReadBytes(entry.path().string());
    }
    return files;
}

struct DivisionCase {
    const char* name;
    std::string source;
    std::string marker;
    std::map<std::string, std::string> pieces; // under the target base "p"
    int pumps;                                 // PumpEvents calls
};

void PrintTo(const DivisionCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string Line299(299, 'q');

const std::vector<DivisionCase> DivisionCases = {
    {"EmptySource", "", "\\E", {{"p1", ""}}, 0},
    {"NoMarkerLine", "a\r\nb\r\n", "\\E", {{"p1", "a\r\nb\r\n"}}, 0},
    {"MarkerLinesStartPieces",
     "a\n\\E1\nb\n\\E2\nc\n",
     "\\E",
     {{"p1", "a\r\n"}, {"p2", "\\E1\r\nb\r\n"}, {"p3", "\\E2\r\nc\r\n"}},
     2},
    {"FirstLineIsMarker",
     "\\E1\na\n\\E2\n",
     "\\E",
     {{"p1", "\\E1\r\na\r\n"}, {"p2", "\\E2\r\n"}},
     2},
    {"EmptyFirstLineThenMarker", "\n\\E\na\n", "\\E", {{"p1", "\r\n"}, {"p2", "\\E\r\na\r\n"}}, 1},
    {"MarkersInARow",
     "a\n\\E1\n\\E2\nb\n",
     "\\E",
     {{"p1", "a\r\n"}, {"p2", "\\E1\r\n"}, {"p3", "\\E2\r\nb\r\n"}},
     2},
    {"EndsWithMarkerLine", "a\n\\E", "\\E", {{"p1", "a\r\n"}, {"p2", "\\E\r\n"}}, 1},
    {"LastLineWithoutLineEnd", "a\nb", "\\E", {{"p1", "a\r\nb\r\n"}}, 0},
    {"LastLineWithLineEnd", "a\nb\n", "\\E", {{"p1", "a\r\nb\r\n"}}, 0},
    {"LineThenEmptyLine", "a\n\n", "\\E", {{"p1", "a\r\n\r\n"}}, 0},
    {"NotMarkerLines",
     " \\E\n\\e\n\\\nx\\E\n",
     "\\E",
     {{"p1", " \\E\r\n\\e\r\n\\\r\nx\\E\r\n"}},
     0},
    {"MarkerWithMoreText",
     "a\n\\Ebook two\n",
     "\\E",
     {{"p1", "a\r\n"}, {"p2", "\\Ebook two\r\n"}},
     1},
    {"NulEndsLineText", "a\0b\n\0c\nd\n"s, "\\E", {{"p1", "a\r\n\r\nd\r\n"}}, 0},
    {"NulInMarkerPlace", "\\\0E\n"s, "\\E", {{"p1", "\\\r\n"}}, 0},
    {"EmptyLastLineTextAddsNothing", "a\n\0x"s, "\\E", {{"p1", "a\r\n"}}, 0},
    {"Line299", Line299 + "\r\n", "\\E", {{"p1", Line299 + "\r\n"}}, 0},
    {"EndOfTextByte", "a\n\\E\nb\x1A\n\\E\n", "\\E", {{"p1", "a\r\n"}, {"p2", "\\E\r\nb\r\n"}}, 1},
    {"MarkerLongerThanAnyLine", "a\n", std::string(300, 'a'), {{"p1", "a\r\n"}}, 0},
    {"MarkerOfLineLength", Line299 + "\n", Line299, {{"p1", Line299 + "\r\n"}}, 1},
    {"DoubleByteMarker",
     "\xB5\xDA\xD2\xBB\xD5\xC2\n\xD5\xFD\xCE\xC4\n\xB5\xDA\xB6\xFE\xD5\xC2\n",
     "\xB5\xDA",
     {{"p1", "\xB5\xDA\xD2\xBB\xD5\xC2\r\n\xD5\xFD\xCE\xC4\r\n"},
      {"p2", "\xB5\xDA\xB6\xFE\xD5\xC2\r\n"}},
     2},
};

class DivisionTest : public ::testing::TestWithParam<DivisionCase> {};

TEST_P(DivisionTest, WritesPieces) {
    const DivisionCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "source", c.source);
    int pumps = 0;
    const TDivisionResult result =
        DivideFile({dir / "source", dir / "p", c.marker, [&pumps] { ++pumps; }});

    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    EXPECT_EQ(result.PieceCount, static_cast<int>(c.pieces.size()));
    EXPECT_EQ(pumps, c.pumps);
    EXPECT_EQ(FilesBeside(dir, "source"), c.pieces);
}

INSTANTIATE_TEST_SUITE_P(Lines, DivisionTest, ::testing::ValuesIn(DivisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PieceName, AppendsTheNumberAndMarksTakenNames) {
    TempDir dir;
    const std::string base = dir / "part";
    EXPECT_EQ(PieceName(base, 1), base + "1");
    EXPECT_EQ(PieceName(base, 10), base + "10");
    EXPECT_EQ(PieceName(base, 2147483647), base + "2147483647");

    WriteBytes(base + "1", "taken");
    EXPECT_EQ(PieceName(base, 1), base + "1@");
    WriteBytes(base + "1@", "taken too");
    EXPECT_EQ(PieceName(base, 1), base + "1@") << "the marked name is not tested";

    std::filesystem::create_directory(base + "2");
    EXPECT_EQ(PieceName(base, 2), base + "2") << "a directory does not count";
}

TEST(FileExists, IsFalseForDirectoriesAndMissingNames) {
    TempDir dir;
    WriteBytes(dir / "file", "");
    EXPECT_TRUE(FileExists(dir / "file"));
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir / "missing"));
    EXPECT_FALSE(FileExists(""));
}

TEST(DivideFile, TakenNamesGetAnAtSignAndMarkedNamesAreReplaced) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n\\E\nb\n");
    WriteBytes(dir / "p1", "keep me");
    WriteBytes(dir / "p2", "keep me too");
    WriteBytes(dir / "p2@", "replace me");
    const TDivisionResult result = DivideFile({dir / "source", dir / "p", "\\E", {}});

    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    EXPECT_EQ(result.PieceCount, 2);
    const std::map<std::string, std::string> expected = {
        {"p1", "keep me"}, {"p1@", "a\r\n"}, {"p2", "keep me too"}, {"p2@", "\\E\r\nb\r\n"}};
    EXPECT_EQ(FilesBeside(dir, "source"), expected);
}

TEST(DivideFile, EmptyTargetBaseNamesPiecesByNumberInTheCurrentFolder) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n\\E\n");
    const std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    const TDivisionResult result = DivideFile({"source", "", "\\E", {}});
    ASSERT_EQ(::chdir(previous.c_str()), 0);

    EXPECT_EQ(result.PieceCount, 2);
    const std::map<std::string, std::string> expected = {{"1", "a\r\n"}, {"2", "\\E\r\n"}};
    EXPECT_EQ(FilesBeside(dir, "source"), expected);
}

// How a job ends when it cannot go on: nothing is written after the failure,
// no later piece is created, and the result names the cause.

TEST(DivideFile, UnreadableSourceMakesNoPiece) {
    TempDir dir;
    for (const std::string& source : {dir / "missing", dir.Path()}) {
        const TDivisionResult result = DivideFile({source, dir / "p", "\\E", {}});
        EXPECT_EQ(result.Status, TDivisionStatus::SourceUnreadable) << source;
        EXPECT_EQ(result.PieceCount, 0) << source;
        EXPECT_FALSE(Exists(dir / "p1")) << source;
    }
}

TEST(DivideFile, LineTooLongStopsBeforeIt) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n\\E\nb\n" + std::string(300, 'x') + "\nc\n\\E\nd\n");
    const TDivisionResult result = DivideFile({dir / "source", dir / "p", "\\E", {}});

    EXPECT_EQ(result.Status, TDivisionStatus::LineTooLong);
    EXPECT_EQ(result.LineNumber, 4);
    EXPECT_EQ(result.PieceCount, 2);
    const std::map<std::string, std::string> expected = {{"p1", "a\r\n"}, {"p2", "\\E\r\nb\r\n"}};
    EXPECT_EQ(FilesBeside(dir, "source"), expected);
}

TEST(DivideFile, MissingTargetFolderStopsAtPieceOne) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n\\E\nb\n");
    const TDivisionResult result = DivideFile({dir / "source", dir / "missing/p", "\\E", {}});

    EXPECT_EQ(result.Status, TDivisionStatus::PieceNotWritten);
    EXPECT_EQ(result.PieceName, dir / "missing/p1");
    EXPECT_EQ(result.PieceCount, 1);
}

TEST(DivideFile, UnwritablePieceStopsTheJobThere) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n\\E1\nb\n\\E2\nc\n");
    std::filesystem::create_directory(dir / "p2"); // piece 2 cannot be created
    const TDivisionResult result = DivideFile({dir / "source", dir / "p", "\\E", {}});

    EXPECT_EQ(result.Status, TDivisionStatus::PieceNotWritten);
    EXPECT_EQ(result.PieceName, dir / "p2");
    EXPECT_EQ(result.PieceCount, 2);
    EXPECT_EQ(ReadBytes(dir / "p1"), "a\r\n");
    EXPECT_FALSE(Exists(dir / "p3"));
}

TEST(DivideFile, FullDiskStopsTheJobThere) {
    TempDir dir;
    std::string source;
    for (int i = 0; i < 200; ++i)
        source += std::string(98, 'x') + "\r\n"; // 20,000 bytes
    source += "\\E\nlast\n";
    WriteBytes(dir / "source", source);
    TDivisionResult result;
    {
        FileSizeLimit limit(10000);
        result = DivideFile({dir / "source", dir / "p", "\\E", {}});
    }
    EXPECT_EQ(result.Status, TDivisionStatus::PieceNotWritten);
    EXPECT_EQ(result.PieceName, dir / "p1");
    EXPECT_EQ(result.PieceCount, 1);
    EXPECT_FALSE(Exists(dir / "p2"));
}

TEST(DivideFile, NeverOpensTheSourceAsAPiece) {
    TempDir dir;
    // Piece 2's numbered name is taken, so its marked name is the source.
    const std::string source = dir / "p2@";
    WriteBytes(source, "a\n\\E\nb\n");
    WriteBytes(dir / "p2", "taken");
    const TDivisionResult result = DivideFile({source, dir / "p", "\\E", {}});

    EXPECT_EQ(result.Status, TDivisionStatus::PieceIsSource);
    EXPECT_EQ(result.PieceName, source);
    EXPECT_EQ(result.PieceCount, 1);
    EXPECT_EQ(ReadBytes(source), "a\n\\E\nb\n");
    EXPECT_EQ(ReadBytes(dir / "p1"), "a\r\n");
}

TEST(DivideFile, NeverOpensTheSourceThroughALink) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n");
    WriteBytes(dir / "p1", "taken");
    std::filesystem::create_symlink(dir / "source", dir / "p1@");
    const TDivisionResult result = DivideFile({dir / "source", dir / "p", "\\E", {}});

    EXPECT_EQ(result.Status, TDivisionStatus::PieceIsSource);
    EXPECT_EQ(result.PieceCount, 0);
    EXPECT_EQ(ReadBytes(dir / "source"), "a\n");
}

} // namespace
