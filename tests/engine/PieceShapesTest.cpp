// What goes into each piece and how it is named when pieces are titled,
// grouped or held to a size: each case divided for real and as a dry run,
// whose names and sizes must be the files'. Then the stops, failures, taken
// names and the source at a name, with all three together.

#include "engine/DivideFile.h"
#include "engine/PieceTitle.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SourceText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <tuple>
#include <vector>

using namespace tarnu;
using namespace tarnu::testing;

namespace {

// One divided case: the source, the rule options and the expected pieces with their bytes. Each
// source LF becomes CR LF in a piece, and a last line without a newline gets one too ("…\nk" gives
// "k\r\n"). Cases that leave maxBytes at 0 expect no cut by size. When sizeCutsAreParts is true, a
// size cut is named after its piece's title with " (2)", as in "p2 第一章 (2)". When it is false,
// each cut is a numbered piece with its own title.
struct ShapeCase {
    const char* name;
    std::string source;
    std::string marker{}; // "\E", which no line holds, when empty
    bool titles = false;
    std::int64_t group = 1;
    std::uint64_t maxBytes = 0;
    bool sizeCutsAreParts = true;
    std::map<std::string, std::string> pieces{}; // by name after the target base "p"
};

// Lets gtest print a case by its name alone.
void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.name;
}

// Maps each file in the folder except the source, by name, to its bytes. An empty map means the
// division wrote nothing there.
std::map<std::string, std::string> FilesBesideSource(const TempDir& dir) {
    return FilesIn(dir.Path(), "source", OtherEntries::Skip);
}

// Builds the request for a case in `dir`. The target base "p" makes numbered names p1, p2, and
// with titles names such as "p1 风起 某人 著".
TDivisionRequest RequestFor(const ShapeCase& c, const TempDir& dir) {
    return {.SourcePath = dir / "source",
            .TargetBase = dir / "p",
            .Rule = {.Marker = c.marker.empty() ? "\\E" : c.marker},
            .Naming = {.Titles = c.titles},
            .GroupSize = c.group,
            .MaxPieceBytes = c.maxBytes,
            .SizeCutsAreParts = c.sizeCutsAreParts};
}

// `count` copies of `line`, each followed by "\n": Lines(3, "") is "\n\n\n", and a count of 0
// gives an empty string.
std::string Lines(int count, const std::string& line) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += line + "\n";
    return lines;
}

// A first line without the marker and a blank line, then three 第 headings. With marker "第" this
// gives four pieces, and the first holds the book's own first line.
const std::string Novel =
    "风起 某人 著\n\n第一章 风起\n他来了。\n第二章 云涌\n她走了。\n第三章 再来\n完\n";
// Novel without its first two lines, so piece 1 begins at the first heading.
const std::string Headless = "第一章 风起\n他来了。\n第二章 云涌\n她走了。\n第三章 再来\n完\n";
// Blank lines that fill the title search exactly, as written.
const std::string BlankSearch = Lines(static_cast<int>(TitleSearchBytes / 2), "");

