#include "PreviewView.h"

#include "BusyCursor.h"
#include "MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

// The space between the view's border and its text, as a text document keeps it.
constexpr qreal Margin = 4;
// The bar that marks a line beginning a piece, in the left margin, and where
// the text starts beside it.
constexpr qreal MarkBarLeft = 2;
constexpr qreal MarkBarWidth = 4;
constexpr qreal TextLeft = MarkBarLeft + MarkBarWidth + Margin;
const QColor MarkBarColor(0xD9, 0x6C, 0x00);

// Rows of characters from a fallback font can be this much lower than the font's own.
constexpr qreal LowestRowShare = 0.75;
// How often the view scrolls on by itself while the mouse selects beyond it.
constexpr int DragScrollMilliseconds = 50;
// The wheel's angle for one step, in eighths of a degree (QWheelEvent::angleDelta).
constexpr int WheelStepAngle = 120;

// Fonts that draw Chinese punctuation full-width, as Chinese text sets it:
// “”‘’…— from a Latin font would be half-width.
const QStringList ChineseFamilies = {
    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
    QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UKai CN")};

} // namespace

TPreviewView::TPreviewView(QWidget* parent) : QAbstractScrollArea(parent), layout_(viewport()) {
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
    connect(&endOfTextSearch_, &TBackgroundSearch::Finished, this, [this](qint64 offset, int) {
        // A read that failed leaves the end unknown: the view shows what it reads.
        endOfText_ = offset;
        Rebuild();
        viewport()->update();
    });
    QFont text = font();
    text.setFamilies(ChineseFamilies);
    setFont(text); // only the families: the size follows the window's
    layout_.SetFont(font());
}

TPreviewView::~TPreviewView() = default;

