#pragma once

// A read-only view of a text file of any size, read as it is shown, the way
// a pager reads: only the rows on screen are read, decoded and laid out.

#include "ui/preview/BackgroundSearch.h"
#include "ui/preview/CutMarks.h"
#include "ui/preview/PreviewSource.h"
#include "ui/preview/RowLayout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>
#include <QTextLayout>

#include <memory>
#include <vector>

// Shows the file's lines as plain text wrapped at the view's width, with a
// scroll bar that maps the file by byte offset; the caret moves by keys and
// mouse, and selection and copy work on the file's bytes. Lines end where the
// division ends them; what the pieces will not hold (from a 0x1A unit on, and
// the rest of a line from a NUL) is dimmed. A line longer than
// TRowLayout::RunBytes is read and laid out a window of it at a time, each
// window starting where a row of the one before starts, so it stays one
// paragraph wrapped only at the width. Where the view lands deep inside such
// a line, as at its end, it lays the rows out from a character boundary
// shortly before; that place stays a row start, a break, so that the rows
// around it are the same whichever way the view scrolls.
class TPreviewView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // The most of a selection that goes to the clipboard.
    static constexpr qint64 CopyLimitBytes = qint64{64} << 20;

    explicit TPreviewView(QWidget* parent = nullptr);
    ~TPreviewView() override;

    // The steps of the scroll bar over the whole file.
    static constexpr int ScrollSteps = 1 << 20;

    // Shows the file from its start, the caret there and nothing selected.
    void SetSource(std::unique_ptr<TPreviewSource> source);
    const TPreviewSource* Source() const { return source_.get(); }

    // The first byte shown.
    qint64 TopOffset() const { return top_; }
    // Where in the file the view is, 0 to 100; 100 when the end is shown.
    int Percent() const;
    // Shows the row that holds the offset at the top; the end of the file at
    // the bottom at most.
    void ScrollTo(qint64 offset);

    // Reads what is shown anew: the file may have changed.
    void Refresh();

    // A search for the text's end, the first 0x1A, runs in the background.
    bool IsLookingForEndOfText() const { return endOfTextSearch_.IsRunning(); }

    // Marks the lines on screen that begin a piece under the choice: their
    // first row bold, with a bar beside it in the left margin. A line after
    // the text's end (the first 0x1A) is in no piece and begins none.
    void SetDivisionChoice(const TDivisionChoice& choice);
    const TDivisionChoice& DivisionChoice() const { return choice_; }
    // Marks the lines at the division's cuts under the choice in force, for
    // the lines that start before upTo (see TCutMarks::LearnCuts).
    void LearnCuts(std::vector<qint64> cuts, qint64 upTo);
    bool CutsLearned() const { return marks_.CutsLearned(); }
    // Lines on screen wait for their marks: a pattern tests them in the
    // background, and they are marked as the answers arrive.
    bool IsWorkingOutMarks() const { return marks_.IsWorkingOut(); }

    // Where a search starts: the caret when it is on screen (the end of the
    // selection forward, its start backward), else the top row.
    qint64 SearchStart(bool forward) const;
    // Selects the bytes, shows them and offers them as the primary selection.
    void SelectRange(qint64 begin, qint64 end);

    // One row on screen: the bytes it shows and its text.
    struct TShownRow {
        qint64 Begin = 0;
        qint64 End = 0;
        QString Text;
        qreal Width = 0;       // of its text as laid out
        bool EndsLine = false; // its line ends with it
        QRectF Area;           // where it is in the viewport
        // The index in Text from which it is dimmed, as what the pieces
        // will not hold; -1 when none of it is.
        qsizetype DimmedFrom = -1;
        bool BeginsPiece = false; // its line begins a piece, and it is the line's first row
    };
    QList<TShownRow> ShownRows() const;

    // The text on screen, rows of one line run together, lines ended by LF.
    QString ShownText() const;

    qint64 CaretOffset() const { return caret_; }
    qint64 AnchorOffset() const { return anchor_; }

    // The selected text, lines ending in LF, at most CopyLimitBytes of the file.
    QString SelectedText() const;

    void SelectAll();

    // Puts the selection on the clipboard; a selection larger than
    // CopyLimitBytes is cut there, and a box says so.
    void Copy();

signals:
    // The view moved, or the file's size changed.
    void PositionChanged(int percent);
    // The file changed, or vanished, under the view: what to tell the user.
    void FileChanged(const QString& notice);
    // The user asked to find text, from the context menu.
    void FindRequested();
    // The user asked for the list of the pieces, from the context menu.
    void CutListRequested();

