// The division job: which lines go into which piece, how pieces are named,
// and how a job that cannot go on ends.

#include "engine/DivideFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SourceOpenCases.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tarnu;
using namespace tarnu::testing;
using namespace std::string_literals;

namespace {

// The reader reads and the writer sends a block at a time: cases probe its edges.
constexpr std::size_t Block = FileBlockSize;

// Every regular file in the folder but the source, by name, with its bytes;
// the links, folders and FIFOs that cases put in the way are left out.
std::map<std::string, std::string> FilesBeside(const TempDir& dir, const std::string& source) {
    return FilesIn(dir.Path(), source, OtherEntries::Skip);
}

TDivisionRequest Request(const std::string& source, const std::string& targetBase) {
    return {.SourcePath = source, .TargetBase = targetBase, .Rule = {.Marker = "\\E"}};
}

struct DivisionCase {
    const char* name;
    std::string source;
    std::string marker;
    std::map<std::string, std::string> pieces; // under the target base "p"
};

void PrintTo(const DivisionCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string Line299(299, 'q');

std::string Run(std::size_t length, char byte) {
    return std::string(length, byte);
}

// A long line of each length, its CR LF split across two reads when it is a
// block but one byte long; then a long marker line and a long last line without line end.
DivisionCase LongLines(const char* name, std::size_t length) {
    return {name,
            Run(length, 'x') + "\r\n\\E" + Run(length, 'y') + "\n" + Run(length, 'z'),
            "\\E",
            {{"p1", Run(length, 'x') + "\r\n"},
             {"p2", "\\E" + Run(length, 'y') + "\r\n" + Run(length, 'z') + "\r\n"}}};
}

// `count` lines of ten bytes, with the line end given.
std::string ShortLines(std::size_t count, const char* lineEnd) {
    std::string lines;
    for (std::size_t i = 0; i < count; ++i)
        lines.append("0123456789").append(lineEnd);
    return lines;
}

// Lines with a NUL past the 1024th line of a block of short lines: in the
// first block, and in the next, which such a block makes indexed.
DivisionCase NulAfterManyLines() {
    return {"NulAfterManyLines",
            ShortLines(1100, "\n") + "\\E\0x\n"s + ShortLines(24000, "\n") + "y\0\\E\nz\n"s,
            "\\E",
            {{"p1", ShortLines(1100, "\r\n")},
             {"p2", "\\E\r\n" + ShortLines(24000, "\r\n") + "y\r\nz\r\n"}}};
}

const std::vector<DivisionCase> DivisionCases = {
    {"EmptySource", "", "\\E", {{"p1", ""}}},
    {"NoMarkerLine", "a\r\nb\r\n", "\\E", {{"p1", "a\r\nb\r\n"}}},
    {"MarkerLinesStartPieces",
     "a\n\\E1\nb\n\\E2\nc\n",
     "\\E",
     {{"p1", "a\r\n"}, {"p2", "\\E1\r\nb\r\n"}, {"p3", "\\E2\r\nc\r\n"}}},
    {"FirstLineIsMarker", "\\E1\na\n\\E2\n", "\\E", {{"p1", "\\E1\r\na\r\n"}, {"p2", "\\E2\r\n"}}},
    {"EmptyFirstLineThenMarker", "\n\\E\na\n", "\\E", {{"p1", "\r\n"}, {"p2", "\\E\r\na\r\n"}}},
    {"MarkersInARow",
     "a\n\\E1\n\\E2\nb\n",
     "\\E",
     {{"p1", "a\r\n"}, {"p2", "\\E1\r\n"}, {"p3", "\\E2\r\nb\r\n"}}},
    {"EndsWithMarkerLine", "a\n\\E", "\\E", {{"p1", "a\r\n"}, {"p2", "\\E\r\n"}}},
    {"LastLineWithoutLineEnd", "a\nb", "\\E", {{"p1", "a\r\nb\r\n"}}},
    {"LastLineWithLineEnd", "a\nb\n", "\\E", {{"p1", "a\r\nb\r\n"}}},
    {"LineThenEmptyLine", "a\n\n", "\\E", {{"p1", "a\r\n\r\n"}}},
    {"NotMarkerLines", " \\E\n\\e\n\\\nx\\E\n", "\\E", {{"p1", " \\E\r\n\\e\r\n\\\r\nx\\E\r\n"}}},
    {"MarkerWithMoreText", "a\n\\Ebook two\n", "\\E", {{"p1", "a\r\n"}, {"p2", "\\Ebook two\r\n"}}},
    {"NulEndsLineText", "a\0b\n\0c\nd\n"s, "\\E", {{"p1", "a\r\n\r\nd\r\n"}}},
    {"NulInMarkerPlace", "\\\0E\n"s, "\\E", {{"p1", "\\\r\n"}}},
    // A last line is a line even when its text is empty: a NUL begins it.
    {"LastLineOfEmptyText", "a\n\0x"s, "\\E", {{"p1", "a\r\n\r\n"}}},
    {"OnlyALineOfEmptyText", "\0abc"s, "\\E", {{"p1", "\r\n"}}},
    {"LastLineOfANulAlone", "a\n\0"s, "\\E", {{"p1", "a\r\n\r\n"}}},
    {"LastLineOfEmptyTextBeforeEndOfText", "a\n\0\x1A\\E\n"s, "\\E", {{"p1", "a\r\n\r\n"}}},
    {"NoLineAfterTheLastLineEnd", "a\n\x1A\0"s, "\\E", {{"p1", "a\r\n"}}},
    {"EmptyText", "\x1A\\E\n", "\\E", {{"p1", ""}}},
    {"Line299", Line299 + "\r\n", "\\E", {{"p1", Line299 + "\r\n"}}},
    {"EndOfTextByte", "a\n\\E\nb\x1A\n\\E\n", "\\E", {{"p1", "a\r\n"}, {"p2", "\\E\r\nb\r\n"}}},
    {"MarkerOver299BytesMatchesNoLine",
     "a\n" + Run(400, 'm') + "\n",
     Run(300, 'm'),
     {{"p1", "a\r\n" + Run(400, 'm') + "\r\n"}}},
    {"MarkerOfLineLength", Line299 + "\n", Line299, {{"p1", Line299 + "\r\n"}}},
    {"DoubleByteMarker",
     "\xB5\xDA\xD2\xBB\xD5\xC2\n\xD5\xFD\xCE\xC4\n\xB5\xDA\xB6\xFE\xD5\xC2\n",
     "\xB5\xDA",
     {{"p1", "\xB5\xDA\xD2\xBB\xD5\xC2\r\n\xD5\xFD\xCE\xC4\r\n"},
      {"p2", "\xB5\xDA\xB6\xFE\xD5\xC2\r\n"}}},
    LongLines("LinesOfABlockButOne", Block - 1),
    LongLines("LinesOfABlock", Block),
    LongLines("LinesOfABlockAndOne", Block + 1),
    LongLines("LinesOfTwoBlocks", 2 * Block),
    NulAfterManyLines(),
    {"Line300", Run(300, 'x') + "\n", "\\E", {{"p1", Run(300, 'x') + "\r\n"}}},
    {"MarkerAcrossReads",
     Run(Block - 2, 'x') + "\n\\E" + Run(Block + 904, 'y') + "\n",
     "\\E",
     {{"p1", Run(Block - 2, 'x') + "\r\n"}, {"p2", "\\E" + Run(Block + 904, 'y') + "\r\n"}}},
    {"NulCutsLongLine",
     Run(Block + 904, 'a') + '\0' + Run(3000, 'b') + "\nc\n",
     "\\E",
     {{"p1", Run(Block + 904, 'a') + "\r\nc\r\n"}}},
    {"NulBeginsLongLine",
     '\0' + Run(Block + 904, 'b') + "\n\\E\n",
     "\\E",
     {{"p1", "\r\n"}, {"p2", "\\E\r\n"}}},
    {"NulInMarkerPlaceOfLongLine",
     "\\\0E"s + Run(Block + 904, 'b') + "\n",
     "\\E",
     {{"p1", "\\\r\n"}}},
    {"LongLastLineOfEmptyText", "a\n\0"s + Run(Block + 904, 'b'), "\\E", {{"p1", "a\r\n\r\n"}}},
    {"EndOfTextByteInLongLine",
     Run(Block + 904, 'a') + '\x1A' + Run(3000, 'b') + "\n",
     "\\E",
     {{"p1", Run(Block + 904, 'a') + "\r\n"}}},
    {"CrEndsLongText",
     Run(Block + 904, 'a') + "\r",
     "\\E",
     {{"p1", Run(Block + 904, 'a') + "\r\r\n"}}},
    {"CrBeforeCrLfAcrossReads",
     Run(Block - 2, 'a') + "\r\r\nb\n",
     "\\E",
     {{"p1", Run(Block - 2, 'a') + "\r\r\nb\r\n"}}},
};

class DivisionTest : public ::testing::TestWithParam<DivisionCase> {};

// What Progress was told: every piece as it starts, in order, then the final
// figures. A report after 100 ms of work may come between them.
void ExpectProgressOfEveryPiece(const std::vector<TDivisionProgress>& reports,
                                std::uint64_t textBytes, std::uint64_t fileBytes, int pieces) {
    ASSERT_FALSE(reports.empty());
    int started = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].TotalBytes, fileBytes) << i;
        if (i > 0) {
            EXPECT_GE(reports[i].BytesRead, reports[i - 1].BytesRead) << i;
            EXPECT_GE(reports[i].PieceCount, reports[i - 1].PieceCount) << i;
        }
        if (reports[i].PieceCount == started + 1)
            ++started;
    }
    EXPECT_EQ(started, pieces) << "a piece started without a report";
    EXPECT_EQ(reports.back().BytesRead, textBytes);
    EXPECT_EQ(reports.back().PieceCount, pieces);
}