void TPreviewView::SetSource(std::unique_ptr<TPreviewSource> source) {
    endOfTextSearch_.Stop();
    source_ = std::move(source);
    layout_.SetSource(source_.get());
    layout_.SetFont(font());
    top_ = caret_ = anchor_ = 0;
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

bool TPreviewView::Remark() {
    // Typing in the marker field comes here at every keystroke: only the
    // runs whose mark changes are laid out anew, and the rows stay where
    // they are unless one of those runs wraps otherwise.
    marks_.StartAt(*source_, top_);
    bool lineStart = source_->IsLineStart(top_);
    bool changed = false;
    for (TLaidOutRun& laid : runs_) {
        const bool begins = lineStart && marks_.Begins(*source_, laid.Run.Begin);
        lineStart = laid.EndsLine;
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
    endOfText_ = -1;
    if (source_)
        endOfTextSearch_.Start(source_->Descriptor(), QByteArray(1, '\x1A'), 0, true, false);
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
    const qint64 size = source_->Size();
    CheckFile(size);
    if (size != size_)
        layout_.ForgetBreaks(); // the text changed: its rows may lie elsewhere now
    size_ = size;
    if (top_ > size_) // the file shrank under the view
        top_ = TopShowingEnd();
    caret_ = std::min(caret_, size_);
    anchor_ = std::min(anchor_, size_);

    const qreal bottom = viewport()->height();
    qreal y = Margin;
    qint64 at = top_;
    bool textEnded = false; // a 0x1A on screen before: all after it is dimmed
    bool lineStart = source_->IsLineStart(top_);
    marks_.StartAt(*source_, top_);
    while (y < bottom) {
        TLaidOutRun laid = layout_.LayOutFrom(at);
        if (lineStart && marks_.Begins(*source_, at)) {
            laid.BeginsPiece = true;
            layout_.LayOut(laid, laid.Layout->lineAt(0).textLength());
        }
        lineStart = laid.EndsLine;
        if (textEnded)
            laid.DimFrom = 0;
        else
            Decorate(laid);
        textEnded = textEnded || laid.HoldsEndOfText;
        const QTextLayout& layout = *laid.Layout;
        const int lines = layout.lineCount();
        const int kept = TRowLayout::KeptRows(laid);
        const int runIndex = static_cast<int>(runs_.size());
        for (int i = 0; i < kept && y < bottom; ++i) {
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
            endShown_ = y <= bottom; // the text ends on screen
            break;
        }
        at = next;
    }
    UpdateScrollBar();
}

void TPreviewView::CheckFile(qint64 size) {
    QString notice;
    if (!source_->IsAtItsPath())
        notice = QStringLiteral("文件已被删除或移走，这里显示的是它留下的内容。");
    else if (size < size_)
        notice = QStringLiteral("文件在预览时变短了，这里显示的是它现在的内容。");
    else if (size > size_)
        notice = QStringLiteral("文件在预览时变长了，这里显示的是它现在的内容。");
    if (size != size_)
        FindEndOfText(); // the text's end may lie elsewhere now
    if (notice.isEmpty() || notice == notice_)
        return;
    notice_ = notice;
    emit FileChanged(notice);
}

bool TPreviewView::NulEarlierInLine(qint64 offset) const {
    // A NUL further back than this in a line of megabytes is not looked for.
    const qint64 from = std::max<qint64>(offset - TRowLayout::LineLookBack, 0);
    const QByteArray before = source_->Read(from, offset - from);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    return QByteArrayView(before).sliced(lineStart).contains('\0');
}

void TPreviewView::Decorate(TLaidOutRun& laid) const {
    if (endOfText_ >= 0 && laid.Run.Begin > endOfText_)
        laid.DimFrom = 0;
    else if (laid.FirstStop >= 0)
        laid.DimFrom = laid.FirstStop;
    else if (!source_->IsLineStart(laid.Run.Begin) && NulEarlierInLine(laid.Run.Begin))
        laid.DimFrom = 0;
}

int TPreviewView::Percent() const {
    if (!source_ || endShown_ || size_ <= 0)
        return 100;
    return static_cast<int>(top_ * 100 / size_);
}

void TPreviewView::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const QSignalBlocker blocker(bar);
    if (!source_ || (top_ == 0 && endShown_) || rows_.empty()) {
        bar->setRange(0, 0); // all of it on screen
    } else {
        const double scale = static_cast<double>(ScrollSteps) / static_cast<double>(size_);
        const qint64 shown = rows_.back().End - top_;
        const int page =
            std::clamp(static_cast<int>(static_cast<double>(shown) * scale), 1, ScrollSteps);
        bar->setRange(0, ScrollSteps);
        bar->setPageStep(page);
        bar->setSingleStep(std::max(page / std::max(FullRowCount(), 1), 1));
        if (!bar->isSliderDown()) // the thumb stays under the mouse that drags it
            bar->setValue(endShown_ ? ScrollSteps
                                    : static_cast<int>(static_cast<double>(top_) * scale));
    }
    const int percent = Percent();
    if (percent != percent_) {
        percent_ = percent;
        emit PositionChanged(percent);
    }
}

void TPreviewView::ScrollBarAction(int action) {
    if (!source_)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int page = std::max(FullRowCount() - 1, 1);
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        ScrollBy(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        ScrollBy(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        ScrollBy(page);
        break;
    case QAbstractSlider::SliderPageStepSub:
        ScrollBy(-page);
        break;
    case QAbstractSlider::SliderToMinimum:
        ScrollTo(0);
        break;
    case QAbstractSlider::SliderToMaximum:
        ScrollTo(size_);
        break;
    case QAbstractSlider::SliderMove: {
        const double share = static_cast<double>(bar->sliderPosition()) / ScrollSteps;
        ScrollTo(static_cast<qint64>(share * static_cast<double>(size_)));
        break;
    }
    default:
        break;
    }
    if (action != QAbstractSlider::SliderMove || !bar->isSliderDown()) {
        // The bar's own idea of the step gives way to where the rows are.
        const QSignalBlocker blocker(bar);
        bar->setSliderPosition(bar->value());
    }
}

void TPreviewView::ScrollTo(qint64 offset) {
    if (!source_)
        return;
    TBusyCursor busy; // far into a long line, the rows take a moment
    size_ = source_->Size();
    offset = std::clamp<qint64>(offset, 0, size_);
    top_ = offset >= size_ ? TopShowingEnd() : layout_.RowContaining(offset).Begin;
    Rebuild();
    if (endShown_ && top_ > 0) {
        // No space below the text's end while there is text above.
        const qint64 top = TopShowingEnd();
        if (top < top_) {
            top_ = top;
            Rebuild();
        }
    }
    // A caret left behind comes along, unless it ends a selection.
    if (caret_ == anchor_ && ScreenRowOf(caret_) < 0)
        caret_ = anchor_ = top_;
    viewport()->update();
}

void TPreviewView::Refresh() {
    if (!source_)
        return;
    Rebuild();
    viewport()->update();
}

qint64 TPreviewView::SearchStart(bool forward) const {
    if (ScreenRowOf(caret_) < 0)
        return top_;
    return forward ? std::max(caret_, anchor_) : std::min(caret_, anchor_);
}

void TPreviewView::SelectRange(qint64 begin, qint64 end) {
    if (!source_)
        return;
    Rebuild();
    anchor_ = std::clamp<qint64>(begin, 0, size_);
    caret_ = std::clamp<qint64>(end, 0, size_);
    preferredX_ = -1;
    if (ScreenRowOf(anchor_) < 0) {
        top_ = layout_.RowContaining(anchor_).Begin; // the match's start near the top
        Rebuild();
    }
    EnsureCaretVisible();
    OfferSelection();
    viewport()->update();
}

void TPreviewView::OfferSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!source_ || caret_ == anchor_ || !clipboard->supportsSelection())
        return;
    TBusyCursor busy;
    clipboard->setText(SelectedText(), QClipboard::Selection);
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

int TPreviewView::ScrollBy(int rows) {
    if (!source_ || rows == 0)
        return 0;
    int moved = 0;
    if (rows > 0) {
        if (endShown_)
            return 0;
        // The rows from the top on, with a screen of them beyond where it goes.
        const qreal room = viewport()->height() - Margin;
        const int screen = RowsToFill(room);
        const std::vector<TRowStart> ahead = layout_.RowsFrom(top_, rows + 1 + screen);
        int target = std::min(rows, static_cast<int>(ahead.size()) - 1);
        if (static_cast<int>(ahead.size()) < rows + 1 + screen) {
            // The text ends among them: no further than its end at the bottom.
            int first = static_cast<int>(ahead.size());
            qreal used = 0;
            while (first > 0 && used + ahead[first - 1].Height <= room)
                used += ahead[--first].Height;
            target = std::min(target, first);
        }
        if (target <= 0)
            return 0;
        top_ = ahead[target].Begin;
        moved = target;
    } else {
        const std::vector<TRowStart> before = layout_.RowsBefore(top_, -rows);
        if (before.empty())
            return 0;
        top_ = before.front().Begin;
        moved = -static_cast<int>(before.size());
    }
    Rebuild();
    viewport()->update();
    return moved;
}

void TPreviewView::EnsureCaretVisible() {
    if (!source_)
        return;
    const int row = ScreenRowOf(caret_);
    if (row == 0 || (row > 0 && rows_[row].Y + rows_[row].Height <= viewport()->height()))
        return;
    if (row > 0)
        top_ = TopShowingAtBottom({rows_[row].Begin, rows_[row].Height});
    else if (caret_ < top_)
        top_ = layout_.RowContaining(caret_).Begin;
    else
        top_ = TopShowingAtBottom(layout_.RowContaining(caret_));
    Rebuild();
    viewport()->update();
}

qint64 TPreviewView::OffsetInRow(int screenRow, qreal x) const {
    const TScreenRow& row = rows_[screenRow];
    const TLaidOutRun& laid = runs_[row.RunIndex];
    const QTextLine line = laid.Layout->lineAt(row.Line);
    int index = line.xToCursor(x - TextLeft);
    const int rowEnd = line.textStart() + line.textLength();
    if (!row.EndsLine && index >= rowEnd) // the end of a wrapped row is the next row's start
        index = laid.Layout->previousCursorPosition(rowEnd);
    return laid.Run.OffsetOf(std::max(index, line.textStart()));
}

qint64 TPreviewView::OffsetAt(const QPointF& point) const {
    if (rows_.empty())
        return 0;
    int row = static_cast<int>(rows_.size()) - 1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (point.y() < rows_[i].Y + rows_[i].Height) {
            row = static_cast<int>(i);
            break;
        }
    }
    return OffsetInRow(row, point.x());
}

