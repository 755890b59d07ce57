// The preview view's caret: where it lies on the screen, how it blinks and how the keys move it.

#include "ui/preview/PreviewView.h"

#include "ui/preview/PreviewViewMetrics.h"
#include "ui/qt/BusyCursor.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

using namespace PreviewViewMetrics;

// Converts an x on the given screen row into a file offset through QTextLine::xToCursor, measured
// from the text's left edge.
qint64 TPreviewView::OffsetInRow(int screenRow, qreal x) const {
    const TScreenRow& row = rows_[screenRow];
    const TLaidOutRun& laid = runs_[row.RunIndex];
    const QTextLine line = laid.Layout->lineAt(row.Line);
    int index = line.xToCursor(x - TextLeft);
    const int rowEnd = line.textStart() + line.textLength();
    if (!row.EndsLine && index >= rowEnd) // the end of a wrapped row is the next row's start
        index = laid.Layout->previousCursorPosition(rowEnd);
    // Clamping to the line's start keeps a point left of the text on this row rather than on the
    // row before.
    return laid.Run.OffsetOf(std::max(index, line.textStart()));
}

// Takes the first row whose bottom lies below the point, and the last row for points beneath every
// row. With rows at Y 0 and 16 of height 16, y 20 gives row 1 and y 100 gives row 1 too. With no
// rows, the offset is 0.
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

// The caret's x in viewport pixels; when the caret is off the screen, it is the text's left edge.
qreal TPreviewView::CaretX() const {
    const int row = ScreenRowOf(caret_);
    if (row < 0)
        return TextLeft;
    const TLaidOutRun& laid = runs_[rows_[row].RunIndex];
    const QTextLine line = laid.Layout->lineAt(rows_[row].Line);
    return TextLeft + line.cursorToX(static_cast<int>(laid.Run.IndexOf(caret_)));
}

// Without select, the anchor joins the caret and the selection collapses; with it, the anchor
// stays and the selection grows.
void TPreviewView::MoveCaret(qint64 offset, bool select) {
    caret_ = offset;
    if (!select)
        anchor_ = offset;
    EnsureCaretVisible();
    viewport()->update();
}

// One caret step in the file, kept within 0 and size_. Layout cursor positions are used so that a
// multi-unit character is crossed as one step.
qint64 TPreviewView::CharacterStep(qint64 offset, bool forward) {
    if (forward && offset >= size_)
        return size_;
    if (!forward && offset <= 0)
        return 0;
    // Stepping back from a line's start crosses the whole line end, so a two-byte line end takes
    // one key press.
    if (!forward && source_->Text().IsLineStart(offset))
        return offset - source_->Text().LineEndLengthBefore(offset);
    const TLaidOutRun laid = layout_.LayOutAround(offset);
    const qsizetype index = laid.Run.IndexOf(offset);
    if (!forward)
        return laid.Run.OffsetOf(laid.Layout->previousCursorPosition(static_cast<int>(index)));
    if (index < laid.Run.Text.size())
        return laid.Run.OffsetOf(laid.Layout->nextCursorPosition(static_cast<int>(index)));
    // At the end of a run's text the caret goes to the next line's offset; with no next line
    // (negative), it stays put.
    return laid.NextLine >= 0 ? laid.NextLine : offset; // over the line end
}

