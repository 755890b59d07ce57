// Which lines begin a piece: the marker, the chapter rule's state across
// lines, patterns (decoding, limits, errors) and the decoder under them.

#include "engine/PieceStarts.h"
#include "engine/DivideFile.h" // MaxMarkerLength
#include "engine/TextDecoder.h"
#include "tests/support/SourceText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarnu;
using namespace tarnu::testing;
using namespace std::string_literals;

namespace {

// For each line in order: whether it begins a piece ("B"), or not ("-").
std::string Starts(TPieceStarts& starts, const std::vector<std::string>& lines) {
    std::string answers;
    for (const std::string& line : lines) {
        const TLineStart start = starts.Test(line, false);
        answers += start == TLineStart::Begins ? 'B' : start == TLineStart::Within ? '-' : '!';
    }
    return answers;
}

// ---------------------------------------------------------------------------
// The chapter rule: a heading right after a heading (blank lines aside)
// begins no piece of its own.

struct ChapterRunCase {
    const char* name;
    std::vector<std::string> lines; // UTF-8
    std::string answers;
};

void PrintTo(const ChapterRunCase& c, std::ostream* out) {
    *out << c.name;
}

class ChapterRuns : public ::testing::TestWithParam<std::tuple<ChapterRunCase, TSourceEncoding>> {};

TEST_P(ChapterRuns, BeginPiecesAtTheFirstHeadingOfEachRun) {
    const auto& [c, encoding] = GetParam();
    TPieceStarts starts({.Way = TPieceWay::Chapters, .Encoding = encoding});
    std::vector<std::string> lines;
    for (const std::string& line : c.lines)
        lines.push_back(encoding == TSourceEncoding::Utf8 ? line : Gb18030(line));
    EXPECT_EQ(Starts(starts, lines), c.answers);
    EXPECT_EQ(starts.HeadBytes(), ChapterHeadBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChapterRuns,
    ::testing::Combine(
        ::testing::Values(
            ChapterRunCase{"HeadingsBetweenProse",
                           {"书名", "第一章 开始", "他来了。", "第二章 再来", "她走了。"},
                           "-B-B-"},
            ChapterRunCase{"FirstLineHeading", {"第一章", "正文。"}, "B-"},
            ChapterRunCase{"VolumeAndItsFirstChapter",
                           {"第一卷 风起", "第一章 开始", "他来了。", "第二章", "她走了。"},
                           "B--B-"},
            ChapterRunCase{"BlankLinesDoNotEndARun",
                           {"序", "", "　　", "第一卷", "", "第一章", "他来了。"},
                           "B------"},
            ChapterRunCase{"TableOfContentsAndFirstChapter",
                           {"目录", "第一章 开始", "第二章 再来", "第三章 结局", "", "第一章 开始",
                            "他来了。", "第二章 再来"},
                           "-B-----B"},
            ChapterRunCase{"ProseThatBeginsWithDi",
                           {"第一章", "第二天，他走了。", "第一部手机是他的。", "第二章"},
                           "B--B"},
            ChapterRunCase{
                "BlankLinesBetweenProseAndHeading", {"他来了。", "", "", "第二章"}, "---B"},
            ChapterRunCase{"PagesOfTheOpenChapter",
                           {"第一章（一）", "文。", "第一章（二）", "文。", "第二章", "文。"},
                           "B---B-"},
            ChapterRunCase{"SameNumberWrittenOtherwise",
                           {"第1回", "文。", "第一回 续", "文。", "第01回", "文。", "第２回"},
                           "B-----B"},
            ChapterRunCase{"SameNumberOtherUnit",
                           {"第一章", "文。", "第一节", "文。", "第一章", "文。"},
                           "B-B-B-"},
            ChapterRunCase{"ProseWordKeepsTheChapterOpen",
                           {"第一章", "文。", "第六回合，他输了", "文。", "第一章（二）"},
                           "B----"}),
        ::testing::Values(TSourceEncoding::Utf8, TSourceEncoding::Gb18030)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == TSourceEncoding::Utf8 ? "Utf8" : "Gb18030");
    });

// Only the source's first bytes are a byte order mark: a U+FEFF that opens
// a later line is a character of its text, so that line is no heading.
TEST(ChapterRuns, ByteOrderMarkOnlyAtTheSourcesStart) {
    for (const TSourceEncoding encoding : {TSourceEncoding::Utf8, TSourceEncoding::Gb18030}) {
        TPieceStarts starts({.Way = TPieceWay::Chapters, .Encoding = encoding});
        std::vector<std::string> lines;
        for (const std::string line :
             {"\uFEFF第一卷", "第一章 开始", "正文。", "\uFEFF第二章", "正文。", "第三章"})
            lines.push_back(encoding == TSourceEncoding::Utf8 ? line : Gb18030(line));
        EXPECT_EQ(Starts(starts, lines), "B----B");
        EXPECT_EQ(starts.Test(lines[0], false), TLineStart::Within);
    }
}

TEST(ChapterRuns, RestartForgetsTheLinesBefore) {
    TPieceStarts starts({.Way = TPieceWay::Chapters});
    EXPECT_EQ(Starts(starts, {"第一章"}), "B");
    starts.Restart();
    EXPECT_EQ(Starts(starts, {"第二章"}), "B");
    // A reader that starts at 第二章 after a volume heading gives that heading first.
    starts.Restart();
    EXPECT_EQ(starts.Test("第一卷", false), TLineStart::Begins);
    EXPECT_EQ(Starts(starts, {"", "第二章", "他来了。", "第三章"}), "---B");
    // The open chapter is forgotten too: its page begins a piece after a restart.
    EXPECT_EQ(Starts(starts, {"他来了。", "第三章（二）"}), "--");
    starts.Restart();
    EXPECT_EQ(Starts(starts, {"他来了。", "第三章（二）"}), "-B");
}

// A head longer than HeadBytes is cut there and the line goes on: a heading
// followed by a long text is prose.
TEST(ChapterRuns, LineLongerThanTheHeadIsNoHeading) {
    TPieceStarts starts({.Way = TPieceWay::Chapters});
    EXPECT_EQ(starts.Test("第一章" + std::string(ChapterHeadBytes, ' '), false),
              TLineStart::Within);
    EXPECT_EQ(starts.Test("第一章", true), TLineStart::Within);
    EXPECT_EQ(starts.Test("第二章", false), TLineStart::Begins);
}

// ---------------------------------------------------------------------------
// The marker.

TEST(MarkerStarts, LinesThatBeginWithTheMarkerBytes) {
    TPieceStarts starts({.Marker = "\\E"});
    EXPECT_EQ(starts.HeadBytes(), 2u);
    EXPECT_EQ(Starts(starts, {"\\E", "\\E one", " \\E", "\\e", "\\", "", "a\\E"}), "BB-----");
    // No state across lines: a marker line right after one begins a piece too.
    EXPECT_EQ(Starts(starts, {"\\E", "\\E"}), "BB");
}

TEST(MarkerStarts, MarkerLongerThanTheLongestMatchesNoLine) {
    const std::string marker(MaxMarkerLength + 1, 'x');
    TPieceStarts starts({.Marker = marker});
    EXPECT_EQ(starts.HeadBytes(), 0u);
    EXPECT_EQ(starts.Test(marker, false), TLineStart::Within);
}

// ---------------------------------------------------------------------------
// Patterns.

struct PatternCase {
    const char* name;
    std::string pattern;
    TSourceEncoding encoding;
    std::vector<std::string> lines; // in the source's encoding
    std::string answers;
};

void PrintTo(const PatternCase& c, std::ostream* out) {
    *out << c.name;
}

class PatternStarts : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternStarts, LinesThePatternMatches) {
    const PatternCase& c = GetParam();
    TPieceStarts starts({.Way = TPieceWay::Pattern, .Pattern = c.pattern, .Encoding = c.encoding});
    ASSERT_FALSE(starts.PatternError());
    EXPECT_EQ(Starts(starts, c.lines), c.answers);
}

