// A piece's title out of its first line: each naming rule, on a UTF-8 and on
// a GB18030 source, and names in either encoding.

#include "engine/PieceTitle.h"
#include "tests/support/SourceText.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnu;
using namespace tarnu::testing;

namespace {

// One naming rule's example. Its name becomes the first part of the test name, and line and title
// are both given in UTF-8 so one table serves both source encodings.
struct TitleCase {
    const char* name;
    std::string line;  // UTF-8; the GB18030 source holds it encoded
    std::string title; // UTF-8
};

// Lets gtest print a failing parameter by its name alone rather than by its bytes.
void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.name;
}

// Joins count copies of text; a count of zero or less gives an empty string.
std::string Times(int count, const std::string& text) {
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

// Each case runs once per source encoding. Fifty four-byte characters reach 180 bytes after 45, so
// the byte limit cuts first. In the run case, a, six spaces, 58 b and c collapse to 61 characters,
// so only c falls past sixty; the same holds for 59 a, a space and b, where the space left at the
// end is dropped. The control-character literal is split so that b is not read as part of the \x1B
// escape. Late lies past the TitleHeadBytes spaces that are read, so that title is empty.
const TitleCase TitleCases[] = {
    {"Heading", "第一章 风起", "第一章 风起"},
    {"SlashAndQuestionMark", "第一章/风起?", "第一章_风起_"},
    {"EveryReservedCharacter", "a\\/:*?\"<>|b", "a_________b"},
    {"TabIsWhitespace", "第一章\t风起", "第一章 风起"},
    {"WhitespaceAtTheEndsGoesRunsBecomeOneSpace", " \t　第一章 　 \t风起　 \r", "第一章 风起"},
    {"OtherUnicodeSpaces", "a\u00A0\u2003\u202Fb\u205F", "a b"},
    {"ControlCharacters",
     "a\x01\x1B"
     "b\x7F\u0080c",
     "a__b__c"},
    {"ByteOrderMarkShowsNothing", "\uFEFF第一章", "第一章"},
    {"OnlySpaces", "   \t　 ", ""},
    {"EmptyLine", "", ""},
    {"OnlyReplacedCharacters", "/?*", "___"},
    {"SeventyCharactersCutToSixty", Times(70, "风"), Times(60, "风")},
    {"SeventyAsciiCutToSixty", std::string(70, 'a'), std::string(60, 'a')},
    {"SixtyCharactersKeptWhole", Times(60, "风"), Times(60, "风")},
    // 4-byte characters: 180 bytes come before 60 characters.
    {"CutAtOneHundredEightyBytes", Times(50, "\U0001F600"), Times(45, "\U0001F600")},
    {"CutAtASpaceLeavesNoSpaceAtTheEnd", std::string(59, 'a') + " b", std::string(59, 'a')},
    {"RunsBeforeTheCutCountOnce", "a      " + std::string(58, 'b') + "c",
     "a " + std::string(58, 'b')},
    {"OnlyTheFirstKiBIsLookedAt", std::string(TitleHeadBytes, ' ') + "late", ""},
};

// The parameter pairs a case with a source encoding, so Combine below runs every table case twice.
class PieceTitleTest : public ::testing::TestWithParam<std::tuple<TitleCase, TSourceEncoding>> {};

TEST_P(PieceTitleTest, FollowsTheNamingRules) {
    const auto& [c, encoding] = GetParam();
    // The source encoding comes first and the name encoding second. Names are asked for in UTF-8
    // so they compare directly with the table.
    TPieceTitle title(encoding, TSourceEncoding::Utf8);
    // For a GB18030 source the UTF-8 line is re-encoded first, so the same title is expected from
    // either form.
    const std::string line = encoding == TSourceEncoding::Gb18030 ? Gb18030(c.line) : c.line;
    EXPECT_EQ(title.Make(line), c.title);
}

INSTANTIATE_TEST_SUITE_P(Rules, PieceTitleTest,
                         ::testing::Combine(::testing::ValuesIn(TitleCases),
                                            ::testing::Values(TSourceEncoding::Utf8,
                                                              TSourceEncoding::Gb18030)),
                         [](const auto& info) {
                             // Adding the encoding keeps the two runs of each case apart, as in
                             // HeadingUtf8 and HeadingGb18030, since gtest needs each generated
                             // name to be unique.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == TSourceEncoding::Utf8 ? "Utf8"
                                                                                      : "Gb18030");
                         });

TEST(PieceTitle, BytesThatDoNotDecodeBecomeUnderscores) {
    TPieceTitle fromUtf8(TSourceEncoding::Utf8, TSourceEncoding::Utf8);
    // The literals are split because a and b, like 1 below, are hex digits that would otherwise
    // lengthen the escape before them. The stray \xFF becomes one underscore.
    EXPECT_EQ(fromUtf8.Make("\xFF"
                            "ab\xC3"),
              "_ab"); // a character cut at the end goes
    TPieceTitle fromGb18030(TSourceEncoding::Gb18030, TSourceEncoding::Utf8);
    // In GB18030, \xFF cannot begin a character and turns into an underscore, while the two bytes
    // after it decode to 第.
    EXPECT_EQ(fromGb18030.Make("\xFF\xB5\xDA"
                               "1"),
              "_第1");
}

TEST(PieceTitle, NamesInGb18030WhateverTheSource) {
    for (const TSourceEncoding source : {TSourceEncoding::Utf8, TSourceEncoding::Gb18030}) {
        TPieceTitle title(source, TSourceEncoding::Gb18030);
        // Trimming, the tab and the slash are handled as for a UTF-8 name. Only the returned bytes
        // are GB18030, so the expected name is converted the same way.
        const std::string line = " 第一章\t风起/ ";
        EXPECT_EQ(title.Make(source == TSourceEncoding::Utf8 ? line : Gb18030(line)),
                  Gb18030("第一章 风起_"));
    }
}

TEST(PieceTitle, MakesEachTitleAfresh) {
    // One object serves several lines. A long title followed by a blank line leaves nothing
    // behind: the blank line yields an empty name, and b stays b.
    TPieceTitle title(TSourceEncoding::Utf8, TSourceEncoding::Utf8);
    EXPECT_EQ(title.Make("a long first title"), "a long first title");
    EXPECT_EQ(title.Make("  "), "");
    EXPECT_EQ(title.Make("b"), "b");
}

} // namespace
