// The text model's answers on small sources: lines, their texts, characters
// and decoding, in a byte encoding and in UTF-16 of either order.

#include "engine/TextModel.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tarnu;
using namespace tarnu::testing;

namespace {

// A source written to a file and opened as a text model.
class TOpenText {
public:
    // Creates the directory first, since `dir_` is declared before the other members, then writes
    // the bytes, opens them read-only and hands that descriptor to the model. The directory is
    // torn down last, after the model and the descriptor.
    TOpenText(const std::string& bytes, TSourceEncoding encoding) {
        WriteBytes(dir_ / "source.txt", bytes);
        descriptor_ = ::open((dir_ / "source.txt").c_str(), O_RDONLY | O_CLOEXEC);
        model_ = std::make_unique<TTextModel>(descriptor_, encoding);
    }
    ~TOpenText() { ::close(descriptor_); }
    // Only const access is given, so the tests reach just the model's const members.
    const TTextModel& operator*() const { return *model_; }
    const TTextModel* operator->() const { return model_.get(); }

private:
    TempDir dir_;
    int descriptor_ = -1;
    std::unique_ptr<TTextModel> model_;
};

// The ASCII text as a source in the encoding: its bytes, or each character a
// UTF-16 code unit.
std::string InEncoding(std::string_view ascii, TSourceEncoding encoding) {
    // Input is ASCII only, so in a one-byte unit encoding the bytes stay as they are; in UTF-16
    // each character becomes one unit, e.g. "ab" gives "a\0b\0" little-endian and "\0a\0b"
    // big-endian.
    if (CodeUnitBytes(encoding) == 1)
        return std::string(ascii);
    std::string bytes;
    for (const char c : ascii) {
        if (encoding == TSourceEncoding::Utf16Le)
            bytes += {c, '\0'};
        else
            bytes += {'\0', c};
    }
    return bytes;
}

// The encodings in which each ASCII character is one code unit; every lines, head and reach case
// runs in each of them.
const TSourceEncoding UnitEncodings[] = {TSourceEncoding::Utf8, TSourceEncoding::Utf16Le,
                                         TSourceEncoding::Utf16Be};

std::string EncodingName(TSourceEncoding encoding) {
    // Hyphens are erased because a parameterized test name may hold only letters, digits and
    // underscores.
    std::string name = IconvName(encoding);
    std::erase(name, '-');
    return name;
}

// A test's name: its case's, and the encoding's when it runs in several.
template <class Case> std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.Name;
}

// Names a case crossed with an encoding as the case's name, an underscore and the encoding's name.
template <class Case>
std::string
CaseAndEncoding(const ::testing::TestParamInfo<std::tuple<Case, TSourceEncoding>>& info) {
    return std::string(std::get<0>(info.param).Name) + "_" + EncodingName(std::get<1>(info.param));
}

// One line of a source, in code units from the source's start.
struct TLine {
    // All offsets are in code units; the test multiplies them by UnitBytes to get bytes.
    std::int64_t Start;
    std::int64_t End;  // its line end, or the file's end
    std::int64_t Next; // -1: the file ends on it
    std::string Text;  // as the division sees it
};

struct TLinesCase {
    const char* Name;
    std::string Source; // ASCII, one code unit a character
    std::vector<TLine> Lines;
};

// In the first case the lone CR at 6 stays text, so "c\rd" ends at the CRLF at 8 and the next line
// starts at 10. The NUL case passes length 9 because a C string would stop at the NUL. A NUL or
// 0x1A cuts only the line's text: its End still stays at the line end, and the lines after it are
// still found.
const TLinesCase LinesCases[] = {
    {"crlf_lf_and_lone_cr",
     "a\r\nb\nc\rd\r\n\r\n",
     {{0, 1, 3, "a"}, {3, 4, 5, "b"}, {5, 8, 10, "c\rd"}, {10, 10, 12, ""}}},
    {"nul_ends_the_text", {"ab\0cd\r\nef", 9}, {{0, 5, 7, "ab"}, {7, 9, -1, "ef"}}},
    {"end_of_text_ends_the_text",
     "ab\x1A"
     "cd\nef",
     {{0, 5, 6, "ab"}, {6, 8, -1, "ef"}}},
    {"cr_before_crlf_stays", "a\r\r\nb", {{0, 2, 4, "a\r"}, {4, 5, -1, "b"}}},
    {"cr_at_the_end_stays", "a\r", {{0, 2, -1, "a\r"}}},
    {"cr_before_nul_stays", {"a\r\0b\n", 5}, {{0, 4, 5, "a\r"}}},
    {"nul_before_crlf", {"a\0\r\nb", 5}, {{0, 2, 4, "a"}, {4, 5, -1, "b"}}},
};

