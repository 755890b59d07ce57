#include "BoxRecorder.h"

#include <QTest>

BoxRecorder::BoxRecorder() {
    SetMessageBoxResponder([this](const TMessageBox& box) {
        boxes_.append(box);
        if (whileOpen_)
            whileOpen_(box);
        return answers_.isEmpty() ? TMessageAnswer::Ok : answers_.takeFirst();
    });
}

BoxRecorder::~BoxRecorder() {
    SetMessageBoxResponder({});
}

bool operator==(const TMessageBox& a, const TMessageBox& b) {
    return a.Text == b.Text && a.Caption == b.Caption && a.Buttons == b.Buttons && a.Icon == b.Icon;
}

char* toString(const TMessageBox& box) {
    const QString buttons = box.Buttons == TMessageButtons::Ok ? "OK" : "OK+Cancel";
    const QString icon = box.Icon == TMessageIcon::None      ? "no icon"
                         : box.Icon == TMessageIcon::Warning ? "warning"
                                                             : "error";
    return QTest::toString(
        QStringLiteral("[%1 | %2 | %3 | %4]").arg(box.Caption, box.Text, buttons, icon));
}
