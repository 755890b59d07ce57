// The byte rules of reading a source as text lines.

#include "TextLineReader.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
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

// What one ReadLine left behind: the stored line and the two flags.
struct Read {
    std::string line;
    bool atEnd;
    bool failed;
    bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Read& read) {
    out << '{' << ::testing::PrintToString(read.line) << ", atEnd " << read.atEnd << ", failed "
        << read.failed << '}';
    return out;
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

const std::string NothingStored = "<nothing stored>";

// The stored line: the bytes before the terminating NUL that ReadLine put
// right after the line. A line may hold NULs of its own, so the length is
// taken from the expected line when a NUL stands there.
Read Take(TTextLineReader& reader, std::size_t expectedLength) {
    char buffer[LineBufferSize];
    std::memset(buffer, '#', sizeof buffer);
    const std::size_t textLength = reader.ReadLine(buffer);
    const void* firstNul = std::memchr(buffer, '\0', sizeof buffer);
    std::string line = NothingStored;
    if (expectedLength < LineBufferSize && buffer[expectedLength] == '\0')
        line.assign(buffer, expectedLength);
    else if (firstNul)
        line.assign(static_cast<const char*>(buffer), static_cast<const char*>(firstNul));
    // The result is the length of the line's text, which ends at its first NUL.
    EXPECT_EQ(textLength, line == NothingStored ? 0 : std::min(line.find('\0'), line.size()));
    return {line, reader.AtEnd(), reader.Failed()};
}

struct ReadCase {
    const char* name;
    std::size_t fillerLength; // bytes of filler lines before `bytes`
    std::string bytes;
    std::vector<Read> reads; // what each ReadLine after the filler gives
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string Line299(299, 'a');
const std::string Line300(300, 'a');

std::string HighBytes() {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

const std::vector<ReadCase> ReadCases = {
    {"CrLfLines", 0, "a\r\nb\r\n", {{"a", false, false}, {"b", false, false}, {"", true, true}}},
    {"LfLines", 0, "a\nb\n", {{"a", false, false}, {"b", false, false}, {"", true, true}}},
    {"CrBeforeOtherByteStays", 0, "a\rb\n", {{"a\rb", false, false}, {"", true, true}}},
    {"CrBeforeCrLf", 0, "a\r\r\n", {{"a\r", false, false}, {"", true, true}}},
    {"LastByteCr", 0, "ab\r", {{"ab\r", true, false}}},
    {"EndOfTextByte",
     0,
     "ab\x1A"
     "c\r\n",
     {{"ab", true, false}}},
    {"CrBeforeEndOfTextByte", 0, "ab\r\x1A\n", {{"ab\r", true, false}}},
    {"BeginsWithEndOfTextByte",
     0,
     "\x1A"
     "abc\n",
     {{"", true, true}}},
    {"EmptyFile", 0, "", {{"", true, true}}},
    {"LastLineWithoutLineEnd", 0, "a\nlast", {{"a", false, false}, {"last", true, false}}},
    {"LoneLf", 0, "\n", {{"", false, false}, {"", true, true}}},
    {"NulInLine", 0, "a\0b\n"s, {{"a\0b"s, false, false}, {"", true, true}}},
    {"HighBytes", 0, HighBytes() + "\r\n", {{HighBytes(), false, false}, {"", true, true}}},
    {"Line299", 0, Line299 + "\n", {{Line299, false, false}, {"", true, true}}},
    {"Line299AtEnd", 0, Line299, {{Line299, true, false}}},
    {"Line300", 0, Line300 + "\n", {{Line299, false, true}, {NothingStored, false, true}}},
    {"Line300AtEnd", 0, Line300, {{Line299, false, true}}},
    // Byte Block of the file is the last byte of the first block.
    {"CrLfAcrossBlocks",
     Block - 2,
     "y\r\nz\n",
     {{"y", false, false}, {"z", false, false}, {"", true, true}}},
    {"CrAtBlockEndBeforeOtherByte",
     Block - 2,
     "y\rz\n",
     {{"y\rz", false, false}, {"", true, true}}},
    {"CrAtBlockEndThenEndOfTextByte", Block - 2, "y\r\x1A\n", {{"y\r", true, false}}},
    {"CrAtBlockEndOfFile", Block - 2, "y\r", {{"y\r", true, false}}},
    {"CrAtBlockEndBeforeCr", Block - 2, "y\r\rz\n", {{"y\r\rz", false, false}, {"", true, true}}},
    {"CrAtBlockEndBeforeCrLf", Block - 2, "y\r\r\n", {{"y\r", false, false}, {"", true, true}}},
    {"EndOfTextByteLastInBlock",
     Block - 1,
     "\x1A"
     "more\n",
     {{"", true, true}}},
    {"EndOfTextByteFirstInNextBlock",
     Block,
     "\x1A"
     "more\n",
     {{"", true, true}}},
    {"LfFirstInNextBlock",
     Block - 96,
     std::string(96, 'y') + "\nz\n",
     {{std::string(96, 'y'), false, false}, {"z", false, false}, {"", true, true}}},
    {"Line299AcrossBlocks",
     Block - 96,
     Line299 + "\r\nz",
     {{Line299, false, false}, {"z", true, false}}},
    {"Line300AcrossBlocks", Block - 96, Line300 + "\r\nz", {{Line299, false, true}}},
    {"Line299EndsAtBlockEnd",
     Block - 300,
     Line299 + "\r\nz",
     {{Line299, false, false}, {"z", true, false}}},
};

class ReadLineTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadLineTest, DeliversLinesAndFlags) {
    const ReadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "source";
    WriteBytes(path, Filler(c.fillerLength) + c.bytes);

    TTextLineReader reader;
    reader.Open(path.c_str());
    ASSERT_FALSE(reader.Failed());
    for (std::size_t i = 0; i < FillerLineCount(c.fillerLength); ++i)
        ASSERT_EQ(Take(reader, 99).failed, false) << "filler line " << i;
    for (std::size_t i = 0; i < c.reads.size(); ++i)
        EXPECT_EQ(Take(reader, c.reads[i].line.size()), c.reads[i]) << "read " << i;
}

INSTANTIATE_TEST_SUITE_P(Bytes, ReadLineTest, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLineReader, FlagsAreFinal) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n");
    TTextLineReader reader;
    reader.Open((dir / "source").c_str());
    char buffer[LineBufferSize];
    reader.ReadLine(buffer);
    reader.ReadLine(buffer); // meets the end at once
    ASSERT_TRUE(reader.AtEnd());
    ASSERT_TRUE(reader.Failed());

    std::strcpy(buffer, "untouched");
    reader.ReadLine(buffer);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_TRUE(reader.Failed());
}

TEST(TextLineReader, FailedOpenNeverReachesTheEnd) {
    TempDir dir;
    for (const std::string& path : {dir / "missing", dir.Path()}) {
        TTextLineReader reader;
        reader.Open(path.c_str());
        EXPECT_TRUE(reader.Failed()) << path;
        char buffer[LineBufferSize] = "untouched";
        reader.ReadLine(buffer);
        EXPECT_STREQ(buffer, "untouched") << path;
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

// The reader against the text rules applied a byte at a time, on random
// files full of CRs, long lines and block boundaries.
class ReferenceReader {
public:
    explicit ReferenceReader(const std::string& bytes) {
        const std::string raw = bytes.substr(0, bytes.find('\x1A'));
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
                text_ += raw[i];
        }
    }

    const std::string& Text() const { return text_; }

    Read ReadLine() {
        std::string line;
        std::size_t consumed = 0;
        for (;;) {
            if (position_ == text_.size()) {
                atEnd_ = true;
                break;
            }
            if (text_[position_] == '\n') {
                ++position_;
                ++consumed;
                break;
            }
            if (line.size() == MaxLineLength) {
                failed_ = true;
                break;
            }
            line += text_[position_++];
            ++consumed;
        }
        if (consumed == 0)
            failed_ = true;
        return {line, atEnd_, failed_};
    }

private:
    std::string text_;
    std::size_t position_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
};

TEST(TextLineReader, AgreesWithTheTextRulesOnRandomFiles) {
    TempDir dir;
    const std::string path = dir / "source";
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<std::size_t> shortLine(0, 200);
        std::uniform_int_distribution<std::size_t> fullLine(295, 299);
        std::string bytes;
        const std::size_t size = Block * 3 + static_cast<std::size_t>(percent(random)) * 50;
        while (bytes.size() < size) {
            // Mostly short lines, some near 299 bytes, now and then one too long.
            const int kind = percent(random);
            const std::size_t length = kind < 85   ? shortLine(random)
                                       : kind < 99 ? fullLine(random)
                                                   : 300 + shortLine(random) % 2;
            std::string line(length, 'a');
            for (char& byte : line) {
                const int which = percent(random);
                byte = which < 10 ? '\r' : which < 11 ? '\0' : 'a';
            }
            if (percent(random) < 5)
                line += '\r';
            bytes += line + (percent(random) < 50 ? "\r\n" : "\n");
        }
        if (percent(random) < 20)
            bytes[static_cast<std::size_t>(random() % bytes.size())] = '\x1A';
        WriteBytes(path, bytes);

        // By name, then with a random part of it taken before.
        for (const std::size_t taken : {std::size_t{0}, 1 + random() % bytes.size()}) {
            SCOPED_TRACE("taken " + std::to_string(taken));
            const SourceOpening opening(path, bytes, taken);
            TTextLineReader reader;
            opening.OpenOn(reader);
            ReferenceReader reference(bytes);
            for (int read = 0;; ++read) {
                const Read expected = reference.ReadLine();
                ASSERT_EQ(Take(reader, expected.line.size()), expected) << "read " << read;
                if (expected.atEnd || expected.failed)
                    break;
            }
        }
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

        const std::string text = ReferenceReader(bytes).Text();
        std::vector<std::string> expected;
        std::size_t start = 0;
        for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
            expected.push_back(text.substr(start, lf - start));
        const bool lastWithoutLineEnd = start < text.size();
        if (lastWithoutLineEnd)
            expected.push_back(text.substr(start));
        for (std::string& line : expected)
            line = line.substr(0, line.find('\0'));

        // By name, then with a random part of it taken before.
        for (const std::size_t taken : {std::size_t{0}, 1 + random() % bytes.size()}) {
            SCOPED_TRACE("taken " + std::to_string(taken));
            const SourceOpening opening(path, bytes, taken);
            TTextLineReader reader;
            opening.OpenOn(reader);
            std::vector<std::string> lines;
            std::string line;
            for (;;) {
                const TLineRun run = reader.ReadRun();
                ASSERT_EQ(run.Text.find('\n'), std::string_view::npos);
                ASSERT_EQ(run.Text.find('\0'), std::string_view::npos);
                line += run.Text;
                if (run.End == TRunEnd::LineGoesOn)
                    continue;
                ASSERT_NE(run.End, TRunEnd::ReadFailed);
                if (run.End == TRunEnd::EndOfText) {
                    if (lastWithoutLineEnd)
                        lines.push_back(line);
                    else
                        ASSERT_EQ(line, "");
                    break;
                }
                lines.push_back(line);
                line.clear();
            }
            EXPECT_TRUE(reader.AtEnd());
            ASSERT_EQ(lines, expected);
            EXPECT_EQ(reader.ReadRun().End, TRunEnd::EndOfText) << "the end stays";
        }
    }
}

} // namespace