class LinesTest : public ::testing::TestWithParam<std::tuple<TLinesCase, TSourceEncoding>> {};

// Every unit of a line, read with the whole file as reach, must answer with that line's start and
// end, and only the start itself counts as a line start.
TEST_P(LinesTest, EveryPlaceKnowsItsLine) {
    const auto& [lines, encoding] = GetParam();
    const TOpenText text(InEncoding(lines.Source, encoding), encoding);
    const std::int64_t unit = text->UnitBytes();
    const std::int64_t size = static_cast<std::int64_t>(lines.Source.size()) * unit;
    for (const TLine& line : lines.Lines) {
        SCOPED_TRACE(line.Start);
        // Next keeps -1 when no line follows, since -1 times the unit size would not stay -1 in
        // UTF-16.
        const TTextLineEnd expected{line.End * unit, line.Next < 0 ? -1 : line.Next * unit};
        // The max makes an empty line, whose End equals its Start, still check its one place.
        for (std::int64_t at = line.Start; at < std::max(line.End, line.Start + 1); ++at) {
            EXPECT_EQ(text->IsLineStart(at * unit), at == line.Start);
            const TTextLineEnd end = text->LineEndWithin(at * unit, size);
            EXPECT_EQ(end.End, expected.End);
            EXPECT_EQ(end.Next, expected.Next);
            EXPECT_EQ(text->LineStartWithin(at * unit, size), line.Start * unit);
        }
        if (line.Next >= 0) {
            // The line end's length is the gap from End to Next: 2 units for a CRLF, 1 for an LF.
            EXPECT_EQ(text->LineEndLengthBefore(line.Next * unit), (line.Next - line.End) * unit);
        }
        // A 100-byte head holds the whole of each of these short lines, even at 2 bytes a unit, so
        // GoesOn must be false.
        const TTextLineHead head = text->LineHead(line.Start * unit, 100);
        EXPECT_EQ(head.Bytes, InEncoding(line.Text, encoding));
        EXPECT_FALSE(head.GoesOn);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, LinesTest,
                         ::testing::Combine(::testing::ValuesIn(LinesCases),
                                            ::testing::ValuesIn(UnitEncodings)),
                         CaseAndEncoding<TLinesCase>);

// How much of a line's text a head holds, and whether it says there is more.
struct THeadCase {
    const char* Name;
    std::string Source;
    std::size_t HeadUnits;
    std::string Head;
    bool GoesOn;
};

// GoesOn tells whether the line's text goes past the head. A CR right after the head is part of a
// CRLF in one case, and there GoesOn is false. It is text before "d" in the other, and there
// GoesOn is true. A NUL or 0x1A right after the head ends the text, so nothing goes on.
const THeadCase HeadCases[] = {
    {"exactly_the_text", "abcdef\r\nx", 6, "abcdef", false},
    {"shorter_than_the_text", "abcdef\r\nx", 5, "abcde", true},
    {"cr_of_crlf_just_past_the_head", "abc\r\n", 3, "abc", false},
    {"lone_cr_just_past_the_head", "abc\rd\n", 3, "abc", true},
    {"lone_cr_in_the_head", "abc\rd\n", 4, "abc\r", true},
    {"the_file_ends_the_text", "abc", 3, "abc", false},
    {"the_file_ends_a_longer_text", "abcd", 3, "abc", true},
    {"nul_just_past_the_head", {"abc\0def\n", 8}, 3, "abc", false},
    {"end_of_text_just_past_the_head",
     "abc\x1A"
     "def",
     3, "abc", false},
};

class LineHeadTest : public ::testing::TestWithParam<std::tuple<THeadCase, TSourceEncoding>> {};

TEST_P(LineHeadTest, HoldsTheTextAsTheDivisionSeesIt) {
    const auto& [head, encoding] = GetParam();
    const TOpenText text(InEncoding(head.Source, encoding), encoding);
    // The head's size is passed in bytes, so the unit count is scaled by UnitBytes.
    const TTextLineHead got =
        text->LineHead(0, head.HeadUnits * static_cast<std::size_t>(text->UnitBytes()));
    EXPECT_EQ(got.Bytes, InEncoding(head.Head, encoding));
    EXPECT_EQ(got.GoesOn, head.GoesOn);
}

INSTANTIATE_TEST_SUITE_P(Heads, LineHeadTest,
                         ::testing::Combine(::testing::ValuesIn(HeadCases),
                                            ::testing::ValuesIn(UnitEncodings)),
                         CaseAndEncoding<THeadCase>);

// Where a line's end and start are found within a reach, in code units.
struct TReachCase {
    const char* Name;
    std::string Source;
    std::int64_t Offset;
    std::int64_t Reach;
    std::int64_t End; // LineEndWithin
    std::int64_t Next;
    std::int64_t Start; // LineStartWithin
};

// The reach counts units from Offset forward for the end and back for the start. In lf_within the
// LF at 3 is inside [0,4); with reach 3 it is not, so both ends come back -1. A CR of a CRLF
// inside the reach is enough even when its LF lies past it (End 2, Next 4). Back from 8, reach 5
// sees the LF at 3 and gives start 4; reach 4 stops short of it and gives -1. The file's start
// counts as a line start when the reach gets to it (7 back from 7).
const TReachCase ReachCases[] = {
    {"lf_within", "abc\ndefgh", 0, 4, 3, 4, 0},
    {"lf_just_past", "abc\ndefgh", 0, 3, -1, -1, 0},
    {"lf_beyond", "abc\ndefgh", 0, 2, -1, -1, 0},
    {"cr_of_crlf_last_in_reach", "ab\r\ncd", 0, 3, 2, 4, 0},
    {"crlf_beyond", "abc\r\nd", 0, 2, -1, -1, 0},
    {"the_file_ends_within", "abcdefgh", 6, 4, 8, -1, -1},
    {"line_start_within", "abc\ndefgh", 8, 5, 9, -1, 4},
    {"line_start_beyond", "abc\ndefgh", 8, 4, 9, -1, -1},
    {"line_start_at_the_file_start", "abcdefgh", 7, 7, 8, -1, 0},
};

class ReachTest : public ::testing::TestWithParam<std::tuple<TReachCase, TSourceEncoding>> {};

TEST_P(ReachTest, LooksNoFurtherThanAsked) {
    const auto& [reach, encoding] = GetParam();
    const TOpenText text(InEncoding(reach.Source, encoding), encoding);
    const std::int64_t unit = text->UnitBytes();
    // A -1 "not found" stays -1 instead of being scaled.
    const auto inBytes = [unit](std::int64_t units) { return units < 0 ? -1 : units * unit; };
    const TTextLineEnd end = text->LineEndWithin(reach.Offset * unit, reach.Reach * unit);
    EXPECT_EQ(end.End, inBytes(reach.End));
    EXPECT_EQ(end.Next, inBytes(reach.Next));
    EXPECT_EQ(text->LineStartWithin(reach.Offset * unit, reach.Reach * unit), inBytes(reach.Start));
}

INSTANTIATE_TEST_SUITE_P(Reaches, ReachTest,
                         ::testing::Combine(::testing::ValuesIn(ReachCases),
                                            ::testing::ValuesIn(UnitEncodings)),
                         CaseAndEncoding<TReachCase>);

// In UTF-16 only whole code units count: a byte 0x0A, 0x00 or 0x1A that is
// half of another character ends nothing.
struct TUtf16UnitsCase {
    const char* Name;
    TSourceEncoding Encoding;
    std::string Source;
    std::int64_t LineEnd; // of the first line, in bytes
    std::string Head;     // its text
};

// Sources are raw bytes with explicit lengths because they hold NUL bytes. Only the unit at bytes
// 4–5 is an LF, so the first line ends at byte 4 and its head is the first two units untouched.
const TUtf16UnitsCase Utf16UnitsCases[] = {
    // U+0A41 then U+4E00 hold the bytes of an LF at an odd offset.
    {"le_lf_bytes_across_units",
     TSourceEncoding::Utf16Le,
     {"\x41\x0A\x00\x4E\n\0y\0", 8},
     4,
     {"\x41\x0A\x00\x4E", 4}},
    // U+4100 then U+0A41.
    {"be_lf_bytes_across_units",
     TSourceEncoding::Utf16Be,
     {"\x41\x00\x0A\x41\0\n\0y", 8},
     4,
     {"\x41\x00\x0A\x41", 4}},
    // U+1A00, U+0100, U+1A61: the bytes of NUL and of 0x1A, but no such unit.
    {"le_nul_and_end_of_text_bytes_in_other_units",
     TSourceEncoding::Utf16Le,
     {"\0\x1A\0\x01"
      "a\x1A"
      "z\0\n\0",
      10},
     8,
     {"\0\x1A\0\x01"
      "a\x1A"
      "z\0",
      8}},
    {"le_crlf", TSourceEncoding::Utf16Le, {"a\0\r\0\n\0b\0", 8}, 2, {"a\0", 2}},
    {"be_crlf", TSourceEncoding::Utf16Be, {"\0a\0\r\0\n\0b", 8}, 2, {"\0a", 2}},
};

class Utf16UnitsTest : public ::testing::TestWithParam<TUtf16UnitsCase> {};

TEST_P(Utf16UnitsTest, OnlyWholeUnitsEndLinesAndTexts) {
    const TUtf16UnitsCase& units = GetParam();
    // The source is passed as is, not through InEncoding, so the sizes here are in bytes.
    const TOpenText text(units.Source, units.Encoding);
    const auto size = static_cast<std::int64_t>(units.Source.size());
    EXPECT_EQ(text->LineEndWithin(0, size).End, units.LineEnd);
    EXPECT_EQ(text->LineHead(0, 100).Bytes, units.Head);
}

INSTANTIATE_TEST_SUITE_P(Sources, Utf16UnitsTest, ::testing::ValuesIn(Utf16UnitsCases),
                         CaseName<TUtf16UnitsCase>);

// Decoding into UTF-16, each unit with the offset of its character.
struct TDecodeCase {
    const char* Name;
    TSourceEncoding Encoding;
    std::string Bytes;
    bool EndsLine;
    std::u16string Text;
    // Offsets are relative to the decoded range's start; both units of a surrogate pair carry
    // their character's offset.
    std::vector<std::int32_t> Offsets; // with the end last
};

// In utf8_text "a" is at 0, the three-byte character at 1 and "b" at 4, with 5 as the end. With
// EndsLine false, a character cut at the end of the stretch is left undecoded and the end stops
// before it (offset 1). With EndsLine true, each of its bytes becomes U+FFFD.
const TDecodeCase DecodeCases[] = {
    {"utf8_text",
     TSourceEncoding::Utf8,
     "a\xE4\xB8\xAD"
     "b",
     true,
     u"a中b",
     {0, 1, 4, 5}},
    {"utf8_beyond_the_bmp",
     TSourceEncoding::Utf8,
     "\xF0\x9F\x98\x80"
     "a",
     true,
     u"😀a",
     {0, 0, 4, 5}},
    {"utf8_byte_that_is_no_character",
     TSourceEncoding::Utf8,
     "a\xFF"
     "b",
     true,
     u"a\uFFFDb",
     {0, 1, 2, 3}},
    {"utf8_character_cut_by_the_stretch", TSourceEncoding::Utf8, "a\xE4\xB8", false, u"a", {0, 1}},
    {"utf8_character_cut_by_the_line_end",
     TSourceEncoding::Utf8,
     "a\xE4\xB8",
     true,
     u"a\uFFFD\uFFFD",
     {0, 1, 2, 3}},
    {"gb18030_text_and_a_byte_that_is_none",
     TSourceEncoding::Gb18030,
     "\xD5\xFD\xCE\xC4 \xFF!",
     true,
     u"正文 \uFFFD!",
     {0, 2, 4, 5, 6, 7}},
    {"gb18030_beyond_the_bmp",
     TSourceEncoding::Gb18030,
     "\x94\x39\xFC\x36\xD6\xD0",
     true,
     u"😀中",
     {0, 0, 4, 6}},
    // The form of a four-byte character past the last one iconv knows.
    {"gb18030_four_bytes_that_are_none",
     TSourceEncoding::Gb18030,
     "a\xFE\x39\xFE\x39"
     "b",
     true,
     u"a\uFFFD\uFFFD\uFFFD\uFFFDb",
     {0, 1, 2, 3, 4, 5, 6}},
    {"gb18030_lead_cut_by_the_stretch",
     TSourceEncoding::Gb18030,
     "\xD5\xFD\xCE",
     false,
     u"正",
     {0, 2}},
    {"big5_text",
     TSourceEncoding::Big5,
     "\xA4\xA4\xB3\x5C"
     "a",
     true,
     u"中許a",
     {0, 2, 4, 5}},
    // One HKSCS character decodes to two code points: Ê and a combining macron.
    {"big5_hkscs_two_code_points",
     TSourceEncoding::Big5,
     "\x88\x62\xA4\xA4",
     true,
     u"Ê̄中",
     {0, 0, 2, 4}},
    {"utf16le_text", TSourceEncoding::Utf16Le, {"a\0\x2D\x4E", 4}, true, u"a中", {0, 2, 4}},
    {"utf16be_text", TSourceEncoding::Utf16Be, {"\0a\x4E\x2D", 4}, true, u"a中", {0, 2, 4}},
    {"utf16le_surrogate_pair",
     TSourceEncoding::Utf16Le,
     {"\x3D\xD8\x00\xDE"
      "b\0",
      6},
     true,
     u"😀b",
     {0, 0, 4, 6}},
    {"utf16le_lone_low_surrogate",
     TSourceEncoding::Utf16Le,
     {"\x00\xDC"
      "b\0",
      4},
     true,
     u"\uFFFDb",
     {0, 2, 4}},
    {"utf16le_pair_cut_by_the_stretch",
     TSourceEncoding::Utf16Le,
     {"b\0\x3D\xD8", 4},
     false,
     u"b",
     {0, 2}},
    {"utf16le_odd_byte_at_the_end",
     TSourceEncoding::Utf16Le,
     {"a\0b", 3},
     true,
     u"a\uFFFD",
     {0, 2, 3}},
};

class DecodeTest : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeTest, GivesEachUnitItsCharactersOffset) {
    const TDecodeCase& decode = GetParam();
    // Two leading bytes make the decode start at offset 2, so Begin and End are checked as file
    // offsets. For a cut UTF-8 character End is 2 + 1 = 3, not the stretch's end of 5.
    const TOpenText text("xx" + decode.Bytes, decode.Encoding); // decoded from an offset
    const auto end = static_cast<std::int64_t>(2 + decode.Bytes.size());
    const TDecodedText decoded = text->Decode(2, end, decode.EndsLine);
    EXPECT_EQ(decoded.Text, decode.Text);
    EXPECT_EQ(decoded.Offsets, decode.Offsets);
    EXPECT_EQ(decoded.Begin, 2);
    EXPECT_EQ(decoded.End, 2 + decode.Offsets.back());
}

