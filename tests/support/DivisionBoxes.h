#pragma once

// The boxes around a division in the main window: the check before it starts
// and the count once it is done.

#include "ui/qt/MessageBox.h"

#include <QString>

inline const TMessageBox ConfirmBox{QStringLiteral("请再仔细检查一下！"),
                                    QStringLiteral("注意一定的保证无误！"),
                                    TMessageButtons::OkCancel};

inline TMessageBox DoneBox(int pieces) {
    return {QStringLiteral("总共分割成%1个文件！").arg(pieces), QStringLiteral("分割成功！"),
            TMessageButtons::Ok};
}
