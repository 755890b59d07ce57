// Divisions at chapter headings and at pattern matches, piece names with
// digits and a suffix, and dry runs: what the pieces hold, what is reported,
// and how a pattern that gives up ends the job.

#include "engine/DivideFile.h"
#include "tests/support/SourceText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace tarnu;
using namespace tarnu::testing;
using namespace std::string_literals;

namespace {

// Every file in the folder but the source, by name, with its bytes.
std::map<std::string, std::string> Pieces(const TempDir& dir) {
    // The result is a std::map, so it is sorted by name; comparing it to an expected map checks
    // the exact set of pieces, and any stray or missing file shows up as a difference.
    return FilesIn(dir.Path(), "source");
}

// A novel's forms of headings and prose that looks like them.
const std::string Novel = "书名：风起\n"
                          "作者：某人\n"
                          "\n"
                          "　　第一卷 风起\n"
                          "\n"
                          "第一章 开始\n"
                          "　　第二天，他走了。\n"
                          "　　第一部手机是他的。\n"
                          "【第二章】 再来\n"
                          "\n"
                          "　　他来了。\n"
                          "Chapter 3\n"
                          "　　她走了。\n";

// One way of dividing and what it should produce; the number of expected first lines is also the
// expected piece count.
struct WayCase {
    const char* name;
    TPieceWay way;
    std::string pattern;
    // Written in UTF-8 and converted with Gb18030 when the case runs in that encoding, so one list
    // serves both runs.
    std::vector<std::string> firstLines; // of the pieces, in order
};

// GoogleTest calls this when it prints a parameter, so failures show the case name instead of a
// dump of the struct's bytes.
void PrintTo(const WayCase& c, std::ostream* out) {
    *out << c.name;
}

// Each WayCase is combined with each source encoding, so every case runs once over UTF-8 bytes and
// once over GB18030 bytes.
class DivisionWays : public ::testing::TestWithParam<std::tuple<WayCase, TSourceEncoding>> {};

// The pieces put together give the source with CR LF, and begin where the way says.
TEST_P(DivisionWays, PiecesBeginWhereTheWaySays) {
    const auto& [c, encoding] = GetParam();
    const bool gb = encoding == TSourceEncoding::Gb18030;
    TempDir dir;
    // The same text is written in the encoding under test, so the expectations below hold only if
    // the way judges lines by their text and not by their raw bytes.
    WriteBytes(dir / "source", gb ? Gb18030(Novel) : Novel);
    const TDivisionResult result =
        DivideFile({.SourcePath = dir / "source",
                    .TargetBase = dir / "ch",
                    .Rule = {.Way = c.way, .Pattern = c.pattern, .Encoding = encoding}});
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    // An ASSERT here stops the test before the loop could index firstLines past its end.
    ASSERT_EQ(result.PieceCount, static_cast<int>(c.firstLines.size()));
    std::string together;
    // With default naming, pieces are named with the base followed by the bare number, counting
    // from 1: "ch1", "ch2" and so on.
    for (int n = 1; n <= result.PieceCount; ++n) {
        const std::string piece = ReadBytes(dir / ("ch" + std::to_string(n)));
        const std::string firstLine = gb ? Gb18030(c.firstLines[n - 1]) : c.firstLines[n - 1];
        EXPECT_TRUE(piece.starts_with(firstLine + "\r\n")) << n;
        together += piece;
    }
    // Joining every piece must rebuild the whole source with each line end turned into CR LF. This
    // check catches a byte that is dropped or duplicated at a piece boundary, and it covers the
    // last line too.
    EXPECT_EQ(together, WithCrLf(gb ? Gb18030(Novel) : Novel));
}

// The expected first lines show which lines start pieces. In the Chapters case, the prose lines
// "第二天…" and "第一部手机…" do not, and neither does "第一章 开始". With "^第", the bracketed and indented
// lines do not match. With "第.章", "第一卷" and "第二天" do not match. With "\x{3000}", the ideographic
// space U+3000 matches the indented prose too, and it does so in both encodings.
INSTANTIATE_TEST_SUITE_P(
    Cases, DivisionWays,
    ::testing::Combine(
        ::testing::Values(
            WayCase{"Chapters",
                    TPieceWay::Chapters,
                    "",
                    {"书名：风起", "　　第一卷 风起", "【第二章】 再来", "Chapter 3"}},
            WayCase{"PatternAnchored", TPieceWay::Pattern, "^第", {"书名：风起", "第一章 开始"}},
            WayCase{"PatternAnywhere",
                    TPieceWay::Pattern,
                    "第.章",
                    {"书名：风起", "第一章 开始", "【第二章】 再来"}},
            WayCase{"PatternOnIndentedLines",
                    TPieceWay::Pattern,
                    "^\\x{3000}+第",
                    {"书名：风起", "　　第一卷 风起", "　　第二天，他走了。",
                     "　　第一部手机是他的。"}}),
        ::testing::Values(TSourceEncoding::Utf8, TSourceEncoding::Gb18030)),
    [](const auto& info) {
        // Test names join the case and encoding, for example "PatternAnywhereGb18030".
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == TSourceEncoding::Utf8 ? "Utf8" : "Gb18030");
    });

