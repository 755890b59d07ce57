#include "ui/qt/WindowCaption.h"

#include <QWidget>

void SetCaption(QWidget* window, const QString& text) {
    // Qt shows a doubled placeholder as the three characters themselves.
    QString caption = text;
    caption.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    window->setWindowTitle(caption);
}
