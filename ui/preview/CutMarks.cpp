#include "ui/preview/CutMarks.h"

#include <algorithm>

namespace {

// The first bytes of a line's text as the division sees them: up to its
// line end (CR LF or LF) or its first NUL.
struct TLineHead {
    QByteArray Bytes;
    bool GoesOn = false; // the text is longer than Bytes
};

// The head of the line that starts at the offset, at most headBytes of it.
TLineHead ReadLineHead(const TPreviewSource& source, qint64 lineStart, qsizetype headBytes) {
    // Two more bytes tell a text of exactly headBytes from a longer one, CR LF and all.
    const QByteArray bytes = source.Read(lineStart, headBytes + 2);
    qsizetype end = 0;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\0')
        ++end;
    if (end < bytes.size()) {
        const bool crLf = bytes[end] == '\n' && end > 0 && bytes[end - 1] == '\r';
        const qsizetype text = crLf ? end - 1 : end;
        return {bytes.first(std::min(text, headBytes)), text > headBytes};
    }
    if (bytes.size() < headBytes + 2) // the file ends the line
        return {bytes.first(std::min(bytes.size(), headBytes)), bytes.size() > headBytes};
    return {bytes.first(headBytes), true};
}

} // namespace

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
    if (starts_->PatternError() || (way_ == tarnu::TPieceWay::Marker && starts_->HeadBytes() == 0))
        starts_.reset();
}

void TCutMarks::Clear() {
    ForgetCuts();
    starts_.reset();
}

void TCutMarks::Feed(QByteArrayView text) {
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text = text.first(nul);
    const auto head = static_cast<qsizetype>(starts_->HeadBytes());
    const bool goesOn = text.size() > head;
    (void)starts_->Test(
        std::string_view(text.data(), static_cast<std::size_t>(std::min(text.size(), head))),
        goesOn); // only the state it leaves counts
}

void TCutMarks::StartAt(const TPreviewSource& source, qint64 top) {
    if (!starts_)
        return;
    starts_->Restart();
    if (way_ != tarnu::TPieceWay::Chapters)
        return; // the other ways look at each line alone
    // A line longer than the look-back is no heading: a fresh start stands for it.
    const qint64 lineStart =
        source.IsLineStart(top) ? top : source.LineStartWithin(top, LookBackBytes);
    if (lineStart < 0)
        return;
    const qint64 from = std::max<qint64>(lineStart - LookBackBytes, 0);
    const QByteArray before = source.Read(from, lineStart - from);
    // The first line there is cut when it starts further back; none is
    // whole when no line end is there.
    qsizetype at = from > 0 ? before.indexOf('\n') + 1 : 0;
    if (from > 0 && at == 0)
        at = before.size();
    for (qsizetype lf = before.indexOf('\n', at); lf >= 0; lf = before.indexOf('\n', at)) {
        const qsizetype end = lf > at && before[lf - 1] == '\r' ? lf - 1 : lf;
        Feed(QByteArrayView(before).sliced(at, end - at));
        at = lf + 1;
    }
    if (lineStart != top)
        (void)Begins(source, lineStart); // the line shown cut at the top goes before the rows
}

bool TCutMarks::Begins(const TPreviewSource& source, qint64 lineStart) {
    if (!starts_)
        return false;
    // The first line begins piece 1 whatever it is: the rule says whether it cuts.
    if (lineStart > 0 && lineStart < learnedUpTo_)
        return std::binary_search(cuts_.begin(), cuts_.end(), lineStart);
    const TLineHead head =
        ReadLineHead(source, lineStart, static_cast<qsizetype>(starts_->HeadBytes()));
    return starts_->Test(std::string_view(head.Bytes.constData(),
                                          static_cast<std::size_t>(head.Bytes.size())),
                         head.GoesOn) == tarnu::TLineStart::Begins;
}