// In the size cases the limit is inclusive. In LinesFillingTheSizeExactly, "ab\r\n" and "cd\r\n"
// are 4 + 4 = 8 bytes, equal to maxBytes 8, so both stay in p1 and "ef" begins p2. In
// SizesAtTheEdges, "efghij\r\n" (8 bytes) is over the limit of 5 yet is still written as a piece
// of its own.
const ShapeCase ShapeCases[] = {
    {.name = "TitlesOfHeadingsAndOfTheBooksFirstLine",
     .source = Novel,
     .marker = "第",
     .titles = true,
     .pieces = {{"p1 风起 某人 著", "风起 某人 著\r\n\r\n"},
                {"p2 第一章 风起", "第一章 风起\r\n他来了。\r\n"},
                {"p3 第二章 云涌", "第二章 云涌\r\n她走了。\r\n"},
                {"p4 第三章 再来", "第三章 再来\r\n完\r\n"}}},
    {.name = "TitleIsTheFirstLineWithText",
     .source = "\n \t\n　\n  书名 /上\nx\n",
     .titles = true,
     .pieces = {{"p1 书名 _上", "\r\n \t\r\n　\r\n  书名 /上\r\nx\r\n"}}},
    {.name = "PieceWithoutTextHasNoTitle",
     .source = "\n  \n第一章\n",
     .marker = "第",
     .titles = true,
     .pieces = {{"p1", "\r\n  \r\n"}, {"p2 第一章", "第一章\r\n"}}},
    {.name = "EmptySourceHasNoTitle", .source = "", .titles = true, .pieces = {{"p1", ""}}},
    {.name = "SameTitlesDifferByNumber",
     .source = "第一章\n第一章\n",
     .marker = "第",
     .titles = true,
     .pieces = {{"p1 第一章", "第一章\r\n"}, {"p2 第一章", "第一章\r\n"}}},
    {.name = "TitleOfReplacedCharactersAlone",
     .source = "///\n",
     .titles = true,
     .pieces = {{"p1 ___", "///\r\n"}}},
    {.name = "BlankLinesFillingTheSearchStillGiveATitle",
     .source = BlankSearch + "late\n",
     .titles = true,
     .pieces = {{"p1 late", WithCrLf(BlankSearch) + "late\r\n"}}},
    {.name = "BlankLinesPastTheSearchGiveNone",
     .source = BlankSearch + "\nlate\n",
     .titles = true,
     .pieces = {{"p1", WithCrLf(BlankSearch) + "\r\nlate\r\n"}}},
    {.name = "BlankLineLongerThanABlockEndsTheSearch",
     .source = std::string(FileBlockSize + 10, ' ') + "\nlate\n",
     .titles = true,
     .pieces = {{"p1", std::string(FileBlockSize + 10, ' ') + "\r\nlate\r\n"}}},
    {.name = "TitleOfALineLongerThanABlock",
     .source = "\n" + std::string(FileBlockSize + 10, 'x') + "\n",
     .titles = true,
     .pieces = {{"p1 " + std::string(TitleMaxCharacters, 'x'),
                 "\r\n" + std::string(FileBlockSize + 10, 'x') + "\r\n"}}},
    {.name = "GroupsWithPieceOne",
     .source = Novel,
     .marker = "第",
     .titles = true,
     .group = 2,
     .pieces = {{"p1 风起 某人 著", "风起 某人 著\r\n\r\n第一章 风起\r\n他来了。\r\n"},
                {"p2 第二章 云涌", "第二章 云涌\r\n她走了。\r\n第三章 再来\r\n完\r\n"}}},
    {.name = "GroupsWithoutPieceOne",
     .source = Headless,
     .marker = "第",
     .titles = true,
     .group = 2,
     .pieces = {{"p1 第一章 风起", "第一章 风起\r\n他来了。\r\n第二章 云涌\r\n她走了。\r\n"},
                {"p2 第三章 再来", "第三章 再来\r\n完\r\n"}}},
    {.name = "GroupLargerThanTheBook",
     .source = Headless,
     .marker = "第",
     .group = 10,
     .pieces = {{"p1", WithCrLf(Headless)}}},
    {.name = "GroupOfOneIsEachPiece",
     .source = "a\n第1\n第2\n",
     .marker = "第",
     .group = 1,
     .pieces = {{"p1", "a\r\n"}, {"p2", "第1\r\n"}, {"p3", "第2\r\n"}}},
    // Sizes as written: "abc" takes 5 bytes, "d" 3, "efghij" 8.
    {.name = "SizesAtTheEdges",
     .source = "abc\nd\nefghij\nk",
     .maxBytes = 5,
     .sizeCutsAreParts = false,
     .pieces = {{"p1", "abc\r\n"}, {"p2", "d\r\n"}, {"p3", "efghij\r\n"}, {"p4", "k\r\n"}}},
    {.name = "LineOfExactlyTheSizeAfterOthers",
     .source = "a\nbcd\ne\nf\n",
     .maxBytes = 5,
     .sizeCutsAreParts = false,
     .pieces = {{"p1", "a\r\n"}, {"p2", "bcd\r\n"}, {"p3", "e\r\n"}, {"p4", "f\r\n"}}},
    {.name = "LinesFillingTheSizeExactly",
     .source = "ab\ncd\nef\n",
     .maxBytes = 8,
     .sizeCutsAreParts = false,
     .pieces = {{"p1", "ab\r\ncd\r\n"}, {"p2", "ef\r\n"}}},
    {.name = "LastPieceTakesWhatIsLeft",
     .source = "a\nb\nc",
     .maxBytes = 6,
     .sizeCutsAreParts = false,
     .pieces = {{"p1", "a\r\nb\r\n"}, {"p2", "c\r\n"}}},
    {.name = "SizeAloneTitlesEachPiece",
     .source = "one\n\ntwo\nthree\n",
     .titles = true,
     .maxBytes = 7,
     .sizeCutsAreParts = false,
     .pieces = {{"p1 one", "one\r\n\r\n"}, {"p2 two", "two\r\n"}, {"p3 three", "three\r\n"}}},
    {.name = "ChaptersLongerThanTheSizeAreCutIntoParts",
     .source = "第一章\nxxxx\nyyyy\n第二章\nz\n",
     .marker = "第",
     .titles = true,
     .maxBytes = 12,
     .pieces = {{"p1 第一章", "第一章\r\n"},
                {"p2 第一章 (2)", "xxxx\r\nyyyy\r\n"},
                {"p3 第二章", "第二章\r\n"},
                {"p4 第二章 (2)", "z\r\n"}}},
    {.name = "PartsOfAnUntitledPieceAreNumberedOnly",
     .source = "\n\n\n第一章\n",
     .marker = "第",
     .titles = true,
     .maxBytes = 4,
     .pieces = {{"p1", "\r\n\r\n"}, {"p2", "\r\n"}, {"p3 第一章", "第一章\r\n"}}},
    {.name = "GroupsCutIntoParts",
     .source = Headless,
     .marker = "第",
     .titles = true,
     .group = 2,
     .maxBytes = 32,
     .pieces = {{"p1 第一章 风起", "第一章 风起\r\n他来了。\r\n"},
                {"p2 第一章 风起 (2)", "第二章 云涌\r\n她走了。\r\n"},
                {"p3 第三章 再来", "第三章 再来\r\n完\r\n"}}},
    // Lines that cross a block: measured before they are placed.
    {.name = "LinesAcrossBlocksFillPiecesExactly",
     .source = Lines(3, std::string(200 * 1024, 'x')),
     .maxBytes = 600 * 1024,
     .sizeCutsAreParts = false,
     .pieces = {{"p1", WithCrLf(Lines(2, std::string(200 * 1024, 'x')))},
                {"p2", WithCrLf(Lines(1, std::string(200 * 1024, 'x')))}}},
    {.name = "LineLongerThanABlockAndTheSize",
     .source = "a\n" + std::string(FileBlockSize + 10, 'x') + "\nb\n",
     .maxBytes = 1000,
     .sizeCutsAreParts = false,
     .pieces = {{"p1", "a\r\n"},
                {"p2", std::string(FileBlockSize + 10, 'x') + "\r\n"},
                {"p3", "b\r\n"}}},
    {.name = "LineLongerThanABlockThatFits",
     .source = "a\n" + std::string(FileBlockSize + 10, 'x') + "\nb\n",
     .maxBytes = 2 * 1024 * 1024,
     .sizeCutsAreParts = false,
     .pieces = {{"p1", "a\r\n" + std::string(FileBlockSize + 10, 'x') + "\r\nb\r\n"}}},
    {.name = "LineLongerThanItsMeasureBeginsAPiece",
     .source = "a\n" + std::string(LongLineMeasuredBytes + 10, 'x') + "\nb\n",
     .maxBytes = 4 * LongLineMeasuredBytes,
     .sizeCutsAreParts = false,
     .pieces = {{"p1", "a\r\n"},
                {"p2", std::string(LongLineMeasuredBytes + 10, 'x') + "\r\nb\r\n"}}},
    // A line's text ends at a NUL: only what is written counts.
    {.name = "LineCutAtANulCountsWhatIsWritten",
     .source = std::string("a\0xxxxxxxx\nb\n", 13),
     .maxBytes = 6,
     .sizeCutsAreParts = false,
     .pieces = {{"p1", "a\r\nb\r\n"}}},
};

