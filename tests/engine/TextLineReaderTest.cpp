// The byte rules of reading a source as text lines.

#include "engine/TextLineReader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tarnu;
using namespace tarnu::testing;
using namespace std::string_literals;

namespace {

// The reader reads a block at a time: cases probe its edges.
constexpr std::size_t Block = FileBlockSize;

// One line as ReadRun gives it, its runs put together, and how its last
// run ended: LineFeed, or EndOfText for a last line without line end and
// for the empty run once the text has ended.
struct Line {
    std::string text;
    TRunEnd end;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    out << '{' << ::testing::PrintToString(line.text) << ", end " << static_cast<int>(line.end)
        << '}';
    return out;
}

Line TakeLine(TTextLineReader& reader) {
    Line line{"", TRunEnd::LineGoesOn};
    for (;;) {
        const TLineRun run = reader.ReadRun();
        line.text += run.Text;
        if (run.End != TRunEnd::LineGoesOn) {
            line.end = run.End;
            return line;
        }
    }
}

// Lines of "x" bytes with LF ends that fill exactly `length` bytes, so that
// the bytes after them start at a chosen place in the file.
std::string Filler(std::size_t length) {
    std::string bytes;
    while (bytes.size() < length) {
        const std::size_t line = std::min<std::size_t>(99, length - bytes.size() - 1);
        bytes += std::string(line, 'x') + "\n";
    }
    return bytes;
}

std::size_t FillerLineCount(std::size_t length) {
    return (length + 99) / 100;
}

struct ReadCase {
    const char* name;
    std::size_t fillerLength; // bytes of filler lines before `bytes`
    std::string bytes;
    std::vector<Line> lines; // what each line after the filler gives
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string Line300(300, 'a');

std::string HighBytes() {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

constexpr TRunEnd LF = TRunEnd::LineFeed;
constexpr TRunEnd End = TRunEnd::EndOfText;
const Line TextEnded{"", End};

const std::vector<ReadCase> ReadCases = {
    {"CrLfLines", 0, "a\r\nb\r\n", {{"a", LF}, {"b", LF}, TextEnded}},
    {"LfLines", 0, "a\nb\n", {{"a", LF}, {"b", LF}, TextEnded}},
    {"CrBeforeOtherByteStays", 0, "a\rb\n", {{"a\rb", LF}, TextEnded}},
    {"CrBeforeCrLf", 0, "a\r\r\n", {{"a\r", LF}, TextEnded}},
    {"LastByteCr", 0, "ab\r", {{"ab\r", End}, TextEnded}},
    {"EndOfTextByte",
     0,
     "ab\x1A"
     "c\r\n",
     {{"ab", End}, TextEnded}},
    {"CrBeforeEndOfTextByte", 0, "ab\r\x1A\n", {{"ab\r", End}, TextEnded}},
    {"BeginsWithEndOfTextByte",
     0,
     "\x1A"
     "abc\n",
     {TextEnded, TextEnded}},
    {"EmptyFile", 0, "", {TextEnded, TextEnded}},
    {"LastLineWithoutLineEnd", 0, "a\nlast", {{"a", LF}, {"last", End}, TextEnded}},
    {"LoneLf", 0, "\n", {{"", LF}, TextEnded}},
    {"NulEndsText", 0, "a\0b\nc\n"s, {{"a", LF}, {"c", LF}, TextEnded}},
    // The block's 0x1A and NUL are looked for together: either may come first.
    {"NulBeforeEndOfTextByte", 0, "a\0b\nc\x1A\0d\n"s, {{"a", LF}, {"c", End}, TextEnded}},
    {"EndOfTextByteBeforeNul", 0, "ab\x1A\0c\n"s, {{"ab", End}, TextEnded}},
    {"HighBytes", 0, HighBytes() + "\r\n", {{HighBytes(), LF}, TextEnded}},
    {"LongLine", 0, Line300 + "\n", {{Line300, LF}, TextEnded}},
    {"LongLineAtEnd", 0, Line300, {{Line300, End}, TextEnded}},
    // Byte Block of the file is the last byte of the first block.
    {"CrLfAcrossBlocks", Block - 2, "y\r\nz\n", {{"y", LF}, {"z", LF}, TextEnded}},
    {"CrAtBlockEndBeforeOtherByte", Block - 2, "y\rz\n", {{"y\rz", LF}, TextEnded}},
    {"CrAtBlockEndThenEndOfTextByte", Block - 2, "y\r\x1A\n", {{"y\r", End}, TextEnded}},
    {"CrAtBlockEndOfFile", Block - 2, "y\r", {{"y\r", End}, TextEnded}},
    {"CrAtBlockEndBeforeCr", Block - 2, "y\r\rz\n", {{"y\r\rz", LF}, TextEnded}},
    {"CrAtBlockEndBeforeCrLf", Block - 2, "y\r\r\n", {{"y\r", LF}, TextEnded}},
    {"NulAtBlockEnd", Block - 2, "y\0\r\nz\n"s, {{"y", LF}, {"z", LF}, TextEnded}},
    {"EndOfTextByteLastInBlock",
     Block - 1,
     "\x1A"
     "more\n",
     {TextEnded, TextEnded}},
    {"EndOfTextByteFirstInNextBlock",
     Block,
     "\x1A"
     "more\n",
     {TextEnded, TextEnded}},
    // After a block of short lines the next one is indexed.
    {"NulInIndexedBlock", Block, "a\0b\r\nc\n"s, {{"a", LF}, {"c", LF}, TextEnded}},
    {"EndOfTextByteInIndexedBlock",
     Block,
     "a\r\nb\x1A"
     "c\n",
     {{"a", LF}, {"b", End}, TextEnded}},
    {"LfFirstInNextBlock",
     Block - 96,
     std::string(96, 'y') + "\nz\n",
     {{std::string(96, 'y'), LF}, {"z", LF}, TextEnded}},
    {"LineAcrossBlocks", Block - 96, Line300 + "\r\nz", {{Line300, LF}, {"z", End}, TextEnded}},
    {"LineEndsAtBlockEnd",
     Block - 300,
     std::string(299, 'a') + "\r\nz",
     {{std::string(299, 'a'), LF}, {"z", End}, TextEnded}},
};

class ReadRunTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRunTest, DeliversLinesAndEnds) {
    const ReadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "source";
    WriteBytes(path, Filler(c.fillerLength) + c.bytes);

