// Books as they are found on the web, divided at their chapters: pages of a
// chapter, headings repeated, volumes without 第, a site's mark before every
// heading, prose that looks like a heading, a heading out of place, a table
// of contents, numbers digit by digit and padded with zeros. The cuts must be
// the chapters and nothing else, in UTF-8 and GB18030 alike.

#include "engine/BookSurvey.h"
#include "engine/DivideFile.h"
#include "tests/support/SourceText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tarnu;
using namespace tarnu::testing;

namespace {

// A book, one string a line; a line that begins a piece is written with "> "
// before it, which is not part of the text.
struct BookCase {
    const char* name;
    std::vector<std::string> lines;
};

void PrintTo(const BookCase& c, std::ostream* out) {
    *out << c.name;
}

// The book's text, LF after every line, in the encoding.
std::string BookText(const BookCase& book, TSourceEncoding encoding) {
    std::string text;
    for (const std::string& line : book.lines)
        text += (line.starts_with("> ") ? line.substr(2) : line) + "\n";
    return encoding == TSourceEncoding::Gb18030 ? Gb18030(text) : text;
}

// The numbers of the lines marked to begin a piece.
std::vector<std::int64_t> MarkedCuts(const BookCase& book) {
    std::vector<std::int64_t> cuts;
    for (std::size_t i = 0; i < book.lines.size(); ++i)
        if (book.lines[i].starts_with("> "))
            cuts.push_back(static_cast<std::int64_t>(i + 1));
    return cuts;
}

// A heading-like line the dry run took for prose: its number and reason.
struct Prose {
    std::int64_t line;
    TProseReason reason;
    std::string detail; // in the source's encoding
    bool operator==(const Prose&) const = default;
};

void PrintTo(const Prose& p, std::ostream* out) {
    *out << "line " << p.line << " reason " << static_cast<int>(p.reason) << " '" << p.detail
         << "'";
}

struct DryRunCuts {
    std::vector<std::int64_t> cuts; // first lines of the pieces
    std::vector<Prose> prose;
};

// A dry run by chapters of the request's source.
DryRunCuts CutsOf(TDivisionRequest request) {
    DryRunCuts found;
    request.Rule.Way = TPieceWay::Chapters;
    request.DryRun = true;
    request.NamePieces = false;
    request.PieceFound = [&](const TPieceFound& piece) { found.cuts.push_back(piece.FirstLine); };
    request.ProseHeadingFound = [&](const TProseHeading& line) {
        found.prose.push_back({line.LineNumber, line.Reason, std::string(line.Detail)});
    };
    const TDivisionResult result = DivideFile(request);
    EXPECT_EQ(result.Status, TDivisionStatus::Completed);
    return found;
}

DryRunCuts CutsOfText(const std::string& text, TSourceEncoding encoding) {
    TempDir dir;
    WriteBytes(dir / "book", text);
    return CutsOf({.SourcePath = dir / "book", .TargetBase = {}, .Rule = {.Encoding = encoding}});
}

// Lines with a word of prose where a heading's unit would be, one for each
// word the rule knows, in a book of 章.
std::vector<std::string> ProseWordBook() {
    std::vector<std::string> lines = {"> 风起", "> 第一章 开始", "　　他们出发了。"};
    for (const char* word :
         {"回合", "回来", "回去", "回家", "回事", "回头", "回到", "回答", "回应", "回忆",
          "回复", "回归", "集合", "集团", "集中", "集体", "集市", "集会", "集结", "部分",
          "部门", "部队", "部长", "部署", "部落", "部位", "部件", "节目", "节日", "节课",
          "节奏", "节省", "节约", "节点", "章程", "章法", "篇幅"})
        lines.push_back("第一" + std::string(word) + "里有他");
    lines.insert(lines.end(), {"> 第二章 结束", "　　完。"});
    return lines;
}

const BookCase Books[] = {
    {"PagesOfAChapter",
     {"> 西游记", "吴承恩", "> 第一章　（一）", "　　混沌未分天地乱。", "上一页　目录　下一页",
      "第一章　（二）", "　　话表美猴王。", "第一章　（三）", "　　却说。", "> 第二章　（一）",
      "　　正文。", "第二章（二）", "　　正文。"}},
    {"HeadingRepeatedAfterPageLinks",
     {"> 红楼梦", "> 第三十八回　林潇湘魁夺菊花诗　薛蘅芜讽和螃蟹咏",
      "　　话说宝钗湘云二人计议已妥，一宿无话。", "上一回　返回目录　下一回",
      "第三十八回　林潇湘魁夺菊花诗　薛蘅芜讽和螃蟹咏", "　　湘云次日便请贾母等赏桂花。",
      "> 第三十九回　村姥姥是信口开合　情哥哥偏寻根究底", "　　话说众人见平儿来了。",
      "上一回　返回目录　下一回", "第三十九回　村姥姥是信口开合　情哥哥偏寻根究底", "　　正文。"}},
    {"VolumesWithoutDi",
     {"> 史记", "司马迁", "> ●卷一·五帝本纪第一", "　　黄帝者，少典之子。", "> ●卷二·夏本纪第二",
      "　　夏禹，名曰文命。", "> ●卷一百三十·太史公自序第七十", "　　昔在颛顼。", "> 卷之三 殷本纪",
      "　　殷契，母曰简狄。", "> 卷十二·孝武本纪", "　　孝武皇帝者。"}},
    {"DecorationsBeforeHeadings",
     {"> 书", "> ◆第一章 风", "　　文。", "> ★第二章 云", "　　文。", "> ※第三章 雨", "　　文。",
      "> ◎第四章 雪", "　　文。", "> □第五章 霜", "　　文。"}},
    {"SiteMarkBeforeEveryHeading",
     {"> 西游记", "本书来自某某书屋", "> 《》目录 第一回　灵根育孕源流出　心性修持大道生",
      "　　诗曰：混沌未分天地乱。", "> 《》目录 第二回　悟彻菩提真妙理　断魔归本合元神",
      "　　话表美猴王得了姓名。", "> 《》目录 第三回　四海千山皆拱伏　九幽十类尽除名",
      "　　却说美猴王荣归故里。", "《》目录 第三回　四海千山皆拱伏　九幽十类尽除名", "　　正文。",
      "> 《》目录 第四回　官封弼马心何足　名注齐天意未宁", "　　完。"}},
    {"SiteNameBeforeEveryHeading",
     {"> 书", "> 顶点小说网 第1章 开端", "　　文。", "> 顶点小说网 第2章 发展", "　　文。",
      "> 顶点小说网 第3章 高潮", "　　文。", "> 顶点小说网 第4章 结局", "　　文。"}},
    {"ZhengWenBeforeEveryHeading",
     {"> 书", "> 正文 第一章 开端", "　　文。", "正文 第一章 开端", "　　文。",
      "> 正文 第二章 发展", "　　文。", "> 番外一 少年游", "　　文。", "> 番外二 老年游",
      "　　文。"}},
    {"ProseWords", ProseWordBook()},
    {"HeadingOutOfPlace",
     {"> 书名", "> 第一章 开始", "　　他来了。", "> 第二章 继续", "　　他想了想",
      "第一部手机是他送的？", "　　她没有回答。", "> 第三章 结束", "　　完。"}},
    {"TableOfContentsBeforeTheText",
     {"> 风起云涌", "作者：某人", "目录", "> 第一章 风起", "第二章 再来", "第三章 归来", "",
      "第一章 风起", "　　那一年。", "> 第二章 再来", "　　他来了。", "> 第三章 归来", "　　完。"}},
    {"TableOfContentsApart",
     {"> 风起云涌", "目录", "> 第一章 风起", "第二章 再来", "——————", "> 第一章 风起",
      "　　那一年。", "> 第二章 再来", "　　完。"}},
    {"VolumeAndItsFirstChapter",
     {"> 书", "> 第一卷 风起", "", "第一章 风起", "　　文。", "> 第二章 再来", "　　文。",
      "> 第二卷 云涌", "第一章 又起", "　　文。", "> 第二章 又来", "　　文。"}},
    {"DigitByDigitNumbers",
     {"> 书", "> 第九十九回 甲", "　　文。", "> 第一零零回 乙", "　　文。", "第一百回 乙",
      "　　文。", "> 第一零一回 丙", "　　文。"}},
    {"ZeroPaddedNumbers",
     {"> 书", "> 第01回 甲", "　　文。", "第1回 甲（续）", "　　文。", "> 第02回 乙", "　　文。",
      "> 第壹佰零贰章 丙", "　　文。", "第102章 丙", "　　文。"}},
};

class ChapterBooks : public ::testing::TestWithParam<std::tuple<BookCase, TSourceEncoding>> {};

TEST_P(ChapterBooks, CutsAreTheChapters) {
    const auto& [book, encoding] = GetParam();
    EXPECT_EQ(CutsOfText(BookText(book, encoding), encoding).cuts, MarkedCuts(book));
}

INSTANTIATE_TEST_SUITE_P(Books, ChapterBooks,
                         ::testing::Combine(::testing::ValuesIn(Books),
                                            ::testing::Values(TSourceEncoding::Utf8,
                                                              TSourceEncoding::Gb18030)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == TSourceEncoding::Utf8 ? "_Utf8"
                                                                                      : "_Gb18030");
                         });

