// Writing text into piece files: the bytes, the moments they reach the file,
// and the sticky failure.

#include "engine/TextLineWriter.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarnu;
using namespace tarnu::testing;
using namespace std::string_literals;

namespace {

// The writer sends its bytes a block at a time: the cases probe that block's edges.
constexpr std::size_t Block = FileBlockSize;

// Writes the text as the division does: "\n" alone with WriteLineEnd, a text
// that ends in an LF as a line with WriteLine, any other with WritePart.
void Write(TTextLineWriter& writer, const std::string& text) {
    if (text == "\n")
        writer.WriteLineEnd();
    else if (text.ends_with('\n'))
        writer.WriteLine(text.data(), text.size() - 1);
    else
        writer.WritePart(text.data(), text.size());
}

struct WriteCase {
    const char* name;
    std::vector<std::string> texts; // each written with Write
    std::string file;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<WriteCase> WriteCases = {
    {"PartAndLineEnd", {"ab", "\n"}, "ab\r\n"},
    {"LineGetsCrLf", {"ab\n", "c\n"}, "ab\r\nc\r\n"},
    {"PartsMakeOneLine", {"a", "b", "c\n"}, "abc\r\n"},
    {"EmptyLineIsItsLineEnd", {"a\n", "", "\n"}, "a\r\n\r\n"},
    {"CrStaysBeforeLineEnd", {"a\r", "\n", "b\r\n"}, "a\r\r\nb\r\r\n"},
    {"EmptyPartWritesNothing", {"", ""}, ""},
    {"HighBytesUnchanged", {"\x80\xC4\xE3\xFF\n"}, "\x80\xC4\xE3\xFF\r\n"},
};

class WriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteTest, PutsBytesIntoFile) {
    TempDir dir;
    const std::string path = dir / "piece";
    TTextLineWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    for (const std::string& text : GetParam().texts)
        Write(writer, text);
    writer.Close();
    EXPECT_FALSE(writer.Failed());
    EXPECT_EQ(ReadBytes(path), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Bytes, WriteTest, ::testing::ValuesIn(WriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLineWriter, OpenCutsAnExistingFileToNothing) {
    TempDir dir;
    const std::string path = dir / "piece";
    WriteBytes(path, "old content");
    TTextLineWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    EXPECT_EQ(ReadBytes(path), "");
    writer.Close();
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_FALSE(writer.Failed());
}

TEST(TextLineWriter, BytesReachTheFileInFullBuffersAndAtClose) {
    TempDir dir;
    const std::string path = dir / "piece";
    TTextLineWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));

    Write(writer, std::string(Block - 1, 'a'));
    EXPECT_EQ(ReadBytes(path).size(), 0u) << "a block but one byte queued stays queued";

    writer.WriteLineEnd(); // the block's last byte sends the whole buffer
    EXPECT_EQ(ReadBytes(path), std::string(Block - 1, 'a') + "\r\n");

    Write(writer, "bc");
    EXPECT_EQ(ReadBytes(path).size(), Block + 1) << "later bytes wait for the next full buffer";

    writer.Close();
    EXPECT_EQ(ReadBytes(path), std::string(Block - 1, 'a') + "\r\nbc");
}

// WriteLine takes a line in one step only while its LF leaves the block short
// of full: the line that brings the queue to FileBlockSize bytes sends them.
TEST(TextLineWriter, WriteLineSendsTheBlockItFills) {
    struct LineCase {
        std::size_t queuedBefore; // bytes queued with WritePart first
        std::size_t length;       // of the line given to WriteLine
        std::size_t fileBytes;    // in the file right after WriteLine
    };
    const std::vector<LineCase> cases = {
        {0, Block - 2, 0},
        {0, Block - 1, Block + 1},
        {100, Block - 102, 0},
        {100, Block - 101, Block + 1},
        {100, Block - 96, Block},
        {Block - 1, 0, Block + 1},
        {0, 2 * Block + 808, 2 * Block},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.queuedBefore << " then " << c.length);
        TempDir dir;
        const std::string path = dir / "piece";
        TTextLineWriter writer;
        ASSERT_TRUE(writer.Open(path.c_str()));
        Write(writer, std::string(c.queuedBefore, 'a'));
        const std::string line(c.length, 'b');
        writer.WriteLine(line.data(), line.size());
        EXPECT_EQ(ReadBytes(path).size(), c.fileBytes);
        writer.Close();
        EXPECT_EQ(ReadBytes(path), std::string(c.queuedBefore, 'a') + line + "\r\n");
    }
}

TEST(TextLineWriter, EveryLfBecomesCrLfAcrossBlocks) {
    TempDir dir;
    const std::string path = dir / "piece";
    TTextLineWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    const std::size_t lineFeeds = Block + 904;
    for (std::size_t i = 0; i < lineFeeds; ++i) {
        writer.WriteLine("", 0);
        writer.WriteLineEnd();
    }
    writer.Close();

    std::string expected;
    for (std::size_t i = 0; i < 2 * lineFeeds; ++i)
        expected += "\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST(TextLineWriter, KeepsItsBufferAcrossPieces) {
    TempDir dir;
    TTextLineWriter writer;
    ASSERT_TRUE(writer.Open((dir / "piece1").c_str()));
    Write(writer, "first");
    writer.Close();
    ASSERT_TRUE(writer.Open((dir / "piece2").c_str()));
    Write(writer, "second");
    writer.WriteLineEnd();
    writer.Close();
    EXPECT_FALSE(writer.Failed());
    EXPECT_EQ(ReadBytes(dir / "piece1"), "first");
    EXPECT_EQ(ReadBytes(dir / "piece2"), "second\r\n");
}

