#pragma once

// Where pieces begin, as the main window's fields say it: the way of dividing
// in force and the text of the marker field. The divide command and the
// preview's cut marks both take the engine's rule from it.

#include "engine/PieceStarts.h"
#include "engine/SourceEncoding.h"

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
