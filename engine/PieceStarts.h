#pragma once

// Which lines of a source begin a piece: the three ways a division can be
// told where its pieces begin. The division asks for every line in order;
// the preview can ask the same for the lines it shows.

#include "engine/BookSurvey.h"
#include "engine/ChapterHeading.h"
#include "engine/LinePattern.h"
#include "engine/SourceEncoding.h"
#include "engine/TextDecoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarnu {

enum class TPieceWay {
    Marker,   // a line that begins with the marker's bytes
    Chapters, // a chapter heading that opens a new chapter, unless the last non-blank
              // line before it is a heading too (see TPieceStarts::Test)
    Pattern,  // a line whose decoded text a regular expression matches
};

struct TPieceRule {
    TPieceWay Way = TPieceWay::Marker;
    std::string Marker{};  // Marker: the bytes, as the source holds them; see MarkerFault
    std::string Pattern{}; // Pattern: PCRE2 syntax, UTF-8; see CheckPattern
    TSourceEncoding Encoding = TSourceEncoding::Utf8; // Chapters and Pattern: the source's
    bool PatternOnBytes = false; // Pattern: match the line's bytes, undecoded, not in UTF mode
};

// The answer for one line.
enum class TLineStart {
    Within,        // the line goes on the current piece
    Begins,        // the line begins a piece
    PatternFailed, // the pattern failed on this line: no answer (see PatternErrorCode)
};

class TPieceStarts {
public:
    // book: by chapters, what the book's first look (SurveyBook) learned of
    // it, if anything; the other ways ignore it.
    explicit TPieceStarts(const TPieceRule& rule, const TBookHeadings& book = {});

    // Why the rule's pattern does not compile; no line begins a piece then.
    [[nodiscard]] std::optional<TPatternError> PatternError() const;

    // PCRE2's code (negative) for the pattern's last failure: its limits, a
    // line that is not UTF-8 under (*UTF) on bytes, or what a match needs
    // that could not be made (then from the start, before any line). 0 when
    // it never failed.
    [[nodiscard]] int PatternErrorCode() const { return pattern_ ? pattern_->ErrorCode() : 0; }

    // Why the source's encoding cannot be decoded for the rule, or the
    // rule's words or a marker beyond ASCII encoded in it (errno of
    // iconv_open: iconv has no GB18030); 0 when it can, or when the rule
    // needs no conversion. No line begins a piece as it should then.
    [[nodiscard]] int EncodingErrorCode() const { return encodingError_; }

    // Whether any line can begin a piece: false for a marker no line can
    // begin with (see MaxMarkerLength) and for a pattern that does not compile.
    [[nodiscard]] bool CanBegin() const {
        return way_ == TPieceWay::Marker ? markerCanMatch_ : !PatternError();
    }

    // The bytes of a line's text that Test needs from its start.
    std::size_t HeadBytes() const { return headBytes_; }

    // Whether the line begins a piece. Lines are given in order from the
    // source's first line; a reader that starts elsewhere (a preview of the
    // lines on screen) calls Restart and gives the last non-blank line before
    // its first one, ignoring that answer. head: the first bytes of the
    // line's text, at least min(HeadBytes(), length) of them; lineGoesOn: the
    // text is longer than head. A head longer than HeadBytes() is cut there.
    // The first line of a source may answer Begins, though it begins piece 1
    // in any case.
    //
    // By chapters, a heading begins a piece unless
    // - its unit and number are those of the open chapter (the heading taken
    //   last): a page of that chapter, or the heading repeated;
    // - the book's first look found it out of place (TBookHeadings::OutOfPlace);
    // - the last non-blank line before it is a heading too.
    // A line that begins with a heading form but is prose says why in
    // LastProseReason.
    [[nodiscard]] TLineStart Test(std::string_view head, bool lineGoesOn) {
        if (way_ == TPieceWay::Marker)
            // Looking at the first byte before all of them spares most lines
            // a call to memcmp.
            return markerCanMatch_ && !head.empty() && head.front() == marker_.front() &&
                           head.starts_with(marker_)
                       ? TLineStart::Begins
                       : TLineStart::Within;
        return TestDecoded(head, lineGoesOn);
    }

    // Forgets the lines given so far, as at the start of a source: the next
    // line is taken as its first, whose byte order mark the chapter rule skips.
    void Restart() {
        lastWasHeading_ = false;
        atSourceStart_ = true;
        openUnit_ = NoChapter;
    }

    // By chapters: why the line last tested begins with a heading form and
    // is prose all the same; None for any other line.
    TProseReason LastProseReason() const { return lastReason_; }
    // What the reason names, in the source's encoding (in UTF-8 for a
    // UTF-16 source): the open chapter's form (第一章), the word (回合), the
    // mark (。) or the unit (部). Valid until the next call.
    std::string_view LastProseDetail() const { return lastDetail_; }

private:
    static constexpr int NoChapter = -1;

    [[nodiscard]] TLineStart TestDecoded(std::string_view head, bool lineGoesOn);

    const TPieceWay way_;
    const std::string marker_;
    const bool markerCanMatch_;
    std::size_t headBytes_ = 0;
    int encodingError_ = 0;
    std::unique_ptr<TChapterHeadings> headings_; // Chapters only
    std::unique_ptr<TTextDecoder> wideDecoder_;  // Chapters in UTF-16: lines as UTF-8
    bool wideBigEndian_ = false;
    std::array<char, ChapterHeadBytes + 4> wideHead_{}; // a UTF-16 line's head as UTF-8
    bool lastWasHeading_ = false;                       // the last non-blank line was a heading
    bool atSourceStart_ = true;                         // no line was given yet
    TBookHeadings book_;                                // Chapters: the first look's findings
    int openUnit_ = NoChapter;                          // the open chapter's THeadingUnit
    std::uint8_t openWord_ = 0;                         // its word, for THeadingUnit::Word
    std::uint64_t openNumber_ = 0;                      // and its number
    std::array<char, 192> openForm_{};                  // its form as written, cut to fit
    std::size_t openFormLength_ = 0;
    TProseReason lastReason_ = TProseReason::None;
    std::string_view lastDetail_;
    std::unique_ptr<TLinePattern> pattern_; // Pattern only
};

} // namespace tarnu