INSTANTIATE_TEST_SUITE_P(Texts, DecodeTest, ::testing::ValuesIn(DecodeCases),
                         CaseName<TDecodeCase>);

// A character boundary found without decoding from the line's start.
struct TBoundaryCase {
    const char* Name;
    TSourceEncoding Encoding;
    std::string Bytes;
    std::int64_t Offset;
    std::int64_t Floor;
    std::int64_t Boundary;
};

// CharacterBoundaryBefore gives the start of the character holding Offset, never below Floor.
// Inside the three-byte UTF-8 character (3) it gives 1, or 2 when the floor is 2. A trail byte
// below 0x80, such as 0x40 or 0x5C, still belongs to the character before it, so 5 gives 4 and 3
// gives 2. In UTF-16 an odd offset falls back to its unit (7 gives 6), and a lone low surrogate is
// a character of its own.
const TBoundaryCase BoundaryCases[] = {
    {"utf8_inside_a_character", TSourceEncoding::Utf8,
     "a\xE4\xB8\xAD"
     "b",
     3, 0, 1},
    {"utf8_at_a_boundary", TSourceEncoding::Utf8,
     "a\xE4\xB8\xAD"
     "b",
     4, 0, 4},
    {"utf8_not_before_the_floor", TSourceEncoding::Utf8,
     "a\xE4\xB8\xAD"
     "b",
     3, 2, 2},
    {"gb18030_inside_a_character", TSourceEncoding::Gb18030, "a\xD5\xFD\xCE\xC4", 4, 0, 3},
    {"gb18030_trail_below_0x80", TSourceEncoding::Gb18030, "\xD6\xD0\x81\x40\x81\x40", 5, 0, 4},
    // The digits of a four-byte form are no place to count from.
    {"gb18030_inside_a_four_byte_form", TSourceEncoding::Gb18030, "\x94\x39\xFC\x36\xD6\xD0", 3, 0,
     0},
    {"gb18030_after_a_four_byte_form", TSourceEncoding::Gb18030, "\x94\x39\xFC\x36\xD6\xD0", 5, 0,
     4},
    {"big5_trail_that_looks_like_ascii", TSourceEncoding::Big5, "\xB3\x5C\xB3\x5C", 3, 0, 2},
    {"utf16_inside_a_surrogate_pair",
     TSourceEncoding::Utf16Le,
     {"a\0\x3D\xD8\x00\xDE"
      "b\0",
      8},
     4,
     0,
     2},
    {"utf16_odd_offset",
     TSourceEncoding::Utf16Le,
     {"a\0\x3D\xD8\x00\xDE"
      "b\0",
      8},
     7,
     0,
     6},
    {"utf16_lone_low_surrogate",
     TSourceEncoding::Utf16Le,
     {"a\0\x00\xDC"
      "b\0",
      6},
     2,
     0,
     2},
};