qreal TPreviewView::CaretX() const {
    const int row = ScreenRowOf(caret_);
    if (row < 0)
        return TextLeft;
    const TLaidOutRun& laid = runs_[rows_[row].RunIndex];
    const QTextLine line = laid.Layout->lineAt(rows_[row].Line);
    return TextLeft + line.cursorToX(static_cast<int>(laid.Run.IndexOf(caret_)));
}

void TPreviewView::MoveCaret(qint64 offset, bool select) {
    caret_ = offset;
    if (!select)
        anchor_ = offset;
    EnsureCaretVisible();
    viewport()->update();
}

qint64 TPreviewView::CharacterStep(qint64 offset, bool forward) {
    if (forward && offset >= size_)
        return size_;
    if (!forward && offset <= 0)
        return 0;
    if (!forward && source_->IsLineStart(offset))
        return offset - source_->LineEndLengthBefore(offset);
    const TLaidOutRun laid = layout_.LayOutAround(offset);
    const qsizetype index = laid.Run.IndexOf(offset);
    if (!forward)
        return laid.Run.OffsetOf(laid.Layout->previousCursorPosition(static_cast<int>(index)));
    if (index < laid.Run.Text.size())
        return laid.Run.OffsetOf(laid.Layout->nextCursorPosition(static_cast<int>(index)));
    return laid.NextLine >= 0 ? laid.NextLine : offset; // over the line end
}

