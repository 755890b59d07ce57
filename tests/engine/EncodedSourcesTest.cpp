// Sources in every encoding a Chinese reader meets: how each is told, and
// that a UTF-16, Big5 or marked source divides by the same rules as a UTF-8
// one, line end for line end, with its byte order mark on every piece.

#include "engine/CharsetConverter.h"
#include "engine/DivideFile.h"
#include "engine/SourceEncoding.h"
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

// The UTF-8 text in the encoding, as iconv writes it (no byte order mark).
std::string Encoded(const std::string& utf8, TSourceEncoding encoding) {
    return *ConvertWholeText(utf8, IconvName(encoding), "UTF-8");
}

// A novel in Traditional characters, which Big5 holds as well as the others:
// a title page, headings, an indented heading and prose that begins with 第.
const std::string Novel = "風起雲湧\n"
                          "作者：某人\n"
                          "\n"
                          "第一章 風起\n"
                          "　　那一年，風很大。\n"
                          "第二天，他走了。\n"
                          "第二章 再來\n"
                          "\r\n"
                          "　　他來了。上下不一\n"
                          "第三章 終\n"
                          "　　完。";

struct DetectionCase {
    const char* name;
    std::string sample;
    TSourceEncoding encoding;
    TEncodingReason reason;
    std::size_t markBytes;
};

void PrintTo(const DetectionCase& c, std::ostream* out) {
    *out << c.name;
}

class DetectSourceEncodingTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DetectSourceEncodingTest, TellsEncodingReasonAndMark) {
    const DetectionCase& c = GetParam();
    const TEncodingDetection found = DetectSourceEncoding(c.sample);
    EXPECT_EQ(found.Reason, c.reason);
    EXPECT_EQ(found.ByteOrderMarkBytes, c.markBytes);
    if (c.reason != TEncodingReason::Utf32) {
        EXPECT_EQ(found.Encoding, c.encoding);
    }
    EXPECT_EQ(found.Refused(), c.reason == TEncodingReason::Utf32);
}

const std::string Le = Encoded(Novel, TSourceEncoding::Utf16Le);
const std::string Be = Encoded(Novel, TSourceEncoding::Utf16Be);

