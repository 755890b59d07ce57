#pragma once

// Whether a line of a novel is a chapter heading, judged in the source's own
// encoding so that an ordinary line of prose costs a few byte comparisons.
//
// A line is a heading when, after its indentation (spaces, tabs and U+3000):
// - it begins, optionally after one opening bracket (【 〖 [ ［ 「 『) or one
//   decoration (● ○ ◆ ◇ ■ □ ★ ☆ ※ ◎), with
//   - 第, optional spaces, a number, optional spaces and one of 章 回 节 卷 集 部 篇,
//     unless the unit and the character after it make a word of prose (回合,
//     部分, …: ProseWords in ChapterHeading.cpp);
//   - 卷, optionally 之, optional spaces and a number (卷一, 卷之三);
//   - one of the words 序章 序言 序 楔子 引子 前言 正文 终章 尾声 后记 番外;
//   - `Chapter` or `CHAPTER`, spaces and a number;
// - it is at most 40 characters long, not counting whitespace at either end;
// - it does not end, trailing whitespace aside, with 。 ， ； or 、.
//
// The points the rule leaves open are settled so:
// - Whitespace is space, tab and U+3000 wherever the rule speaks of it: in the
//   indentation, at the end, as the optional spaces around a number after 第
//   and as the spaces after Chapter (one or more there). Nothing else is, not
//   even a CR left in a line's text.
// - A number is one or more characters, each an ASCII or full-width digit, a
//   Chinese numeral or a financial form, in any mix (第壹佰零贰章 mixes the
//   financial forms with 零). After Chapter it is the same.
// - After the words, 第…章 or the number after Chapter anything may follow:
//   a title, or nothing (第一章, 序, Chapter 7 are headings).
// - Characters are counted as decoded: one CJK character is one, as is each
//   byte that belongs to no valid character, and whitespace inside the line.
// - An invalid byte is a character that matches nothing in the rule. A line
//   whose indentation or leading words hold one is Text; one in the title
//   after them counts as a character of the title.
// - A byte order mark (U+FEFF) that opens the source's first line is skipped
//   before its indentation, so that a file saved with one can open with a
//   heading, and a line of nothing else is Blank. On any other line U+FEFF
//   is a character of its text.
// - A line longer than ChapterHeadBytes is Text, even when its head holds a
//   heading or nothing but whitespace: the rest is unseen, so it is neither
//   a short heading nor known to be blank.
//
// A book may also teach marks of its own (LearnMarks): a short prefix that
// its headings carry, such as a site's name. A line that begins with one, then
// optional spaces and a heading, is a heading too.