void TPreviewView::MoveVertically(int rows, bool select) {
    EnsureCaretVisible();
    if (preferredX_ < 0)
        preferredX_ = CaretX();
    int row = ScreenRowOf(caret_);
    if (row < 0)
        return;
    int target = row + rows;
    if (target < 0 || target >= FullRowCount()) {
        const bool scrolled = ScrollBy(rows) != 0;
        row = ScreenRowOf(caret_);
        if (scrolled && row >= 0)
            target = row + rows;
    }
    if (target < 0 || target >= static_cast<int>(rows_.size()))
        return;
    MoveCaret(OffsetInRow(target, preferredX_), select);
}

void TPreviewView::MoveByPage(bool down, bool select) {
    EnsureCaretVisible();
    if (rows_.empty())
        return; // too low a view for a row
    if (preferredX_ < 0)
        preferredX_ = CaretX();
    const int row = std::max(ScreenRowOf(caret_), 0);
    const int page = std::max(FullRowCount() - 1, 1);
    const int moved = std::abs(ScrollBy(down ? page : -page));
    // What the view could not scroll, the caret moves on the screen.
    const int target = row + (down ? page - moved : moved - page);
    if (target < 0)
        MoveCaret(0, select);
    else if (target >= FullRowCount() && endShown_)
        MoveCaret(size_, select);
    else
        MoveCaret(OffsetInRow(std::min(target, FullRowCount() - 1), preferredX_), select);
}

QList<TPreviewView::TShownRow> TPreviewView::ShownRows() const {
    QList<TShownRow> shown;
    for (const TScreenRow& row : rows_) {
        const TLaidOutRun& laid = runs_[row.RunIndex];
        const QTextLine line = laid.Layout->lineAt(row.Line);
        const qsizetype from = laid.Run.IndexOf(row.Begin);
        const qsizetype to = laid.Run.IndexOf(row.End);
        // An empty row after the place is dimmed too.
        const qsizetype dimmed = laid.DimFrom < 0 || (laid.DimFrom >= to && to > from)
                                     ? -1
                                     : std::max(laid.DimFrom - from, qsizetype{0});
        shown.append({row.Begin, row.End, laid.Run.Text.sliced(from, to - from),
                      line.naturalTextWidth(), row.EndsLine,
                      QRectF(0, row.Y, viewport()->width(), row.Height), dimmed,
                      laid.BeginsPiece && row.Line == 0});
    }
    return shown;
}