TEST(TextLineWriter, FailureIsStickyButOpenStillCreatesFiles) {
    TempDir dir;
    TTextLineWriter writer;
    EXPECT_FALSE(writer.Open((dir / "missing/piece").c_str()));
    EXPECT_TRUE(writer.Failed());
    EXPECT_EQ(writer.ErrorCode(), ENOENT);
    writer.Close(); // holds no file
    EXPECT_TRUE(writer.Failed());

    const std::string path = dir / "piece";
    WriteBytes(path, "old");
    ASSERT_TRUE(writer.Open(path.c_str()));
    Write(writer, std::string(Block + 904, 'a'));
    writer.WriteLineEnd();
    writer.Close();
    EXPECT_TRUE(writer.Failed());
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(ReadBytes(path), "");
}

TEST(TextLineWriter, OpenWhileHoldingAFileFails) {
    TempDir dir;
    TTextLineWriter writer;
    ASSERT_TRUE(writer.Open((dir / "first").c_str()));
    EXPECT_FALSE(writer.Open((dir / "second").c_str()));
    EXPECT_TRUE(writer.Failed());
    EXPECT_FALSE(Exists(dir / "second"));
    writer.Close(); // closes the first file
    EXPECT_TRUE(Exists(dir / "first"));
}

TEST(TextLineWriter, CloseWithoutAFileFails) {
    TTextLineWriter writer;
    writer.Close();
    EXPECT_TRUE(writer.Failed());
}

TEST(TextLineWriter, OpenFailsForADirectory) {
    TempDir dir;
    TTextLineWriter writer;
    EXPECT_FALSE(writer.Open(dir.Path().c_str()));
    EXPECT_TRUE(writer.Failed());
}

// A write that fails cuts the file back to the end of its last whole line,
// and the line ends counted are those the file keeps.
TEST(TextLineWriter, FullDiskCutsTheFileBackToItsLastWholeLine) {
    TempDir dir;
    const std::string path = dir / "piece";
    const std::string line(99, 'a'); // 101 bytes with CR LF
    const std::size_t lines = 2 * FileBlockSize / line.size();
    TTextLineWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    {
        FileSizeLimit limit(FileBlockSize + 50); // within the second block
        for (std::size_t i = 0; i < lines && !writer.Failed(); ++i)
            writer.WriteLine(line.data(), line.size());
        EXPECT_TRUE(writer.Failed());
        EXPECT_EQ(writer.ErrorCode(), EFBIG);
        Write(writer, "c");
        writer.Close();
    }
    EXPECT_EQ(writer.CutErrorCode(), 0);
    const std::string written = ReadBytes(path);
    const std::size_t keptLines = (FileBlockSize + 50) / (line.size() + 2);
    EXPECT_EQ(written.size(), keptLines * (line.size() + 2));
    EXPECT_EQ(writer.LineEnds(), keptLines);
    EXPECT_TRUE(written.ends_with(line + "\r\n"));
}

// A name found free a moment ago but taken at the open is left alone.
TEST(TextLineWriter, OpenOfANewFileLeavesATakenNameAlone) {
    TempDir dir;
    const std::string path = dir / "piece";
    WriteBytes(path, "someone else's");
    TTextLineWriter writer;
    EXPECT_FALSE(writer.Open(path.c_str(), true));
    EXPECT_FALSE(writer.Failed()) << "a taken name is not a failure";
    EXPECT_EQ(ReadBytes(path), "someone else's");
    std::filesystem::create_directory(dir / "folder");
    EXPECT_FALSE(writer.Open((dir / "folder").c_str(), true));
    EXPECT_FALSE(writer.Failed());
    EXPECT_TRUE(writer.Open((dir / "new").c_str(), true));
    writer.Close();
    EXPECT_FALSE(writer.Failed());
    EXPECT_TRUE(Exists(dir / "new"));
}

TEST(TextLineWriter, FailedFinalWriteAtClose) {
    TempDir dir;
    const std::string path = dir / "piece";
    TTextLineWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    {
        FileSizeLimit limit(0);
        Write(writer, "queued");
        writer.Close();
    }
    EXPECT_TRUE(writer.Failed());
    EXPECT_EQ(ReadBytes(path), "");
}

// A line taken back after part of it reached the file: a file is cut back
// to where the line began; a FIFO cannot be, and the writer says why.
TEST(TextLineWriter, TakeBackLineCutsTheFileOrSaysWhyNot) {
    TempDir dir;
    const std::string longPart(Block + 10, 'a'); // fills a block, which is sent
    const std::string path = dir / "piece";
    TTextLineWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    writer.WriteLine("kept", 4);
    writer.MarkLineStart();
    writer.WritePart(longPart.data(), longPart.size());
    EXPECT_TRUE(writer.TakeBackLine());
    EXPECT_EQ(writer.CutErrorCode(), 0);
    writer.Close();
    EXPECT_FALSE(writer.Failed());
    EXPECT_EQ(ReadBytes(path), "kept\r\n");

    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader that is there before the writer opens, and drains it.
    const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    ASSERT_TRUE(writer.Open(fifo.c_str()));
    ASSERT_EQ(::fcntl(readEnd, F_SETFL, 0), 0);
    std::thread drain([readEnd] {
        char buffer[4096];
        while (::read(readEnd, buffer, sizeof buffer) > 0) {
        }
    });
    writer.MarkLineStart();
    writer.WritePart(longPart.data(), longPart.size());
    EXPECT_FALSE(writer.TakeBackLine());
    EXPECT_EQ(writer.CutErrorCode(), EINVAL);
    writer.Close();
    drain.join();
    ::close(readEnd);
}

} // namespace
