// Random sources read by the text model: the lines it marks as beginning a
// piece are those where the division's dry run begins one, offset for
// offset; and a text in UTF-16 has the same lines as in UTF-8.

#include "engine/BookSurvey.h"
#include "engine/DivideFile.h"
#include "engine/TextPieceStarts.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tarnu;
using namespace tarnu::testing;

namespace {

// The pieces of text the sources are made of, as UTF-8. Chapter headings and
// the marker come often, so that every way finds pieces.
const std::vector<std::string> Words = {
    "第一章 开始", "第二章", "第三回", "第1卷", "序言", "正文，他说。", "天地玄黄", "abc",
    " ",           "\u3000", "😀",      "€",     "第",   "章",           "x",        "——",
};

// A source of lines drawn from the words, with NUL, lone CR, CR LF, LF, now
// and then a 0x1A, and lines longer than the model reads at once (a head of
// 64 KiB for a pattern); in UTF-8, or in GB18030 when the seed is odd.
struct TRandomSource {
    std::string Utf8;
    TSourceEncoding Encoding;
    std::string Bytes; // in the encoding
};

std::string RandomUtf8Text(std::mt19937& random) {
    std::uniform_int_distribution<int> lineCount(0, 150);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<std::size_t> word(0, Words.size() - 1);
    std::string text;
    const int lines = lineCount(random);
    for (int line = 0; line < lines; ++line) {
        const int kind = percent(random);
        const std::size_t length = kind < 3 ? 70000 : kind < 10 ? 2000 : percent(random) / 3;
        std::string bytes;
        while (bytes.size() < length) {
            const int what = percent(random);
            if (what < 90)
                bytes += Words[word(random)];
            else if (what < 95)
                bytes += '\r';
            else if (what < 99)
                bytes += '\0';
            else if (percent(random) < 20)
                bytes += '\x1A';
        }
        text += bytes;
        if (line + 1 < lines || percent(random) < 70)
            text += percent(random) < 50 ? "\r\n" : "\n";
    }
    return text;
}

// The text in GB18030, each piece between control bytes encoded alone.
std::string InGb18030(const std::string& utf8) {
    std::string bytes;
    std::size_t start = 0;
    const auto flush = [&](std::size_t end) {
        if (end > start)
            bytes += *EncodeUtf8Text(utf8.substr(start, end - start), TSourceEncoding::Gb18030);
    };
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) < 0x20) {
            flush(i);
            bytes += utf8[i];
            start = i + 1;
        }
    }
    flush(utf8.size());
    return bytes;
}

// A source written to a file and opened as a text model.
class TModelSource {
public:
    TModelSource(const TempDir& dir, const std::string& name, const std::string& bytes,
                 TSourceEncoding encoding)
        : path_(dir / name) {
        WriteBytes(path_, bytes);
        descriptor_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        model_ = std::make_unique<TTextModel>(descriptor_, encoding);
    }
    ~TModelSource() { ::close(descriptor_); }
    const TTextModel& Model() const { return *model_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int descriptor_ = -1;
    std::unique_ptr<TTextModel> model_;
};

// Where the dry run begins its pieces.
std::vector<std::int64_t> DryRunStarts(const std::string& path, const TPieceRule& rule) {
    std::vector<std::int64_t> starts;
    const TDivisionResult result = DivideFile({
        .SourcePath = path,
        .TargetBase = {},
        .Rule = rule,
        .DryRun = true,
        .NamePieces = false,
        .PieceFound =
            [&starts](const TPieceFound& piece) {
                starts.push_back(static_cast<std::int64_t>(piece.FirstLineOffset));
            },
    });
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    return starts;
}

struct TWay {
    const char* Name;
    TPieceWay Way;
};

const TWay Ways[] = {
    {"marker", TPieceWay::Marker},
    {"chapters", TPieceWay::Chapters},
    {"pattern", TPieceWay::Pattern},
};

class PieceStartsProperty : public ::testing::TestWithParam<TWay> {};

TEST_P(PieceStartsProperty, ModelMarksTheDryRunsStarts) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const std::string utf8 = RandomUtf8Text(random);
        const TSourceEncoding encoding =
            seed % 2 == 0 ? TSourceEncoding::Utf8 : TSourceEncoding::Gb18030;
        TempDir dir;
        const TModelSource source(
            dir, "source", encoding == TSourceEncoding::Utf8 ? utf8 : InGb18030(utf8), encoding);
        const TPieceRule rule{.Way = GetParam().Way,
                              .Marker = MarkerBytes("第", encoding),
                              .Pattern = "^$|^(第.{1,3}章|序言)",
                              .Encoding = encoding};
        const TBookHeadings book = rule.Way == TPieceWay::Chapters
                                       ? SurveyBook(source.Path().c_str(), encoding, nullptr)
                                       : TBookHeadings{};
        const std::vector<std::int64_t> dryRun = DryRunStarts(source.Path(), rule);
        ASSERT_EQ(PieceStartOffsets(source.Model(), rule, book), dryRun);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, PieceStartsProperty, ::testing::ValuesIn(Ways),
                         [](const auto& info) { return std::string(info.param.Name); });