// A line's text is what its piece holds: no CR of a CR LF, nothing after a
// NUL, nothing after a 0x1A byte.
TEST(DivisionWays, PatternSeesTheLineTextThePieceHolds) {
    TempDir dir;
    // Traced against "^[bc]$": the first "b" matches and starts p2. "c\0x" is seen as "c", so it
    // starts p3, and that piece holds "c\r\n" with no "x". "b\rb" keeps its lone CR and does not
    // match. After "d\x1A", the final "b" line appears in no piece at all.
    WriteBytes(dir / "source", "a\r\nb\r\nc\0x\r\nb\rb\r\nd\x1A\nb\n"s);
    const TDivisionResult result =
        DivideFile({.SourcePath = dir / "source",
                    .TargetBase = dir / "p",
                    .Rule = {.Way = TPieceWay::Pattern, .Pattern = "^[bc]$"}});
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    EXPECT_EQ(Pieces(dir), (std::map<std::string, std::string>{
                               {"p1", "a\r\n"}, {"p2", "b\r\n"}, {"p3", "c\r\nb\rb\r\nd\r\n"}}));
}

// A long line is judged by its head, gathered across block ends, and copied whole.
TEST(DivisionWays, LongLinesAreJudgedByTheirHead) {
    // The long line runs over several block ends. The three lead lengths put the heading's start
    // exactly at the first block end, just before it, or just after it.
    const std::string longTail(3 * FileBlockSize + 7, 'x');
    const std::string beyondHead(PatternHeadBytes, 'y');
    for (const std::size_t lead : {std::size_t{0}, FileBlockSize - 1, FileBlockSize + 1}) {
        TempDir dir;
        const std::string first(lead, 'a');
        // The third line's "第" lies just past the head, so that line stays in p2. The fourth
        // line's "第" is 3 UTF-8 bytes after PatternHeadBytes - 3 bytes of "z", so it ends exactly
        // at the head's limit and matches. The final "end" has no line end, and the piece gives it
        // one. With a lead of 0, p1 holds only "\r\n".
        const std::string source = first + "\n" + "第一章" + longTail + "\n" + beyondHead + "第\n" +
                                   std::string(PatternHeadBytes - 3, 'z') + "第" + "\n" + "end";
        WriteBytes(dir / "source", source);
        const TDivisionResult result =
            DivideFile({.SourcePath = dir / "source",
                        .TargetBase = dir / "p",
                        .Rule = {.Way = TPieceWay::Pattern, .Pattern = "第"}});
        EXPECT_EQ(result.Status, TDivisionStatus::Completed);
        EXPECT_EQ(Pieces(dir),
                  (std::map<std::string, std::string>{
                      {"p1", first + "\r\n"},
                      {"p2", "第一章" + longTail + "\r\n" + beyondHead + "第\r\n"},
                      {"p3", std::string(PatternHeadBytes - 3, 'z') + "第\r\nend\r\n"}}))
            << lead;
    }
}

