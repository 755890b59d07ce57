// Random sources divided and checked line by line against what the text rules
// say each piece must hold.

#include "engine/DivideFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tarnu;
using namespace tarnu::testing;

namespace {

const std::string Marker = "\\E";

// What the random sources look like.
struct TSourceShape {
    const char* Name;
    int MaxLines;
    int MaxShortLength; // nine lines in ten are at most this long
    bool ControlBytes;  // NUL and 0x1A among the bytes
};

const TSourceShape SourceShapes[] = {
    // Every rule at once: lines of up to 10,000 bytes, NUL and 0x1A.
    {"mixed", 120, 299, true},
    // Many short lines and no NUL, as most texts are: blocks full of line
    // ends, which the reader takes by its quickest way; sources of about
    // one to three blocks.
    {"short lines", static_cast<int>(FileBlockSize / 160), 80, false},
};

// A source of lines of up to 10,000 bytes, most of them short, drawn from
// text, CR, LF, high bytes and (by its shape) 0x1A and NUL, with marker lines
// now and then.
std::string RandomSource(std::mt19937& random, const TSourceShape& shape) {
    std::uniform_int_distribution<int> lineCount(0, shape.MaxLines);
    std::uniform_int_distribution<int> shortLength(0, shape.MaxShortLength);
    std::uniform_int_distribution<int> longLength(300, 10000);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> highByte(0x80, 0xFF);
    std::uniform_int_distribution<int> textByte(0x20, 0x7E);

    std::string source;
    const int lines = lineCount(random);
    for (int line = 0; line < lines; ++line) {
        std::string bytes = percent(random) < 20 ? Marker : "";
        const std::size_t length = static_cast<std::size_t>(
            percent(random) < 10 ? longLength(random) : shortLength(random));
        while (bytes.size() < length) {
            const int kind = percent(random);
            if (kind < 60)
                bytes += static_cast<char>(textByte(random));
            else if (kind < 85)
                bytes += static_cast<char>(highByte(random));
            else if (kind < 95 || !shape.ControlBytes)
                bytes += '\r';
            else if (kind < 99)
                bytes += '\0';
            else if (percent(random) == 0)
                bytes += '\x1A';
        }
        if (line + 1 < lines || percent(random) < 70)
            bytes += percent(random) < 50 ? "\r\n" : "\n";
        source += bytes;
    }
    return source;
}

// The source's text as the reader delivers it: the bytes up to the first
// 0x1A, with CR LF read as LF.
std::string ReaderText(const std::string& source) {
    const std::string bytes = source.substr(0, source.find('\x1A'));
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            text += bytes[i];
    }
    return text;
}

// The text split at each LF; what follows the last LF is a last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(text.substr(start, lf - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The lines of a piece file: each must end with CR LF.
std::vector<std::string> PieceLines(const std::string& piece, bool& wellFormed) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = piece.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(piece.substr(start, end - start));
    wellFormed = start == piece.size();
    return lines;
}

std::string PiecePath(const TempDir& dir, int n) {
    std::string path = dir / "p";
    path += std::to_string(n);
    return path;
}

TEST(DivideFileProperty, PiecesHoldTheSourceLinesInOrder) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const TSourceShape& shape = SourceShapes[seed % std::size(SourceShapes)];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + shape.Name);
        std::mt19937 random(seed);
        const std::string source = RandomSource(random, shape);

        TempDir dir;
        WriteBytes(dir / "source", source);
        const TDivisionResult result = DivideFile(
            {.SourcePath = dir / "source", .TargetBase = dir / "p", .Rule = {.Marker = Marker}});
        ASSERT_EQ(result.Status, TDivisionStatus::Completed);

        // Expected: each line cut at its first NUL; a last line without line
        // end is a line, also when its text is empty.
        const std::string text = ReaderText(source);
        std::vector<std::string> expected = Lines(text);
        for (std::string& line : expected)
            line = line.substr(0, line.find('\0'));

        std::vector<std::string> written;
        for (int n = 1; n <= result.PieceCount; ++n) {
            bool wellFormed = false;
            const std::vector<std::string> lines =
                PieceLines(ReadBytes(PiecePath(dir, n)), wellFormed);
            ASSERT_TRUE(wellFormed) << "piece " << n << " has bytes after its last CR LF";
            if (n > 1) {
                ASSERT_TRUE(!lines.empty() && lines[0].starts_with(Marker)) << "piece " << n;
            }
            for (std::size_t i = 1; i < lines.size(); ++i)
                ASSERT_FALSE(lines[i].starts_with(Marker)) << "piece " << n << " line " << i;
            written.insert(written.end(), lines.begin(), lines.end());
        }
        EXPECT_FALSE(Exists(PiecePath(dir, result.PieceCount + 1)));
        ASSERT_EQ(written, expected);
    }
}

} // namespace
