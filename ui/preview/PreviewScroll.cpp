// Scrolling the preview view: its scroll bar, the wheel, and keeping the caret in sight.

#include "ui/preview/PreviewView.h"

#include "ui/preview/PreviewViewMetrics.h"
#include "ui/qt/BusyCursor.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>

using namespace PreviewViewMetrics;

namespace {

// The wheel's angle for one step, in eighths of a degree (QWheelEvent::angleDelta).
constexpr int WheelStepAngle = 120;

} // namespace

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
    TakeFileSize();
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

void TPreviewView::wheelEvent(QWheelEvent* event) {
    // A touchpad sends many small turns: only those that make a step scroll.
    wheelRemainder_ += event->angleDelta().y();
    const int steps = wheelRemainder_ / WheelStepAngle;
    wheelRemainder_ %= WheelStepAngle;
    if (steps != 0) {
        Rebuild(); // the file may have changed since the screen was laid out
        ScrollBy(-steps * QApplication::wheelScrollLines());
    }
    event->accept();
}
