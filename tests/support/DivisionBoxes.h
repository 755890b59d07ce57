#pragma once

// The boxes around a division in the main window: the check before it starts
// and the count once it is done.

#include "ui/qt/MessageBox.h"

#include <QString>

inline const TMessageBox ConfirmBox{QStringLiteral("请再仔细检查一下！"),
                                    QStringLiteral("注意一定的保证无误！"),
                                    TMessageButtons::OkCancel};

// The count, the folder the pieces went to when the box names it, and the
// pieces that took "@" names when there are any.
inline TMessageBox DoneBox(int pieces, const QString& folder = {}, int marked = 0) {
    QString text = QStringLiteral("总共分割成%1个文件！").arg(pieces);
    if (!folder.isEmpty())
        text += QStringLiteral("\n文件存放在“%1”。").arg(folder);
    if (marked > 0)
        text += QStringLiteral("\n其中%1个文件因同名文件已存在，名称加了@。").arg(marked);
    return {text, QStringLiteral("分割成功！"), TMessageButtons::Ok};
}