TEST(DivisionWays, HeadingWithALongLineIsProse) {
    TempDir dir;
    // The line begins like a heading but runs past two blocks, and the expected pieces put it in
    // p1. Only the short "第二章" line starts a piece.
    const std::string longProse = "第一章" + std::string(2 * FileBlockSize, 'x');
    WriteBytes(dir / "source", "a\n" + longProse + "\n第二章\nb\n");
    const TDivisionResult result = DivideFile({.SourcePath = dir / "source",
                                               .TargetBase = dir / "p",
                                               .Rule = {.Way = TPieceWay::Chapters}});
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    EXPECT_EQ(Pieces(dir), (std::map<std::string, std::string>{{"p1", "a\r\n" + longProse + "\r\n"},
                                                               {"p2", "第二章\r\nb\r\n"}}));
}

// A heading that crosses a block end is gathered whole before it is judged.
TEST(DivisionWays, HeadingAcrossABlockEndBeginsAPiece) {
    // The prose takes exactly `before` bytes. The heading therefore starts anywhere from 12 bytes
    // before the first block end up to exactly on it, so its GB18030 bytes are split at each
    // position across the end.
    for (std::size_t before = FileBlockSize - 12; before <= FileBlockSize; ++before) {
        TempDir dir;
        const std::string prose = std::string(before - 1, 'a') + "\n";
        WriteBytes(dir / "source", Gb18030(prose + "第十二章 归来\n他来了。\n"));
        const TDivisionResult result = DivideFile(
            {.SourcePath = dir / "source",
             .TargetBase = dir / "p",
             .Rule = {.Way = TPieceWay::Chapters, .Encoding = TSourceEncoding::Gb18030}});
        EXPECT_EQ(result.Status, TDivisionStatus::Completed);
        EXPECT_EQ(Pieces(dir),
                  (std::map<std::string, std::string>{
                      {"p1", WithCrLf(prose)}, {"p2", Gb18030("第十二章 归来\r\n他来了。\r\n")}}))
            << before;
    }
}

TEST(DivisionWays, RunawayPatternStopsTheJobAtItsLine) {
    TempDir dir;
    WriteBytes(dir / "source", "aaa\nb\n" + std::string(40, 'a') + "b\nlast\n");
    const TDivisionResult result =
        DivideFile({.SourcePath = dir / "source",
                    .TargetBase = dir / "p",
                    .Rule = {.Way = TPieceWay::Pattern, .Pattern = "^(a+)+$"}});
    EXPECT_EQ(result.Status, TDivisionStatus::PatternFailed);
    // The ErrorCode is streamed on failure so that a wrong kind shows the raw code.
    EXPECT_EQ(PatternFailureOf(result.ErrorCode), TPatternFailure::Limit) << result.ErrorCode;
    EXPECT_EQ(result.LineNumber, 2); // the lines before line 3
    EXPECT_EQ(result.PieceCount, 1);
    EXPECT_EQ(Pieces(dir), (std::map<std::string, std::string>{{"p1", "aaa\r\nb\r\n"}}));
}

TEST(DivisionWays, PatternThatDoesNotCompileMakesNoPiece) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n");
    const TDivisionResult result =
        DivideFile({.SourcePath = dir / "source",
                    .TargetBase = dir / "p",
                    .Rule = {.Way = TPieceWay::Pattern, .Pattern = "(a"}});
    // The unclosed group is rejected before any piece is made, so no file is created.
    EXPECT_EQ(result.Status, TDivisionStatus::PatternInvalid);
    EXPECT_EQ(result.PieceCount, 0);
    EXPECT_TRUE(Pieces(dir).empty());
}

