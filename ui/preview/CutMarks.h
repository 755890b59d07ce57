#pragma once

// Which of the lines on screen begin a piece, under the way of dividing the
// main window has in force. Only the lines shown are tested, and a short
// look back before the first of them, so the cost does not grow with the file.
//
// By chapters, what the whole book teaches (the mark its headings carry, a
// heading out of place, the chapter a page continues) takes a look at all of
// it: the cuts of the division's dry run are learned (LearnCuts), and until
// then the lines are marked by the rule without that knowledge.
//
// A pattern may be slow on every line (PCRE2 backtracking on long lines), so
// its lines are tested on a thread of their own: the view is drawn at once
// without their marks, which follow as they are worked out. The marker and
// the chapter headings are tested where they are asked, as they cost little.

#include "ui/main/DivisionChoice.h"
#include "ui/preview/PreviewSource.h"
#include "ui/qt/BackgroundJobs.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class TCutMarks {
public:
    // How far back before the first line shown the last non-blank line is
    // looked for: a chapter heading right after another does not begin a
    // piece of its own.
    static constexpr qint64 LookBackBytes = 64 * 1024;

    // The most answers of the background kept for lines once shown: enough
    // for scrolling back and forth over many screens.
    static constexpr std::size_t KeptAnswers = 1 << 16;

    // owner: the thread the background's answers come back on; arrived is
    // called there once some arrive, so that the view marks them.
    TCutMarks(QObject* owner, std::function<void()> arrived);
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
    // A line the background has still to test begins none for now: it is
    // kept for WorkOutAsked.
    bool Begins(const TPreviewSource& source, qint64 lineStart, qint64 endOfText);
    // Has the lines Begins could not answer since StartAt tested in the
    // background, unless a test of them all runs already. Never waits.
    void WorkOutAsked();
    // Whether lines asked for are being tested in the background.
    bool IsWorkingOut() const { return jobs_.IsRunning(); }

    // Forgets what the background answered: the text changed.
    void ForgetAnswers();

private:
    void ForgetCuts();
    // Takes the background's answers for the lines, and says they arrived.
    void TakeAnswers(const std::vector<std::pair<qint64, bool>>& answers);

    std::unique_ptr<tarnu::TPieceStarts> starts_; // empty: no marks
    tarnu::TPieceWay way_ = tarnu::TPieceWay::Marker;
    tarnu::TPieceRule rule_;   // for the background's own starts
    std::vector<qint64> cuts_; // where the learned pieces begin, in order
    qint64 learnedUpTo_ = 0;   // the cuts are known for lines that start before this

    // By pattern: what the background answered, by line start; the lines
    // asked for since StartAt with their heads; and the lines the running
    // test has, sorted.
    std::unordered_map<qint64, bool> answers_;
    std::vector<std::pair<qint64, tarnu::TTextLineHead>> asked_;
    std::vector<qint64> working_;
    std::function<void()> arrived_;
    TBackgroundJobs jobs_;
};
