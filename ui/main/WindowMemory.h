#pragma once

// What the main window remembers between runs, in the user's configuration
// (QSettings, ~/.config/tarnu/tarnu.ini): the way of dividing, the marker and
// the pattern, the naming and the options with the encodings, and the folders
// last used.

#include "engine/PieceStarts.h"
#include "ui/main/DivisionOptions.h"

#include <QString>

struct TWindowMemory {
    tarnu::TPieceWay Way = tarnu::TPieceWay::Marker;
    QString MarkerText = QStringLiteral("\\E");
    QString PatternText{};
    bool NumberBeforeExtension = false; // 序号放在扩展名前
    TDivisionOptions Options{};
    QString DialogFile{};   // the name last chosen in the file dialog: it opens in its folder
    QString DialogFilter{}; // the filter last chosen there
    QString TargetFolder{}; // the folder the last division wrote its pieces to

    bool operator==(const TWindowMemory&) const = default;
};

// How the remembered settings were found.
enum class TMemoryRecall {
    Recalled,   // read, or no file yet: nothing to remember
    Damaged,    // the file cannot be parsed, or holds a value the window cannot take
    Unreadable, // the file cannot be read
};

struct TRecalledMemory {
    TWindowMemory Memory{}; // the defaults unless Recall is Recalled
    TMemoryRecall Recall = TMemoryRecall::Recalled;
};

// What the window remembers; the defaults, and why, when the file is damaged
// or cannot be read. Never throws.
[[nodiscard]] TRecalledMemory RecallWindowMemory();

// Writes the memory over what was kept, a damaged file included; false when
// it cannot be written.
bool KeepWindowMemory(const TWindowMemory& memory);

// Removes what was kept: the next start is with the defaults.
void ForgetWindowMemory();
