#pragma once

// How the lines of a preview source fall into rows at a width: a line is
// laid out a run at a time (at most RunBytes of it), each run starting where
// a row of the one before starts, so a line of any length stays one
// paragraph wrapped only at the width. Where rows are laid out from deep
// inside a long line, that place is kept as a break, so that the rows around
// it are the same whichever way they are reached.

#include "ui/preview/PreviewSource.h"

#include <QFont>
#include <QTextLayout>

#include <memory>
#include <set>
#include <vector>

class QPaintDevice;

// A run of a line, laid out at the width.
struct TLaidOutRun {
    TDecodedRun Run;
    std::unique_ptr<QTextLayout> Layout;
    bool EndsLine = false;    // the run reaches its line's end
    bool EndsAtBreak = false; // the run reaches a break inside its line
    qint64 NextLine = -1;     // the start of the line after; -1 when none
    // How the view draws it, for runs on screen: from where its text is
    // dimmed (-1: none), and whether its line begins a piece.
    qsizetype DimFrom = -1;
    bool BeginsPiece = false;
};

// A row as laid out: where it starts and how tall it is.
struct TRowStart {
    qint64 Begin;
    qreal Height;
};

class TRowLayout {
public:
    // The most of a line laid out at once.
    static constexpr qint64 RunBytes = 16 * 1024;
    // How far back the start of a line is looked for.
    static constexpr qint64 LineLookBack = 32 * RunBytes;

    // Runs are laid out for the device (its resolution); none: the screen's.
    explicit TRowLayout(QPaintDevice* device = nullptr);

    // Where the rows are laid out from, the font and the width; each change
    // forgets the breaks, as does ForgetBreaks (the text changed).
    void SetSource(const TPreviewSource* source);
    void SetFont(const QFont& font);
    void SetWidth(qreal width);
    void ForgetBreaks();

    // Lays the run out, its first boldLength characters bold, at most its
    // first row as laid out in bold.
    void LayOut(TLaidOutRun& run, int boldLength = 0) const;
    // The run from a row start to its line's end or the next break, at most
    // reach bytes of it.
    TLaidOutRun LayOutRun(qint64 begin, qint64 reach);
    // The run from a row start: to its line's end, or RunBytes of it.
    TLaidOutRun LayOutFrom(qint64 rowStart);
    // A run around the offset, from its line's start when that is near.
    TLaidOutRun LayOutAround(qint64 offset);
    // The rows of a run that are its own: the last of a window cut from a
    // line goes on in the next run.
    static int KeptRows(const TLaidOutRun& laid);
    // Where the run after it starts; -1 at the text's end.
    static qint64 NextStart(const TLaidOutRun& laid);

    TRowStart RowContaining(qint64 offset);
    // Up to count rows before the row start, the nearest last.
    std::vector<TRowStart> RowsBefore(qint64 rowStart, int count);
    // Up to count rows from the row start on, that row first.
    std::vector<TRowStart> RowsFrom(qint64 rowStart, int count);

private:
    void AddBreak(qint64 offset);

    const TPreviewSource* source_ = nullptr;
    QFont font_;
    qreal width_ = 1;
    QPaintDevice* device_;
    // Row starts inside long lines from which rows were laid out, for the
    // current width.
    static constexpr std::size_t MaxBreaks = 1 << 20;
    std::set<qint64> breaks_;
};