class BoundaryTest : public ::testing::TestWithParam<TBoundaryCase> {};

TEST_P(BoundaryTest, FallsBetweenCharacters) {
    const TBoundaryCase& boundary = GetParam();
    const TOpenText text(boundary.Bytes, boundary.Encoding);
    EXPECT_EQ(text->CharacterBoundaryBefore(boundary.Offset, boundary.Floor), boundary.Boundary);
}

INSTANTIATE_TEST_SUITE_P(Texts, BoundaryTest, ::testing::ValuesIn(BoundaryCases),
                         CaseName<TBoundaryCase>);

class UnitEncodingTest : public ::testing::TestWithParam<TSourceEncoding> {};

// A copy keeps what the pieces would not (a NUL, a 0x1A, a lone CR) and
// makes each line end one LF.
TEST_P(UnitEncodingTest, TextBetweenMakesEachLineEndOneLf) {
    // The 10 units give 9: the CRLF becomes one LF, while the NUL, the 0x1A and the final lone CR
    // are kept.
    const TOpenText text(InEncoding({"a\rb\r\nc\0d\x1A\r", 10}, GetParam()), GetParam());
    EXPECT_EQ(text->TextBetween(0, 10 * text->UnitBytes()),
              (std::u16string{u"a\rb\nc\0d\x1A\r", 9}));
    // A range that ends between the CR and the LF keeps the CR.
    EXPECT_EQ(text->TextBetween(0, 4 * text->UnitBytes()), u"a\rb\r");
}