constexpr TSourceEncoding Utf8 = TSourceEncoding::Utf8;
constexpr TSourceEncoding Gb = TSourceEncoding::Gb18030;

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternStarts,
    ::testing::Values(
        PatternCase{"AnchoredUtf8", "^第", Utf8, {"第一章", " 第一章", "他第一"}, "B--"},
        PatternCase{"NotAnchoredWithoutCaret", "第", Utf8, {"第一章", "他第一", "无"}, "BB-"},
        PatternCase{"DecodedFromGb18030",
                    "^第.{1,3}章$",
                    Gb,
                    {Gb18030("第一章"), Gb18030("第一百章"), Gb18030("第一章。"),
                     "\xB5\xDA\xCA\xAE\xD5\xC2"},
                    "BB-B"},
        // A character of the pattern counts as one, not as its bytes.
        PatternCase{"UtfCharacterIsOne", "^.章$", Gb, {Gb18030("一章"), Gb18030("一二章")}, "B-"},
        PatternCase{"FourByteGb18030", "^😀", Gb, {Gb18030("😀!"), Gb18030("😁")}, "B-"},
        // Bytes that do not decode match nothing and break nothing.
        PatternCase{"BadGb18030Bytes",
                    "b$",
                    Gb,
                    {"a\x81\x30z b",
                     "a\xFF"
                     "b",
                     "\x81"},
                    "BB-"},
        PatternCase{"BadByteIsNoCharacter",
                    "^a.b$",
                    Gb,
                    {"a\xFF"
                     "b",
                     Gb18030("a第b")},
                    "-B"},
        PatternCase{"BadUtf8Bytes", "^a", Utf8, {"a\xFF\xFE", "\xC3", "\xE7\xAC"}, "B--"},
        PatternCase{"BadUtf8ThenMatch", "b$", Utf8, {"\xFF\xFE b", "\xE7\xAC b"}, "BB"},
        PatternCase{"EmptyLines", "^$", Utf8, {"", "a", ""}, "B-B"},
        // An anchored pattern tries a GB18030 line's first bytes first: what
        // it decides there must be what the whole line gives.
        PatternCase{"AnchoredPastTheFirstBytes",
                    "^第.*章$",
                    Gb,
                    {Gb18030("第" + std::string(100, 'x') + "章"),
                     Gb18030("第" + std::string(100, 'x') + "章。"), Gb18030("第一章")},
                    "B-B"},
        PatternCase{"AnchoredCountPastTheFirstBytes",
                    "^a{70}(?!b)",
                    Gb,
                    {std::string(80, 'a'), std::string(70, 'a') + "b", std::string(70, 'a'),
                     std::string(69, 'a') + "\xB5\xDA"},
                    "B-B-"},
        PatternCase{"AnchoredDecidedEarly",
                    "^(第|序)",
                    Gb,
                    {Gb18030("第" + std::string(200, 'x')), Gb18030("x第" + std::string(200, 'x'))},
                    "B-"},
        PatternCase{"AlternativesAnchoredEach",
                    "^a|^b$",
                    Gb,
                    {std::string(100, 'b'), "b", std::string(100, 'a')},
                    "-BB"},
        // Classes follow Unicode, as grep -P's do in a UTF-8 locale: a
        // Chinese character is a word character, not a digit, not a space;
        // U+3000 is a space; a full-width digit is a digit.
        PatternCase{"NonSpaceMatchesChinese", "^\\S+$", Utf8, {"目录", "目 录", "目　录"}, "B--"},
        PatternCase{"NonSpaceMatchesChineseFromGb18030",
                    "^\\S+$",
                    Gb,
                    {Gb18030("目录"), Gb18030("目　录")},
                    "B-"},
        PatternCase{"NonDigitMatchesChinese", "^\\D+$", Utf8, {"目录", "第１章", "第1章"}, "B--"},
        PatternCase{"NonWordMatchesChinesePunctuation", "^\\W+$", Utf8, {"，。！", "目录"}, "B-"},
        PatternCase{"WordMatchesChinese", "^\\w+$", Utf8, {"目录", "目录。"}, "B-"},
        PatternCase{"IdeographicSpaceIsSpace",
                    "^\\s*第.{1,9}[章回]",
                    Utf8,
                    {"　　第二章　再来", "他说第二章"},
                    "B-"},
        PatternCase{"WordBoundaryIsUnicode", "a\\b", Utf8, {"a第", "a。"}, "-B"},
        PatternCase{"FullWidthDigitIsDigit",
                    "^第\\d+章",
                    Gb,
                    {Gb18030("第１２章"), Gb18030("第一章")},
                    "B-"},
        // GB18030 bytes that decode to nothing hide nothing after them, at
        // the end of a line as in it.
        PatternCase{"TextAfterBytesThatDecodeToNothing",
                    "A$",
                    Gb,
                    {"\xB0\xA1\x81\x30"
                     "A",
                     "\x81\x30"
                     "A",
                     "\xB0\xA1\x81\x30"
                     "AB",
                     "A\x81"},
                    "BB--"},
        PatternCase{"CaseMatters", "Chapter", Utf8, {"CHAPTER 1", "Chapter 1"}, "-B"},
        PatternCase{"CaselessOption", "(?i)^chapter \\d+", Utf8, {"CHAPTER 1", "Chapter x"}, "B-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatternStarts, PatternSeesTheFirst64KiBOfALine) {
    TPieceStarts starts({.Way = TPieceWay::Pattern, .Pattern = "x$"});
    EXPECT_EQ(starts.HeadBytes(), PatternHeadBytes);
    const std::string upToLimit = std::string(PatternHeadBytes - 1, 'a') + "x";
    EXPECT_EQ(starts.Test(upToLimit, true), TLineStart::Begins);
    EXPECT_EQ(starts.Test(upToLimit + "x", false), TLineStart::Begins);
    EXPECT_EQ(starts.Test(std::string(PatternHeadBytes, 'a') + "x", false), TLineStart::Within);
}

// A head is cut at a character boundary in either encoding: the same long
// line, its head's last character cut, decides the same in both.
TEST(PatternStarts, HeadOfALongLineEndsAfterAWholeCharacterInEitherEncoding) {
    for (const std::string& last : {"第"s, "😀"s}) {
        const std::string utf8 = std::string(PatternHeadBytes - 1, 'a') + last + "b";
        for (const TSourceEncoding encoding : {Utf8, Gb}) {
            TPieceStarts starts({.Way = TPieceWay::Pattern, .Pattern = "a$", .Encoding = encoding});
            const std::string line = encoding == Utf8 ? utf8 : Gb18030(utf8);
            EXPECT_EQ(starts.Test(line, false), TLineStart::Begins)
                << last << (encoding == Utf8 ? " UTF-8" : " GB18030");
        }
    }
}

// A pattern that runs in linear time completes on any head, however long:
// the JIT stack (and the interpreter's depth and heap) hold a 64 KiB head.
TEST(PatternStarts, LinearPatternsCompleteOnTheLongestHead) {
    const char* const patterns[] = {"^(.)*$", "^(?:a|b)*$", "^(a|b)*$", "^(?:(a)|(b))*$"};
    for (const char* pattern : patterns) {
        for (const std::size_t length : {22'000u, 30'000u, 65'536u}) {
            std::string line;
            while (line.size() < length)
                line += line.size() % 3 == 0 ? 'b' : 'a';
            TPieceStarts starts({.Way = TPieceWay::Pattern, .Pattern = pattern});
            EXPECT_EQ(starts.Test(line, false), TLineStart::Begins) << pattern << " " << length;
        }
    }
    std::string chinese;
    while (chinese.size() + 3 <= PatternHeadBytes)
        chinese += "第";
    for (const TSourceEncoding encoding : {Utf8, Gb}) {
        TPieceStarts starts({.Way = TPieceWay::Pattern, .Pattern = "^(.)*$", .Encoding = encoding});
        EXPECT_EQ(starts.Test(encoding == Utf8 ? chinese : Gb18030(chinese), false),
                  TLineStart::Begins);
    }
}

TEST(PatternStarts, RunawayPatternStopsOnItsLimits) {
    TPieceStarts starts({.Way = TPieceWay::Pattern, .Pattern = "^(a+)+$"});
    EXPECT_EQ(starts.PatternErrorCode(), 0);
    for (const std::size_t as : {40u, 50'000u}) {
        EXPECT_EQ(starts.Test(std::string(as, 'a') + "b", false), TLineStart::PatternFailed);
        EXPECT_EQ(PatternFailureOf(starts.PatternErrorCode()), TPatternFailure::Limit);
    }
    // The pattern goes on working on the lines after.
    EXPECT_EQ(starts.Test("aaa", false), TLineStart::Begins);
}

// A pattern on bytes that asks for UTF mode itself fails on a line that is
// not UTF-8, and says so; a line cut inside a character at the head's end
// is no such line.
TEST(PatternStarts, LineThatIsNotUtf8UnderUtfOnBytes) {
    TPieceStarts starts({.Way = TPieceWay::Pattern, .Pattern = "(*UTF)^a", .PatternOnBytes = true});
    ASSERT_FALSE(starts.PatternError());
    EXPECT_EQ(Starts(starts, {"a第", "b"}), "B-");
    EXPECT_EQ(starts.Test("a\xFF", false), TLineStart::PatternFailed);
    EXPECT_EQ(PatternFailureOf(starts.PatternErrorCode()), TPatternFailure::InvalidUtf8);
    EXPECT_EQ(starts.Test(std::string(PatternHeadBytes - 1, 'a') + "第", false),
              TLineStart::Begins);
}

TEST(PatternErrors, EachCodeHasItsKindAndPcre2sMessage) {
    // PCRE2's codes: -47 match limit, -53 depth limit, -63 heap limit, -46
    // JIT stack limit, -3 to -23 UTF-8 errors, -48 no memory.
    for (const int limit : {-47, -53, -63, -46})
        EXPECT_EQ(PatternFailureOf(limit), TPatternFailure::Limit) << limit;
    for (const int utf8 : {-3, -22, -23})
        EXPECT_EQ(PatternFailureOf(utf8), TPatternFailure::InvalidUtf8) << utf8;
    for (const int other : {-48, -2, -24})
        EXPECT_EQ(PatternFailureOf(other), TPatternFailure::Other) << other;
    EXPECT_EQ(PatternErrorMessage(-48), "no more memory");
    EXPECT_EQ(PatternErrorMessage(-47), "match limit exceeded");
}

TEST(PatternStarts, RawPatternMatchesTheBytes) {
    TPieceStarts starts({.Way = TPieceWay::Pattern,
                         .Pattern = "^\xB5\xDA",
                         .Encoding = Gb,
                         .PatternOnBytes = true});
    ASSERT_FALSE(starts.PatternError());
    EXPECT_EQ(Starts(starts, {Gb18030("第一章"), Gb18030("一第")}), "B-");
    // Each byte is a character: the two bytes of 第 are two.
    TPieceStarts dots({.Way = TPieceWay::Pattern, .Pattern = "^..$", .PatternOnBytes = true});
    EXPECT_EQ(Starts(dots, {"\xB5\xDA", "ab", "abc"}), "BB-");
}

struct BadPatternCase {
    std::string pattern;
    std::size_t offset;
    std::string words;
};

TEST(PatternErrors, CheckGivesPcre2sMessageAndTheOffset) {
    const BadPatternCase cases[] = {
        {"(a", 2, "missing closing parenthesis"}, {"a)", 1, "unmatched closing parenthesis"},
        {"第[", 4, "missing terminating ]"},      {"*a", 0, "quantifier does not follow"},
        {"\xB5\xDA", 0, "UTF-8 error"},
    };
    for (const BadPatternCase& c : cases) {
        const std::optional<TPatternError> error = CheckPattern(c.pattern);
        ASSERT_TRUE(error) << c.pattern;
        EXPECT_EQ(error->Offset, c.offset) << c.pattern;
        EXPECT_NE(error->Message.find(c.words), std::string::npos) << error->Message;
        TPieceStarts starts({.Way = TPieceWay::Pattern, .Pattern = c.pattern});
        ASSERT_TRUE(starts.PatternError());
        EXPECT_EQ(starts.PatternError()->Message, error->Message);
        EXPECT_EQ(starts.Test("anything", false), TLineStart::Within);
    }
    EXPECT_FALSE(CheckPattern("^第.章"));
    EXPECT_FALSE(CheckPattern("\xB5\xDA", true)); // bytes, not UTF-8
}

// ---------------------------------------------------------------------------
// The decoder under patterns and the dry run's list.

TEST(TextDecoder, Gb18030BecomesUtf8) {
    TTextDecoder decoder(Gb);
    EXPECT_EQ(decoder.Decode(Gb18030("第一章 Chapter 1 😀")), "第一章 Chapter 1 😀");
    // A byte that does not decode is kept; a character cut at the end is dropped.
    EXPECT_EQ(decoder.Decode("a\xFF"
                             "b"),
              "a\xFF"
              "b");
    // A byte that decodes to nothing stands for itself, and what follows it
    // is decoded: iconv calls "\x81\x30A" at a text's end a cut character.
    EXPECT_EQ(decoder.Decode("\xB0\xA1\x81\x30"
                             "A"),
              "啊\x81"
              "0A");
    EXPECT_EQ(decoder.Decode("\xB0\xA1\x81\x30"
                             "AB"),
              "啊\x81"
              "0AB");
    // A whole text's last bytes that begin a character stand for themselves.
    EXPECT_EQ(decoder.Decode("a\xB5"), "a\xB5");
    EXPECT_EQ(decoder.Decode("a\x81\x30\x81"), "a\x81"
                                               "0\x81");
    // Nothing of a text carries over into the next.
    EXPECT_EQ(decoder.Decode("\xB5\xDA"), "第");
}

TEST(TextDecoder, Utf8IsGivenBackAsItIs) {
    TTextDecoder decoder(Utf8);
    const std::string text = "第一章\xFF";
    EXPECT_EQ(decoder.Decode(text).data(), text.data());
    EXPECT_EQ(decoder.Decode(text), text);
    EXPECT_EQ(decoder.OpenError(), 0);
}

// The head of a longer text ends after its last whole character; a whole
// text's last bytes stand for themselves, whole character or not.
TEST(TextDecoder, HeadEndsAfterAWholeCharacter) {
    const std::string utf8 = "a第😀";
    for (const TSourceEncoding encoding : {Utf8, Gb}) {
        TTextDecoder decoder(encoding);
        const std::string text = encoding == Utf8 ? utf8 : Gb18030(utf8);
        const std::size_t emoji = 4, di = encoding == Utf8 ? 3 : 2;
        for (std::size_t cut = 1; cut < emoji; ++cut)
            EXPECT_EQ(decoder.Decode(text.substr(0, text.size() - cut), true), "a第") << cut;
        for (std::size_t cut = 1; cut < di; ++cut)
            EXPECT_EQ(decoder.Decode(text.substr(0, 1 + di - cut), true), "a") << cut;
        EXPECT_EQ(decoder.Decode(text, true), utf8);
    }
    TTextDecoder decoder(Utf8);
    EXPECT_EQ(decoder.Decode("a\xE7\xAC"), "a\xE7\xAC");
    // Bytes that begin no character are not a cut character.
    EXPECT_EQ(decoder.Decode("a\xFF", true), "a\xFF");
    EXPECT_EQ(decoder.Decode("a\xE7\x41", true), "a\xE7\x41");
    TTextDecoder gb(Gb);
    EXPECT_EQ(gb.Decode("a\x81\x30", true), "a");
    EXPECT_EQ(gb.Decode("a\x81\x30\x41", true), "a\x81"
                                                "0A");
}

// The decoded text ends at DecodedTextSize, after a whole character.
TEST(TextDecoder, LongTextIsCutAfterAWholeCharacter) {
    for (const std::size_t ascii : {0, 1, 2}) {
        std::string utf8(ascii, 'a');
        while (utf8.size() < DecodedTextSize + 10)
            utf8 += "第";
        const std::size_t whole = ascii + (DecodedTextSize - ascii) / 3 * 3;
        EXPECT_EQ(TTextDecoder(Utf8).Decode(utf8), utf8.substr(0, whole)) << ascii;
        EXPECT_EQ(TTextDecoder(Gb).Decode(Gb18030(utf8)), utf8.substr(0, whole)) << ascii;
    }
}

// ---------------------------------------------------------------------------
// Whether any line can begin a piece: what the preview asks before it marks.

struct CanBeginCase {
    const char* name;
    TPieceRule rule;
    bool canBegin;
};

void PrintTo(const CanBeginCase& c, std::ostream* out) {
    *out << c.name;
}

class CanBeginTest : public ::testing::TestWithParam<CanBeginCase> {};

TEST_P(CanBeginTest, SaysWhetherAnyLineCanBeginAPiece) {
    EXPECT_EQ(TPieceStarts(GetParam().rule).CanBegin(), GetParam().canBegin);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CanBeginTest,
    ::testing::Values(
        CanBeginCase{"marker", {.Marker = "###"}, true},
        CanBeginCase{"empty_marker", {.Marker = ""}, false},
        CanBeginCase{"longest_marker", {.Marker = std::string(MaxMarkerLength, 'x')}, true},
        CanBeginCase{"too_long_marker", {.Marker = std::string(MaxMarkerLength + 1, 'x')}, false},
        CanBeginCase{"chapters", {.Way = TPieceWay::Chapters}, true},
        CanBeginCase{"pattern", {.Way = TPieceWay::Pattern, .Pattern = "^第"}, true},
        CanBeginCase{"invalid_pattern", {.Way = TPieceWay::Pattern, .Pattern = "^第("}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
