#pragma once

// How the window names the pieces from the target field: the number after the
// whole name (小说.txt1), or, for pieces a user can open with a double click,
// before the name's extension (小说001.txt).

#include "engine/DivideFile.h"

#include <QByteArray>

// The target's base and naming, as the division takes them.
struct TPieceTarget {
    QByteArray Base;
    tarnu::TPieceNaming Naming;
};

// The digits a number before the extension is padded to.
inline constexpr int NumberDigitsBeforeExtension = 3;

// Where the extension of the target's file name begins: at the last dot of
// the part after the last "/", when that part has something before the dot
// (".profile" has no extension) and after it ("小说." has none); -1 when it
// has none.
[[nodiscard]] qsizetype ExtensionStart(const QByteArray& target);

// The target as it is, or with numberBeforeExtension, the target without its
// extension as the base, the number padded to three digits and the extension
// as the suffix; a target without an extension gets the padded number alone.
[[nodiscard]] TPieceTarget PieceTarget(const QByteArray& target, bool numberBeforeExtension);