    TTextLineReader reader;
    reader.Open(path.c_str());
    ASSERT_FALSE(reader.Failed());
    for (std::size_t i = 0; i < FillerLineCount(c.fillerLength); ++i)
        ASSERT_EQ(TakeLine(reader).end, LF) << "filler line " << i;
    for (std::size_t i = 0; i < c.lines.size(); ++i)
        EXPECT_EQ(TakeLine(reader), c.lines[i]) << "line " << i;
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.Failed());
}

INSTANTIATE_TEST_SUITE_P(Bytes, ReadRunTest, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLineReader, FailedOpenNeverReachesTheEnd) {
    TempDir dir;
    for (const std::string& path : {dir / "missing", dir.Path()}) {
        TTextLineReader reader;
        reader.Open(path.c_str());
        EXPECT_TRUE(reader.Failed()) << path;
        EXPECT_NE(reader.ErrorCode(), 0) << path;
        EXPECT_EQ(TakeLine(reader), (Line{"", TRunEnd::ReadFailed})) << path;
        EXPECT_FALSE(reader.AtEnd()) << path;
    }
}

// A source file opened on a reader in one of two ways: by name, or as bytes
// already taken from it (as standard input is held to tell its encoding)
// followed by a descriptor that reads on from there, so that the byte rules
// meet the boundary between the two.
class SourceOpening {
public:
    // takenBytes: 0 opens the file by name; else that many bytes come taken.
    SourceOpening(const std::string& path, const std::string& bytes, std::size_t takenBytes)
        : path_(path),
          // Exactly as long as the bytes, so that a read past them is caught.
          taken_(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(takenBytes)) {
        if (takenBytes > 0) {
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ::lseek(fd_, static_cast<off_t>(takenBytes), SEEK_SET);
        }
    }
    ~SourceOpening() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SourceOpening(const SourceOpening&) = delete;
    SourceOpening& operator=(const SourceOpening&) = delete;

    void OpenOn(TTextLineReader& reader) const {
        if (taken_.empty())
            reader.Open(path_.c_str());
        else
            reader.ReadFrom(fd_, {taken_.data(), taken_.size()});
    }

private:
    std::string path_;
    std::vector<char> taken_;
    int fd_ = -1;
};

// The text of a source by the rules applied a byte at a time: up to its
// first 0x1A byte, with each CR LF as LF.
std::string TextOf(const std::string& bytes) {
    const std::string raw = bytes.substr(0, bytes.find('\x1A'));
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text += raw[i];
    }
    return text;
}

