#pragma once

// The divider benchmark's sources: text files that look like Chinese books,
// the same bytes on every run and machine for a given kind and size. Every
// line ends in CR LF, so the pieces put together give the source back.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnu::bench {

struct TSourceStats {
    std::uint64_t Bytes = 0;
    std::uint64_t Lines = 0;
    std::uint64_t MarkerLines = 0;
    std::uint64_t ChapterPieces = 0; // pieces by the chapter rule, where a source counts them
};

// A GBK-like book of short lines: every line is 20 to 200 bytes including
// its CR LF, double-byte characters (lead 0xB0-0xF7, trail 0xA1-0xFE) mixed
// with ASCII words, numbers and punctuation, never a backslash, NUL or 0x1A.
// About every 1000th line is a chapter line beginning with \E; the file
// opens with ordinary lines.
TSourceStats GenerateShortLineSource(const std::string& path, std::uint64_t targetBytes);

// A GB18030 novel with one paragraph per line: paragraphs of 40 to 3000
// bytes including CR LF, each opening with two ideographic spaces, and about
// every 40th line a chapter line "第N章" and a title. The marker 第 is the
// bytes B5 DA; the file opens with a paragraph.
TSourceStats GenerateNovelSource(const std::string& path, std::uint64_t targetBytes);

// A GB18030 novel of prose paragraphs as they come in books: a third of the
// lines are dialogue of 40 to 299 bytes including CR LF (indented, in “”),
// the rest paragraphs of 300 to 3000 bytes; every line opens with two
// ideographic spaces, and about every 100th line is a chapter line "第N章"
// and a title. Too few lines a block for the reader to index them. The
// marker 第 is the bytes B5 DA; the file opens with a paragraph.
TSourceStats GenerateParagraphSource(const std::string& path, std::uint64_t targetBytes);

// A GB18030 novel with the headings of real ones, for the chapter rule and
// patterns: a title page, a table of contents of the first volume, a 序章, a
// volume heading (第一卷 …) before every 30th chapter, chapter headings in
// Chinese numerals, some indented, some in 【】, some 第 12 章, and an 后记.
// Paragraphs of 40 to 3000 bytes, half of them indented; a quarter of them
// begin with 第 as prose does (第二天，第一次 …). MarkerLines counts the lines
// that begin with 第; ChapterPieces the pieces the chapter rule makes.
TSourceStats GenerateHeadingNovelSource(const std::string& path, std::uint64_t targetBytes);

// What the lines of a long-line source are made of.
enum class TLongLineText {
    Letters,         // ASCII letters: no point to break a line at
    DoubleByteChars, // GB2312 characters, no space or punctuation: breaks anywhere
};

// Lines of lineBytes bytes including CR LF (the last takes what is left):
// text whose line ends were lost. No marker lines.
TSourceStats GenerateLongLineSource(const std::string& path, std::uint64_t targetBytes,
                                    std::size_t lineBytes, TLongLineText text);

} // namespace tarnu::bench