// Each heading-like line taken for prose is reported in its place, with its
// reason and what the reason names, in the source's encoding.
TEST(ChapterBooks, ProseLinesSayWhy) {
    for (const TSourceEncoding encoding : {TSourceEncoding::Utf8, TSourceEncoding::Gb18030}) {
        const auto in = [&](const std::string& utf8) {
            return encoding == TSourceEncoding::Gb18030 ? Gb18030(utf8) : utf8;
        };
        const std::string text = in("第一章 开始\n"
                                    "第一章（二）\n"
                                    "第六回合，他输了\n"
                                    "第二章 他走了。\n"
                                    "第二章 " +
                                    std::string(45, 'x') +
                                    "\n"
                                    "第二章\n"
                                    "他想了想\n"
                                    "第一部手机是他送的？\n"
                                    "她没说\n"
                                    "第三章\n");
        const DryRunCuts found = CutsOfText(text, encoding);
        EXPECT_EQ(found.cuts, (std::vector<std::int64_t>{1, 6, 10}));
        EXPECT_EQ(found.prose, (std::vector<Prose>{
                                   {2, TProseReason::ContinuesChapter, in("第一章")},
                                   {3, TProseReason::ProseWord, in("回合")},
                                   {4, TProseReason::EndsWithMark, in("。")},
                                   {5, TProseReason::TooLong, ""},
                                   {8, TProseReason::UnitUsedOnce, in("部")},
                               }));
    }
}