INSTANTIATE_TEST_SUITE_P(
    Samples, DetectSourceEncodingTest,
    ::testing::Values(
        DetectionCase{"Utf8Mark", "\xEF\xBB\xBF" + Novel, TSourceEncoding::Utf8,
                      TEncodingReason::ByteOrderMark, 3},
        DetectionCase{"Utf16LeMark", "\xFF\xFE" + Le, TSourceEncoding::Utf16Le,
                      TEncodingReason::ByteOrderMark, 2},
        DetectionCase{"Utf16BeMark", "\xFE\xFF" + Be, TSourceEncoding::Utf16Be,
                      TEncodingReason::ByteOrderMark, 2},
        // UTF-32 LE's mark begins with UTF-16 LE's.
        DetectionCase{"Utf32LeMark", "\xFF\xFE\0\0a\0\0\0"s, TSourceEncoding::Utf8,
                      TEncodingReason::Utf32, 4},
        DetectionCase{"Utf32BeMark", "\0\0\xFE\xFF\0\0\0a"s, TSourceEncoding::Utf8,
                      TEncodingReason::Utf32, 4},
        DetectionCase{"Utf8", Novel, TSourceEncoding::Utf8, TEncodingReason::ValidUtf8, 0},
        DetectionCase{"Empty", "", TSourceEncoding::Utf8, TEncodingReason::ValidUtf8, 0},
        DetectionCase{"Utf16Le", Le, TSourceEncoding::Utf16Le, TEncodingReason::Utf16LineEnds, 0},
        DetectionCase{"Utf16Be", Be, TSourceEncoding::Utf16Be, TEncodingReason::Utf16LineEnds, 0},
        // An odd byte at the end, or a sample cut inside a character, does
        // not keep UTF-16 from being told.
        DetectionCase{"Utf16LeOddEnd", Le + "x", TSourceEncoding::Utf16Le,
                      TEncodingReason::Utf16LineEnds, 0},
        // 0A 00 at an odd offset: these are no UTF-16 line ends.
        DetectionCase{"MisalignedLineEnds", "\xB5\xDA\n\0\xB5\n\0\xDA"s, TSourceEncoding::Gb18030,
                      TEncodingReason::Doubt, 0},
        // Line ends at one alignment, but a lone low surrogate: no UTF-16.
        DetectionCase{"Utf16LoneSurrogate", "a\0\n\0\x00\xDC\n\0"s, TSourceEncoding::Gb18030,
                      TEncodingReason::Doubt, 0},
        DetectionCase{"Big5", Encoded(Novel, TSourceEncoding::Big5), TSourceEncoding::Big5,
                      TEncodingReason::Detector, 0},
        DetectionCase{"Gb18030",
                      Gb18030("书名：风起\n第一章 风起\n　　那一年，风很大。他走了，"
                              "她来了，我们都在这里等着你回来。\n"),
                      TSourceEncoding::Gb18030, TEncodingReason::Detector, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The names --encoding takes for the encodings a division reads itself.
TEST(SourceEncodingNamed, KnowsTheFiveAndTheirAliases) {
    const std::map<std::string, std::optional<TSourceEncoding>> names = {
        {"utf-8", TSourceEncoding::Utf8},
        {"GBK", TSourceEncoding::Gb18030},
        {"gb2312", TSourceEncoding::Gb18030},
        {"Big5", TSourceEncoding::Big5},
        {"BIG5-HKSCS", TSourceEncoding::Big5},
        {"cp950", TSourceEncoding::Big5},
        {"utf-16le", TSourceEncoding::Utf16Le},
        {"UTF-16BE", TSourceEncoding::Utf16Be},
        {"UTF-16", TSourceEncoding::Utf16Be},
        {"latin1", std::nullopt},
        {"UTF-32", std::nullopt},
        {"utf-16lex", std::nullopt},
    };
    for (const auto& [name, encoding] : names)
        EXPECT_EQ(SourceEncodingNamed(name), encoding) << name;
}

// In UTF-16 a marker's LF, 0x1A and NUL are code units: the bytes 0A, 1A and
// 00 inside other units are no fault.
TEST(MarkerFaultInUtf16, LooksAtCodeUnits) {
    const TSourceEncoding le = TSourceEncoding::Utf16Le;
    EXPECT_EQ(MarkerFault(Encoded("第", le), le), TMarkerFault::None);
    EXPECT_EQ(MarkerFault(Encoded("\\E", le), le), TMarkerFault::None);
    EXPECT_EQ(MarkerFault(Encoded("上业", le), le), TMarkerFault::None); // 0A 4E, 1A 4E
    EXPECT_EQ(MarkerFault(Encoded("a\nb", le), le), TMarkerFault::HoldsLineEnd);
    EXPECT_EQ(MarkerFault(Encoded("a\x1A", le), le), TMarkerFault::HoldsEndOfText);
    EXPECT_EQ(MarkerFault("a\0\0\0"s, le), TMarkerFault::HoldsNul);
    EXPECT_EQ(MarkerFault("", le), TMarkerFault::Empty);
    const TSourceEncoding be = TSourceEncoding::Utf16Be;
    EXPECT_EQ(MarkerFault(Encoded("上", be), be), TMarkerFault::None);
    EXPECT_EQ(MarkerFault(Encoded("a\n", be), be), TMarkerFault::HoldsLineEnd);
}

// How a source is stored: its encoding, and whether it begins with a mark.
struct StoredAs {
    const char* name;
    TSourceEncoding encoding;
    bool marked;
};

struct WayOfDividing {
    const char* name;
    TPieceWay way;
    std::string markerOrPattern; // UTF-8
    std::vector<std::string> firstLines;
};

class EncodedSourceDivision : public ::testing::TestWithParam<std::tuple<StoredAs, WayOfDividing>> {
};

// The pieces begin where the way says, each with the source's mark, and put
// together without their marks they are the source's text with every line
// ended by CR LF in its encoding.
TEST_P(EncodedSourceDivision, PiecesAreTheSourceLineEndForLineEnd) {
    const auto& [stored, way] = GetParam();
    const std::string mark(stored.marked ? ByteOrderMark(stored.encoding) : "");
    TempDir dir;
    WriteBytes(dir / "source", mark + Encoded(Novel, stored.encoding));
    const std::string encodedMarker = Encoded(way.markerOrPattern, stored.encoding);
    const TDivisionResult result = DivideFile({
        .SourcePath = dir / "source",
        .TargetBase = dir / "p",
        .Rule = {.Way = way.way,
                 .Marker = way.way == TPieceWay::Marker ? encodedMarker : "",
                 .Pattern = way.way == TPieceWay::Pattern ? way.markerOrPattern : "",
                 .Encoding = stored.encoding},
        .SourceByteOrderMarkBytes = mark.size(),
    });
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    EXPECT_FALSE(result.OddFinalByte);
    ASSERT_EQ(result.PieceCount, static_cast<std::int64_t>(way.firstLines.size()));
    std::string together;
    for (std::int64_t n = 1; n <= result.PieceCount; ++n) {
        std::string name = "p";
        name += std::to_string(n);
        const std::string piece = ReadBytes(dir / name);
        ASSERT_TRUE(piece.starts_with(mark)) << n;
        const std::string text = piece.substr(mark.size());
        EXPECT_TRUE(text.starts_with(Encoded(way.firstLines[n - 1] + "\r\n", stored.encoding)))
            << n;
        together += text;
    }
    // Every line ends in CR LF, the source's own CR LF as one line end.
    std::string expected;
    for (std::size_t at = 0; at < Novel.size(); ++at) {
        if (Novel[at] == '\n' && (at == 0 || Novel[at - 1] != '\r'))
            expected += '\r';
        expected += Novel[at];
    }
    expected += "\r\n";
    EXPECT_EQ(together, Encoded(expected, stored.encoding));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, EncodedSourceDivision,
    ::testing::Combine(
        ::testing::Values(StoredAs{"Utf16LeMarked", TSourceEncoding::Utf16Le, true},
                          StoredAs{"Utf16Le", TSourceEncoding::Utf16Le, false},
                          StoredAs{"Utf16BeMarked", TSourceEncoding::Utf16Be, true},
                          StoredAs{"Utf16Be", TSourceEncoding::Utf16Be, false},
                          StoredAs{"Big5", TSourceEncoding::Big5, false},
                          StoredAs{"Utf8Marked", TSourceEncoding::Utf8, true},
                          StoredAs{"Gb18030", TSourceEncoding::Gb18030, false}),
        ::testing::Values(WayOfDividing{"Marker",
                                        TPieceWay::Marker,
                                        "第",
                                        {"風起雲湧", "第一章 風起", "第二天，他走了。",
                                         "第二章 再來", "第三章 終"}},
                          WayOfDividing{"Chapters",
                                        TPieceWay::Chapters,
                                        "",
                                        {"風起雲湧", "第一章 風起", "第二章 再來", "第三章 終"}},
                          WayOfDividing{"Pattern",
                                        TPieceWay::Pattern,
                                        "^\\s*第.章",
                                        {"風起雲湧", "第一章 風起", "第二章 再來", "第三章 終"}})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

struct Utf16TextCase {
    const char* name;
    std::string source; // UTF-16LE bytes
    std::map<std::string, std::string> pieces;
    bool oddFinalByte;
};

void PrintTo(const Utf16TextCase& c, std::ostream* out) {
    *out << c.name;
}

std::string LeText(const std::string& utf8) {
    return Encoded(utf8, TSourceEncoding::Utf16Le);
}

class Utf16Text : public ::testing::TestWithParam<Utf16TextCase> {};

// What a UTF-16 text is: its code units, not its bytes, end lines and text.
TEST_P(Utf16Text, EndsLinesAndTextOnCodeUnits) {
    const Utf16TextCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "source", c.source);
    const TDivisionResult result =
        DivideFile({.SourcePath = dir / "source",
                    .TargetBase = dir / "p",
                    .Rule = {.Marker = LeText("第"), .Encoding = TSourceEncoding::Utf16Le}});
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    EXPECT_EQ(result.OddFinalByte, c.oddFinalByte);
    EXPECT_EQ(FilesIn(dir.Path(), "source"), c.pieces);
}

const std::string LongLine(3 * FileBlockSize + 5, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16Text,
    ::testing::Values(
        // The book: 0A bytes followed by 00 are line ends only at a
        // code unit's place; 上 (0A 4E) and 一 (00 4E) are text.
        Utf16TextCase{"ZeroBytesAreNoEndOfText",
                      LeText("上一\n第一章\n一上\n"),
                      {{"p1", LeText("上一\r\n")}, {"p2", LeText("第一章\r\n一上\r\n")}},
                      false},
        Utf16TextCase{"EndOfTextUnit",
                      LeText("a\n第b\x1A\nc\n") + LeText("业"),
                      {{"p1", LeText("a\r\n")}, {"p2", LeText("第b\r\n")}},
                      false},
        // 业 is 1A 4E: a 0x1A byte, not U+001A.
        Utf16TextCase{"EndOfTextByteInAUnit",
                      LeText("业\n第\n"),
                      {{"p1", LeText("业\r\n")}, {"p2", LeText("第\r\n")}},
                      false},
        Utf16TextCase{"NulUnitEndsTheLineText",
                      LeText("a") + "\0\0"s + LeText("b\n第\n"),
                      {{"p1", LeText("a\r\n")}, {"p2", LeText("第\r\n")}},
                      false},
        Utf16TextCase{"LoneCrStays",
                      LeText("a\rb\r\n第\r"),
                      {{"p1", LeText("a\rb\r\n")}, {"p2", LeText("第\r\r\n")}},
                      false},
        Utf16TextCase{"OddFinalByteKeptAfterTheLastLine",
                      LeText("a\n第b") + "\x41",
                      {{"p1", LeText("a\r\n")}, {"p2", LeText("第b\r\n") + "\x41"}},
                      true},
        Utf16TextCase{"LongLinesCrossBlocks",
                      LeText(LongLine + "\n第" + LongLine + "\r\n"),
                      {{"p1", LeText(LongLine + "\r\n")}, {"p2", LeText("第" + LongLine + "\r\n")}},
                      false},
        // A CR LF whose LF is the first unit of the next block.
        Utf16TextCase{"CrLfAcrossABlockEnd",
                      LeText(std::string(FileBlockSize / 2 - 1, 'y') + "\r\n第\n"),
                      {{"p1", LeText(std::string(FileBlockSize / 2 - 1, 'y') + "\r\n")},
                       {"p2", LeText("第\r\n")}},
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

// A dry run tells the sizes the pieces get, marks and UTF-16 line ends counted.
TEST(EncodedSourceDryRun, SizesCountMarkAndLineEnds) {
    TempDir dir;
    WriteBytes(dir / "source", "\xFF\xFE" + LeText("a\n第b\n"));
    std::vector<std::uint64_t> sizes;
    const TDivisionResult result = DivideFile({
        .SourcePath = dir / "source",
        .TargetBase = dir / "p",
        .Rule = {.Marker = LeText("第"), .Encoding = TSourceEncoding::Utf16Le},
        .PieceClosed = [&](const std::string&, std::uint64_t bytes) { sizes.push_back(bytes); },
        .DryRun = true,
        .SourceByteOrderMarkBytes = 2,
    });
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{2 + 2 + 4, 2 + 4 + 4}));
}

} // namespace

namespace {

struct OutputCase {
    const char* name;
    std::string source; // bytes
    TSourceEncoding encoding;
    std::size_t markBytes;
    std::string output; // the OutputEncoding
    std::map<std::string, std::string> pieces;
    TDivisionStatus status;
    std::int64_t lineNumber;      // with CharacterNotConverted
    std::string unconvertedBytes; // with CharacterNotConverted
};

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

class OutputEncoding : public ::testing::TestWithParam<OutputCase> {};

// Pieces written in another encoding: each line converted, ended by CR LF in
// it, UTF-16 with its mark; a character that does not convert stops the job
// with the pieces holding the whole lines before it.
TEST_P(OutputEncoding, ConvertsLineByLine) {
    const OutputCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "source", c.source);
    TDivisionRequest request;
    request.SourcePath = dir / "source";
    request.TargetBase = dir / "p";
    request.Rule.Marker = Encoded("第", c.encoding);
    request.Rule.Encoding = c.encoding;
    request.SourceByteOrderMarkBytes = c.markBytes;
    request.OutputEncoding = c.output;
    const TDivisionResult result = DivideFile(request);
    EXPECT_EQ(result.Status, c.status);
    if (c.status == TDivisionStatus::CharacterNotConverted) {
        EXPECT_EQ(result.LineNumber, c.lineNumber);
        EXPECT_TRUE(std::string_view(result.UnconvertedBytes).starts_with(c.unconvertedBytes))
            << result.UnconvertedBytes;
    }
    EXPECT_EQ(result.PieceCount, static_cast<std::int64_t>(c.pieces.size()));
    EXPECT_EQ(FilesIn(dir.Path(), "source"), c.pieces);
}

// A line of 2-byte characters after one ASCII byte, so that block ends cut
// characters, longer than three blocks.
const std::string WideLine = "a" + [] {
    std::string line;
    while (line.size() < 3 * FileBlockSize)
        line += "風雲";
    return line;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputEncoding,
    ::testing::Values(OutputCase{"Gb18030ToUtf8",
                                 Gb18030("序\n第一章 风起\r\n正文\n"),
                                 TSourceEncoding::Gb18030,
                                 0,
                                 "UTF-8",
                                 {{"p1", "序\r\n"}, {"p2", "第一章 风起\r\n正文\r\n"}},
                                 TDivisionStatus::Completed,
                                 0,
                                 ""},
                      OutputCase{"Big5ToUtf8",
                                 Encoded("序a\n第一章 風起\n", TSourceEncoding::Big5),
                                 TSourceEncoding::Big5,
                                 0,
                                 "UTF-8",
                                 {{"p1", "序a\r\n"}, {"p2", "第一章 風起\r\n"}},
                                 TDivisionStatus::Completed,
                                 0,
                                 ""},
                      // 𠀀 takes four bytes in GB18030, which iconv converts.
                      OutputCase{"Gb18030FourByteCharacterToUtf8",
                                 Gb18030("序\n第𠀀章\n"),
                                 TSourceEncoding::Gb18030,
                                 0,
                                 "UTF-8",
                                 {{"p1", "序\r\n"}, {"p2", "第𠀀章\r\n"}},
                                 TDivisionStatus::Completed,
                                 0,
                                 ""},
                      OutputCase{"MarkedUtf16ToGb18030WithoutMark",
                                 "\xFF\xFE" + Encoded("序\n第一章\n", TSourceEncoding::Utf16Le),
                                 TSourceEncoding::Utf16Le,
                                 2,
                                 "GBK",
                                 {{"p1", Gb18030("序\r\n")}, {"p2", Gb18030("第一章\r\n")}},
                                 TDivisionStatus::Completed,
                                 0,
                                 ""},
                      OutputCase{
                          "MarkedUtf8ToUtf16WithMark",
                          "\xEF\xBB\xBF序\n第一章\n",
                          TSourceEncoding::Utf8,
                          3,
                          "UTF-16LE",
                          {{"p1", "\xFF\xFE" + Encoded("序\r\n", TSourceEncoding::Utf16Le)},
                           {"p2", "\xFF\xFE" + Encoded("第一章\r\n", TSourceEncoding::Utf16Le)}},
                          TDivisionStatus::Completed,
                          0,
                          ""},
                      OutputCase{"Utf8ToUtf16BigEndian",
                                 "序\n第\n",
                                 TSourceEncoding::Utf8,
                                 0,
                                 "UTF-16BE",
                                 {{"p1", "\xFE\xFF" + Encoded("序\r\n", TSourceEncoding::Utf16Be)},
                                  {"p2", "\xFE\xFF" + Encoded("第\r\n", TSourceEncoding::Utf16Be)}},
                                 TDivisionStatus::Completed,
                                 0,
                                 ""},
                      OutputCase{"LongLinesCutInsideCharacters",
                                 Gb18030("序\n第" + WideLine + "\n"),
                                 TSourceEncoding::Gb18030,
                                 0,
                                 "UTF-8",
                                 {{"p1", "序\r\n"}, {"p2", "第" + WideLine + "\r\n"}},
                                 TDivisionStatus::Completed,
                                 0,
                                 ""},
                      // 风 is Simplified: Big5 cannot hold it. The piece it would begin
                      // is removed.
                      OutputCase{"CharacterBig5CannotHold",
                                 "序\n第一章 風起\n第二章 风起\n正文\n",
                                 TSourceEncoding::Utf8,
                                 0,
                                 "BIG5",
                                 {{"p1", Encoded("序\r\n", TSourceEncoding::Big5)},
                                  {"p2", Encoded("第一章 風起\r\n", TSourceEncoding::Big5)}},
                                 TDivisionStatus::CharacterNotConverted,
                                 2,
                                 "风"},
                      OutputCase{"CharacterCannotBeHeldInsideAPiece",
                                 "第一章\n一\n二风\n",
                                 TSourceEncoding::Utf8,
                                 0,
                                 "BIG5",
                                 {{"p1", Encoded("第一章\r\n一\r\n", TSourceEncoding::Big5)}},
                                 TDivisionStatus::CharacterNotConverted,
                                 2,
                                 "风"},
                      // Past its first blocks, which were written already: the file is
                      // cut back to the line before it.
                      OutputCase{"CharacterCannotBeHeldInALongLine",
                                 "第\n" + WideLine + "风\n",
                                 TSourceEncoding::Utf8,
                                 0,
                                 "BIG5",
                                 {{"p1", Encoded("第\r\n", TSourceEncoding::Big5)}},
                                 TDivisionStatus::CharacterNotConverted,
                                 1,
                                 "风"},
                      OutputCase{"SourceBytesThatDoNotDecode",
                                 Gb18030("第一\n") + "\xFF\xFE\n" + Gb18030("第二\n"),
                                 TSourceEncoding::Gb18030,
                                 0,
                                 "UTF-8",
                                 {{"p1", "第一\r\n"}},
                                 TDivisionStatus::CharacterNotConverted,
                                 1,
                                 "\xFF"},
                      OutputCase{"CharacterCutByTheLineEnd",
                                 Gb18030("第一\n") + "a\x81\n",
                                 TSourceEncoding::Gb18030,
                                 0,
                                 "UTF-8",
                                 {{"p1", "第一\r\n"}},
                                 TDivisionStatus::CharacterNotConverted,
                                 1,
                                 "\x81"},
                      OutputCase{"OddFinalByteDoesNotConvert",
                                 Encoded("第\n", TSourceEncoding::Utf16Le) + "x",
                                 TSourceEncoding::Utf16Le,
                                 0,
                                 "UTF-8",
                                 {{"p1", "第\r\n"}},
                                 TDivisionStatus::CharacterNotConverted,
                                 1,
                                 "x"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The first lines of the pieces a division by chapters makes, as PieceFound
// reports them.
std::vector<std::int64_t> ChapterStarts(const std::string& source, TSourceEncoding encoding) {
    TempDir dir;
    WriteBytes(dir / "source", source);
    std::vector<std::int64_t> starts;
    TDivisionRequest request;
    request.SourcePath = dir / "source";
    request.TargetBase = dir / "p";
    request.Rule.Way = TPieceWay::Chapters;
    request.Rule.Encoding = encoding;
    request.DryRun = true;
    request.PieceFound = [&](const TPieceFound& piece) { starts.push_back(piece.FirstLine); };
    EXPECT_EQ(DivideFile(request).Status, TDivisionStatus::Completed);
    return starts;
}

// The book's first look reads a UTF-16 book in blocks as UTF-8: lines that
// cross its blocks, characters of two code units cut by them, a site's mark
// before every heading and the end of the text find the same chapters as in
// the book's UTF-8.
TEST(EncodedSourceChapters, Utf16BookCutsWhereItsUtf8Cuts) {
    std::string longLine;
    while (longLine.size() < 200 * 1024)
        longLine += "風雲😀a"; // 😀 is a surrogate pair in UTF-16
    std::string book = "書名\n" + longLine + "\n";
    for (int chapter = 1; chapter <= 6; ++chapter) {
        const std::string numeral[] = {"一", "二", "三", "四", "五", "六"};
        book += "《》 第" + numeral[chapter - 1] + "章 風起\n　　正文。\n";
        book += longLine.substr(0, 11 * (6400 + chapter)) + "\n"; // whole characters
        book += "第二天，他走了。\n";
    }
    book += "\x1A第九章 不在\n";
    const std::vector<std::int64_t> utf8 = ChapterStarts(book, TSourceEncoding::Utf8);
    EXPECT_EQ(utf8, (std::vector<std::int64_t>{1, 3, 7, 11, 15, 19, 23}));
    for (const TSourceEncoding wide : {TSourceEncoding::Utf16Le, TSourceEncoding::Utf16Be})
        EXPECT_EQ(ChapterStarts(Encoded(book, wide), wide), utf8);
}

} // namespace
