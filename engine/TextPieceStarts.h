#pragma once

// Which lines of a text model begin a piece: the division's rule
// (TPieceStarts) asked of the lines as the model reads them, so that a view
// of any part of a source marks the lines the division cuts at.

#include "engine/PieceStarts.h"
#include "engine/TextModel.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarnu {

// Whether the line that starts at lineStart begins a piece. A line that
// starts at or after endOfText (the first 0x1A; -1 when there is none or it
// is not known yet) or at the file's end is in no piece and begins none.
// Lines are given to the starts as TPieceStarts::Test says: in order.
[[nodiscard]] TLineStart TestLineAt(TPieceStarts& starts, const TTextModel& text,
                                    std::int64_t lineStart, std::int64_t endOfText = -1);

// What of the line that starts at lineStart the rule is asked about: its
// head of headBytes (TPieceStarts::HeadBytes). None when the line is in no
// piece whatever the rule says (after endOfText or the file's end; see
// TestLineAt). Reading a line apart from testing it lets a test that may be
// slow (a pattern) run on another thread, on the head alone.
[[nodiscard]] std::optional<TTextLineHead> LineToTest(const TTextModel& text, std::size_t headBytes,
                                                      std::int64_t lineStart,
                                                      std::int64_t endOfText = -1);

// Gives the starts the text of a line that comes before the ones tested,
// for what it teaches the rule (a heading just before); its answer counts for
// nothing.
void FeedLineText(TPieceStarts& starts, std::string_view text);

// The offsets of the lines that begin a piece under the rule, reading the
// whole text from its first line: 0 first, for piece 1. By chapters, `book`
// is what the book's first look learned of it (SurveyBook), as the division
// takes it.
[[nodiscard]] std::vector<std::int64_t>
PieceStartOffsets(const TTextModel& text, const TPieceRule& rule, const TBookHeadings& book = {});

} // namespace tarnu