// A unit used once is judged on the whole book: one that comes again later,
// or that stands right before a heading, or before any heading, is a heading.
TEST(ChapterBooks, UnitUsedOnceOnlyAloneInTheMiddle) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::int64_t> cuts;
    };
    const Case cases[] = {
        {"UsedTwice", "第一章\n文\n第一部\n文\n第二章\n文\n第二部\n文\n", {1, 3, 5, 7}},
        {"BeforeAHeading", "第一章\n文\n第一部\n第二章\n文\n第三章\n", {1, 3, 6}},
        {"AfterAHeading", "第一章\n文\n第二章\n第一部\n文\n第三章\n", {1, 3, 6}},
        {"BeforeAnyHeading", "书\n第一部\n文\n第一章\n文\n第二章\n", {1, 2, 4, 6}},
        {"AfterTheLastHeading", "第一章\n文\n第二章\n文\n第一部\n文\n", {1, 3, 5}},
        {"Alone", "第一章\n文\n第一部\n文\n第二章\n", {1, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutsOfText(c.text, TSourceEncoding::Utf8).cuts, c.cuts) << c.name;
}

// The first look at standard input: what a pipe holds already is looked at,
// and a redirected file from its position to its end.
TEST(ChapterBooks, FirstLookAtStandardInput) {
    const std::string text = "书\n"
                             "某站 第一回 甲\n文\n"
                             "某站 第二回 乙\n文\n"
                             "某站 第三回 丙\n文\n";
    const std::vector<std::int64_t> cuts = {1, 2, 4, 6};
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[1]); // all of it is held already
    EXPECT_EQ(CutsOf({.SourcePath = "-",
                      .OpenSource = {.Descriptor = ends[0], .Start = text},
                      .TargetBase = {}})
                  .cuts,
              cuts);
    ::close(ends[0]);

    TempDir dir;
    WriteBytes(dir / "book", "skipped\n" + text);
    const int fd = ::open((dir / "book").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 8, SEEK_SET), 8);
    EXPECT_EQ(CutsOf({.SourcePath = "-", .OpenSource = {.Descriptor = fd}, .TargetBase = {}}).cuts,
              cuts);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(8 + text.size()));
    ::close(fd);
}