QString TPreviewView::ShownText() const {
    QString text;
    const QList<TShownRow> rows = ShownRows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        text += rows[i].Text;
        if (rows[i].EndsLine && i + 1 < rows.size())
            text += u'\n';
    }
    return text;
}

QString TPreviewView::SelectedText() const {
    if (!source_ || caret_ == anchor_)
        return {};
    const qint64 begin = std::min(caret_, anchor_);
    qint64 end = std::max(caret_, anchor_);
    if (end - begin > CopyLimitBytes)
        end = source_->CharacterBoundaryBefore(begin + CopyLimitBytes, begin);
    return source_->TextBetween(begin, end);
}

void TPreviewView::SelectAll() {
    if (!source_)
        return;
    size_ = source_->Size();
    anchor_ = 0;
    caret_ = size_;
    OfferSelection();
    viewport()->update();
}

void TPreviewView::Copy() {
    if (!source_ || caret_ == anchor_)
        return;
    const bool cut = std::abs(caret_ - anchor_) > CopyLimitBytes;
    {
        TBusyCursor busy;
        QGuiApplication::clipboard()->setText(SelectedText());
    }
    if (cut)
        ShowMessageBox({.Text = QStringLiteral("选中的文字超过 %1 MB，只复制了前 %1 MB。")
                                    .arg(CopyLimitBytes >> 20),
                        .Caption = QStringLiteral("复制"),
                        .Buttons = TMessageButtons::Ok,
                        .Owner = window()});
}

void TPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const qint64 selectionBegin = std::min(caret_, anchor_);
    const qint64 selectionEnd = std::max(caret_, anchor_);
    const qreal width = viewport()->width();
    for (std::size_t first = 0; first < rows_.size();) {
        // The screen rows of one run: first up to last.
        std::size_t last = first;
        while (last + 1 < rows_.size() && rows_[last + 1].RunIndex == rows_[first].RunIndex)
            ++last;
        const TLaidOutRun& laid = runs_[rows_[first].RunIndex];
        const QPointF origin(TextLeft, rows_[first].Y - laid.Layout->lineAt(rows_[first].Line).y());
        QList<QTextLayout::FormatRange> selections;
        if (laid.DimFrom >= 0 && laid.DimFrom < laid.Run.Text.size()) {
            // What the pieces will not hold.
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(laid.DimFrom);
            range.length = static_cast<int>(laid.Run.Text.size() - laid.DimFrom);
            range.format.setForeground(palette().color(QPalette::PlaceholderText));
            selections.append(range);
        }
        if (selectionBegin < selectionEnd && selectionBegin <= laid.Run.End &&
            selectionEnd >= laid.Run.Begin) {
            const qsizetype from = laid.Run.IndexOf(std::max(selectionBegin, laid.Run.Begin));
            const qsizetype to = laid.Run.IndexOf(std::min(selectionEnd, laid.Run.End));
            if (to > from) {
                QTextLayout::FormatRange range;
                range.start = static_cast<int>(from);
                range.length = static_cast<int>(to - from);
                range.format.setBackground(palette().highlight());
                range.format.setForeground(palette().highlightedText());
                selections.append(range);
            }
        }
        const QRectF band(0, rows_[first].Y, width,
                          rows_[last].Y + rows_[last].Height - rows_[first].Y);
        if (laid.BeginsPiece && rows_[first].Line == 0) {
            // A pixel short at either end, so that marks on lines one after
            // another stay apart.
            painter.fillRect(
                QRectF(MarkBarLeft, rows_[first].Y + 1, MarkBarWidth, rows_[first].Height - 2),
                MarkBarColor);
        }
        painter.save();
        painter.setClipRect(band);
        laid.Layout->draw(&painter, origin, selections, band);
        painter.restore();
        first = last + 1;
    }
    const int caretRow = ScreenRowOf(caret_);
    if (hasFocus() && caretShown_ && caretRow >= 0) {
        const TScreenRow& row = rows_[caretRow];
        const TLaidOutRun& laid = runs_[row.RunIndex];
        const QPointF origin(TextLeft, row.Y - laid.Layout->lineAt(row.Line).y());
        laid.Layout->drawCursor(&painter, origin, static_cast<int>(laid.Run.IndexOf(caret_)));
    }
}

