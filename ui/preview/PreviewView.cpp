// The preview view: its set-up, its source and cut marks, and the screen rows it lays out.

#include "ui/preview/PreviewView.h"

#include "ui/preview/PreviewViewMetrics.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

using namespace PreviewViewMetrics;

namespace {

// Rows of characters from a fallback font can be this much lower than the font's own.
constexpr qreal LowestRowShare = 0.75;

// Fonts that draw Chinese punctuation full-width, as Chinese text sets it:
// “”‘’…— from a Latin font would be half-width.
const QStringList ChineseFamilies = {
    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
    QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UKai CN")};

} // namespace

TPreviewView::TPreviewView(QWidget* parent)
    : QAbstractScrollArea(parent), layout_(viewport()), marks_(this, [this] { MarksArrived(); }) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // the file by byte offset
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false); // nothing can be typed into it
    setAcceptDrops(false);                          // only the main window takes drops
    viewport()->setAcceptDrops(false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, 0);
    connect(bar, &QScrollBar::actionTriggered, this, &TPreviewView::ScrollBarAction);
    connect(bar, &QScrollBar::sliderReleased, this, &TPreviewView::UpdateScrollBar);
    connect(&endOfTextSearch_, &TBackgroundSearch::Finished, this,
            &TPreviewView::EndOfTextSearched);
    QFont text = font();
    text.setFamilies(ChineseFamilies);
    setFont(text); // only the families: the size follows the window's
    layout_.SetFont(font());
}

TPreviewView::~TPreviewView() = default;

void TPreviewView::SetSource(std::unique_ptr<TPreviewSource> source) {
    source_ = std::move(source);
    layout_.SetSource(source_.get());
    layout_.SetFont(font());
    top_ = caret_ = anchor_ = 0;
    offeredCaret_ = offeredAnchor_ = 0;
    preferredX_ = -1;
    wheelRemainder_ = 0;
    size_ = source_ ? source_->Size() : 0;
    notice_.clear();
    if (source_)
        marks_.SetChoice(choice_, source_->Encoding());
    else
        marks_.Clear();
    FindEndOfText();
    Rebuild();
    viewport()->update();
}

void TPreviewView::SetDivisionChoice(const TDivisionChoice& choice) {
    if (choice == choice_)
        return;
    choice_ = choice;
    if (!source_)
        return;
    marks_.SetChoice(choice_, source_->Encoding());
    if (Remark())
        viewport()->update();
}

void TPreviewView::LearnCuts(std::vector<qint64> cuts, qint64 upTo) {
    if (!source_)
        return;
    marks_.LearnCuts(std::move(cuts), upTo);
    if (Remark())
        viewport()->update();
}

void TPreviewView::MarksArrived() {
    if (source_ && Remark())
        viewport()->update();
}

bool TPreviewView::Remark() {
    // Typing in the marker field comes here at every keystroke: only the
    // runs whose mark changes are laid out anew, and the rows stay where
    // they are unless one of those runs wraps otherwise.
    marks_.StartAt(*source_, top_);
    bool lineStart = source_->Text().IsLineStart(top_);
    bool textEnded = false; // a 0x1A on screen before: no line after it begins a piece
    bool changed = false;
    for (TLaidOutRun& laid : runs_) {
        const bool begins =
            lineStart && !textEnded && marks_.Begins(*source_, laid.Run.Begin, endOfText_);
        lineStart = laid.EndsLine;
        textEnded = textEnded || laid.Run.HoldsEndOfText;
        if (begins == laid.BeginsPiece)
            continue;
        changed = true;
        laid.BeginsPiece = begins;
        const std::unique_ptr<QTextLayout> before = std::move(laid.Layout);
        layout_.LayOut(laid, begins ? before->lineAt(0).textLength() : 0);
        if (!SameRows(*before, *laid.Layout)) {
            Rebuild();
            return true;
        }
    }
    marks_.WorkOutAsked();
    return changed;
}