void TPreviewView::MoveVertically(int rows, bool select) {
    EnsureCaretVisible();
    // The x is taken once per run of vertical moves, so passing short rows does not pull the caret
    // left for good.
    if (preferredX_ < 0)
        preferredX_ = CaretX();
    int row = ScreenRowOf(caret_);
    if (row < 0)
        return;
    int target = row + rows;
    // Beyond the fully shown rows the view scrolls, and the caret's row is found again afterwards.
    // If nothing scrolled, the target stays and may land on a partly shown row or fail the check
    // below.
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
    // A page keeps one row in view: with 20 full rows, it is 19.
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

void TPreviewView::keyPressEvent(QKeyEvent* event) {
    // Ignored without a file, so the keys reach the parent.
    if (!source_) {
        event->ignore();
        return;
    }
    // The caret is shown again at once and keeps steady while keys come.
    RestartCaretBlink();
    using Key = QKeySequence::StandardKey;
    struct TKeyCommand {
        Key Move;
        Key Select;  // the same move, extending the selection; UnknownKey: none
        bool KeepsX; // keeps the x that moves up and down take the caret back to
        void (*Run)(TPreviewView& view, bool select);
    };
    // The keys the view handles, tried in this order.
    static constexpr TKeyCommand Commands[] = {
        {Key::Copy, Key::UnknownKey, false, [](TPreviewView& view, bool) { view.Copy(); }},
        {Key::SelectAll, Key::UnknownKey, false,
         [](TPreviewView& view, bool) { view.SelectAll(); }},
        {Key::MoveToNextChar, Key::SelectNextChar, false,
         [](TPreviewView& view, bool select) {
             view.MoveCaret(view.CharacterStep(view.caret_, true), select);
         }},
        {Key::MoveToPreviousChar, Key::SelectPreviousChar, false,
         [](TPreviewView& view, bool select) {
             view.MoveCaret(view.CharacterStep(view.caret_, false), select);
         }},
        {Key::MoveToNextLine, Key::SelectNextLine, true,
         [](TPreviewView& view, bool select) { view.MoveVertically(1, select); }},
        {Key::MoveToPreviousLine, Key::SelectPreviousLine, true,
         [](TPreviewView& view, bool select) { view.MoveVertically(-1, select); }},
        {Key::MoveToNextPage, Key::SelectNextPage, true,
         [](TPreviewView& view, bool select) { view.MoveByPage(true, select); }},
        {Key::MoveToPreviousPage, Key::SelectPreviousPage, true,
         [](TPreviewView& view, bool select) { view.MoveByPage(false, select); }},
        {Key::MoveToStartOfLine, Key::SelectStartOfLine, false,
         [](TPreviewView& view, bool select) {
             // The caret may lie off the screen, and ScreenRowOf only knows shown rows.
             view.EnsureCaretVisible();
             const int row = view.ScreenRowOf(view.caret_);
             if (row >= 0)
                 view.MoveCaret(view.rows_[row].Begin, select);
         }},
        {Key::MoveToEndOfLine, Key::SelectEndOfLine, false,
         [](TPreviewView& view, bool select) {
             view.EnsureCaretVisible();
             const int row = view.ScreenRowOf(view.caret_);
             if (row >= 0)
                 view.MoveCaret(view.OffsetInRow(row, view.viewport()->width()), select);
         }},
        {Key::MoveToStartOfDocument, Key::SelectStartOfDocument, false,
         [](TPreviewView& view, bool select) {
             view.top_ = 0;
             // Rebuilt before the move, so the caret lands on rows that are laid out.
             view.Rebuild();
             view.MoveCaret(0, select);
         }},
        {Key::MoveToEndOfDocument, Key::SelectEndOfDocument, false,
         [](TPreviewView& view, bool select) {
             // Finding the top that shows the end can take a while.
             TBusyCursor busy;
             view.top_ = view.TopShowingEnd();
             view.Rebuild();
             view.MoveCaret(view.size_, select);
         }},
    };
    const auto command =
        std::find_if(std::begin(Commands), std::end(Commands), [event](const TKeyCommand& command) {
            return event->matches(command.Move) || event->matches(command.Select);
        });
    if (command == std::end(Commands)) {
        event->ignore(); // Shift alone, a letter: nothing to lay out anew for
        return;
    }
    Rebuild(); // the file may have changed since the screen was laid out
    if (!command->KeepsX)
        preferredX_ = -1;
    command->Run(*this, event->matches(command->Select));
    event->accept();
}

void TPreviewView::keyReleaseEvent(QKeyEvent* event) {
    // Not at each press, nor at a held key's repeats: reading a large
    // selection to offer it takes a while.
    if (source_ && !event->isAutoRepeat() && !selecting_ &&
        (caret_ != offeredCaret_ || anchor_ != offeredAnchor_))
        OfferSelection();
    QAbstractScrollArea::keyReleaseEvent(event);
}

void TPreviewView::RestartCaretBlink() {
    caretShown_ = true;
    const int flashTime = QApplication::cursorFlashTime();
    // The blink timer fires at half the flash time, so 1000 ms toggles every 500 ms. Without
    // focus, or with a flash time of 0, the timer stops and the caret stays shown.
    if (hasFocus() && flashTime > 0)
        caretBlink_.start(flashTime / 2, this);
    else
        caretBlink_.stop();
}
