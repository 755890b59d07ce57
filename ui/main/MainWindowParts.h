#pragma once

// What the main window's source files share: the captions that change with
// its state, and the marker field under each way of dividing.

#include "engine/PieceStarts.h"

#include <QString>

// BitBtn4's captions: the preview is closed, or shown.
inline const QString PreviewClosedCaption = QStringLiteral("预览&V");
inline const QString PreviewShownCaption = QStringLiteral("关闭预览");

// BitBtn1's and N2's captions: divide, or stop the division that runs.
inline const QString DivideCaption = QStringLiteral("分割&G");
inline const QString StopCaption = QStringLiteral("停止&G");
inline const QString DivideItemCaption = QStringLiteral("分    割&G");
inline const QString StopItemCaption = QStringLiteral("停    止&G");

// The marker field under each way: the word shown in place of a text, the
// field's placeholder hint, and the help line.
struct TWayField {
    QString Shown; // in the disabled field; empty: the field holds the way's text
    QString Hint;
    QString Help;
};

inline TWayField WayField(tarnu::TPieceWay way) {
    switch (way) {
    case tarnu::TPieceWay::Marker:
        break;
    case tarnu::TPieceWay::Chapters:
        return {.Shown = QStringLiteral("章节标题"),
                .Hint = {},
                .Help = QStringLiteral("按章节标题分割：第…章、序章等标题行开始新文件！")};
    case tarnu::TPieceWay::Pattern:
        return {.Shown = {},
                .Hint = QStringLiteral("如 ^第.{1,9}章"), // whole in the field
                .Help = QStringLiteral("请在此输入正则表达式，与之匹配的行开始新文件！")};
    }
    return {.Shown = {},
            .Hint = QStringLiteral("行首的特征字符串"),
            .Help = QStringLiteral("请在此输入特征字符串！")};
}