#include "engine/BookMarks.h"
#include "engine/SourceEncoding.h" // TSourceEncoding

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnu {

// What a line is, for the chapter rule.
enum class TLineKind {
    Blank,   // nothing but spaces, tabs and U+3000 (or empty), a byte order mark aside
    Heading, // a chapter heading by the rule above
    Text,    // anything else
};

// What a heading counts in: the units after 第 (and 卷 alone), in the order
// of the rule's list, then the headings of other forms.
enum class THeadingUnit : std::uint8_t {
    Zhang, // 章
    Hui,   // 回
    Jie,   // 节
    Juan,  // 卷
    Ji,    // 集
    Bu,    // 部
    Pian,  // 篇
    Word,  // 序章 … 番外, and the number after the word if any (番外二)
    Chapter,
};
inline constexpr std::size_t NumberedUnitCount = 7; // 章 … 篇

// Why a line that begins with a heading form is prose all the same.
enum class TProseReason : std::uint8_t {
    None,
    ContinuesChapter, // unit and number are those of the open chapter (a page, a repeat)
    ProseWord,        // the unit and the character after it make a word (回合)
    EndsWithMark,     // it ends with 。 ， ； or 、
    TooLong,          // more than 40 characters, or longer than ChapterHeadBytes
    UnitUsedOnce,     // a unit the book uses for no other heading, standing alone
};

// What Examine finds in a line. The views point into the head it was given.
struct THeadingLine {
    TLineKind Kind = TLineKind::Text;
    // The line begins with a heading form (after a learned mark, maybe): a
    // Heading, or Text for Reason.
    bool HeadingForm = false;
    TProseReason Reason = TProseReason::None;
    THeadingUnit Unit = THeadingUnit::Word;
    std::uint8_t Word = 0;    // Word: the word's place in the list of words
    std::uint64_t Number = 0; // the number's value (第一零零回 100, 第01回 1); saturates
    std::string_view Form;    // 第…章, 卷…, the word, or Chapter and its number, as written
    std::string_view
        UnitText; // the unit's character (章, or 卷 of 卷一); empty for the other forms
    std::string_view Detail; // ProseWord: the word; EndsWithMark: the mark
};

// The bytes of a line's text that Classify needs to see, from the line's
// start: room for generous indentation plus 40 characters in either encoding.
inline constexpr std::size_t ChapterHeadBytes = 1024;

// The chapter rule for the lines of one source.
class TChapterHeadings {
public:
    // Encodes the rule's characters and words in the encoding, once.
    explicit TChapterHeadings(TSourceEncoding encoding);

    // head: the first min(ChapterHeadBytes, length) bytes of a line's text, in
    // the source's encoding, without its line end; lineGoesOn: the line's text
    // is longer than head; opensSource: the line is the source's first, whose
    // byte order mark is skipped. Allocates nothing.
    TLineKind Classify(std::string_view head, bool lineGoesOn, bool opensSource);

    // Why the rule cannot be put in the encoding (errno of iconv_open: iconv
    // has no GB18030); 0 when it can. The rule then misses what it could not encode.
    int EncodingError() const { return encodingError_; }

    // Classify, with what makes the line a heading or keeps it from being
    // one. Allocates nothing.
    THeadingLine Examine(std::string_view head, bool lineGoesOn, bool opensSource = false);

    // Lines that begin with one of the marks, then optional spaces and a
    // heading form, are judged as if the mark were not there.
    void LearnMarks(const TBookMarks& marks) { marks_ = marks; }

    // Where a heading form begins after a prefix of 1 to MaxBookMarkCharacters
    // characters at the line's start (indentation aside), for a book's first
    // look to find its marks; the line must be a heading once the prefix is
    // taken off. npos when there is none. prefix: the prefix, without the
    // whitespace that ends it. A line that is a heading already has none.
    std::size_t FindPrefixedHeading(std::string_view head, bool lineGoesOn,
                                    std::string_view& prefix, THeadingLine& line);

private:
    // One character of a line: its bytes packed into a key, or InvalidKey for
    // a byte that begins no valid character (then its length is 1).
    struct TChar {
        std::size_t length;
        std::uint32_t key;
    };

    void AddClass(std::string_view utf8Characters, std::uint8_t classBits);
    TChar NextChar(std::string_view text, std::size_t at) const;
    std::size_t CharacterLength(const unsigned char* bytes, std::size_t left) const;
    std::uint8_t ClassAt(std::string_view text, std::size_t at) const;
    std::uint8_t ClassOf(std::uint32_t key) const;
    std::size_t SkipSpace(std::string_view text, std::size_t at) const;
    bool MayStartHeading(std::string_view text, std::size_t at) const;
    std::size_t SkipNumber(std::string_view text, std::size_t at) const;
    // Where the line's first character after its indentation is; the byte
    // order mark of the source's first line is skipped too.
    std::size_t LineStart(std::string_view head, bool opensSource) const;
    bool ReadHeadingForm(std::string_view text, std::size_t at, THeadingLine& line) const;
    bool ReadNumbered(std::string_view text, std::size_t at, THeadingLine& line) const;
    bool ReadVolume(std::string_view text, std::size_t at, THeadingLine& line) const;
    std::uint64_t NumberValue(std::string_view text, std::size_t from, std::size_t to) const;
    void JudgeTitle(std::string_view text, std::size_t at, bool lineGoesOn,
                    THeadingLine& line) const;

    TSourceEncoding encoding_;
    int encodingError_ = 0;
    std::string ideographicSpace_; // U+3000 in the encoding
    std::string byteOrderMark_;    // U+FEFF in the encoding
    // Bit b0 * 256 + b1: a heading's first character may begin with bytes b0 b1
    // (any b1 after an ASCII b0).
    std::array<std::uint64_t, 256 * 256 / 64> startPairs_{};
    std::vector<std::pair<std::uint32_t, std::uint8_t>> classes_;     // key -> class bits, sorted
    std::vector<std::string> words_;                                  // 序章 … in the encoding
    std::vector<std::pair<std::uint32_t, std::uint16_t>> numerals_;   // key -> digit or 10, 100 …
    std::vector<std::pair<std::uint32_t, std::uint32_t>> proseWords_; // unit key, next key
    std::array<std::uint32_t, NumberedUnitCount> unitKeys_{};         // 章 … 篇
    std::uint32_t zhiKey_ = 0;                                        // 之
    TBookMarks marks_;
};

} // namespace tarnu