// The first look reads a file in blocks: a heading line across a block's
// end, with its CR LF split by it or after it, and a heading whose line a NUL
// ends before a long tail across the next block's end, are read as the
// division reads them: the three marked headings, no fewer, teach their mark.
TEST(ChapterBooks, FirstLookReadsLinesAcrossBlocks) {
    const std::string filler = "文字文字文字文字文字。\r\n";
    const std::string second = "某站 第二回 乙";
    for (const std::size_t start :
         {FileBlockSize - 5, FileBlockSize - 1 - second.size(), FileBlockSize - second.size()}) {
        std::vector<std::int64_t> cuts = {1, 2};
        std::string text = "书\r\n某站 第一回 甲\r\n";
        // Lines up to the offset, the last one of x's to fit it exactly.
        const auto padTo = [&](std::size_t offset) {
            while (offset - text.size() > filler.size() + 8)
                text += filler;
            text += std::string(offset - text.size() - 2, 'x') + "\r\n";
        };
        const auto nextLine = [&] {
            return static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n') + 1);
        };
        padTo(start);
        cuts.push_back(nextLine());
        text += second + "\r\n文\r\n";
        padTo(2 * FileBlockSize - 50);
        cuts.push_back(nextLine());
        text += "某站 第三回 丙" + std::string(1, '\0') + std::string(2000, 'z') + "\r\n文\r\n";
        EXPECT_EQ(CutsOfText(text, TSourceEncoding::Utf8).cuts, cuts) << start;
    }
}

// The first look learns a mark from headings that carry it and whose
// numbers run in order, and only then.
TEST(HeadingSurvey, LearnsMarksWhoseHeadingsRunInOrder) {
    const auto marksOf = [](const std::vector<std::string>& lines) {
        THeadingSurvey survey(TSourceEncoding::Utf8);
        for (const std::string& line : lines)
            survey.Add(line, false);
        const TBookHeadings book = survey.Result(true);
        std::vector<std::string> marks;
        for (std::size_t i = 0; i < book.Marks.Count; ++i)
            marks.emplace_back(book.Marks.Mark(i));
        return marks;
    };
    EXPECT_EQ(marksOf({"笔趣阁 第1章", "文", "笔趣阁 第2章", "笔趣阁 第3章"}),
              std::vector<std::string>{"笔趣阁"});
    EXPECT_EQ(marksOf({"正文 第1章", "文", "正文 第2章", "正文 第3章"}), std::vector<std::string>{})
        << "headings already, by the word 正文";
    EXPECT_EQ(marksOf({"站 第1章", "文", "站 第2章"}), std::vector<std::string>{})
        << "two lines are not many";
    EXPECT_EQ(marksOf({"他说第五章", "他说第一章", "他说第九章", "他说第三章"}),
              std::vector<std::string>{})
        << "numbers out of order";
    EXPECT_EQ(
        marksOf({"一二三四五六七八九第1章", "一二三四五六七八九第2章", "一二三四五六七八九第3章"}),
        std::vector<std::string>{})
        << "a prefix of nine characters";
    EXPECT_EQ(marksOf({"《》目录 第一回", "《》目录 第二回", "《》目录 第二回", "《》目录 第三回"}),
              std::vector<std::string>{"《》目录"});
}

// Many prefixes seen once each take no room from the book's mark: memory
// stays flat, and the mark is still found.
TEST(HeadingSurvey, ManyPassingPrefixesDoNotHideTheMark) {
    THeadingSurvey survey(TSourceEncoding::Utf8);
    for (int i = 0; i < 20000; ++i) {
        survey.Add("他" + std::to_string(i) + "第一章", false);
        if (i % 1000 == 0)
            survey.Add("网站 第" + std::to_string(i / 1000 + 1) + "章", false);
    }
    const TBookHeadings book = survey.Result(true);
    ASSERT_EQ(book.Marks.Count, 1u);
    EXPECT_EQ(book.Marks.Mark(0), "网站");
}

} // namespace
