#pragma once

// Where pieces begin, as the main window's fields say it: the way of dividing
// in force and the text of the marker field. The divide command and the
// preview's cut marks both take the engine's rule from it. Beside it, what
// names the pieces, which the divide command and the preview's list share.

#include "engine/DivideFile.h"
#include "engine/PieceStarts.h"
#include "engine/SourceEncoding.h"
#include "ui/main/DivisionOptions.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

struct TDivisionChoice {
    tarnu::TPieceWay Way = tarnu::TPieceWay::Marker;
    QString Text; // the marker, or the pattern; not used for chapter headings

    bool operator==(const TDivisionChoice&) const = default;
};
Q_DECLARE_METATYPE(TDivisionChoice)

// Whether the choice says where pieces begin: an empty marker or pattern says
// nothing, and the divide command refuses it.
bool NamesPieceStarts(const TDivisionChoice& choice);

// The engine's rule for a source in the encoding: the marker as the bytes it
// stands for there, the pattern as UTF-8.
tarnu::TPieceRule PieceRule(const TDivisionChoice& choice, tarnu::TSourceEncoding encoding);

// What names the pieces, as the main window's fields say it: the target
// field's bytes, 序号放在扩展名前, and the 分割选项 (titles, groups, a size
// limit). The divide command and the preview's list of the pieces both take
// the request's target and naming from it, so the list shows the names the
// division would give.
struct TPieceNames {
    QByteArray Target;                  // the target field, as the file name's bytes
    bool NumberBeforeExtension = false; // 序号放在扩展名前
    TDivisionOptions Options{};

    bool operator==(const TPieceNames&) const = default;
};
Q_DECLARE_METATYPE(TPieceNames)

// The request with the names taken in: its target base, naming, groups and
// size limit, as the divide command makes them.
void ApplyPieceNames(const TPieceNames& names, tarnu::TDivisionRequest& request);
