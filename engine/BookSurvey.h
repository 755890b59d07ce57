#pragma once

// A book's first look, before it is divided at its chapter headings: what the
// book as a whole says about its headings. It finds the marks its headings
// carry (a site's name before each one) and the units it uses, so that a
// heading-like line of a unit used nowhere else can be taken for prose. The
// look streams through the source once, in memory that does not grow with it.

#include "engine/BookMarks.h"
#include "engine/ChapterHeading.h"
#include "engine/PosixIO.h" // TStopFlag
#include "engine/SourceEncoding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tarnu {

// What the first look learned.
struct TBookHeadings {
    TBookMarks Marks; // prefixes that the book's headings carry
    // Per unit (章 … 篇): the heading lines of it, and whether its one line
    // stands alone in the middle of the book: headings before and after it,
    // but none right before or after it, blank lines aside.
    std::array<std::uint64_t, NumberedUnitCount> UnitLines{};
    std::array<bool, NumberedUnitCount> LoneLineAlone{};
    bool Whole = false; // the look saw all of the source, so the counts are the book's

    // Whether a heading of the unit is out of place: the book's only one of
    // that unit, standing alone in the middle of the book.
    bool OutOfPlace(THeadingUnit unit) const {
        const auto i = static_cast<std::size_t>(unit);
        return Whole && i < NumberedUnitCount && UnitLines[i] == 1 && LoneLineAlone[i];
    }
};

// The first look at a book's lines, given in order.
class THeadingSurvey {
public:
    explicit THeadingSurvey(TSourceEncoding encoding);

    // One line: the first min(ChapterHeadBytes, length) bytes of its text,
    // and whether the text is longer. Allocates nothing.
    void Add(std::string_view head, bool lineGoesOn);

    // What the lines so far teach; whole: they are all of the source.
    [[nodiscard]] TBookHeadings Result(bool whole) const;

private:
    // A prefix seen before headings, and whether their numbers run in order.
    struct TPrefixCount {
        std::array<char, MaxBookMarkBytes> Bytes{};
        std::uint8_t Length = 0;
        std::uint64_t Lines = 0;
        std::uint64_t InOrder = 0; // lines whose number follows the last one's
        std::uint64_t LastNumber = 0;
        std::string_view View() const { return {Bytes.data(), Length}; }
    };
    static constexpr std::size_t TrackedPrefixes = 32;

    void CountPrefix(std::string_view prefix, std::uint64_t number);
    void CountHeading(THeadingUnit unit);

    TChapterHeadings headings_;
    std::array<TPrefixCount, TrackedPrefixes> prefixes_{};
    std::size_t prefixCount_ = 0;
    std::array<std::uint64_t, NumberedUnitCount> unitLines_{};
    std::array<bool, NumberedUnitCount> firstLineAlone_{};
    std::array<std::uint64_t, NumberedUnitCount> headingsBeforeFirst_{};
    std::uint64_t headingLines_ = 0;
    bool lastWasHeading_ = false; // the last non-blank line
    int awaitingNext_ = -1;       // a unit whose first line waits for the next non-blank one
};

// Looks at the source as a division would read it: `start` (bytes taken from
// the descriptor already), then, when the descriptor is a regular file, the
// rest of it from its current position, read with pread so that the position
// stays. A descriptor that is no regular file (a pipe) gives only `start`,
// and the result is not Whole. Stops early, not Whole, when *stop is set or a
// read fails; the division meets that failure itself.
// startIsWhole: `start` is all of the source; the descriptor is not read.
[[nodiscard]] TBookHeadings SurveyBook(int fd, std::string_view start, TSourceEncoding encoding,
                                       const TStopFlag* stop, bool startIsWhole = false);

// The same for a file named by path; nothing learned when it cannot be opened.
[[nodiscard]] TBookHeadings SurveyBook(const char* path, TSourceEncoding encoding,
                                       const TStopFlag* stop);

} // namespace tarnu
