#pragma once

// Which of the lines on screen begin a piece, under the way of dividing the
// main window has in force. Only the lines shown are tested, and a short
// look back before the first of them, so the cost does not grow with the file.
//
// By chapters, what the whole book teaches (the mark its headings carry, a
// heading out of place, the chapter a page continues) takes a look at all of
// it: the cuts of the division's dry run are learned (LearnCuts), and until
// then the lines are marked by the rule without that knowledge.

#include "ui/main/DivisionChoice.h"
#include "ui/preview/PreviewSource.h"

#include <memory>
#include <vector>

class TCutMarks {
public:
    // How far back before the first line shown the last non-blank line is
    // looked for: a chapter heading right after another does not begin a
    // piece of its own.
    static constexpr qint64 LookBackBytes = 64 * 1024;

    TCutMarks();
    ~TCutMarks();

    // The rule of the choice for a source in the encoding; no marks for an
    // empty field, an invalid pattern, a marker no line can begin with or no
    // source.
    void SetChoice(const TDivisionChoice& choice, TSourceEncoding encoding);
    void Clear();

    // The division's cuts under the choice in force, in order: the lines
    // that start before upTo are marked where they are, whatever the rule
    // alone says. A new choice or source forgets them.
    void LearnCuts(std::vector<qint64> cuts, qint64 upTo);
    bool CutsLearned() const { return learnedUpTo_ > 0; }

    // Readies the test for the lines from the row at top on, given in order.
    void StartAt(const TPreviewSource& source, qint64 top);
    // Whether the line that starts at the offset begins a piece; a line at
    // or after endOfText (the first 0x1A, -1 when none is known) begins none.
    bool Begins(const TPreviewSource& source, qint64 lineStart, qint64 endOfText);

private:
    void ForgetCuts();

    std::unique_ptr<tarnu::TPieceStarts> starts_; // empty: no marks
    tarnu::TPieceWay way_ = tarnu::TPieceWay::Marker;
    std::vector<qint64> cuts_; // where the learned pieces begin, in order
    qint64 learnedUpTo_ = 0;   // the cuts are known for lines that start before this
};
