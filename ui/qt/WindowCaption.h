#pragma once

// Window captions shown exactly as given.

#include <QString>

class QWidget;

// Sets the caption so that the title bar shows the text as it is: Qt reads
// "[*]" in a caption as the place of its "modified" mark and drops it, and a
// path may well hold those three characters.
void SetCaption(QWidget* window, const QString& text);