bool TPreviewView::SameRows(const QTextLayout& one, const QTextLayout& other) {
    if (one.lineCount() != other.lineCount())
        return false;
    for (int i = 0; i < one.lineCount(); ++i)
        if (one.lineAt(i).textStart() != other.lineAt(i).textStart() ||
            one.lineAt(i).height() != other.lineAt(i).height())
            return false;
    return true;
}

void TPreviewView::FindEndOfText() {
    endOfTextSearch_.Stop();
    endOfText_ = -1;
    endOfTextKnownTo_ = 0;
    SearchOnForEndOfText();
}

void TPreviewView::SearchOnForEndOfText() {
    if (!source_ || endOfText_ >= 0 || endOfTextSearch_.IsRunning() || endOfTextKnownTo_ >= size_)
        return;
    endOfTextSearchTo_ = size_;
    const tarnu::TTextModel& text = source_->Text();
    const std::string unit = text.EndOfTextUnit();
    endOfTextSearch_.StartInRange(
        source_->Descriptor(), QByteArray(unit.data(), static_cast<qsizetype>(unit.size())),
        endOfTextKnownTo_, endOfTextSearchTo_, static_cast<std::size_t>(text.UnitBytes()));
}

void TPreviewView::EndOfTextSearched(qint64 offset, int error) {
    // A read that failed leaves the end unknown: the view shows what it reads.
    if (error != 0)
        return;
    if (offset >= 0) {
        endOfText_ = offset;
    } else {
        endOfTextKnownTo_ = endOfTextSearchTo_;
        SearchOnForEndOfText(); // what was added meanwhile
    }
    Rebuild();
    viewport()->update();
}

void TPreviewView::FollowEndOfText(qint64 oldSize) {
    // Appended text cannot move the first 0x1A: only what was added is
    // searched. A file that shrank, or whose 0x1A is gone, was written anew.
    const tarnu::TTextModel& text = source_->Text();
    const bool appended =
        size_ > oldSize &&
        (endOfText_ < 0 || text.Read(endOfText_, text.UnitBytes()) == text.EndOfTextUnit());
    if (appended)
        SearchOnForEndOfText();
    else
        FindEndOfText();
}

qreal TPreviewView::TextWidth() const {
    return std::max<qreal>(viewport()->width() - TextLeft - Margin, 1);
}

int TPreviewView::RowsToFill(qreal height) const {
    return static_cast<int>(height / (LowestRowShare * QFontMetricsF(font()).lineSpacing())) + 2;
}

qint64 TPreviewView::TopShowingAtBottom(const TRowStart& row) {
    const qreal room = viewport()->height() - Margin - row.Height;
    if (room <= 0)
        return row.Begin;
    const std::vector<TRowStart> before = layout_.RowsBefore(row.Begin, RowsToFill(room));
    qint64 top = row.Begin;
    qreal used = 0;
    for (auto it = before.rbegin(); it != before.rend() && used + it->Height <= room; ++it) {
        used += it->Height;
        top = it->Begin;
    }
    return top;
}

qint64 TPreviewView::TopShowingEnd() {
    return TopShowingAtBottom(layout_.RowContaining(size_));
}