TEST_P(UnitEncodingTest, LinesBeforeAPlaceAreGivenWhole) {
    // From unit 2 inside "cut" up to the end, only "ab", the empty line and "de" are passed. The
    // line that began before the place and the last line, "tail", which has no line end, are not.
    // Each text is cut at its NUL or 0x1A.
    const TOpenText text(InEncoding({"cut\nab\0c\r\n\r\nde\x1A"
                                     "f\ntail",
                                     21},
                                    GetParam()),
                         GetParam());
    const std::int64_t unit = text->UnitBytes();
    std::vector<std::string> texts;
    text->ForEachLineText(2 * unit, 21 * unit,
                          [&texts](std::string_view line) { texts.emplace_back(line); });
    const std::vector<std::string> expected = {InEncoding("ab", GetParam()), "",
                                               InEncoding("de", GetParam())};
    EXPECT_EQ(texts, expected);
}

TEST_P(UnitEncodingTest, NulEarlierInTheLineIsSeenWithinItsReach) {
    // NulEarlierInLine asks whether a NUL lies between the line's start and the place, looking
    // back no more than the reach. At 3 it sees the NUL at 1. At 6 the line holds only "xy" before
    // it. At 10 a reach of 10 sees the NUL at 6, but a reach of 2 looks back only to 8.
    const TOpenText text(InEncoding({"a\0b\nxy\0zzzz", 11}, GetParam()), GetParam());
    const std::int64_t unit = text->UnitBytes();
    EXPECT_TRUE(text->NulEarlierInLine(3 * unit, 10 * unit));  // "a\0b"
    EXPECT_FALSE(text->NulEarlierInLine(6 * unit, 10 * unit)); // "xy" before it: the NUL is later
    EXPECT_TRUE(text->NulEarlierInLine(10 * unit, 10 * unit));
    EXPECT_FALSE(text->NulEarlierInLine(10 * unit, 2 * unit)); // further back than looked
}

