#pragma once

// The fonts of the windows. Each names a list of faces, most wanted first,
// so that the Chinese texts show with whatever CJK face the system has.

#include <QFont>

// The windows' ordinary font: a plain sans-serif CJK face.
QFont WindowFont();

// The status bar's bold regular-script (Kai) face.
QFont StatusBarFont();
