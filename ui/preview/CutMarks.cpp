#include "ui/preview/CutMarks.h"

#include "engine/TextPieceStarts.h"

#include <algorithm>

TCutMarks::TCutMarks() = default;
TCutMarks::~TCutMarks() = default;

void TCutMarks::ForgetCuts() {
    cuts_.clear();
    cuts_.shrink_to_fit();
    learnedUpTo_ = 0;
}

void TCutMarks::LearnCuts(std::vector<qint64> cuts, qint64 upTo) {
    cuts_ = std::move(cuts);
    learnedUpTo_ = starts_ ? upTo : 0;
}

void TCutMarks::SetChoice(const TDivisionChoice& choice, TSourceEncoding encoding) {
    ForgetCuts();
    if (!NamesPieceStarts(choice)) {
        starts_.reset();
        return;
    }
    starts_ = std::make_unique<tarnu::TPieceStarts>(PieceRule(choice, encoding));
    way_ = choice.Way;
    if (!starts_->CanBegin())
        starts_.reset();
}

void TCutMarks::Clear() {
    ForgetCuts();
    starts_.reset();
}

void TCutMarks::StartAt(const TPreviewSource& source, qint64 top) {
    if (!starts_)
        return;
    starts_->Restart();
    if (way_ != tarnu::TPieceWay::Chapters)
        return; // the other ways look at each line alone
    const tarnu::TTextModel& text = source.Text();
    // A line longer than the look-back is no heading: a fresh start stands for it.
    const qint64 lineStart = text.IsLineStart(top) ? top : text.LineStartWithin(top, LookBackBytes);
    if (lineStart < 0)
        return;
    text.ForEachLineText(lineStart - LookBackBytes, lineStart,
                         [this](std::string_view line) { tarnu::FeedLineText(*starts_, line); });
    if (lineStart != top)
        (void)Begins(source, lineStart, -1); // the line shown cut at the top goes before the rows
}

bool TCutMarks::Begins(const TPreviewSource& source, qint64 lineStart, qint64 endOfText) {
    if (!starts_)
        return false;
    // The first line begins piece 1 whatever it is: the rule says whether it cuts.
    if (lineStart > 0 && lineStart < learnedUpTo_)
        return std::binary_search(cuts_.begin(), cuts_.end(), lineStart);
    return tarnu::TestLineAt(*starts_, source.Text(), lineStart, endOfText) ==
           tarnu::TLineStart::Begins;
}