void TPreviewView::Rebuild() {
    layout_.SetWidth(TextWidth());
    runs_.clear();
    rows_.clear();
    endShown_ = false;
    if (!source_)
        return;
    TakeFileSize();
    if (top_ > size_) // the file shrank under the view
        top_ = TopShowingEnd();
    caret_ = std::min(caret_, size_);
    anchor_ = std::min(anchor_, size_);

    const qreal bottom = viewport()->height();
    qreal y = Margin;
    qint64 at = top_;
    bool textEnded = false; // a 0x1A on screen before: all after it is dimmed
    bool lineStart = source_->Text().IsLineStart(top_);
    marks_.StartAt(*source_, top_);
    while (y < bottom) {
        TLaidOutRun laid = layout_.LayOutFrom(at);
        if (lineStart && !textEnded && marks_.Begins(*source_, at, endOfText_)) {
            laid.BeginsPiece = true;
            layout_.LayOut(laid, laid.Layout->lineAt(0).textLength());
        }
        lineStart = laid.EndsLine;
        if (textEnded)
            laid.DimFrom = 0;
        else
            Decorate(laid);
        textEnded = textEnded || laid.Run.HoldsEndOfText;
        const QTextLayout& layout = *laid.Layout;
        const int lines = layout.lineCount();
        const int kept = TRowLayout::KeptRows(laid);
        const int runIndex = static_cast<int>(runs_.size());
        int i = 0;
        for (; i < kept && y < bottom; ++i) {
            const QTextLine line = layout.lineAt(i);
            const qint64 begin = laid.Run.OffsetOf(line.textStart());
            const qint64 end =
                i + 1 < lines ? laid.Run.OffsetOf(layout.lineAt(i + 1).textStart()) : laid.Run.End;
            rows_.push_back(
                {runIndex, i, y, line.height(), begin, end, laid.EndsLine && i == lines - 1});
            y += line.height();
        }
        const qint64 next = TRowLayout::NextStart(laid);
        runs_.push_back(std::move(laid));
        if (next <= at) {
            endShown_ = i == kept && y <= bottom; // the text's last row is on screen
            break;
        }
        at = next;
    }
    marks_.WorkOutAsked();
    UpdateScrollBar();
}

void TPreviewView::TakeFileSize() {
    const qint64 size = source_->Size();
    CheckFile(size);
    if (size == size_)
        return;
    layout_.ForgetBreaks(); // the text changed: its rows may lie elsewhere now
    marks_.ForgetAnswers(); // and its lines too
    const qint64 oldSize = size_;
    size_ = size;
    FollowEndOfText(oldSize);
}

void TPreviewView::CheckFile(qint64 size) {
    QString notice;
    if (!source_->IsAtItsPath())
        notice = QStringLiteral("文件已被删除或移走，这里显示的是它留下的内容。");
    else if (size < size_)
        notice = QStringLiteral("文件在预览时变短了，这里显示的是它现在的内容。");
    else if (size > size_)
        notice = QStringLiteral("文件在预览时变长了，这里显示的是它现在的内容。");
    if (notice.isEmpty() || notice == notice_)
        return;
    notice_ = notice;
    emit FileChanged(notice);
}

void TPreviewView::Decorate(TLaidOutRun& laid) const {
    if (endOfText_ >= 0 && laid.Run.Begin > endOfText_)
        laid.DimFrom = 0;
    else if (laid.Run.FirstStop >= 0)
        laid.DimFrom = laid.Run.FirstStop;
    // A NUL further back than the look-back in a line of megabytes is not looked for.
    else if (!source_->Text().IsLineStart(laid.Run.Begin) &&
             source_->Text().NulEarlierInLine(laid.Run.Begin, TRowLayout::LineLookBack))
        laid.DimFrom = 0;
}

void TPreviewView::Refresh() {
    if (!source_)
        return;
    Rebuild();
    viewport()->update();
}

int TPreviewView::FullRowCount() const {
    const qreal bottom = viewport()->height();
    int count = 0;
    for (const TScreenRow& row : rows_) {
        if (row.Y + row.Height > bottom)
            break;
        ++count;
    }
    return std::max(count, rows_.empty() ? 0 : 1);
}

int TPreviewView::ScreenRowOf(qint64 offset) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TScreenRow& row = rows_[i];
        if (row.Begin <= offset && (offset < row.End || (offset == row.End && row.EndsLine)))
            return static_cast<int>(i);
    }
    return -1;
}

void TPreviewView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (source_ && event->size().width() != event->oldSize().width()) {
        // Rows of another width: the top row becomes the one that holds its start.
        layout_.SetWidth(TextWidth());
        if (!source_->Text().IsLineStart(top_))
            top_ = layout_.RowContaining(top_).Begin;
    }
    Rebuild();
}
