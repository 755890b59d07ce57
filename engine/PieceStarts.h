#pragma once

// Which lines of a source begin a piece: the three ways a division can be
// told where its pieces begin. The division asks for every line in order;
// the preview can ask the same for the lines it shows.

#include "ChapterHeading.h"
#include "LinePattern.h"
#include "SourceEncoding.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarnu {

enum class TPieceWay {
    Marker,   // a line that begins with the marker's bytes
    Chapters, // a chapter heading, unless the last non-blank line before it is one too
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
    PatternFailed, // the pattern's limits stopped it on this line: no answer
};

class TPieceStarts {
public:
    explicit TPieceStarts(const TPieceRule& rule);

    // Why the rule's pattern does not compile; no line begins a piece then.
    [[nodiscard]] std::optional<TPatternError> PatternError() const;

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

    // Forgets the lines given so far, as at the start of a source.
    void Restart() { lastWasHeading_ = false; }

private:
    [[nodiscard]] TLineStart TestDecoded(std::string_view head, bool lineGoesOn);

    const TPieceWay way_;
    const std::string marker_;
    const bool markerCanMatch_;
    std::size_t headBytes_ = 0;
    std::unique_ptr<TChapterHeadings> headings_; // Chapters only
    bool lastWasHeading_ = false;                // the last non-blank line was a heading
    std::unique_ptr<TLinePattern> pattern_;      // Pattern only
};

} // namespace tarnu
