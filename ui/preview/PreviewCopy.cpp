// What the preview view selects, copies and offers as the primary selection, and the text it shows.

#include "ui/preview/PreviewView.h"

#include "ui/qt/BusyCursor.h"
#include "ui/qt/MessageBox.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

qint64 TPreviewView::SearchStart(bool forward) const {
    // A caret off the screen starts the search at the screen's top. Otherwise a forward search
    // starts past the selection and a backward one at its start, so the current match is not found
    // again.
    if (ScreenRowOf(caret_) < 0)
        return top_;
    return forward ? std::max(caret_, anchor_) : std::min(caret_, anchor_);
}

void TPreviewView::SelectRange(qint64 begin, qint64 end) {
    if (!source_)
        return;
    Rebuild();
    // The offsets are clamped to 0 through size_; the anchor is the match's start and the caret
    // its end.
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

void TPreviewView::OfferSelection() {
    // These are recorded even when nothing is offered, so keyReleaseEvent does not try again for
    // the same caret and anchor.
    offeredCaret_ = caret_;
    offeredAnchor_ = anchor_;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!source_ || caret_ == anchor_ || !clipboard->supportsSelection())
        return;
    TBusyCursor busy;
    clipboard->setText(SelectedText(), QClipboard::Selection);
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
        // A newline goes only between rows that end a line, never after the last row.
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
        end = source_->Text().CharacterBoundaryBefore(begin + CopyLimitBytes, begin);
    return source_->TextBetween(begin, end);
}

void TPreviewView::SelectAll() {
    if (!source_)
        return;
    TakeFileSize();
    anchor_ = 0;
    caret_ = size_;
    OfferSelection();
    viewport()->update();
}

void TPreviewView::Copy() {
    if (!source_ || caret_ == anchor_)
        return;
    // Measured before copying, since SelectedText returns the capped text without saying it was
    // cut.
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