private:
    // One row on screen.
    struct TScreenRow {
        int RunIndex;
        int Line; // of the run's layout
        qreal Y;  // of its top in the viewport
        qreal Height;
        qint64 Begin;
        qint64 End;
        bool EndsLine;
    };

    // Reading and laying out what is shown (PreviewView.cpp).
    void resizeEvent(QResizeEvent* event) override;
    qreal TextWidth() const;
    // Enough rows to fill the height, a few more rather than fewer.
    int RowsToFill(qreal height) const;
    // The top row from which the row at rowStart is the last row shown whole.
    qint64 TopShowingAtBottom(const TRowStart& row);
    qint64 TopShowingEnd();
    // Lays out the rows from top_ down to the bottom of the view.
    void Rebuild();
    // Marks the runs on screen anew under a new choice; whether a mark changed.
    bool Remark();
    // Marks the lines whose answers came from the background.
    void MarksArrived();
    // Whether two layouts of one text break it into the same rows.
    static bool SameRows(const QTextLayout& one, const QTextLayout& other);
    // Takes the file's size as it is now, and what a change of it means: the
    // user told, the rows and the text's end looked for anew.
    void TakeFileSize();
    // Sees whether the file changed since it was last looked at, and says so.
    void CheckFile(qint64 size);
    // Works out how a run on screen is drawn: what of it is dimmed.
    void Decorate(TLaidOutRun& laid) const;
    // Looks for the text's end, a 0x1A unit, on a worker thread, from the
    // file's start.
    void FindEndOfText();
    // Looks on from where it is known that there is none, up to the size,
    // unless a search runs: that one looks on as it ends.
    void SearchOnForEndOfText();
    void EndOfTextSearched(qint64 offset, int error);
    // Follows a change of the file's size from oldSize to size_.
    void FollowEndOfText(qint64 oldSize);
    int FullRowCount() const;
    // The screen row that holds the offset, -1 when none does.
    int ScreenRowOf(qint64 offset) const;

    // Drawing (PreviewPaint.cpp).
    void paintEvent(QPaintEvent* event) override;

    // The scroll bar and the wheel (PreviewScroll.cpp).
    void wheelEvent(QWheelEvent* event) override;
    void UpdateScrollBar();
    void ScrollBarAction(int action);
    // Scrolls by rows, down when positive; the rows it moved.
    int ScrollBy(int rows);
    void EnsureCaretVisible();

    // The caret and the keys that move it (PreviewCaret.cpp).
    void keyPressEvent(QKeyEvent* event) override;
    // Offers a selection the keys made once they are let go.
    void keyReleaseEvent(QKeyEvent* event) override;
    qint64 OffsetAt(const QPointF& point) const;
    qint64 OffsetInRow(int screenRow, qreal x) const;
    void MoveCaret(qint64 offset, bool select);
    qint64 CharacterStep(qint64 offset, bool forward);
    void MoveVertically(int rows, bool select);
    void MoveByPage(bool down, bool select);
    qreal CaretX() const;
    // Shows the caret and blinks it from now on while the view has the focus.
    void RestartCaretBlink();

    // The mouse, the focus and the context menu (PreviewMouse.cpp).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The caret's blink, and the scrolling while the mouse selects past an edge.
    void timerEvent(QTimerEvent* event) override;

    // Offers the selection as the X primary selection, where there is one
    // (PreviewCopy.cpp).
    void OfferSelection();

    std::unique_ptr<TPreviewSource> source_;
    qint64 size_ = 0;
    qint64 top_ = 0; // the first row shown starts here
    qint64 caret_ = 0;
    qint64 anchor_ = 0;
    // The selection last offered, or found empty when it was to be offered.
    qint64 offeredCaret_ = 0;
    qint64 offeredAnchor_ = 0;
    qreal preferredX_ = -1; // where the caret goes on moving up and down; -1: where it is
    int wheelRemainder_ = 0;
    TRowLayout layout_; // where the rows fall
    std::vector<TLaidOutRun> runs_;
    std::vector<TScreenRow> rows_;
    bool endShown_ = false; // the text's end is on screen
    QBasicTimer caretBlink_;
    bool caretShown_ = true;
    // While the mouse selects beyond the top or the bottom, the view scrolls
    // on by itself towards it.
    QBasicTimer dragScroll_;
    QPointF dragPoint_;
    bool selecting_ = false; // the mouse is selecting
    // The first 0x1A unit; -1 while unknown or when there is none.
    qint64 endOfText_ = -1;
    qint64 endOfTextKnownTo_ = 0;  // with endOfText_ -1: no 0x1A before this offset
    qint64 endOfTextSearchTo_ = 0; // the end of what the running search looks at
    TBackgroundSearch endOfTextSearch_;
    QString notice_; // what the user was last told of the file's changes
    int percent_ = -1;
    TDivisionChoice choice_;
    TCutMarks marks_;
};