// Runs once for each ShapeCase.
class PieceShapesTest : public ::testing::TestWithParam<ShapeCase> {};

// The dry run comes first, in the same folder as the real run. If it wrote anything, the real run
// would meet taken names and the expected files would not match.
TEST_P(PieceShapesTest, DividesAndTheDryRunAgrees) {
    const ShapeCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "source", c.source);
    // The folder's path with a trailing "/". The callbacks get full paths, and cutting this prefix
    // leaves names comparable with c.pieces.
    const std::string prefix = dir / "";

    // The dry run's names and sizes, as a list shows them.
    TDivisionRequest dryRun = RequestFor(c, dir);
    // Asks for names and sizes without writing.
    dryRun.DryRun = true;
    std::map<std::string, std::uint64_t> listed;
    std::int64_t found = 0;
    // Piece numbers must start at 1 and rise by one per piece; `found` then ends equal to the
    // piece count, which is checked below.
    dryRun.PieceFound = [&](const TPieceFound& piece) { EXPECT_EQ(piece.Number, ++found); };
    // Records each piece's name and byte size as the dry run reports it.
    dryRun.PieceClosed = [&](const std::string& name, std::uint64_t bytes) {
        listed[name.substr(prefix.size())] = bytes;
    };
    const TDivisionResult dry = DivideFile(dryRun);
    EXPECT_EQ(dry.Status, TDivisionStatus::Completed);
    // The dry run left nothing beside the source.
    EXPECT_TRUE(FilesBesideSource(dir).empty());

    std::map<std::string, std::uint64_t> closed;
    TDivisionRequest request = RequestFor(c, dir);
    // The real run's closing callback, recorded the same way, so its sizes can be checked against
    // the files.
    request.PieceClosed = [&](const std::string& name, std::uint64_t bytes) {
        closed[name.substr(prefix.size())] = bytes;
    };
    const TDivisionResult result = DivideFile(request);
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    const std::map<std::string, std::string> files = FilesBesideSource(dir);
    // Names, titles included, and bytes must match the case exactly.
    EXPECT_EQ(files, c.pieces);
    EXPECT_EQ(result.PieceCount, static_cast<std::int64_t>(c.pieces.size()));
    // The dry run, the real run and the count of found pieces must agree.
    EXPECT_EQ(dry.PieceCount, result.PieceCount);
    EXPECT_EQ(found, result.PieceCount);

    // Sizes are taken from the bytes actually on disk. Both the dry run's sizes and the real run's
    // closing sizes must equal them, so a dry run measures exactly what a real run writes.
    std::map<std::string, std::uint64_t> sizes;
    for (const auto& [name, bytes] : files)
        sizes[name] = bytes.size();
    EXPECT_EQ(listed, sizes);
    EXPECT_EQ(closed, sizes);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PieceShapesTest, ::testing::ValuesIn(ShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Titles, groups and sizes together, with what stops a division: the dry run
// stops where the division stops, and the pieces hold the whole lines before.

struct Options {
    // One combination of grouping and size limit; titles are always on in Divide.
    const char* name;
    std::int64_t group;
    std::uint64_t maxBytes;
};

// Groups of 1 or 2, each with no size limit (0) or a 20-byte limit.
const Options OptionSets[] = {{"Titles", 1, 0},
                              {"TitlesInGroups", 2, 0},
                              {"TitlesAndSizes", 1, 20},
                              {"TitlesGroupsAndSizes", 2, 20}};

// Something put in the way of piece 2, with the status the division must end with.
struct Obstacle {
    const char* name;
    // Puts the obstacle in the way of piece 2, named `second` by a division
    // with nothing in its way; gives the target base.
    std::function<std::string(const TempDir&, const std::string& second)> place;
    TDivisionStatus status;
    // When true, Divide sets the stop flag as piece 2 is found.
    bool stopAtPieceTwo = false; // a stop is asked for as piece 2 is found
};

const Obstacle Obstacles[] = {
    {"Nothing", [](const TempDir& dir, const std::string&) { return dir / "p"; },
     TDivisionStatus::Completed},
    {"TakenName",
     [](const TempDir& dir, const std::string& second) {
         // Only the numbered name is taken; the division is expected to complete all the same.
         WriteBytes(second, "taken");
         return dir / "p";
     },
     TDivisionStatus::Completed},
    {"FolderAtMarkedName",
     [](const TempDir& dir, const std::string& second) {
         // The numbered name is taken and its "@" name is a folder, so piece 2 cannot be written:
         // PieceNotWritten.
         WriteBytes(second, "taken");
         std::filesystem::create_directory(second + "@");
         return dir / "p";
     },
     TDivisionStatus::PieceNotWritten},
    {"SourceAtMarkedName",
     [](const TempDir& dir, const std::string& second) {
         WriteBytes(second, "taken");
         // The "@" name is a hard link to the source itself, and the division must end with
         // PieceIsSource.
         std::filesystem::create_hard_link(dir / "source", second + "@");
         return dir / "p";
     },
     TDivisionStatus::PieceIsSource},
    {"MissingFolder", [](const TempDir& dir, const std::string&) { return dir / "none/p"; },
     TDivisionStatus::PieceNotWritten},
    {"StopAtPieceTwo", [](const TempDir& dir, const std::string&) { return dir / "p"; },
     TDivisionStatus::Interrupted, true},
};

// Held blank lines first, so that piece 1 is named only at its fourth line.
const std::string StopSource = "\n \n\n" + Novel;

// The result of a division and the full paths of the pieces it closed.
struct Division {
    TDivisionResult result;
    std::vector<std::string> closed; // in order
};

// Divides with marker "第" and titles on. When `stopAtPieceTwo` is set, the local stop flag that
// StopRequested points at is raised as piece 2 is found.
Division Divide(const std::string& source, const std::string& base, const Options& options,
                bool dryRun, bool stopAtPieceTwo) {
    TStopFlag stop{0};
    Division division;
    division.result =
        DivideFile({.SourcePath = source,
                    .TargetBase = base,
                    .Rule = {.Marker = "第"},
                    .StopRequested = &stop,
                    .PieceClosed = [&](const std::string& name,
                                       std::uint64_t) { division.closed.push_back(name); },
                    .Naming = {.Titles = true},
                    .GroupSize = options.group,
                    .MaxPieceBytes = options.maxBytes,
                    .DryRun = dryRun,
                    .PieceFound =
                        [&](const TPieceFound& piece) {
                            // The flag is raised only after the division reports piece 2, so
                            // whatever it does next runs with the stop already asked for.
                            if (stopAtPieceTwo && piece.Number == 2)
                                stop = 1;
                        }});
    return division;
}

// The first `count` lines of the text, each ended by CR LF.
std::string FirstLines(const std::string& text, std::int64_t count) {
    std::size_t end = 0;
    for (std::int64_t i = 0; i < count; ++i)
        end = text.find('\n', end) + 1;
    // Each find moves `end` past the next "\n": FirstLines("a\nb\nc\n", 2) is "a\r\nb\r\n", and a
    // count of 0 gives "".
    return WithCrLf(text.substr(0, end));
}

// Runs every option set against every obstacle.
class PieceShapeStopsTest : public ::testing::TestWithParam<std::tuple<Options, Obstacle>> {};

// Piece 2's name depends on titles, groups and sizes. A clean dry run learns that name first, then
// a dry run and a real run each divide in a fresh folder with the obstacle placed at it.
TEST_P(PieceShapeStopsTest, DryRunStopsWhereTheDivisionStops) {
    const auto& [options, obstacle] = GetParam();
    std::string second;
    {
        // A folder of its own, removed when the block ends so it never mixes with the obstacle
        // runs.
        TempDir plain;
        WriteBytes(plain / "source", StopSource);
        const Division names = Divide(plain / "source", plain / "p", options, true, false);
        ASSERT_GE(names.closed.size(), 2u);
        second = names.closed[1].substr((plain / "").size());
    }
    Division divisions[2];
    std::map<std::string, std::string> made;
    for (const bool dryRun : {true, false}) {
        TempDir dir;
        WriteBytes(dir / "source", StopSource);
        // The obstacle gets the full path of piece 2's name in this folder and gives back the
        // target base to use.
        const std::string base = obstacle.place(dir, dir / second);
        const std::map<std::string, std::string> before = FilesBesideSource(dir);
        Division& division = divisions[dryRun ? 0 : 1];
        division = Divide(dir / "source", base, options, dryRun, obstacle.stopAtPieceTwo);
        EXPECT_EQ(division.result.Status, obstacle.status) << dryRun;
        if (dryRun) {
            // A dry run changes nothing: the folder, obstacle included, is as it was.
            EXPECT_EQ(FilesBesideSource(dir), before);
            continue;
        }
        std::string joined;
        for (const std::string& name : division.closed)
            joined += ReadBytes(name);
        // Read in closing order, the pieces together hold exactly the source's first LineNumber
        // lines as CR LF. Whole lines, ending where the division stopped or failed.
        EXPECT_EQ(joined, FirstLines(StopSource, division.result.LineNumber));
        // Files that were not there before the division are the ones it made.
        for (const auto& [name, bytes] : FilesBesideSource(dir))
            if (!before.contains(name))
                made[dir / name] = bytes;
        for (std::string& name : division.closed)
            name = name.substr((dir / "").size());
    }
    // Cuts each closed name after its last "/", so dry and real names from different folders can
    // be compared.
    for (std::string& name : divisions[0].closed)
        name = name.substr(name.rfind('/') + 1);
    const TDivisionResult& dry = divisions[0].result;
    const TDivisionResult& real = divisions[1].result;
    EXPECT_EQ(dry.PieceCount, real.PieceCount);
    EXPECT_EQ(dry.LineNumber, real.LineNumber);
    // The folders differ, so only the last path component of the final piece name is compared.
    EXPECT_EQ(dry.PieceName.substr(dry.PieceName.rfind('/') + 1),
              real.PieceName.substr(real.PieceName.rfind('/') + 1));
    EXPECT_EQ(divisions[0].closed, divisions[1].closed);
    // Each closed piece is a new file, and PieceCount counts exactly those.
    EXPECT_EQ(made.size(), divisions[1].closed.size());
    EXPECT_EQ(static_cast<std::int64_t>(made.size()), real.PieceCount);
}

INSTANTIATE_TEST_SUITE_P(Stops, PieceShapeStopsTest,
                         ::testing::Combine(::testing::ValuesIn(OptionSets),
                                            ::testing::ValuesIn(Obstacles)),
                         [](const auto& info) {
                             // Names each run from its option set and obstacle, such as
                             // "TitlesAndSizesTakenName".
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

// A write that fails leaves whole lines, whichever piece it meets: held lines
// written when the title came, a part, a group.
TEST(PieceShapes, FailedWriteLeavesWholeLines) {
    // Every option set is run under each of three file size limits.
    for (const Options& options : OptionSets) {
        // Piece 1 begins "\r\n", " \r\n", "\r\n" (2, 3 and 2 bytes), then the 19-byte title line.
        // A limit of 3 keeps only the first line whole, while 8 and 10 hold the first three lines
        // but not the title line.
        for (const rlim_t limit : {3, 8, 10}) {
            TempDir dir;
            WriteBytes(dir / "source", StopSource);
            std::vector<std::string> closed;
            TDivisionResult result;
            {
                // The limit holds only inside this block, so the checks below can read the files.
                FileSizeLimit small(limit);
                result = Divide(dir / "source", dir / "p", options, false, false).result;
            }
            // The limit must make a write fail under every option set.
            EXPECT_EQ(result.Status, TDivisionStatus::PieceNotWritten) << options.name << limit;
            std::string joined;
            for (const auto& [name, bytes] : FilesBesideSource(dir)) {
                // No file may end partway through a line.
                EXPECT_TRUE(bytes.ends_with("\r\n")) << name;
                joined += bytes;
            }
            // What was written is exactly as long as the source's first LineNumber lines, so the
            // division reports no line it did not write whole.
            EXPECT_EQ(joined.size(), FirstLines(StopSource, result.LineNumber).size())
                << options.name << limit;
        }
    }
}

} // namespace
