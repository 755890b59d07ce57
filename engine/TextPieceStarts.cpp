/*
 * Finds the lines of a text model that begin a piece by giving each line's head, in order, to a
 * TPieceStarts. LineToTest reads a head or says the line is in no piece, TestLineAt asks the rule
 * about that head, and FeedLineText gives the rule earlier lines whose answers are thrown away.
 * PieceStartOffsets walks every line from offset 0 through LineEndOf(...).Next, stopping when Next
 * is -1, after one search for the first 0x1A unit.
 */
#include "engine/TextPieceStarts.h"

#include "engine/ByteSearch.h"

#include <algorithm>

namespace tarnu {

std::optional<TTextLineHead> LineToTest(const TTextModel& text, std::size_t headBytes,
                                        std::int64_t lineStart, std::int64_t endOfText) {
    if (endOfText >= 0 && lineStart >= endOfText)
        return std::nullopt;
    TTextLineHead head = text.LineHead(lineStart, headBytes);
    // After a last line end no line follows, though an empty text might match.
    if (head.Bytes.empty() && lineStart > 0 && lineStart >= text.Size())
        return std::nullopt;
    return head;
}

TLineStart TestLineAt(TPieceStarts& starts, const TTextModel& text, std::int64_t lineStart,
                      std::int64_t endOfText) {
    const std::optional<TTextLineHead> head =
        LineToTest(text, starts.HeadBytes(), lineStart, endOfText);
    // A line in no piece answers Within, so it never begins one.
    return head ? starts.Test(head->Bytes, head->GoesOn) : TLineStart::Within;
}

void FeedLineText(TPieceStarts& starts, std::string_view text) {
    // The text is cut to HeadBytes as LineHead cuts it, so a fed line looks to the rule as a
    // tested line would.
    const std::size_t head = std::min(text.size(), starts.HeadBytes());
    (void)starts.Test(text.substr(0, head), text.size() > head); // only the state it leaves counts
}

std::vector<std::int64_t> PieceStartOffsets(const TTextModel& text, const TPieceRule& rule,
                                            const TBookHeadings& book) {
    TPieceStarts starts(rule, book);
    const std::int64_t size = text.Size();
    const TStopFlag noStop{0};
    // One search of the whole file, keeping only matches at multiples of the unit size, so that
    // each line test can check endOfText without reading for 0x1A itself.
    const std::int64_t endOfText = FindForward(text.Descriptor(), text.EndOfTextUnit(), 0, size,
                                               noStop, static_cast<std::size_t>(text.UnitBytes()))
                                       .Offset;
    std::vector<std::int64_t> offsets{0};
    for (std::int64_t line = 0; line >= 0;) {
        // The first line begins piece 1 whatever the rule says of it.
        if (TestLineAt(starts, text, line, endOfText) == TLineStart::Begins && line > 0)
            offsets.push_back(line);
        line = text.LineEndOf(line).Next;
    }
    return offsets;
}

} // namespace tarnu