// ---------------------------------------------------------------------------
// Names with digits and a suffix.

TEST(PieceNames, DigitsAndSuffix) {
    TempDir dir;
    const std::string base = dir / "ch";
    // Digits is a minimum width padded with zeros: 0 and 1 add nothing, and 1234 with 3 digits is
    // not cut. The suffix follows the digits.
    const struct {
        std::int64_t n;
        int digits;
        const char* suffix;
        const char* name;
    } cases[] = {
        {1, 0, "", "ch1"},           {1, 3, "", "ch001"},       {12, 1, "", "ch12"},
        {1234, 3, "", "ch1234"},     {7, 9, "", "ch000000007"}, {7, 0, ".txt", "ch7.txt"},
        {7, 3, ".txt", "ch007.txt"},
    };
    for (const auto& c : cases) {
        const TPieceNaming naming{.Digits = c.digits, .Suffix = c.suffix};
        EXPECT_EQ(NumberedPieceName(base, c.n, naming), dir / c.name);
    }
}

TEST(PieceNames, SuffixThatFitsAName) {
    EXPECT_TRUE(SuffixFitsName(""));
    EXPECT_TRUE(SuffixFitsName(".txt"));
    EXPECT_FALSE(SuffixFitsName("a/b"));
    // The "s" literal keeps the embedded NUL. A plain literal would stop at the NUL and pass just
    // "a".
    EXPECT_FALSE(SuffixFitsName("a\0b"s));
}

TEST(PieceNames, DivisionNamesWithDigitsAndSuffixAndNeverOverwrites) {
    TempDir dir;
    // The Marker rule is set with no Way. Lines beginning with the marker start pieces, giving
    // three pieces: "a", "\E b" and "\E c".
    WriteBytes(dir / "source", "a\n\\E b\n\\E c\n");
    // Because ch002.txt already exists, piece 2 is written as "ch002@.txt", with "@" placed before
    // the suffix. The existing file keeps its LF ending untouched, and piece 3 takes its normal
    // name.
    WriteBytes(dir / "ch002.txt", "kept\n");
    const TDivisionResult result = DivideFile({.SourcePath = dir / "source",
                                               .TargetBase = dir / "ch",
                                               .Rule = {.Marker = "\\E"},
                                               .Naming = {.Digits = 3, .Suffix = ".txt"}});
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    EXPECT_EQ(Pieces(dir), (std::map<std::string, std::string>{{"ch001.txt", "a\r\n"},
                                                               {"ch002.txt", "kept\n"},
                                                               {"ch002@.txt", "\\E b\r\n"},
                                                               {"ch003.txt", "\\E c\r\n"}}));
}

// The "@" name with a suffix is still never the source itself.
TEST(PieceNames, MarkedNameWithSuffixThatIsTheSourceIsLeftAlone) {
    TempDir dir;
    // Since ch1.txt is taken, piece 1 would fall to ch1@.txt, which is the source itself. The job
    // stops with PieceIsSource, and the source keeps its bytes.
    WriteBytes(dir / "ch1.txt", "taken\n");
    WriteBytes(dir / "ch1@.txt", "a\n");
    const TDivisionResult result = DivideFile({.SourcePath = dir / "ch1@.txt",
                                               .TargetBase = dir / "ch",
                                               .Rule = {.Marker = "\\E"},
                                               .Naming = {.Suffix = ".txt"}});
    EXPECT_EQ(result.Status, TDivisionStatus::PieceIsSource);
    EXPECT_EQ(ReadBytes(dir / "ch1@.txt"), "a\n");
}

// ---------------------------------------------------------------------------
// Dry runs.