void TPreviewView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (source_ && event->size().width() != event->oldSize().width()) {
        // Rows of another width: the top row becomes the one that holds its start.
        layout_.SetWidth(TextWidth());
        if (!source_->IsLineStart(top_))
            top_ = layout_.RowContaining(top_).Begin;
    }
    Rebuild();
}

void TPreviewView::keyPressEvent(QKeyEvent* event) {
    if (!source_) {
        event->ignore();
        return;
    }
    const auto is = [event](QKeySequence::StandardKey key) { return event->matches(key); };
    Rebuild(); // the file may have changed since the screen was laid out
    RestartCaretBlink();
    const qreal preferredX = preferredX_;
    preferredX_ = -1; // kept only by moves up and down
    const qint64 caret = caret_;
    const qint64 anchor = anchor_;
    if (is(QKeySequence::Copy)) {
        Copy();
    } else if (is(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (is(QKeySequence::MoveToNextChar) || is(QKeySequence::SelectNextChar)) {
        MoveCaret(CharacterStep(caret_, true), is(QKeySequence::SelectNextChar));
    } else if (is(QKeySequence::MoveToPreviousChar) || is(QKeySequence::SelectPreviousChar)) {
        MoveCaret(CharacterStep(caret_, false), is(QKeySequence::SelectPreviousChar));
    } else if (is(QKeySequence::MoveToNextLine) || is(QKeySequence::SelectNextLine)) {
        preferredX_ = preferredX;
        MoveVertically(1, is(QKeySequence::SelectNextLine));
    } else if (is(QKeySequence::MoveToPreviousLine) || is(QKeySequence::SelectPreviousLine)) {
        preferredX_ = preferredX;
        MoveVertically(-1, is(QKeySequence::SelectPreviousLine));
    } else if (is(QKeySequence::MoveToNextPage) || is(QKeySequence::SelectNextPage)) {
        preferredX_ = preferredX;
        MoveByPage(true, is(QKeySequence::SelectNextPage));
    } else if (is(QKeySequence::MoveToPreviousPage) || is(QKeySequence::SelectPreviousPage)) {
        preferredX_ = preferredX;
        MoveByPage(false, is(QKeySequence::SelectPreviousPage));
    } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::SelectStartOfLine)) {
        EnsureCaretVisible();
        const int row = ScreenRowOf(caret_);
        if (row >= 0)
            MoveCaret(rows_[row].Begin, is(QKeySequence::SelectStartOfLine));
    } else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::SelectEndOfLine)) {
        EnsureCaretVisible();
        const int row = ScreenRowOf(caret_);
        if (row >= 0)
            MoveCaret(OffsetInRow(row, viewport()->width()), is(QKeySequence::SelectEndOfLine));
    } else if (is(QKeySequence::MoveToStartOfDocument) || is(QKeySequence::SelectStartOfDocument)) {
        top_ = 0;
        Rebuild();
        MoveCaret(0, is(QKeySequence::SelectStartOfDocument));
    } else if (is(QKeySequence::MoveToEndOfDocument) || is(QKeySequence::SelectEndOfDocument)) {
        TBusyCursor busy;
        top_ = TopShowingEnd();
        Rebuild();
        MoveCaret(size_, is(QKeySequence::SelectEndOfDocument));
    } else {
        preferredX_ = preferredX;
        event->ignore();
        return;
    }
    if ((caret_ != caret || anchor_ != anchor) && !is(QKeySequence::SelectAll))
        OfferSelection(); // Select All offered it already
    event->accept();
}