TEST_P(DivisionTest, WritesPieces) {
    const DivisionCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "source", c.source);
    std::vector<TDivisionProgress> reports;
    const TDivisionResult result = DivideFile(
        {.SourcePath = dir / "source",
         .TargetBase = dir / "p",
         .Rule = {.Marker = c.marker},
         .Progress = [&reports](const TDivisionProgress& now) { reports.push_back(now); }});

    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    EXPECT_EQ(result.PieceCount, static_cast<int>(c.pieces.size()));
    EXPECT_EQ(FilesBeside(dir, "source"), c.pieces);
    // The text ends at a 0x1A byte; what follows it is not read.
    ExpectProgressOfEveryPiece(reports, std::min(c.source.find('\x1A'), c.source.size()),
                               c.source.size(), result.PieceCount);
}

INSTANTIATE_TEST_SUITE_P(Lines, DivisionTest, ::testing::ValuesIn(DivisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NumberedPieceName, AppendsTheNumberOfAnyCount) {
    const std::string base = "part";
    EXPECT_EQ(NumberedPieceName(base, 1), "part1");
    EXPECT_EQ(NumberedPieceName(base, 10), "part10");
    EXPECT_EQ(NumberedPieceName(base, 2147483647), "part2147483647");
    // Counts go past 32 bits: a source of 4.3 GB of two-byte marker lines.
    EXPECT_EQ(NumberedPieceName(base, 3'000'000'000), "part3000000000");
    EXPECT_EQ(NumberedPieceName(base, 4'294'967'297, {.Digits = 9}), "part4294967297");
    EXPECT_EQ(NumberedPieceName(base, 9'000'000'000'000'000'000), "part9000000000000000000");
}

// What stands at piece 1's numbered name "p1" before the division, and the
// name the piece then gets: the division's own and its dry run's.
struct TakenNameCase {
    const char* what;
    std::function<void(const TempDir&)> put;
    const char* name; // of piece 1, in the folder
};

void PrintTo(const TakenNameCase& c, std::ostream* out) {
    *out << c.what;
}

class TakenNameTest : public ::testing::TestWithParam<TakenNameCase> {};

TEST_P(TakenNameTest, PieceGetsTheNameTheDivisionTakes) {
    const TakenNameCase& c = GetParam();
    for (const bool dryRun : {true, false}) {
        TempDir dir;
        WriteBytes(dir / "source", "a\n\\E b\n");
        c.put(dir);
        TDivisionRequest request = Request(dir / "source", dir / "p");
        request.DryRun = dryRun;
        std::vector<std::string> names;
        request.PieceFound = [&names](const TPieceFound& piece) { names.push_back(piece.Name); };
        const TDivisionResult result = DivideFile(request);
        EXPECT_EQ(result.Status, TDivisionStatus::Completed) << (dryRun ? "dry run" : "division");
        EXPECT_EQ(names, (std::vector<std::string>{dir / c.name, dir / "p2"}))
            << (dryRun ? "dry run" : "division");
    }
}

const std::vector<TakenNameCase> TakenNameCases = {
    {"nothing", [](const TempDir&) {}, "p1"},
    {"a file", [](const TempDir& dir) { WriteBytes(dir / "p1", "taken"); }, "p1@"},
    {"a file at the marked name too",
     [](const TempDir& dir) {
         WriteBytes(dir / "p1", "taken");
         WriteBytes(dir / "p1@", "taken too");
     },
     "p1@"},
    {"a folder", [](const TempDir& dir) { std::filesystem::create_directory(dir / "p1"); }, "p1@"},
    {"a link that leads nowhere",
     [](const TempDir& dir) { std::filesystem::create_symlink(dir / "missing", dir / "p1"); },
     "p1@"},
    {"a file at the marked name only",
     [](const TempDir& dir) { WriteBytes(dir / "p1@", "replaced"); }, "p1"},
};

INSTANTIATE_TEST_SUITE_P(Names, TakenNameTest, ::testing::ValuesIn(TakenNameCases),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(DivideFile, TakenNamesGetAnAtSignAndMarkedNamesAreReplaced) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n\\E\nb\n");
    WriteBytes(dir / "p1", "keep me");
    WriteBytes(dir / "p2", "keep me too");
    WriteBytes(dir / "p2@", "replace me");
    const TDivisionResult result = DivideFile(Request(dir / "source", dir / "p"));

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
    const TDivisionResult result = DivideFile(Request("source", ""));
    ASSERT_EQ(::chdir(previous.c_str()), 0);

    EXPECT_EQ(result.PieceCount, 2);
    const std::map<std::string, std::string> expected = {{"1", "a\r\n"}, {"2", "\\E\r\n"}};
    EXPECT_EQ(FilesBeside(dir, "source"), expected);
}

TEST(OpenRegularFile, OpensOnlyRegularFilesAndSaysWhy) {
    TempDir dir;
    WriteBytes(dir / "file", "text");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, int>> cases = {
        {dir / "file", 0},       {dir / "missing", ENOENT}, {dir.Path(), EISDIR},
        {dir / "fifo", ENOTSUP}, {"/dev/null", ENOTSUP},
    };
    for (const auto& [path, reason] : cases) {
        errno = 0;
        const int fd = OpenRegularFile(path);
        EXPECT_EQ(fd >= 0 ? 0 : errno, reason) << path;
        if (fd >= 0) {
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads on it wait";
            ::close(fd);
        }
    }
}

TEST(SourceOpenFaultOf, ClassesEachFailureAsTheFrontEndsTellIt) {
    for (const TSourceOpenCase& c : SourceOpenCases)
        EXPECT_EQ(SourceOpenFaultOf(c.ErrorCode), c.Fault) << c.Name;
}

// How a job ends when it cannot go on: nothing is written after the failure,
// no later piece is created, and the result names the cause with the
// system's reason.

TEST(DivideFile, UnreadableSourceMakesNoPiece) {
    TempDir dir;
    for (const auto& [source, reason] : std::vector<std::pair<std::string, int>>{
             {dir / "missing", ENOENT}, {dir.Path(), EISDIR}}) {
        const TDivisionResult result = DivideFile(Request(source, dir / "p"));
        EXPECT_EQ(result.Status, TDivisionStatus::SourceUnreadable) << source;
        EXPECT_EQ(result.ErrorCode, reason) << source;
        EXPECT_EQ(result.PieceCount, 0) << source;
        EXPECT_FALSE(Exists(dir / "p1")) << source;
    }
}

struct PieceFailureCase {
    const char* name;
    const char* targetBase;
    int reason;
    std::int32_t pieceCount; // pieces created before the failing one
    const char* failingPiece;
    std::map<std::string, std::string> files; // every file but the source afterwards
};

void PrintTo(const PieceFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class PieceFailureTest : public ::testing::TestWithParam<PieceFailureCase> {};

// The folder holds "dir/" (a folder), "r1" (taken) with "r1@" (a folder),
// and "q1" (taken) with "q1@", a symbolic link to "target".
TEST_P(PieceFailureTest, StopsThereWithTheReason) {
    const PieceFailureCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "source", "a\n\\E1\nb\n\\E2\nc\n");
    std::filesystem::create_directory(dir / "dir");
    WriteBytes(dir / "r1", "taken");
    std::filesystem::create_directory(dir / "r1@");
    WriteBytes(dir / "q1", "taken");
    WriteBytes(dir / "target", "untouched");
    std::filesystem::create_symlink(dir / "target", dir / "q1@");

    const TDivisionResult result = DivideFile(Request(dir / "source", dir / c.targetBase));
    EXPECT_EQ(result.Status, TDivisionStatus::PieceNotWritten);
    EXPECT_EQ(result.ErrorCode, c.reason) << std::strerror(result.ErrorCode);
    EXPECT_EQ(result.PieceCount, c.pieceCount);
    EXPECT_EQ(result.PieceName, dir / c.failingPiece);

    std::map<std::string, std::string> files = c.files;
    files.insert({{"q1", "taken"}, {"r1", "taken"}, {"target", "untouched"}});
    EXPECT_EQ(FilesBeside(dir, "source"), files);
}

const std::vector<PieceFailureCase> PieceFailureCases = {
    {"MissingFolder", "missing/p", ENOENT, 0, "missing/p1", {}},
    {"FolderAtMarkedName", "r", EISDIR, 0, "r1@", {}},
    {"LinkAtMarkedName", "q", ELOOP, 0, "q1@", {}},
};

INSTANTIATE_TEST_SUITE_P(Pieces, PieceFailureTest, ::testing::ValuesIn(PieceFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DivideFile, PieceAfterTheFailingOneIsNotCreated) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n\\E1\nb\n\\E2\nc\n");
    WriteBytes(dir / "p2", "taken");
    std::filesystem::create_directory(dir / "p2@");
    const TDivisionResult result = DivideFile(Request(dir / "source", dir / "p"));
    EXPECT_EQ(result.Status, TDivisionStatus::PieceNotWritten);
    EXPECT_EQ(ReadBytes(dir / "p1"), "a\r\n");
    EXPECT_FALSE(Exists(dir / "p3"));
}

TEST(DivideFile, LinksAndFoldersAtNumberedNamesCountAsTaken) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n\\E\nb\n\\E\nc\n");
    WriteBytes(dir / "target", "untouched");
    std::filesystem::create_symlink(dir / "target", dir / "p1");
    std::filesystem::create_symlink(dir / "nowhere", dir / "p2"); // dangling
    std::filesystem::create_directory(dir / "p3");
    const TDivisionResult result = DivideFile(Request(dir / "source", dir / "p"));

    EXPECT_EQ(result.Status, TDivisionStatus::Completed) << std::strerror(result.ErrorCode);
    EXPECT_EQ(result.PieceCount, 3);
    EXPECT_EQ(ReadBytes(dir / "p1@"), "a\r\n");
    EXPECT_EQ(ReadBytes(dir / "p2@"), "\\E\r\nb\r\n");
    EXPECT_EQ(ReadBytes(dir / "p3@"), "\\E\r\nc\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "p3"));
    EXPECT_EQ(ReadBytes(dir / "target"), "untouched");
    EXPECT_FALSE(Exists(dir / "nowhere"));
}

// A write that fails leaves the piece cut back to its last whole line, and
// the result counts the whole lines the pieces hold. A piece left without a
// whole line is removed.
TEST(DivideFile, FailedWriteLeavesWholeLines) {
    struct WriteFailureCase {
        const char* name;
        std::string source;
        const char* failingPiece;
        std::map<std::string, std::string> pieces;
        std::int64_t wholeLines;
    };
    std::string hundredLines; // 100 lines of 100 bytes in the piece
    for (int i = 0; i < 100; ++i)
        hundredLines += std::string(98, 'x') + "\r\n";
    const rlim_t limit = 10050; // in the middle of line 101
    const std::vector<WriteFailureCase> cases = {
        {"CutInALine",
         hundredLines + hundredLines + "\\E\nlast\n",
         "p1",
         {{"p1", hundredLines}},
         100},
        {"CutInTheFirstLineOfAPiece",
         "a\n\\E" + std::string(limit, 'y') + "\nb\n",
         "p2",
         {{"p1", "a\r\n"}},
         1},
    };
    for (const WriteFailureCase& c : cases) {
        TempDir dir;
        WriteBytes(dir / "source", c.source);
        TDivisionResult result;
        {
            FileSizeLimit sizeLimit(limit);
            result = DivideFile(Request(dir / "source", dir / "p"));
        }
        EXPECT_EQ(result.Status, TDivisionStatus::PieceNotWritten) << c.name;
        EXPECT_EQ(result.ErrorCode, EFBIG) << c.name;
        EXPECT_EQ(result.CutErrorCode, 0) << c.name;
        EXPECT_EQ(result.PieceName, dir / c.failingPiece) << c.name;
        EXPECT_EQ(result.LineNumber, c.wholeLines) << c.name;
        EXPECT_EQ(result.PieceCount, static_cast<int>(c.pieces.size())) << c.name;
        EXPECT_EQ(FilesBeside(dir, "source"), c.pieces) << c.name;
    }
}

// A piece that cannot be cut back (a FIFO whose reader left) says why.
TEST(DivideFile, PieceThatCannotBeCutBackSaysWhy) {
    TempDir dir;
    std::string source;
    while (source.size() < 4 * FileBlockSize + 300000) // far more than a pipe holds
        source += std::string(90, 'x') + "\n";
    WriteBytes(dir / "source", source);
    WriteBytes(dir / "p1", "taken");
    ASSERT_EQ(::mkfifo((dir / "p1@").c_str(), 0600), 0);
    const int readEnd = ::open((dir / "p1@").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    ASSERT_EQ(::fcntl(readEnd, F_SETFL, 0), 0);
    const auto savedPipeHandler = std::signal(SIGPIPE, SIG_IGN);
    std::thread leavingReader([&] {
        // Until the job opens its end, a read finds no writer and returns 0.
        char byte;
        for (int tries = 0; tries < 1000 && ::read(readEnd, &byte, 1) == 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::close(readEnd); // the reader leaves after the first byte
    });
    const TDivisionResult result = DivideFile(Request(dir / "source", dir / "p"));
    leavingReader.join();
    std::signal(SIGPIPE, savedPipeHandler);

    EXPECT_EQ(result.Status, TDivisionStatus::PieceNotWritten);
    EXPECT_EQ(result.ErrorCode, EPIPE) << std::strerror(result.ErrorCode);
    EXPECT_EQ(result.CutErrorCode, EINVAL) << std::strerror(result.CutErrorCode);
    EXPECT_EQ(result.PieceName, dir / "p1@");
    EXPECT_EQ(result.PieceCount, 1);
}

// Two divisions at once into one target base: each numbered name goes to
// one of them, the other takes the "@" name, and no piece is lost or
// overwritten: every line of each source is in exactly one piece of its run.
TEST(DivideFile, TwoDivisionsIntoOneBaseLoseNoPiece) {
    TempDir dir;
    constexpr int Markers = 3000;
    const std::vector<std::string> runs = {"A", "B"};
    for (const std::string& run : runs) {
        std::string source = run + " preface\n";
        for (int i = 1; i <= Markers; ++i)
            source += "\\E" + run + std::to_string(i) + "\n";
        WriteBytes(dir / run, source);
    }
    std::vector<TDivisionResult> results(runs.size());
    std::atomic<int> ready = 0;
    std::vector<std::thread> divisions;
    for (std::size_t i = 0; i < runs.size(); ++i)
        divisions.emplace_back([&, i] {
            ++ready;
            while (ready < static_cast<int>(runs.size()))
                std::this_thread::yield();
            results[i] = DivideFile(Request(dir / runs[i], dir / "p"));
        });
    for (std::thread& division : divisions)
        division.join();

    std::map<std::string, int> linesSeen; // each line of either source, by where it is
    for (const auto& [name, bytes] : FilesBeside(dir, "")) {
        if (name == "A" || name == "B")
            continue;
        std::size_t begin = 0;
        char firstRun = 0;
        for (std::size_t end; (end = bytes.find("\r\n", begin)) != std::string::npos;
             begin = end + 2) {
            const std::string line = bytes.substr(begin, end - begin);
            ++linesSeen[line];
            const char run = line.starts_with("\\E") ? line[2] : line[0];
            if (firstRun == 0)
                firstRun = run;
            EXPECT_EQ(run, firstRun) << name << " holds lines of both runs";
        }
        EXPECT_EQ(begin, bytes.size()) << name;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(results[i].Status, TDivisionStatus::Completed) << runs[i];
        EXPECT_EQ(results[i].PieceCount, Markers + 1) << runs[i];
        EXPECT_EQ(linesSeen[runs[i] + " preface"], 1) << runs[i];
        for (int n = 1; n <= Markers; ++n)
            ASSERT_EQ(linesSeen["\\E" + runs[i] + std::to_string(n)], 1) << runs[i] << n;
    }
    EXPECT_EQ(linesSeen.size(), runs.size() * (Markers + 1));
}

// Progress from a pipe that brings a few lines now and then: with no piece
// starting, the job still reports after 100 ms of work, once a block.
TEST(DivideFile, ReportsProgressWhileNoPieceStarts) {
    TempDir dir;
    const std::string chunk = std::string(999, 'x') + "\n"; // one atomic pipe write, one read
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::atomic<bool> divisionOver = false;
    std::thread feeder([&] {
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                // The pause starts once the job has taken the chunk before, so
                // that a slow reader never finds two chunks waiting at once.
                int waiting = 0;
                while (!divisionOver && ::ioctl(ends[0], FIONREAD, &waiting) == 0 && waiting > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
            EXPECT_EQ(WriteAll(ends[1], chunk.data(), chunk.size()), 0);
        }
        ::close(ends[1]);
    });
    std::vector<TDivisionProgress> reports;
    TDivisionRequest request = Request("-", dir / "p");
    request.OpenSource.Descriptor = ends[0];
    request.Progress = [&reports](const TDivisionProgress& now) { reports.push_back(now); };
    const TDivisionResult result = DivideFile(request);
    divisionOver = true;
    feeder.join();
    ::close(ends[0]);

    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    // Each block after a pause is reported with the bytes before it; a slow
    // moment of the machine may repeat a report, never skip one.
    std::vector<std::uint64_t> bytesRead;
    for (const TDivisionProgress& report : reports) {
        EXPECT_EQ(report.TotalBytes, 0u) << "a pipe has no known size";
        EXPECT_EQ(report.PieceCount, 1);
        if (bytesRead.empty() || bytesRead.back() != report.BytesRead)
            bytesRead.push_back(report.BytesRead);
    }
    const std::vector<std::uint64_t> expected = {0, 1000, 2000, 3000};
    EXPECT_EQ(bytesRead, expected);
}

// A regular file handed over part read, with the bytes read before: its size
// is what remains and what was taken.
TEST(DivideFile, ReportsTheSizeOfARegularFileHandedOver) {
    TempDir dir;
    const std::string source = "a\n\\E\nb\n";
    WriteBytes(dir / "source", source);
    const int fd = ::open((dir / "source").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 2, SEEK_SET), 2);
    TDivisionRequest request = Request("-", dir / "p");
    request.OpenSource.Descriptor = fd;
    request.OpenSource.Start = std::string_view(source).substr(0, 2);
    std::vector<TDivisionProgress> reports;
    request.Progress = [&reports](const TDivisionProgress& now) { reports.push_back(now); };
    const TDivisionResult result = DivideFile(request);
    ::close(fd);

    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    ExpectProgressOfEveryPiece(reports, source.size(), source.size(), 2);
}

TEST(DivideFile, NeverOpensTheSourceAsAPiece) {
    TempDir dir;
    // Piece 2's numbered name is taken, so its marked name is the source,
    // whether the job opens it by name or is handed a descriptor.
    const std::string source = dir / "p2@";
    WriteBytes(source, "a\n\\E\nb\n");
    WriteBytes(dir / "p2", "taken");
    for (const bool byDescriptor : {false, true}) {
        TDivisionRequest request = Request(source, dir / "p");
        const int fd = byDescriptor ? ::open(source.c_str(), O_RDONLY) : -1;
        request.OpenSource.Descriptor = fd;
        const TDivisionResult result = DivideFile(request);
        if (fd >= 0)
            ::close(fd);

        EXPECT_EQ(result.Status, TDivisionStatus::PieceIsSource) << byDescriptor;
        EXPECT_EQ(result.PieceName, source) << byDescriptor;
        EXPECT_EQ(result.PieceCount, 1) << byDescriptor;
        EXPECT_EQ(ReadBytes(source), "a\n\\E\nb\n") << byDescriptor;
        EXPECT_EQ(ReadBytes(dir / "p1"), "a\r\n") << byDescriptor;
    }
}

TEST(DivideFile, NeverOpensTheSourceThroughALink) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n");
    WriteBytes(dir / "p1", "taken");
    std::filesystem::create_symlink(dir / "source", dir / "p1@");
    const TDivisionResult result = DivideFile(Request(dir / "source", dir / "p"));

    EXPECT_EQ(result.Status, TDivisionStatus::PieceIsSource);
    EXPECT_EQ(result.PieceCount, 0);
    EXPECT_EQ(ReadBytes(dir / "source"), "a\n");
}

// A source whose reads fail right after its bytes: the bytes lie at the end
// of a file mapping that reaches one page past the file, and are read
// through /proc/self/mem, where that page cannot be read (EIO).
class FailingSource {
public:
    explicit FailingSource(const TempDir& dir, const std::string& bytes) {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        fileBytes_ = (bytes.size() + page - 1) / page * page;
        WriteBytes(dir / "mapped", std::string(fileBytes_ - bytes.size(), 'f') + bytes);
        const int file = ::open((dir / "mapped").c_str(), O_RDONLY);
        mappedBytes_ = fileBytes_ + page;
        mapping_ = ::mmap(nullptr, mappedBytes_, PROT_READ, MAP_SHARED, file, 0);
        ::close(file);
        fd_ = ::open("/proc/self/mem", O_RDONLY);
        if (mapping_ != MAP_FAILED && fd_ >= 0) {
            const auto start =
                reinterpret_cast<std::uintptr_t>(mapping_) + fileBytes_ - bytes.size();
            ::lseek(fd_, static_cast<off_t>(start), SEEK_SET);
        }
    }
    ~FailingSource() {
        if (fd_ >= 0)
            ::close(fd_);
        if (mapping_ != MAP_FAILED)
            ::munmap(mapping_, mappedBytes_);
    }
    FailingSource(const FailingSource&) = delete;
    FailingSource& operator=(const FailingSource&) = delete;

    bool Ready() const { return mapping_ != MAP_FAILED && fd_ >= 0; }
    int Descriptor() const { return fd_; }

private:
    void* mapping_ = MAP_FAILED;
    std::size_t fileBytes_ = 0;
    std::size_t mappedBytes_ = 0;
    int fd_ = -1;
};

struct ReadFailureCase {
    const char* name;
    std::string bytes; // what can be read before the failing read
    std::map<std::string, std::string> pieces;
    std::int64_t wholeLines;
};

void PrintTo(const ReadFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadFailureTest : public ::testing::TestWithParam<ReadFailureCase> {};

TEST_P(ReadFailureTest, KeepsTheWholeLinesBeforeIt) {
    const ReadFailureCase& c = GetParam();
    TempDir dir;
    FailingSource source(dir, c.bytes);
    ASSERT_TRUE(source.Ready()) << std::strerror(errno);
    TDivisionRequest request = Request("mem", dir / "p");
    request.OpenSource.Descriptor = source.Descriptor();
    const TDivisionResult result = DivideFile(request);

    EXPECT_EQ(result.Status, TDivisionStatus::SourceReadFailed);
    EXPECT_EQ(result.ErrorCode, EIO) << std::strerror(result.ErrorCode);
    EXPECT_EQ(result.LineNumber, c.wholeLines);
    EXPECT_EQ(result.PieceCount, static_cast<int>(c.pieces.size()));
    std::map<std::string, std::string> pieces = FilesBeside(dir, "mapped");
    EXPECT_EQ(pieces, c.pieces);
}

const std::vector<ReadFailureCase> ReadFailureCases = {
    {"CutShortLine", "a\n\\E\nb\npartial", {{"p1", "a\r\n"}, {"p2", "\\E\r\nb\r\n"}}, 3},
    {"CutAfterLineEnd", "a\nb\n", {{"p1", "a\r\nb\r\n"}}, 2},
    {"CutAfterCr", "a\nb\r", {{"p1", "a\r\n"}}, 1},
    // Part of the cut line reached the piece before the failing read.
    {"CutLongLine", "a\n" + std::string(9000, 'x'), {{"p1", "a\r\n"}}, 1},
    // A piece is left only once it holds a whole line, even when its marker
    // line's first bytes reached it.
    {"CutLongMarkerLine", "a\n\\E" + std::string(3 * FileBlockSize, 'x'), {{"p1", "a\r\n"}}, 1},
    {"CutMarkerLineAcrossReads",
     std::string(FileBlockSize - 2, 'a') + "\n\\E" + std::string(10, 'x'),
     {{"p1", std::string(FileBlockSize - 2, 'a') + "\r\n"}},
     1},
    {"NothingRead", "", {}, 0},
    {"PartOfTheFirstLineRead", "\\E" + std::string(3 * FileBlockSize, 'x'), {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Reads, ReadFailureTest, ::testing::ValuesIn(ReadFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DivideFile, ReadsTheSourceFromAPipe) {
    TempDir dir;
    const std::string source = "a\n\\E" + std::string(100000, 'x') + "\r\nb\n\\E2\nlast";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread feeder([&] {
        // Small writes, so that reads come back short and cut lines anywhere.
        for (std::size_t at = 0; at < source.size(); at += 777)
            EXPECT_EQ(WriteAll(ends[1], source.data() + at,
                               std::min<std::size_t>(777, source.size() - at)),
                      0);
        ::close(ends[1]);
    });
    TDivisionRequest request = Request("-", dir / "p");
    request.OpenSource.Descriptor = ends[0];
    const TDivisionResult result = DivideFile(request);
    feeder.join();

    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    EXPECT_EQ(::fcntl(ends[0], F_GETFD), 0) << "the job leaves the descriptor open";
    ::close(ends[0]);
    const std::map<std::string, std::string> expected = {
        {"p1", "a\r\n"},
        {"p2", "\\E" + std::string(100000, 'x') + "\r\nb\r\n"},
        {"p3", "\\E2\r\nlast\r\n"}};
    EXPECT_EQ(FilesBeside(dir, ""), expected);
}

// Bytes already taken from the descriptor (held to tell the encoding) come
// first, then what the descriptor gives, as one text.
struct SourceStartCase {
    const char* name;
    std::string start; // taken before the job
    int readError;     // of the read after them; 0: the descriptor is read
    std::string rest;  // what the descriptor holds
    TDivisionStatus status;
    std::int64_t wholeLines;
    std::map<std::string, std::string> pieces;
};

void PrintTo(const SourceStartCase& c, std::ostream* out) {
    *out << c.name;
}

class SourceStartTest : public ::testing::TestWithParam<SourceStartCase> {};

TEST_P(SourceStartTest, ReadsTheTakenBytesFirst) {
    const SourceStartCase& c = GetParam();
    TempDir dir;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(WriteAll(ends[1], c.rest.data(), c.rest.size()), 0);
    ::close(ends[1]);
    // Exactly as long as the bytes, so that a read past them is caught.
    const std::vector<char> start(c.start.begin(), c.start.end());
    TDivisionRequest request = Request("-", dir / "p");
    request.OpenSource.Descriptor = ends[0];
    request.OpenSource.Start = {start.data(), start.size()};
    request.OpenSource.StartReadError = c.readError;
    const TDivisionResult result = DivideFile(request);
    ::close(ends[0]);

    EXPECT_EQ(result.Status, c.status);
    EXPECT_EQ(result.ErrorCode, c.readError);
    EXPECT_EQ(result.LineNumber, c.wholeLines);
    EXPECT_EQ(FilesBeside(dir, ""), c.pieces);
}

// More bytes than a block, and lines enough to have the next block indexed.
std::string ShortLines(const std::string& lineEnd) {
    std::string lines;
    for (std::size_t i = 0; i < Block; ++i)
        lines += "x" + lineEnd;
    return lines;
}

const std::vector<SourceStartCase> SourceStartCases = {
    {"CrLfAcrossTheBoundary",
     "a\r",
     0,
     "\n\\E b\r\n",
     TDivisionStatus::Completed,
     2,
     {{"p1", "a\r\n"}, {"p2", "\\E b\r\n"}}},
    {"MarkerLineAcrossTheBoundary",
     "a\n\\",
     0,
     "E b\nc",
     TDivisionStatus::Completed,
     3,
     {{"p1", "a\r\n"}, {"p2", "\\E b\r\nc\r\n"}}},
    {"ManyBlocksTaken",
     ShortLines("\n") + "\\E",
     0,
     "y\n",
     TDivisionStatus::Completed,
     Block + 1,
     {{"p1", ShortLines("\r\n")}, {"p2", "\\Ey\r\n"}}},
    {"LongLineAcrossTheBoundary",
     "a\n\\E" + std::string(Block + 904, 'x'),
     0,
     std::string(5000, 'y') + "\n",
     TDivisionStatus::Completed,
     2,
     {{"p1", "a\r\n"},
      {"p2", "\\E" + std::string(Block + 904, 'x') + std::string(5000, 'y') + "\r\n"}}},
    {"NulCutsALineThatGoesOn",
     "a\0hidden"s,
     0,
     "hidden\n\\E\n",
     TDivisionStatus::Completed,
     2,
     {{"p1", "a\r\n"}, {"p2", "\\E\r\n"}}},
    // The descriptor is not read once the text has ended.
    {"EndOfTextAmongTakenBytes",
     "a\n\x1A\\E b\n",
     0,
     "\\E c\n",
     TDivisionStatus::Completed,
     1,
     {{"p1", "a\r\n"}}},
    {"ReadFailsAfterTakenBytes",
     "a\n\\E b\ncut",
     EIO,
     "never read\n",
     TDivisionStatus::SourceReadFailed,
     2,
     {{"p1", "a\r\n"}, {"p2", "\\E b\r\n"}}},
    {"ReadFailsAfterATakenCr",
     "a\nb\r",
     EIO,
     "\n",
     TDivisionStatus::SourceReadFailed,
     1,
     {{"p1", "a\r\n"}}},
    {"NothingTaken",
     "",
     0,
     "a\n\\E b\n",
     TDivisionStatus::Completed,
     2,
     {{"p1", "a\r\n"}, {"p2", "\\E b\r\n"}}},
    {"NothingTakenBeforeAFailure",
     "",
     EIO,
     "never read\n",
     TDivisionStatus::SourceReadFailed,
     0,
     {}}, // a source whose first read fails makes no piece
};

INSTANTIATE_TEST_SUITE_P(Reads, SourceStartTest, ::testing::ValuesIn(SourceStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DivideFile, FifoPieceGetsEveryByteFromASlowReader) {
    TempDir dir;
    std::string source;
    while (source.size() < 300000) // far more than a pipe holds
        source += std::string(90, 'x') + "\n";
    WriteBytes(dir / "source", source);
    WriteBytes(dir / "p1", "taken");
    ASSERT_EQ(::mkfifo((dir / "p1@").c_str(), 0600), 0);
    // Open the reading end without waiting for a writer, then read blocking.
    const int readEnd = ::open((dir / "p1@").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    ASSERT_EQ(::fcntl(readEnd, F_SETFL, 0), 0);
    std::string received;
    std::thread slowReader([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        char buffer[65536];
        for (ssize_t got; (got = ::read(readEnd, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(got));
    });
    const TDivisionResult result = DivideFile(Request(dir / "source", dir / "p"));
    slowReader.join();
    ::close(readEnd);

    EXPECT_EQ(result.Status, TDivisionStatus::Completed) << std::strerror(result.ErrorCode);
    std::string expected;
    for (char byte : source)
        expected += byte == '\n' ? "\r\n" : std::string(1, byte);
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
}

TEST(DivideFile, StopRequestEndsTheJobBetweenLines) {
    const std::string source = "a\n\\E1\nb\n\\E2\nc\n\\E3\nd\n";
    struct StopCase {
        int atPump; // the piece whose start report asks to stop; 0: before the job
        std::map<std::string, std::string> pieces;
        std::int64_t wholeLines;
    };
    const std::vector<StopCase> cases = {
        {0, {}, 0}, // no piece holds a line, so none is left
        {3, {{"p1", "a\r\n"}, {"p2", "\\E1\r\nb\r\n"}, {"p3", "\\E2\r\n"}}, 4},
    };
    for (const StopCase& c : cases) {
        TempDir dir;
        WriteBytes(dir / "source", source);
        TStopFlag stop = c.atPump == 0 ? 1 : 0;
        TDivisionRequest request = Request(dir / "source", dir / "p");
        request.StopRequested = &stop;
        request.Progress = [&](const TDivisionProgress& now) {
            if (now.PieceCount == c.atPump)
                stop = 1;
        };
        const TDivisionResult result = DivideFile(request);

        EXPECT_EQ(result.Status, TDivisionStatus::Interrupted) << c.atPump;
        EXPECT_EQ(result.LineNumber, c.wholeLines) << c.atPump;
        EXPECT_EQ(result.PieceCount, static_cast<int>(c.pieces.size())) << c.atPump;
        EXPECT_EQ(FilesBeside(dir, "source"), c.pieces) << c.atPump;
    }
}

TStopFlag StopFlag = 0;

// A stop asked for while the job waits on a pipe that has gone quiet in the
// middle of a line: the signal that sets the flag interrupts the read, and
// the job ends with the whole lines before it. A piece whose marker line was
// cut so is removed again: it holds no whole line.
TEST(DivideFile, StopRequestEndsAWaitingRead) {
    struct WaitCase {
        std::string bytes; // the last line never ends
        std::map<std::string, std::string> pieces;
        std::int64_t wholeLines;
    };
    const std::vector<WaitCase> cases = {
        {"a\n\\E\nb", {{"p1", "a\r\n"}, {"p2", "\\E\r\n"}}, 2},
        {"a\n\\Eyyy", {{"p1", "a\r\n"}}, 1},
    };
    for (const WaitCase& c : cases) {
        TempDir dir;
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_EQ(WriteAll(ends[1], c.bytes.data(), c.bytes.size()), 0);
        StopFlag = 0;
        struct sigaction action {};
        struct sigaction saved {};
        action.sa_handler = [](int) { StopFlag = 1; }; // no SA_RESTART, so the read sees EINTR
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(::sigaction(SIGUSR1, &action, &saved), 0);

        std::atomic<bool> done = false;
        const pthread_t divider = ::pthread_self();
        std::thread signaller([&] {
            // Again and again until the job returns: a signal that comes
            // before the read waits only sets the flag, and the job then
            // stops between two lines, keeping the same whole lines.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            while (!done) {
                ::pthread_kill(divider, SIGUSR1);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        TDivisionRequest request = Request("-", dir / "p");
        request.OpenSource.Descriptor = ends[0];
        request.StopRequested = &StopFlag;
        const TDivisionResult result = DivideFile(request);
        done = true;
        signaller.join();
        ::sigaction(SIGUSR1, &saved, nullptr);
        ::close(ends[0]);
        ::close(ends[1]);

        EXPECT_EQ(result.Status, TDivisionStatus::Interrupted) << c.bytes;
        EXPECT_EQ(result.LineNumber, c.wholeLines) << c.bytes;
        EXPECT_EQ(result.PieceCount, static_cast<int>(c.pieces.size())) << c.bytes;
        EXPECT_EQ(FilesBeside(dir, ""), c.pieces) << c.bytes;
    }
}

TEST(DivideFile, ReportsEachClosedPieceWithItsBytes) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n\\E" + std::string(10000, 'x') + "\n\\E\n");
    std::vector<std::pair<std::string, std::uint64_t>> closed;
    TDivisionRequest request = Request(dir / "source", dir / "p");
    request.PieceClosed = [&](const std::string& name, std::uint64_t bytes) {
        closed.emplace_back(name, bytes);
    };
    const TDivisionResult result = DivideFile(request);

    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    const std::vector<std::pair<std::string, std::uint64_t>> expected = {
        {dir / "p1", 3}, {dir / "p2", 10004}, {dir / "p3", 4}};
    EXPECT_EQ(closed, expected);
    for (const auto& [name, bytes] : closed)
        EXPECT_EQ(ReadBytes(name).size(), bytes) << name;
}

// A read that fails inside a line longer than a block, part of which reached
// the piece: the piece cannot be cut back when it is a FIFO, and the result
// says why instead of promising whole lines.
TEST(DivideFile, LineThatCannotBeTakenBackIsToldOf) {
    TempDir dir;
    WriteBytes(dir / "p1", "taken"); // so the piece goes to p1@, a FIFO
    const std::string fifo = dir / "p1@";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    ASSERT_EQ(::fcntl(readEnd, F_SETFL, 0), 0);
    // Until the division opens its end, a read finds no writer and gives 0;
    // after the division has written, 0 means it closed the piece.
    std::thread drain([readEnd] {
        char buffer[4096];
        bool written = false;
        for (ssize_t got; (got = ::read(readEnd, buffer, sizeof buffer)) >= 0;) {
            if (got > 0)
                written = true;
            else if (written)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const std::string start = "whole\n" + std::string(FileBlockSize + 100, 'x');
    const int nothingMore = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    TDivisionRequest request = Request("-", dir / "p");
    request.OpenSource.Descriptor = nothingMore;
    request.OpenSource.Start = start;
    request.OpenSource.StartReadError = EIO;
    const TDivisionResult result = DivideFile(request);
    drain.join();
    ::close(readEnd);
    ::close(nothingMore);

    EXPECT_EQ(result.Status, TDivisionStatus::SourceReadFailed);
    EXPECT_EQ(result.ErrorCode, EIO);
    EXPECT_EQ(result.LineNumber, 1);
    EXPECT_EQ(result.PieceCount, 1);
    EXPECT_EQ(result.CutErrorCode, EINVAL);
}

// ---------------------------------------------------------------------------
// A dry run stops where the division would stop before writing, with the
// same result, and names each piece as the division names it; one that
// names no piece looks at no name and lists every piece.

struct ObstacleCase {
    const char* name;
    const char* targetBase;                       // under the folder
    std::function<void(const TempDir&)> obstacle; // put in the way of the pieces
    TDivisionStatus status;
    int reason;                // errno of a piece that is not written
    const char* stoppingPiece; // the piece last named; "" when none
    std::int64_t pieceCount;   // the pieces left
    bool permissions;          // the case forbids writing: root is taken for nobody
};

void PrintTo(const ObstacleCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string ObstacleSource = "a\n\\E b\nc\n\\E d\n";

void TakeSecondName(const TempDir& dir) {
    WriteBytes(dir / "p2", "taken");
}

const std::vector<ObstacleCase> ObstacleCases = {
    {"None", "p", [](const TempDir&) {}, TDivisionStatus::Completed, 0, "p3", 3, false},
    {"TakenNumberedName", "p", TakeSecondName, TDivisionStatus::Completed, 0, "p3", 3, false},
    // Anything at a numbered name takes it, a link even when it leads nowhere.
    {"DanglingLinkAtNumberedName", "p",
     [](const TempDir& dir) { std::filesystem::create_symlink(dir / "nowhere", dir / "p2"); },
     TDivisionStatus::Completed, 0, "p3", 3, false},
    {"LinkAtNumberedName", "p",
     [](const TempDir& dir) {
         WriteBytes(dir / "target", "untouched");
         std::filesystem::create_symlink(dir / "target", dir / "p2");
     },
     TDivisionStatus::Completed, 0, "p3", 3, false},
    {"FolderAtNumberedName", "p",
     [](const TempDir& dir) { std::filesystem::create_directory(dir / "p2"); },
     TDivisionStatus::Completed, 0, "p3", 3, false},
    {"LinkAtMarkedName", "p",
     [](const TempDir& dir) {
         TakeSecondName(dir);
         WriteBytes(dir / "target", "untouched");
         std::filesystem::create_symlink(dir / "target", dir / "p2@");
     },
     TDivisionStatus::PieceNotWritten, ELOOP, "p2@", 1, false},
    {"DanglingLinkAtMarkedName", "p",
     [](const TempDir& dir) {
         TakeSecondName(dir);
         std::filesystem::create_symlink(dir / "nowhere", dir / "p2@");
     },
     TDivisionStatus::PieceNotWritten, ELOOP, "p2@", 1, false},
    {"FolderAtMarkedName", "p",
     [](const TempDir& dir) {
         TakeSecondName(dir);
         std::filesystem::create_directory(dir / "p2@");
     },
     TDivisionStatus::PieceNotWritten, EISDIR, "p2@", 1, false},
    {"SocketAtMarkedName", "p",
     [](const TempDir& dir) {
         TakeSecondName(dir);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = dir / "p2@";
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, path.c_str());
         ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
     },
     TDivisionStatus::PieceNotWritten, ENXIO, "p2@", 1, false},
    {"LinkToTheSourceAtMarkedName", "p",
     [](const TempDir& dir) {
         TakeSecondName(dir);
         std::filesystem::create_symlink(dir / "source", dir / "p2@");
     },
     TDivisionStatus::PieceIsSource, 0, "p2@", 1, false},
    {"MissingFolder", "missing/p", [](const TempDir&) {}, TDivisionStatus::PieceNotWritten, ENOENT,
     "missing/p1", 0, false},
    {"FileAsFolder", "file/p", [](const TempDir& dir) { WriteBytes(dir / "file", ""); },
     TDivisionStatus::PieceNotWritten, ENOTDIR, "file/p1", 0, false},
    {"NameTooLong", "", [](const TempDir&) {}, TDivisionStatus::PieceNotWritten, ENAMETOOLONG, "",
     0, false},
    {"ReadOnlyFileAtMarkedName", "p",
     [](const TempDir& dir) {
         TakeSecondName(dir);
         WriteBytes(dir / "p2@", "read only");
         ::chmod((dir / "p2@").c_str(), 0444);
     },
     TDivisionStatus::PieceNotWritten, EACCES, "p2@", 1, true},
    {"ReadOnlyFolder", "ro/p",
     [](const TempDir& dir) {
         std::filesystem::create_directory(dir / "ro");
         ::chmod((dir / "ro").c_str(), 0555);
     },
     TDivisionStatus::PieceNotWritten, EACCES, "ro/p1", 0, true},
};

class DryRunObstacleTest : public ::testing::TestWithParam<ObstacleCase> {
protected:
    // The folder with the source and the case's obstacle.
    static std::unique_ptr<TempDir> Prepared(const ObstacleCase& c) {
        auto dir = std::make_unique<TempDir>();
        WriteBytes(*dir / "source", ObstacleSource);
        c.obstacle(*dir);
        return dir;
    }
    static std::string TargetBase(const TempDir& dir, const ObstacleCase& c) {
        // A last name longer than any a folder holds.
        return *c.targetBase ? dir / c.targetBase : dir / std::string(300, 'n');
    }
};

TEST_P(DryRunObstacleTest, StopsWhereTheDivisionStops) {
    const ObstacleCase& c = GetParam();
    // Root would write anywhere: its file accesses are made as nobody's.
    const bool asNobody = c.permissions && ::geteuid() == 0;
    TDivisionResult results[2];
    std::vector<std::string> listed; // the names the dry run gave
    std::map<std::string, std::string> written;
    for (const bool dryRun : {true, false}) {
        const std::unique_ptr<TempDir> dir = Prepared(c);
        const std::map<std::string, std::string> before = FilesBeside(*dir, "source");
        TDivisionRequest request = Request(*dir / "source", TargetBase(*dir, c));
        request.DryRun = dryRun;
        request.PieceFound = [&](const TPieceFound& piece) {
            if (dryRun)
                listed.push_back(piece.Name.substr(dir->Path().size() + 1));
        };
        TDivisionResult& result = results[dryRun ? 0 : 1];
        if (asNobody) {
            ASSERT_EQ(::chmod(dir->Path().c_str(), 0777), 0);
            ::setfsuid(65534);
        }
        result = DivideFile(request);
        if (asNobody)
            ::setfsuid(0);
        if (!result.PieceName.empty())
            result.PieceName = result.PieceName.substr(dir->Path().size() + 1);
        std::map<std::string, std::string> after = FilesBeside(*dir, "source");
        if (dryRun) {
            EXPECT_EQ(after, before) << "a dry run writes nothing";
        }
        for (const auto& [name, bytes] : before)
            after.erase(name);
        written = after;
    }
    const TDivisionResult& dry = results[0];
    const TDivisionResult& divided = results[1];
    EXPECT_EQ(divided.Status, c.status);
    EXPECT_EQ(divided.ErrorCode, c.reason) << std::strerror(divided.ErrorCode);
    EXPECT_EQ(divided.PieceCount, c.pieceCount);
    EXPECT_EQ(dry.Status, divided.Status);
    EXPECT_EQ(dry.ErrorCode, divided.ErrorCode) << std::strerror(dry.ErrorCode);
    EXPECT_EQ(dry.PieceCount, divided.PieceCount);
    EXPECT_EQ(dry.LineNumber, divided.LineNumber);
    if (*c.targetBase) {
        EXPECT_EQ(dry.PieceName, c.stoppingPiece);
        EXPECT_EQ(divided.PieceName, c.stoppingPiece);
    } else {
        EXPECT_EQ(dry.PieceName, divided.PieceName);
    }
    // The pieces the division left are the ones the dry run named.
    std::vector<std::string> left;
    for (const auto& [name, bytes] : written)
        left.push_back(name);
    EXPECT_EQ(listed, left);
}

TEST_P(DryRunObstacleTest, UnnamedDryRunListsEveryPiece) {
    const ObstacleCase& c = GetParam();
    const std::unique_ptr<TempDir> dir = Prepared(c);
    TDivisionRequest request = Request(*dir / "source", TargetBase(*dir, c));
    request.DryRun = true;
    request.NamePieces = false;
    std::vector<std::int64_t> numbers;
    request.PieceFound = [&](const TPieceFound& piece) {
        EXPECT_EQ(piece.Name, "");
        numbers.push_back(piece.Number);
    };
    const TDivisionResult result = DivideFile(request);
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    EXPECT_EQ(result.PieceCount, 3);
    EXPECT_EQ(result.PieceName, "");
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Obstacles, DryRunObstacleTest, ::testing::ValuesIn(ObstacleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A stop inside a line that never ends: the job looks at the request at
// least once a block, also when no signal interrupts a read (another thread
// asks), takes the line back and removes a piece left without a whole line.

// A pipe whose last line never ends. A thread writes `start`, then either
// 'a' after 'a' (up to a cap, so that a job that never stops still ends) or
// nothing more until the job is over. It asks the job to stop once
// `stopAfter` bytes of the endless line went in, or once the quiet pipe has
// waited a while.
class UnendingLine {
public:
    static constexpr std::uint64_t Cap = 256ull << 20;

    UnendingLine(std::string start, bool endless, std::uint64_t stopAfter, TStopFlag* stop) {
        savedPipeHandler_ = std::signal(SIGPIPE, SIG_IGN);
        if (::pipe2(ends_, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe2");
        writer_ = std::thread([this, start = std::move(start), endless, stopAfter, stop] {
            if (WriteAll(ends_[1], start.data(), start.size()) != 0)
                return;
            if (!endless) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (stop)
                    *stop = 1;
                for (int waited = 0; waited < 1000 && !jobOver_; ++waited)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ::close(std::exchange(ends_[1], -1)); // a job that never stopped ends here
                return;
            }
            const std::string chunk(64 * 1024, 'a');
            while (written_ < Cap) {
                const ssize_t n = ::write(ends_[1], chunk.data(), chunk.size());
                if (n <= 0)
                    break; // the job has gone
                written_ += static_cast<std::uint64_t>(n);
                if (stop && stopAfter > 0 && written_ >= stopAfter && *stop == 0) {
                    writtenAtStop_ = written_.load();
                    *stop = 1;
                }
            }
            ::close(std::exchange(ends_[1], -1));
        });
    }
    ~UnendingLine() {
        JobOver();
        ::close(ends_[0]); // the writer, if still writing, gives up
        writer_.join();
        if (ends_[1] >= 0)
            ::close(ends_[1]);
        std::signal(SIGPIPE, savedPipeHandler_);
    }
    UnendingLine(const UnendingLine&) = delete;
    UnendingLine& operator=(const UnendingLine&) = delete;

    int ReadEnd() const { return ends_[0]; }
    void JobOver() { jobOver_ = true; }
    // Bytes of the endless line that went into the pipe, in all and when the stop was asked for.
    std::uint64_t Written() const { return written_; }
    std::uint64_t WrittenAtStop() const { return writtenAtStop_; }

private:
    int ends_[2] = {-1, -1};
    std::thread writer_;
    std::atomic<bool> jobOver_ = false;
    std::atomic<std::uint64_t> written_ = 0;
    std::atomic<std::uint64_t> writtenAtStop_ = 0;
    void (*savedPipeHandler_)(int) = nullptr;
};

struct UnendingLineCase {
    const char* name;
    std::string start;
    bool endless;
    bool dryRun;
    rlim_t sizeLimit; // the most a file may hold: a write failure, or none before the stop
    TDivisionStatus status;
    std::int64_t wholeLines;
    std::map<std::string, std::string> pieces;
};

void PrintTo(const UnendingLineCase& c, std::ostream* out) {
    *out << c.name;
}

class UnendingLineTest : public ::testing::TestWithParam<UnendingLineCase> {};

constexpr std::uint64_t StopAfter = 8ull << 20;
constexpr rlim_t NoFailureBeforeTheStop = 64 << 20;

TEST_P(UnendingLineTest, StopsAtOnceAndKeepsTheWholeLines) {
    const UnendingLineCase& c = GetParam();
    TempDir dir;
    TStopFlag stop = 0;
    const bool stopAsked = c.status == TDivisionStatus::Interrupted;
    UnendingLine line(c.start, c.endless, stopAsked ? StopAfter : 0, stopAsked ? &stop : nullptr);
    TDivisionRequest request = Request("-", dir / "p");
    request.OpenSource.Descriptor = line.ReadEnd();
    request.StopRequested = &stop;
    request.DryRun = c.dryRun;
    std::int64_t announced = 0;
    request.PieceFound = [&](const TPieceFound& piece) { announced = piece.Number; };
    std::vector<TDivisionProgress> reports;
    request.Progress = [&reports](const TDivisionProgress& now) { reports.push_back(now); };
    TDivisionResult result;
    {
        FileSizeLimit limit(c.sizeLimit);
        result = DivideFile(request);
    }
    line.JobOver();

    EXPECT_EQ(result.Status, c.status) << std::strerror(result.ErrorCode);
    EXPECT_EQ(result.LineNumber, c.wholeLines);
    EXPECT_EQ(result.CutErrorCode, 0) << std::strerror(result.CutErrorCode);
    EXPECT_EQ(result.PieceCount, static_cast<std::int64_t>(c.pieces.size()));
    EXPECT_GE(announced, result.PieceCount) << "every piece left was found";
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().PieceCount, result.PieceCount);
    const std::map<std::string, std::string> none;
    EXPECT_EQ(FilesBeside(dir, ""), c.dryRun ? none : c.pieces);
    if (c.endless) {
        // The pipe holds 64 KiB, and the job takes a block at most before
        // it looks again: it stopped reading right after the stop or failure.
        const std::uint64_t lastBefore =
            stopAsked ? line.WrittenAtStop() : static_cast<std::uint64_t>(c.sizeLimit);
        EXPECT_GT(line.Written(), 0u);
        EXPECT_LT(line.Written(), lastBefore + (1u << 20));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UnendingLineTest,
    ::testing::Values(UnendingLineCase{"StopInTheFirstLineOfAPiece",
                                       "a\n\\E",
                                       true,
                                       false,
                                       NoFailureBeforeTheStop,
                                       TDivisionStatus::Interrupted,
                                       1,
                                       {{"p1", "a\r\n"}}},
                      UnendingLineCase{"StopInALaterLineOfAPiece",
                                       "a\n\\E\nb",
                                       true,
                                       false,
                                       NoFailureBeforeTheStop,
                                       TDivisionStatus::Interrupted,
                                       2,
                                       {{"p1", "a\r\n"}, {"p2", "\\E\r\n"}}},
                      UnendingLineCase{"StopInADryRun",
                                       "a\n\\E\nb\n\\E",
                                       true,
                                       true,
                                       NoFailureBeforeTheStop,
                                       TDivisionStatus::Interrupted,
                                       3,
                                       {{"p1", ""}, {"p2", ""}}},
                      // A line whose head is still gathered when the pipe goes quiet.
                      UnendingLineCase{"StopWhileAQuietPipeWaits",
                                       "a\n\\Eyyy",
                                       false,
                                       false,
                                       NoFailureBeforeTheStop,
                                       TDivisionStatus::Interrupted,
                                       1,
                                       {{"p1", "a\r\n"}}},
                      UnendingLineCase{"StopWhileAQuietPipeWaitsInADryRun",
                                       "a\n\\Eyyy",
                                       false,
                                       true,
                                       NoFailureBeforeTheStop,
                                       TDivisionStatus::Interrupted,
                                       1,
                                       {{"p1", ""}}},
                      // No stop asked for: the failed write ends the job as promptly.
                      UnendingLineCase{"WriteFailure",
                                       "a\n\\E",
                                       true,
                                       false,
                                       1 << 20,
                                       TDivisionStatus::PieceNotWritten,
                                       1,
                                       {{"p1", "a\r\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
