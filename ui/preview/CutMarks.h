#pragma once

// Which of the lines on screen begin a piece, under the way of dividing the
// main window has in force. Only the lines shown are tested, and a short
// look back before the first of them, so the cost does not grow with the file.

#include "DivisionChoice.h"
#include "PreviewSource.h"

#include <QByteArray>

#include <memory>

class TCutMarks {
public:
    // How far back before the first line shown the last non-blank line is
    // looked for: a chapter heading right after another does not begin a
    // piece of its own.
    static constexpr qint64 LookBackBytes = 64 * 1024;

    TCutMarks();
    ~TCutMarks();

    // The rule of the choice for a source in the encoding; no marks for an
    // empty field, an invalid pattern, a marker no line can begin with or no
    // source.
    void SetChoice(const TDivisionChoice& choice, TSourceEncoding encoding);
    void Clear();

    // Readies the test for the lines from the row at top on, given in order.
    void StartAt(const TPreviewSource& source, qint64 top);
    // Whether the line that starts at the offset begins a piece.
    bool Begins(const TPreviewSource& source, qint64 lineStart);

private:
    void Feed(QByteArrayView text);

    std::unique_ptr<tarnu::TPieceStarts> starts_; // empty: no marks
    tarnu::TPieceWay way_ = tarnu::TPieceWay::Marker;
};