void TPreviewView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !source_)
        return;
    preferredX_ = -1;
    Rebuild();
    RestartCaretBlink();
    selecting_ = true;
    MoveCaret(OffsetAt(event->position()), event->modifiers().testFlag(Qt::ShiftModifier));
}

void TPreviewView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !source_)
        return;
    dragPoint_ = event->position();
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() > viewport()->height();
    if (outside && !dragScroll_.isActive())
        dragScroll_.start(DragScrollMilliseconds, this);
    else if (!outside)
        dragScroll_.stop();
    caret_ = OffsetAt(dragPoint_);
    RestartCaretBlink();
    viewport()->update();
}

void TPreviewView::mouseReleaseEvent(QMouseEvent* event) {
    dragScroll_.stop();
    if (event->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        OfferSelection();
    }
}

void TPreviewView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == caretBlink_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update();
    } else if (event->timerId() == dragScroll_.timerId()) {
        ScrollBy(dragPoint_.y() < 0 ? -1 : 1);
        caret_ = OffsetAt(dragPoint_);
        viewport()->update();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TPreviewView::RestartCaretBlink() {
    caretShown_ = true;
    const int flashTime = QApplication::cursorFlashTime();
    if (hasFocus() && flashTime > 0)
        caretBlink_.start(flashTime / 2, this);
    else
        caretBlink_.stop();
}

void TPreviewView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !source_)
        return;
    // Selects the word under the mouse, within its row.
    const qint64 offset = OffsetAt(event->position());
    const int row = ScreenRowOf(offset);
    if (row < 0)
        return;
    const TLaidOutRun& laid = runs_[rows_[row].RunIndex];
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, laid.Run.Text);
    words.setPosition(laid.Run.IndexOf(offset));
    const qsizetype start = words.isAtBoundary() ? words.position() : words.toPreviousBoundary();
    const qsizetype end = words.toNextBoundary();
    if (start < 0 || end < 0)
        return;
    anchor_ = laid.Run.OffsetOf(start);
    caret_ = laid.Run.OffsetOf(end);
    selecting_ = false; // the word is the selection, whatever the release
    OfferSelection();
    viewport()->update();
}

void TPreviewView::wheelEvent(QWheelEvent* event) {
    Rebuild();
    wheelRemainder_ += event->angleDelta().y();
    const int steps = wheelRemainder_ / WheelStepAngle;
    wheelRemainder_ %= WheelStepAngle;
    if (steps != 0)
        ScrollBy(-steps * QApplication::wheelScrollLines());
    event->accept();
}

void TPreviewView::contextMenuEvent(QContextMenuEvent* event) {
    // The commands of a read-only text view, in the words of Qt's own translation.
    QMenu menu;
    QAction* copy = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
                                   QKeySequence::Copy, this, &TPreviewView::Copy);
    copy->setEnabled(caret_ != anchor_);
    menu.addSeparator();
    menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"),
                   QKeySequence::SelectAll, this, &TPreviewView::SelectAll)
        ->setEnabled(source_ != nullptr);
    menu.addSeparator();
    menu.addAction(QStringLiteral("查找(&F)..."), QKeySequence::Find, this,
                   &TPreviewView::FindRequested)
        ->setEnabled(source_ != nullptr);
    menu.addAction(QStringLiteral("分割点列表(&L)"), QKeySequence(Qt::CTRL | Qt::Key_L), this,
                   &TPreviewView::CutListRequested)
        ->setEnabled(source_ != nullptr);
    menu.exec(event->globalPos());
}

void TPreviewView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartCaretBlink();
    viewport()->update();
}

void TPreviewView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    caretBlink_.stop();
    dragScroll_.stop();
    viewport()->update();
}
