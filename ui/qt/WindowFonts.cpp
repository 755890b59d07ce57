/*
 * Builds the windows' two fonts, each a list of families Qt tries in order until one is installed,
 * both at 12 pixels.
 */
#include "ui/qt/WindowFonts.h"

#include <QStringList>

QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Sans Serif")});
    font.setPixelSize(12);
    return font;
}

QFont StatusBarFont() {
    QFont font;
    font.setFamilies({QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL KaitiM GB"),
                      QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}