TEST_P(UnitEncodingTest, EndOfTextUnitIsTheEncodings) {
    // The 0x1A end-of-text byte as one code unit of the encoding, two bytes in UTF-16.
    const TOpenText text("", GetParam());
    EXPECT_EQ(text->EndOfTextUnit(), InEncoding("\x1A", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Encodings, UnitEncodingTest, ::testing::ValuesIn(UnitEncodings),
                         [](const auto& info) { return EncodingName(info.param); });

// Offsets past 4 GiB: a sparse file, nothing of it read but its end.
TEST(TextModelLargeFile, ReadsPast4GiB) {
    TempDir dir;
    const std::string path = dir / "large.txt";
    WriteBytes(path, "");
    // truncate gives a 5 GiB sparse file, so offsets need more than 32 bits and no data is written
    // before its last 8 bytes.
    ASSERT_EQ(::truncate(path.c_str(), (std::int64_t{5} << 30)), 0);
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    const std::int64_t at = (std::int64_t{5} << 30) - 8;
    ASSERT_EQ(::pwrite(descriptor, "ab\r\ncd\ne", 8, at), 8);
    const TTextModel text(descriptor, TSourceEncoding::Utf8);
    EXPECT_EQ(text.Size(), std::int64_t{5} << 30);
    // In "ab\r\ncd\ne" the line "cd" starts at at+4, after a 2-byte CRLF, ends at at+6 and is
    // followed by the line at at+7. The final "e" decodes as a whole line because the file ends
    // there.
    EXPECT_TRUE(text.IsLineStart(at + 4));
    EXPECT_EQ(text.LineEndWithin(at + 4, 100).End, at + 6);
    EXPECT_EQ(text.LineEndWithin(at + 4, 100).Next, at + 7);
    EXPECT_EQ(text.LineStartWithin(at + 6, 100), at + 4);
    EXPECT_EQ(text.LineEndLengthBefore(at + 4), 2);
    EXPECT_EQ(text.Decode(at + 7, at + 8, true).Text, u"e");
    ::close(descriptor);
}

} // namespace
