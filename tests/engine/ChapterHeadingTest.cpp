// Which lines of a novel are chapter headings, blank or text, in UTF-8 and in
// GB18030 alike.

#include "engine/ChapterHeading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>

using namespace tarnu;
using namespace std::string_literals;

namespace tarnu {
// Names the encoding in a failing case's parameters.
void PrintTo(TSourceEncoding encoding, std::ostream* out) {
    *out << (encoding == TSourceEncoding::Utf8 ? "UTF-8" : "GB18030");
}
} // namespace tarnu

namespace {

struct HeadingCase {
    const char* name;
    std::string utf8; // the line's text; bytes that are not UTF-8 stay as they are
    TLineKind kind;
};

std::string Repeat(std::string_view text, std::size_t times) {
    std::string repeated;
    for (std::size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// The test text in the encoding: each run of valid UTF-8 is encoded, each
// invalid byte is kept as it is.
std::string InEncoding(std::string_view utf8, TSourceEncoding encoding) {
    std::string encoded;
    std::size_t runStart = 0;
    auto flushRun = [&](std::size_t end) {
        const std::optional<std::string> run =
            EncodeUtf8Text(utf8.substr(runStart, end - runStart), encoding);
        EXPECT_TRUE(run.has_value()) << "cannot encode the test text";
        encoded += run.value_or("");
    };
    for (std::size_t at = 0; at < utf8.size();) {
        const std::ptrdiff_t length = Utf8SequenceLength(
            reinterpret_cast<const unsigned char*>(utf8.data()) + at, utf8.size() - at);
        if (length > 0) {
            at += static_cast<std::size_t>(length);
            continue;
        }
        flushRun(at);
        encoded += utf8[at];
        runStart = ++at;
    }
    flushRun(utf8.size());
    return encoded;
}

// Classifies the line as the division does: its head, and whether it goes
// on; by default as the source's first line, whose byte order mark is
// skipped. The head lies in a buffer of its own size, so that a sanitizer
// sees a read past it.
TLineKind ClassifyLine(TChapterHeadings& headings, std::string_view line, bool opensSource = true) {
    const std::size_t headLength = std::min(line.size(), ChapterHeadBytes);
    const std::unique_ptr<char[]> head = std::make_unique<char[]>(headLength);
    std::copy_n(line.data(), headLength, head.get());
    return headings.Classify({head.get(), headLength}, line.size() > headLength, opensSource);
}

const std::string FortyCharacters = "第一章" + Repeat("字", 37);

const HeadingCase HeadingCases[] = {
    // 第, a number and a unit, in each numeral set and with each unit.
    {"AsciiDigits", "第0123456789章", TLineKind::Heading},
    {"FullWidthDigits", "第０１２３４５６７８９章", TLineKind::Heading},
    {"ChineseNumerals", "第〇零一二两三四五六七八九十百千万章", TLineKind::Heading},
    {"FinancialNumerals", "第壹贰叁肆伍陆柒捌玖拾佰仟萬章", TLineKind::Heading},
    {"FinancialWithZero", "第壹佰零贰章", TLineKind::Heading},
    {"Liang", "第两章", TLineKind::Heading},
    {"UnitHui", "第一百二十回 宝玉出家", TLineKind::Heading},
    {"UnitJie", "第3节", TLineKind::Heading},
    {"UnitJuan", "第一卷 风起", TLineKind::Heading},
    {"UnitJi", "第二集", TLineKind::Heading},
    {"UnitBu", "第一部", TLineKind::Heading},
    {"UnitPian", "第五篇 归来", TLineKind::Heading},
    {"WithTitle", "第十二章 风起云涌", TLineKind::Heading},
    {"SpacesAroundNumber", "第 12 章", TLineKind::Heading},
    {"IdeographicSpacesAroundNumber", "第　一　章", TLineKind::Heading},
    {"TabsAroundNumber", "第\t3\t章", TLineKind::Heading},
    {"NoNumber", "第章", TLineKind::Text},
    {"NoUnit", "第一", TLineKind::Text},
    {"DiAlone", "第", TLineKind::Text},
    {"OtherUnit", "第一话", TLineKind::Text},
    {"SpaceInsideNumber", "第一 二章", TLineKind::Text},
    // One opening bracket of each kind, and no more than one.
    {"LenticularBracket", "【第一章】", TLineKind::Heading},
    {"WhiteLenticularBracket", "〖第一章〗", TLineKind::Heading},
    {"SquareBracket", "[第一章]", TLineKind::Heading},
    {"FullWidthSquareBracket", "［第一章］", TLineKind::Heading},
    {"CornerBracket", "「第一章」", TLineKind::Heading},
    {"WhiteCornerBracket", "『第一章』", TLineKind::Heading},
    {"BracketBeforeWord", "【楔子】", TLineKind::Heading},
    {"BracketBeforeChapter", "[Chapter 3]", TLineKind::Heading},
    {"TwoBrackets", "【【第一章】】", TLineKind::Text},
    {"SpaceAfterBracket", "【 第一章】", TLineKind::Text},
    {"ClosingBracketFirst", "】第一章", TLineKind::Text},
    {"Parenthesis", "（第一章）", TLineKind::Text},
    // A decoration where a bracket goes, and only one.
    {"BlackCircle", "●第一章", TLineKind::Heading},
    {"WhiteCircle", "○第一章", TLineKind::Heading},
    {"BlackDiamond", "◆第一章", TLineKind::Heading},
    {"WhiteDiamond", "◇第一章", TLineKind::Heading},
    {"BlackSquare", "■第一章", TLineKind::Heading},
    {"WhiteSquare", "□第一章", TLineKind::Heading},
    {"BlackStar", "★第一章", TLineKind::Heading},
    {"WhiteStar", "☆第一章", TLineKind::Heading},
    {"ReferenceMark", "※第一章", TLineKind::Heading},
    {"Bullseye", "◎楔子", TLineKind::Heading},
    {"DecorationAndBracket", "●【第一章】", TLineKind::Text},
    {"TwoDecorations", "★★第一章", TLineKind::Text},
    // A volume without 第.
    {"JuanNumber", "卷一", TLineKind::Heading},
    {"JuanNumberAndTitle", "●卷一·五帝本纪第一", TLineKind::Heading},
    {"JuanLongNumber", "卷一百三十·太史公自序第七十", TLineKind::Heading},
    {"JuanZhi", "卷之三", TLineKind::Heading},
    {"JuanSpaceNumber", "卷 12 风起", TLineKind::Heading},
    {"JuanWithoutNumber", "卷起袖子就干", TLineKind::Text},
    {"JuanZhiWithoutNumber", "卷之", TLineKind::Text},
    // A unit that makes a word with the character after it.
    {"ProseWordHuiHe", "第六回合，他输了", TLineKind::Text},
    {"ProseWordBuFen", "第一部分", TLineKind::Text},
    {"ProseWordAfterSpace", "第一 部分", TLineKind::Text},
    {"UnitThenSpaceThenWordCharacter", "第一部 分离", TLineKind::Heading},
    // Each word.
    {"XuZhang", "序章 命运的开始", TLineKind::Heading},
    {"XuYan", "序言", TLineKind::Heading},
    {"Xu", "序", TLineKind::Heading},
    {"XieZi", "楔子", TLineKind::Heading},
    {"YinZi", "引子：雪夜", TLineKind::Heading},
    {"QianYan", "前言", TLineKind::Heading},
    {"ZhengWen", "正文", TLineKind::Heading},
    {"ZhongZhang", "终章", TLineKind::Heading},
    {"WeiSheng", "尾声", TLineKind::Heading},
    {"HouJi", "后记", TLineKind::Heading},
    {"FanWai", "番外一 少年游", TLineKind::Heading},
    {"WordInsideLine", "他写完了序章", TLineKind::Text},
    {"WordsFirstCharacterOnly", "后来", TLineKind::Text},
    // Chapter and CHAPTER, spaces and a number.
    {"Chapter", "Chapter 12", TLineKind::Heading},
    {"ChapterUpper", "CHAPTER 7 The Storm", TLineKind::Heading},
    {"ChapterTwoSpaces", "Chapter  7", TLineKind::Heading},
    {"ChapterIdeographicSpace", "Chapter　7", TLineKind::Heading},
    {"ChapterFullWidthDigits", "Chapter １２", TLineKind::Heading},
    {"ChapterChineseNumber", "Chapter 十二", TLineKind::Heading},
    {"ChapterNoSpace", "Chapter12", TLineKind::Text},
    {"ChapterNoNumber", "Chapter ", TLineKind::Text},
    {"ChapterWordNumber", "Chapter one", TLineKind::Text},
    {"ChapterLowerCase", "chapter 1", TLineKind::Text},
    {"ChapterMixedCase", "ChApTeR 1", TLineKind::Text},
    {"ChaptersOfMyLife", "Chapters of my life", TLineKind::Text},
    // At most 40 characters between the whitespace at either end.
    {"FortyCharacters", FortyCharacters, TLineKind::Heading},
    {"FortyOneCharacters", FortyCharacters + "字", TLineKind::Text},
    {"FortyWithWhitespaceAround", "\t　　" + FortyCharacters + "  　\t", TLineKind::Heading},
    {"InnerSpacesCount", "第一章" + Repeat(" ", 37) + "字", TLineKind::Text},
    {"FortyAsciiCharacters", "Chapter 1" + Repeat("x", 31), TLineKind::Heading},
    {"FortyOneAsciiCharacters", "Chapter 1" + Repeat("x", 32), TLineKind::Text},
    {"FourByteCharacterIsOne", "第一章" + Repeat("字", 36) + "😀", TLineKind::Heading},
    // A sentence's last mark makes it prose.
    {"EndsWithFullStop", "第一章 他走了。", TLineKind::Text},
    {"EndsWithComma", "第一章 他走了，", TLineKind::Text},
    {"EndsWithSemicolon", "第一章 他走了；", TLineKind::Text},
    {"EndsWithEnumerationComma", "第一章 风、", TLineKind::Text},
    {"EndsWithMarkBeforeWhitespace", "第一章 他走了。　 \t", TLineKind::Text},
    {"MarkInside", "第一章 他走了，又回来", TLineKind::Heading},
    {"EndsWithQuestionMark", "第一章 他会回来吗？", TLineKind::Heading},
    {"EndsWithAsciiFullStop", "Chapter 1.", TLineKind::Heading},
    // Indentation and trailing whitespace of each kind.
    {"IndentedWithSpaces", "    第一章", TLineKind::Heading},
    {"IndentedWithTabs", "\t\t第一章", TLineKind::Heading},
    {"IndentedWithIdeographicSpaces", "　　第一章", TLineKind::Heading},
    {"IndentedWithAllKinds", " \t　第一章 初见", TLineKind::Heading},
    {"TrailingSpaces", "第一章   ", TLineKind::Heading},
    {"TrailingTab", "序章\t", TLineKind::Heading},
    {"TrailingIdeographicSpaces", "第一章　　", TLineKind::Heading},
    {"ByteOrderMarkFirst", "\uFEFF第一卷", TLineKind::Heading},
    {"ByteOrderMarkBeforeIndentation", "\uFEFF　　第一章", TLineKind::Heading},
    {"ByteOrderMarkAfterIndentation", "　\uFEFF第一章", TLineKind::Text},
    {"IndentedWithNoBreakSpace", "\u00A0第一章", TLineKind::Text},
    {"CarriageReturnIsNoWhitespace", "第一章 他走了。\r", TLineKind::Heading},
    // Prose that begins like a heading.
    {"SecondDayMorning", "第二天早上…", TLineKind::Text},
    {"IndentedSecondDay", "　　第二天早上，他起得很早。", TLineKind::Text},
    {"FirstMeeting", "第一次见面", TLineKind::Text},
    {"ThirdParty", "第三者", TLineKind::Text},
    {"FirstLetter", "第一封信", TLineKind::Text},
    {"FourthBook", "第四本书", TLineKind::Text},
    {"FirstPhone", "第一部手机是他送的。", TLineKind::Text},
    {"ChapterInsideSentence", "他说：第一章写完了", TLineKind::Text},
    {"LongProseAfterHeading", "第一章" + Repeat("字", 400), TLineKind::Text},
    // Lines longer than the head.
    {"HeadingPaddedToHead", "第一章" + Repeat(" ", ChapterHeadBytes - 9), TLineKind::Heading},
    {"HeadingPaddedPastHead", "第一章" + Repeat(" ", ChapterHeadBytes), TLineKind::Text},
    {"BlankPastHead", Repeat(" ", ChapterHeadBytes + 1), TLineKind::Text},
    // Blank lines.
    {"Empty", "", TLineKind::Blank},
    {"Spaces", "   ", TLineKind::Blank},
    {"Tabs", "\t\t", TLineKind::Blank},
    {"IdeographicSpaces", "　　", TLineKind::Blank},
    {"AllWhitespace", " \t　 ", TLineKind::Blank},
    {"ByteOrderMarkAlone", "\uFEFF", TLineKind::Blank},
    {"ByteOrderMarkAndSpaces", "\uFEFF  ", TLineKind::Blank},
    {"BlankUpToHead", Repeat(" ", ChapterHeadBytes), TLineKind::Blank},
    // Bytes that are no character in either encoding.
    {"InvalidByteAlone", "\xFF", TLineKind::Text},
    {"InvalidByteFirst", "\xFF第一章", TLineKind::Text},
    {"InvalidByteInIndentation", "  \xFF第一章", TLineKind::Text},
    {"InvalidByteInNumber", "第一\xFF章", TLineKind::Text},
    {"InvalidByteAfterDi", "第\x80一章", TLineKind::Text},
    {"InvalidByteInTitle", "第一章 \xFF", TLineKind::Heading},
    {"InvalidByteAfterWord", "楔子\xFF", TLineKind::Heading},
    {"InvalidBytesCount", "第一章" + Repeat("\xFF", 38), TLineKind::Text},
    {"OnlyInvalidBytes", "  \xFF\x80", TLineKind::Text},
};

void PrintTo(const HeadingCase& c, std::ostream* out) {
    *out << c.name;
}

class ChapterHeadingTest
    : public ::testing::TestWithParam<std::tuple<HeadingCase, TSourceEncoding>> {};

TEST_P(ChapterHeadingTest, ClassifiesTheLine) {
    const auto& [heading, encoding] = GetParam();
    TChapterHeadings headings(encoding);
    EXPECT_EQ(ClassifyLine(headings, InEncoding(heading.utf8, encoding)), heading.kind);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChapterHeadingTest,
                         ::testing::Combine(::testing::ValuesIn(HeadingCases),
                                            ::testing::Values(TSourceEncoding::Utf8,
                                                              TSourceEncoding::Gb18030)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == TSourceEncoding::Utf8 ? "_Utf8"
                                                                                      : "_Gb18030");
                         });

// U+FEFF is a byte order mark only as the source's first bytes: on any
// other line it is a character of the text, so the line is no heading.
TEST(ChapterHeadingTest, ByteOrderMarkOnlyOpensTheSource) {
    for (const TSourceEncoding encoding : {TSourceEncoding::Utf8, TSourceEncoding::Gb18030}) {
        TChapterHeadings headings(encoding);
        const std::string marked = InEncoding("\uFEFF第一章", encoding);
        EXPECT_EQ(ClassifyLine(headings, marked, true), TLineKind::Heading);
        EXPECT_EQ(ClassifyLine(headings, marked, false), TLineKind::Text);
        EXPECT_EQ(ClassifyLine(headings, InEncoding("\uFEFF", encoding), false), TLineKind::Text);
        EXPECT_EQ(ClassifyLine(headings, InEncoding("第一章", encoding), false),
                  TLineKind::Heading);
    }
}

// What a heading counts in and its number's value, whichever way the
// number is written.
TEST(ChapterHeadingTest, UnitAndNumberValue) {
    struct Case {
        const char* utf8;
        THeadingUnit unit;
        std::uint64_t number;
        const char* form;
    };
    const Case cases[] = {
        {"第一零零回 甲", THeadingUnit::Hui, 100, "第一零零回"},
        {"第01回", THeadingUnit::Hui, 1, "第01回"},
        {"第壹佰零贰章", THeadingUnit::Zhang, 102, "第壹佰零贰章"},
        {"第一百零八回", THeadingUnit::Hui, 108, "第一百零八回"},
        {"第十二章", THeadingUnit::Zhang, 12, "第十二章"},
        {"第二十章", THeadingUnit::Zhang, 20, "第二十章"},
        {"第两千零一节", THeadingUnit::Jie, 2001, "第两千零一节"},
        {"第三万五千章", THeadingUnit::Zhang, 35000, "第三万五千章"},
        {"【第 １２ 集】", THeadingUnit::Ji, 12, "第 １２ 集"},
        {"第二部 风", THeadingUnit::Bu, 2, "第二部"},
        {"第三篇", THeadingUnit::Pian, 3, "第三篇"},
        {"卷之三 殷本纪", THeadingUnit::Juan, 3, "卷之三"},
        {"●卷一百三十·自序", THeadingUnit::Juan, 130, "卷一百三十"},
        {"Chapter 7 Storm", THeadingUnit::Chapter, 7, "Chapter 7"},
        {"楔子", THeadingUnit::Word, 0, "楔子"},
        {"番外二 少年游", THeadingUnit::Word, 2, "番外二"},
        {"正文 第三章 风", THeadingUnit::Zhang, 3, "第三章"},
    };
    for (const TSourceEncoding encoding : {TSourceEncoding::Utf8, TSourceEncoding::Gb18030}) {
        TChapterHeadings headings(encoding);
        for (const Case& c : cases) {
            const std::string line = InEncoding(c.utf8, encoding);
            const THeadingLine found = headings.Examine(line, false);
            EXPECT_EQ(found.Kind, TLineKind::Heading) << c.utf8;
            EXPECT_EQ(found.Unit, c.unit) << c.utf8;
            EXPECT_EQ(found.Number, c.number) << c.utf8;
            EXPECT_EQ(found.Form, InEncoding(c.form, encoding)) << c.utf8;
        }
    }
}

// A learned mark: a line that begins with it and then a heading is one.
TEST(ChapterHeadingTest, LearnedMarksBeforeHeadings) {
    for (const TSourceEncoding encoding : {TSourceEncoding::Utf8, TSourceEncoding::Gb18030}) {
        TChapterHeadings headings(encoding);
        const std::string marked = InEncoding("《》目录 第一回　灵根育孕源流出", encoding);
        EXPECT_EQ(ClassifyLine(headings, marked), TLineKind::Text);
        TBookMarks marks;
        marks.Add(InEncoding("《》目录", encoding));
        headings.LearnMarks(marks);
        EXPECT_EQ(ClassifyLine(headings, marked), TLineKind::Heading);
        EXPECT_EQ(ClassifyLine(headings, InEncoding("　《》目录第二回", encoding)),
                  TLineKind::Heading);
        EXPECT_EQ(ClassifyLine(headings, InEncoding("《》目录 他走了", encoding)), TLineKind::Text);
        EXPECT_EQ(ClassifyLine(headings, InEncoding("《》目录 第六回合，他输了", encoding)),
                  TLineKind::Text);
        EXPECT_EQ(ClassifyLine(headings, InEncoding("他说《》目录 第一回", encoding)),
                  TLineKind::Text);
    }
}

// Bytes that hold a heading's bytes but not at a character's start.
TEST(ChapterHeadingGb18030Test, ReadsCharactersFromTheLineStart) {
    TChapterHeadings headings(TSourceEncoding::Gb18030);
    const std::string chapterOne = InEncoding("第一章", TSourceEncoding::Gb18030);
    // 0xB0 takes 第's first byte as its second; the rest is cut characters.
    EXPECT_EQ(ClassifyLine(headings, "\xB0"s + chapterOne), TLineKind::Text);
    // A UTF-8 heading read as GB18030 is not one either.
    EXPECT_EQ(ClassifyLine(headings, "第一章"), TLineKind::Text);
    EXPECT_EQ(ClassifyLine(headings, chapterOne), TLineKind::Heading);
}

TEST(ChapterHeadingUtf8Test, TakesNoGb18030Heading) {
    TChapterHeadings headings(TSourceEncoding::Utf8);
    EXPECT_EQ(ClassifyLine(headings, InEncoding("第一章", TSourceEncoding::Gb18030)),
              TLineKind::Text);
    EXPECT_EQ(ClassifyLine(headings, InEncoding("序章", TSourceEncoding::Gb18030)),
              TLineKind::Text);
}

// A line that ends inside a character: the cut character matches nothing,
// and nothing past the line's end is read.
TEST(ChapterHeadingTest, LinesCutInsideCharacters) {
    for (const TSourceEncoding encoding : {TSourceEncoding::Utf8, TSourceEncoding::Gb18030}) {
        TChapterHeadings headings(encoding);
        const std::size_t indentation = InEncoding("　", encoding).size();
        const std::size_t headingForm = InEncoding("　【第壹佰章", encoding).size();
        const std::string line = InEncoding("　【第壹佰章】😀", encoding);
        for (std::size_t length = 0; length <= line.size(); ++length) {
            const TLineKind expected = length == 0 || length == indentation ? TLineKind::Blank
                                       : length < headingForm               ? TLineKind::Text
                                                                            : TLineKind::Heading;
            EXPECT_EQ(ClassifyLine(headings, line.substr(0, length)), expected)
                << "cut after " << length;
        }
    }
}

// Lines put together at random from the rule's own pieces, prose and bytes
// that are no character: the rule must give the same answer for each line
// in both encodings.
TEST(ChapterHeadingTest, BothEncodingsAgreeOnRandomLines) {
    static const std::array<std::string, 32> Pieces = {
        "第", "一", "两",   "十",   "壹", "萬",   "0",       "９",      "章",       "回",  "卷",
        "篇", "序", "楔子", "后记", "后", "番外", "Chapter", "CHAPTER", "Chapters", " ",   "\t",
        "　", "【", "「",   "［",   "。", "，",   "、",      "天",      "😀",        "\xFF"};
    TChapterHeadings utf8Headings(TSourceEncoding::Utf8);
    TChapterHeadings gbHeadings(TSourceEncoding::Gb18030);
    std::mt19937 random(15);
    std::array<int, 3> kinds{};
    for (int line = 0; line < 20000; ++line) {
        std::string text;
        const int pieces = std::uniform_int_distribution(0, 12)(random);
        for (int i = 0; i < pieces; ++i)
            text +=
                Pieces[std::uniform_int_distribution<std::size_t>(0, Pieces.size() - 1)(random)];
        if (std::uniform_int_distribution(0, 9)(random) == 0)
            text += Repeat("字", std::uniform_int_distribution(30, 40)(random));
        const TLineKind utf8Kind = ClassifyLine(utf8Headings, text);
        ASSERT_EQ(ClassifyLine(gbHeadings, InEncoding(text, TSourceEncoding::Gb18030)), utf8Kind)
            << text;
        ++kinds[static_cast<std::size_t>(utf8Kind)];
    }
    // Each kind was met often enough for the comparison to mean something.
    for (const int count : kinds)
        EXPECT_GT(count, 500);
}

} // namespace