struct Found {
    // These fields mirror the TPieceFound fields the callback receives. The defaulted == lets
    // whole vectors of them be compared.
    std::int64_t number;
    std::string name;
    std::int64_t firstLine;
    // The callback's Head is copied into an owned string.
    std::string head;
    bool lineGoesOn;
    bool operator==(const Found&) const = default;
};

// Only the first 40 bytes of the head are printed, followed by its length, so long heads stay
// readable in failures.
void PrintTo(const Found& f, std::ostream* out) {
    *out << f.number << ' ' << f.name << ' ' << f.firstLine << " '" << f.head.substr(0, 40) << "' ("
         << f.head.size() << " bytes)" << (f.lineGoesOn ? " goes on" : "");
}

// The request is taken by value so that DryRun and the callback can be set on a copy. Files are
// snapshotted before the run, and afterwards the test checks that the reported count matches the
// callback calls and that no file changed.
std::vector<Found> DryRun(const TempDir& dir, const std::string& source, TDivisionRequest request) {
    WriteBytes(dir / "source", source);
    const std::map<std::string, std::string> before = Pieces(dir);
    std::vector<Found> found;
    request.DryRun = true;
    request.PieceFound = [&found](const TPieceFound& piece) {
        found.push_back(
            {piece.Number, piece.Name, piece.FirstLine, std::string(piece.Head), piece.LineGoesOn});
    };
    const TDivisionResult result = DivideFile(request);
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    EXPECT_EQ(result.PieceCount, static_cast<int>(found.size()));
    EXPECT_EQ(Pieces(dir), before) << "a dry run wrote a file";
    return found;
}

TEST(DryRuns, ReportEachPieceAndWriteNothing) {
    TempDir dir;
    const std::string p = dir / "p";
    EXPECT_EQ(DryRun(dir, "a\n\\E b\nc\n\\E d",
                     {.SourcePath = dir / "source", .TargetBase = p, .Rule = {.Marker = "\\E"}}),
              (std::vector<Found>{{1, p + "1", 1, "a", false},
                                  {2, p + "2", 2, "\\E b", false},
                                  {3, p + "3", 4, "\\E d", false}}));
    // The first line begins piece 1 whether or not it is a marker line.
    EXPECT_EQ(
        DryRun(dir, "\\E a\n\\E b\n",
               {.SourcePath = dir / "source", .TargetBase = p, .Rule = {.Marker = "\\E"}}),
        (std::vector<Found>{{1, p + "1", 1, "\\E a", false}, {2, p + "2", 2, "\\E b", false}}));
    // An empty source makes one empty piece, which has no first line.
    EXPECT_EQ(
        DryRun(dir, "", {.SourcePath = dir / "source", .TargetBase = p, .Rule = {.Marker = "\\E"}}),
        (std::vector<Found>{{1, p + "1", 0, "", false}}));
}

// Naming in a dry run also steps around the existing ch002.txt with "@", and the empty file stays
// empty because nothing is written.
TEST(DryRuns, NamesAreThoseTheDivisionWouldTake) {
    TempDir dir;
    WriteBytes(dir / "ch002.txt", "");
    const std::string ch = dir / "ch";
    EXPECT_EQ(DryRun(dir, "一\n第一章\n第二章\n",
                     {.SourcePath = dir / "source",
                      .TargetBase = ch,
                      .Rule = {.Way = TPieceWay::Pattern, .Pattern = "^第"},
                      .Naming = {.Digits = 3, .Suffix = ".txt"}}),
              (std::vector<Found>{{1, ch + "001.txt", 1, "一", false},
                                  {2, ch + "002@.txt", 2, "第一章", false},
                                  {3, ch + "003.txt", 3, "第二章", false}}));
    EXPECT_EQ(ReadBytes(dir / "ch002.txt"), "");
}