// The text in UTF-16, and where each byte of its UTF-8 form lands there.
struct TUtf16Text {
    std::string Bytes;
    std::vector<std::int64_t> FromUtf8; // offset in UTF-16 of each UTF-8 offset, and of its end
};

TUtf16Text InUtf16(const std::string& utf8, TSourceEncoding encoding) {
    TUtf16Text text;
    const auto put = [&](char16_t unit) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        text.Bytes +=
            encoding == TSourceEncoding::Utf16Le ? std::string{low, high} : std::string{high, low};
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data()) + i;
        const auto length = static_cast<std::size_t>(Utf8SequenceLength(bytes, utf8.size() - i));
        char32_t code = length == 1 ? bytes[0] : bytes[0] & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            code = code << 6 | (bytes[k] & 0x3F);
        for (std::size_t k = 0; k < length; ++k)
            text.FromUtf8.push_back(static_cast<std::int64_t>(text.Bytes.size()));
        if (code >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(code));
        }
        i += length;
    }
    text.FromUtf8.push_back(static_cast<std::int64_t>(text.Bytes.size()));
    return text;
}

// The UTF-16 bytes of the UTF-8 text, which is no more than ASCII and the words.
std::string Utf16Of(const std::string& utf8, TSourceEncoding encoding) {
    return InUtf16(utf8, encoding).Bytes;
}

class Utf16LinesProperty : public ::testing::TestWithParam<TSourceEncoding> {};

// Each line the UTF-8 text has (which the dry run bears out above), the
// UTF-16 text has at the same place: start, end, next line, text and decoded
// text, and it begins a piece under a marker where the UTF-8 line does.
TEST_P(Utf16LinesProperty, SameLinesAsInUtf8) {
    const TSourceEncoding encoding = GetParam();
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const std::string utf8 = RandomUtf8Text(random);
        const TUtf16Text utf16 = InUtf16(utf8, encoding);
        TempDir dir;
        const TModelSource eight(dir, "utf8", utf8, TSourceEncoding::Utf8);
        const TModelSource sixteen(dir, "utf16", utf16.Bytes, encoding);
        const TTextModel& from = eight.Model();
        const TTextModel& to = sixteen.Model();
        const auto at = [&utf16](std::int64_t offset) {
            return offset < 0 ? -1 : utf16.FromUtf8[static_cast<std::size_t>(offset)];
        };
        for (std::int64_t line = 0; line >= 0;) {
            ASSERT_TRUE(to.IsLineStart(at(line))) << line;
            const TTextLineEnd end = from.LineEndOf(line);
            const TTextLineEnd mapped = to.LineEndOf(at(line));
            ASSERT_EQ(mapped.End, at(end.End)) << line;
            ASSERT_EQ(mapped.Next, at(end.Next)) << line;
            if (end.Next >= 0) {
                ASSERT_EQ(to.LineEndLengthBefore(at(end.Next)), at(end.Next) - at(end.End));
            }
            const TTextLineHead head = from.LineHead(line, 100000);
            const TTextLineHead head16 = to.LineHead(at(line), 200000);
            ASSERT_EQ(head16.Bytes, Utf16Of(head.Bytes, encoding)) << line;
            ASSERT_EQ(to.Decode(at(line), mapped.End, true).Text,
                      from.Decode(line, end.End, true).Text)
                << line;
            line = end.Next;
        }
        std::vector<std::int64_t> expected;
        for (const std::int64_t start : PieceStartOffsets(from, {.Marker = "第"}))
            expected.push_back(at(start));
        EXPECT_EQ(PieceStartOffsets(to, {.Marker = Utf16Of("第", encoding), .Encoding = encoding}),
                  expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, Utf16LinesProperty,
                         ::testing::Values(TSourceEncoding::Utf16Le, TSourceEncoding::Utf16Be),
                         [](const auto& info) {
                             return info.param == TSourceEncoding::Utf16Le ? "LE" : "BE";
                         });

} // namespace
