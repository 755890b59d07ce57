/*
 * Records each message box the tool raises while the recorder lives, by installing a responder
 * that stores the box, runs the test's while-open action and then answers it. The destructor
 * removes that responder again. The free functions set a box's owner, compare boxes field by
 * field, and format a box for QCOMPARE's failure messages.
 */
#include "tests/support/BoxRecorder.h"

#include <QTest>
#include <QWidget>

BoxRecorder::BoxRecorder() {
    SetMessageBoxResponder([this](const TMessageBox& box) {
        boxes_.append(box);
        if (whileOpen_)
            whileOpen_(box);
        // Queued answers are used up front first, one per box; once the queue is empty every
        // further box gets Ok.
        return answers_.isEmpty() ? TMessageAnswer::Ok : answers_.takeFirst();
    });
}

BoxRecorder::~BoxRecorder() {
    // The empty responder detaches this object, so no box raised after it is destroyed reaches its
    // members.
    SetMessageBoxResponder({});
}

TMessageBox OwnedBy(QWidget* owner, TMessageBox box) {
    box.Owner = owner;
    return box;
}

QList<TMessageBox> OwnedBy(QWidget* owner, QList<TMessageBox> boxes) {
    for (TMessageBox& box : boxes)
        box.Owner = owner;
    return boxes;
}

bool operator==(const TMessageBox& a, const TMessageBox& b) {
    // YesText and NoText are compared as well, so two Yes/No boxes with different button labels
    // differ.
    return a.Text == b.Text && a.Caption == b.Caption && a.Buttons == b.Buttons &&
           a.Icon == b.Icon && a.Owner == b.Owner && a.YesText == b.YesText && a.NoText == b.NoText;
}

char* toString(const TMessageBox& box) {
    // Ok and OkCancel get fixed names; any other button set shows its Yes and No labels followed
    // by Cancel.
    const QString buttons =
        box.Buttons == TMessageButtons::Ok ? QStringLiteral("OK")
        : box.Buttons == TMessageButtons::OkCancel
            ? QStringLiteral("OK+Cancel")
            : box.YesText + QLatin1Char('+') + box.NoText + QStringLiteral("+Cancel");
    const QString icon = box.Icon == TMessageIcon::None       ? "no icon"
                         : box.Icon == TMessageIcon::Warning  ? "warning"
                         : box.Icon == TMessageIcon::Question ? "question"
                                                              : "error";
    // An owner appears only as its class name, which is enough to tell one window type from
    // another.
    const QString owner = box.Owner ? box.Owner->metaObject()->className() : "no owner";
    return QTest::toString(QStringLiteral("[%1 | %2 | %3 | %4 | %5]")
                               .arg(box.Caption, box.Text, buttons, icon, owner));
}
