// The preview view's mouse, focus and context menu.

#include "ui/preview/PreviewView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBoundaryFinder>

namespace {

// How often the view scrolls on by itself while the mouse selects beyond it.
constexpr int DragScrollMilliseconds = 50;

} // namespace

void TPreviewView::mousePressEvent(QMouseEvent* event) {
    // Only the left button with a file open starts a selection; Shift keeps the old anchor and
    // extends from it.
    if (event->button() != Qt::LeftButton || !source_)
        return;
    preferredX_ = -1;
    // Rebuilt first, so that OffsetAt maps the click onto rows of the file as it is now.
    Rebuild();
    RestartCaretBlink();
    // While this is set, key releases do not offer the selection; the mouse release does.
    selecting_ = true;
    MoveCaret(OffsetAt(event->position()), event->modifiers().testFlag(Qt::ShiftModifier));
}

void TPreviewView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !source_)
        return;
    dragPoint_ = event->position();
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() > viewport()->height();
    // The timer starts once when the mouse leaves the viewport above or below, and stops when the
    // mouse comes back inside.
    if (outside && !dragScroll_.isActive())
        dragScroll_.start(DragScrollMilliseconds, this);
    else if (!outside)
        dragScroll_.stop();
    // The caret is set directly rather than through MoveCaret, so the anchor stays and the view
    // does not jump to the caret.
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
    // The word's start is the position itself when it is already a boundary, otherwise the
    // boundary before it; a -1 from the finder means no word, and nothing changes.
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

void TPreviewView::timerEvent(QTimerEvent* event) {
    // Each blink tick flips the caret's phase.
    if (event->timerId() == caretBlink_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update();
    } else if (event->timerId() == dragScroll_.timerId()) {
        // Each tick scrolls one row toward the mouse, up when it is above the viewport, and the
        // caret follows the still mouse onto the new rows.
        ScrollBy(dragPoint_.y() < 0 ? -1 : 1);
        caret_ = OffsetAt(dragPoint_);
        viewport()->update();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TPreviewView::contextMenuEvent(QContextMenuEvent* event) {
    // The commands of a read-only text view, in the words of Qt's own translation.
    QMenu menu;
    QAction* copy = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
                                   QKeySequence::Copy, this, &TPreviewView::Copy);
    // Copy is offered only for a selection that is not empty; the other commands need only an open
    // file.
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
    // exec blocks until the menu closes, so the menu on the stack outlives its use.
    menu.exec(event->globalPos());
}

void TPreviewView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartCaretBlink();
    viewport()->update();
}

void TPreviewView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // Losing focus also ends a drag's scrolling; paintEvent draws no caret without focus.
    caretBlink_.stop();
    dragScroll_.stop();
    viewport()->update();
}