// The lines of a source by the rules applied a byte at a time: the text's
// lines, each cut at its first NUL, and whether the last one has no line end.
std::vector<std::string> LinesOf(const std::string& bytes, bool& lastWithoutLineEnd) {
    const std::string text = TextOf(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(text.substr(start, lf - start));
    lastWithoutLineEnd = start < text.size();
    if (lastWithoutLineEnd)
        lines.push_back(text.substr(start));
    for (std::string& line : lines)
        line = line.substr(0, line.find('\0'));
    return lines;
}

// Every line the reader gives, its runs put together, checking each run on
// the way: no run holds an LF or a NUL, no read fails, and a text that ends
// without a line end ends a line only when `lastWithoutLineEnd`.
std::vector<std::string> ReadAllLines(TTextLineReader& reader, bool lastWithoutLineEnd) {
    std::vector<std::string> lines;
    std::string line;
    for (;;) {
        const TLineRun run = reader.ReadRun();
        EXPECT_EQ(run.Text.find('\n'), std::string_view::npos);
        EXPECT_EQ(run.Text.find('\0'), std::string_view::npos) << "line " << lines.size() + 1;
        line += run.Text;
        if (run.End == TRunEnd::LineGoesOn)
            continue;
        if (run.End == TRunEnd::ReadFailed) {
            ADD_FAILURE() << "a read failed";
            return lines;
        }
        if (run.End == TRunEnd::EndOfText) {
            if (lastWithoutLineEnd)
                lines.push_back(line);
            else
                EXPECT_EQ(line, "");
            return lines;
        }
        lines.push_back(line);
        line.clear();
    }
}

// ReadRun against the text rules on random files with lines of any length:
// the runs of each line put together give its text, and the way the last
// run ends says how the line ended.
TEST(TextLineReader, RunsGiveEveryLineWhole) {
    TempDir dir;
    const std::string path = dir / "source";
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<std::size_t> shortLine(0, 200);
        std::uniform_int_distribution<std::size_t> longLine(300, 10000);
        std::string bytes;
        const std::size_t size = Block * 6 + static_cast<std::size_t>(percent(random)) * 50;
        while (bytes.size() < size) {
            std::string line(percent(random) < 15 ? longLine(random) : shortLine(random), 'a');
            for (char& byte : line) {
                const int which = percent(random);
                byte = which < 10 ? '\r' : which < 11 ? '\0' : 'a';
            }
            bytes += line + (percent(random) < 50 ? "\r\n" : "\n");
        }
        if (percent(random) < 30)
            bytes.resize(bytes.size() - 1 - static_cast<std::size_t>(percent(random)));
        if (percent(random) < 20)
            bytes[static_cast<std::size_t>(random() % bytes.size())] = '\x1A';
        WriteBytes(path, bytes);

        bool lastWithoutLineEnd = false;
        const std::vector<std::string> expected = LinesOf(bytes, lastWithoutLineEnd);

        // By name, then with a random part of it taken before.
        for (const std::size_t taken : {std::size_t{0}, 1 + random() % bytes.size()}) {
            SCOPED_TRACE("taken " + std::to_string(taken));
            const SourceOpening opening(path, bytes, taken);
            TTextLineReader reader;
            opening.OpenOn(reader);
            ASSERT_EQ(ReadAllLines(reader, lastWithoutLineEnd), expected);
            EXPECT_TRUE(reader.AtEnd());
            EXPECT_EQ(reader.ReadRun().End, TRunEnd::EndOfText) << "the end stays";
        }
    }
}

// A block of many short lines is read the fast way, line after line; a NUL
// there still cuts its line, also past the block's 1024th line, where a
// block of short lines makes the next one indexed.
struct ManyLinesCase {
    const char* name;
    std::size_t before;     // bytes of 100-byte lines before the short ones
    std::size_t shortLines; // short lines before each line with a NUL
    std::size_t taken;      // bytes taken before the reader came; 0: opened by name
};

void PrintTo(const ManyLinesCase& c, std::ostream* out) {
    *out << c.name;
}

// `count` lines of ten bytes, LF ended.
std::string ShortLines(std::size_t count) {
    std::string lines;
    for (std::size_t i = 0; i < count; ++i)
        lines += "0123456789\n";
    return lines;
}

std::string SourceOfManyLines(const ManyLinesCase& c) {
    const std::string lines = ShortLines(c.shortLines);
    return Filler(c.before) + lines + "ab\0cd\r\n"s + lines + "\0\n"s + lines + "z\0\\E"s;
}

const std::vector<ManyLinesCase> ManyLinesCases = {
    {"InTheFirstBlock", 0, 1100, 0},
    {"InAnIndexedBlock", Block, 1100, 0},
    {"AfterShortLinesOfABlock", 0, 30000, 0},
    {"InTakenBytes", 0, 1100, 3 * 1100 * 11},
    {"InAnIndexedBlockAfterTakenBytes", Block, 1100, Block},
};

class ManyLinesTest : public ::testing::TestWithParam<ManyLinesCase> {};

TEST_P(ManyLinesTest, NulCutsItsLine) {
    const ManyLinesCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "source";
    const std::string bytes = SourceOfManyLines(c);
    ASSERT_LE(c.taken, bytes.size());
    WriteBytes(path, bytes);
    bool lastWithoutLineEnd = false;
    const std::vector<std::string> expected = LinesOf(bytes, lastWithoutLineEnd);
    ASSERT_TRUE(lastWithoutLineEnd);
    ASSERT_EQ(expected.back(), "z");

    const SourceOpening opening(path, bytes, c.taken);
    TTextLineReader reader;
    opening.OpenOn(reader);
    EXPECT_EQ(ReadAllLines(reader, lastWithoutLineEnd), expected);
    EXPECT_TRUE(reader.AtEnd());
}

INSTANTIATE_TEST_SUITE_P(Blocks, ManyLinesTest, ::testing::ValuesIn(ManyLinesCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