// The head of a long first line is cut at HeadShownBytes and says it goes on.
TEST(DryRuns, LongFirstLineIsShownByItsHead) {
    TempDir dir;
    const std::string p = dir / "p";
    // The line is longer than the shown head and crosses a block end. The head keeps the marker
    // and the first HeadShownBytes bytes, and LineGoesOn is true.
    const std::string longLine = "\\E" + std::string(HeadShownBytes + FileBlockSize, 'x');
    const std::vector<Found> found =
        DryRun(dir, "a\n" + longLine + "\nb\n",
               {.SourcePath = dir / "source", .TargetBase = p, .Rule = {.Marker = "\\E"}});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1], (Found{2, p + "2", 2, longLine.substr(0, HeadShownBytes), true}));
}

TEST(DryRuns, StandForTheRealDivision) {
    TempDir dir;
    const std::string source = Gb18030(Novel);
    const std::vector<Found> found =
        DryRun(dir, source,
               {.SourcePath = dir / "source",
                .TargetBase = dir / "ch",
                .Rule = {.Way = TPieceWay::Chapters, .Encoding = TSourceEncoding::Gb18030}});
    // The real division runs after the dry run wrote nothing, so it picks the same names. Its
    // pieces start with the reported heads in GB18030 bytes, which shows the heads are raw source
    // bytes.
    const TDivisionResult result =
        DivideFile({.SourcePath = dir / "source",
                    .TargetBase = dir / "ch",
                    .Rule = {.Way = TPieceWay::Chapters, .Encoding = TSourceEncoding::Gb18030}});
    ASSERT_EQ(result.PieceCount, static_cast<int>(found.size()));
    for (const Found& piece : found)
        EXPECT_TRUE(ReadBytes(piece.name).starts_with(piece.head + "\r\n")) << piece.name;
}

} // namespace

namespace {

// Where the dry run says each piece's first line starts in the source.
std::vector<std::uint64_t> FirstLineOffsets(const TempDir& dir, const std::string& source) {
    WriteBytes(dir / "source", source);
    std::vector<std::uint64_t> offsets;
    // This uses the Marker rule with a dry run, so only the reported offsets matter.
    const TDivisionResult result = DivideFile({.SourcePath = dir / "source",
                                               .TargetBase = dir / "p",
                                               .Rule = {.Marker = "\\E"},
                                               .DryRun = true,
                                               .PieceFound = [&offsets](const TPieceFound& piece) {
                                                   offsets.push_back(piece.FirstLineOffset);
                                               }});
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    return offsets;
}

} // namespace

// The offsets count every byte before the line as it stands in the source:
// CR LF, a lone CR inside a line, a NUL and what follows it, a line across
// block ends.
TEST(DryRuns, GiveWhereEachFirstLineStarts) {
    TempDir dir;
    // This line spans more than two blocks, and the line after it starts past all of them.
    const std::string longLine(2 * FileBlockSize + 7, 'x');
    // The newline after this ends 2 bytes before the block end, so the next marker line crosses
    // that end.
    const std::string beforeBlockEnd(FileBlockSize - 3, 'y');
    const struct {
        std::string source;
        std::vector<std::uint64_t> offsets;
    } cases[] = {
        {"a\n\\E b\nc\n\\E d", {0, 2, 9}},
        {"a\r\n\\E b\r\nc\r\n\\E d\r\n", {0, 3, 12}},
        {"a\rb\n\\E c\n", {0, 4}},
        {"a\0zz\n\\E c\n\\E d\0q\n\\E e\n"s, {0, 5, 10, 17}},
        {"\\E first\n" + longLine + "\n\\E after\n", {0, 9 + longLine.size() + 1}},
        {beforeBlockEnd + "\n\\E across the block end\n", {0, beforeBlockEnd.size() + 1}},
        {"", {0}},
    };
    // One folder serves every case because a dry run writes no piece.
    for (const auto& c : cases)
        EXPECT_EQ(FirstLineOffsets(dir, c.source), c.offsets) << c.source.substr(0, 20);
}
