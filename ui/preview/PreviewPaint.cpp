// Painting the preview view: its rows, the dimmed text, the selection, piece marks and caret.

#include "ui/preview/PreviewView.h"

#include "ui/preview/PreviewViewMetrics.h"

#include <QPainter>

#include <algorithm>

using namespace PreviewViewMetrics;

namespace {

const QColor MarkBarColor(0xD9, 0x6C, 0x00);

} // namespace

// Consecutive screen rows of the same run are gathered, and each run's layout is drawn once,
// clipped to the band those rows cover.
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
        // The layout's own y for the first shown line is subtracted: a line at y 32 in the layout
        // on a row at Y 0 gives an origin y of -32.
        const QPointF origin(TextLeft, rows_[first].Y - laid.Layout->lineAt(rows_[first].Line).y());
        QList<QTextLayout::FormatRange> selections;
        // The dimmed text runs from DimFrom to the end of the run's text, in the placeholder
        // colour.
        if (laid.DimFrom >= 0 && laid.DimFrom < laid.Run.Text.size()) {
            // What the pieces will not hold.
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(laid.DimFrom);
            range.length = static_cast<int>(laid.Run.Text.size() - laid.DimFrom);
            range.format.setForeground(palette().color(QPalette::PlaceholderText));
            selections.append(range);
        }
        // The selection is cut to this run and turned into text indices; a run that only touches
        // it at one end gives an empty range and is skipped.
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
        // The mark goes only beside the first line of a run that begins a piece, not beside its
        // wrapped rows.
        if (laid.BeginsPiece && rows_[first].Line == 0) {
            // A pixel short at either end, so that marks on lines one after
            // another stay apart.
            painter.fillRect(
                QRectF(MarkBarLeft, rows_[first].Y + 1, MarkBarWidth, rows_[first].Height - 2),
                MarkBarColor);
        }
        painter.save();
        // The clip keeps lines of the run that lie off these rows from being drawn.
        painter.setClipRect(band);
        laid.Layout->draw(&painter, origin, selections, band);
        painter.restore();
        first = last + 1;
    }
    const int caretRow = ScreenRowOf(caret_);
    // The caret is drawn last, over the text, and only with focus, in its shown phase and on a
    // shown row.
    if (hasFocus() && caretShown_ && caretRow >= 0) {
        const TScreenRow& row = rows_[caretRow];
        const TLaidOutRun& laid = runs_[row.RunIndex];
        const QPointF origin(TextLeft, row.Y - laid.Layout->lineAt(row.Line).y());
        laid.Layout->drawCursor(&painter, origin, static_cast<int>(laid.Run.IndexOf(caret_)));
    }
}
