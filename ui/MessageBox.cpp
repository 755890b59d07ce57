#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {

TMessageBoxResponder& Responder() {
    static TMessageBoxResponder responder;
    return responder;
}

QMessageBox::Icon ToolkitIcon(TMessageIcon icon) {
    switch (icon) {
    case TMessageIcon::Warning:
        return QMessageBox::Warning;
    case TMessageIcon::Error:
        return QMessageBox::Critical;
    case TMessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void SetMessageBoxResponder(TMessageBoxResponder responder) { Responder() = std::move(responder); }

TMessageAnswer ShowMessageBox(const TMessageBox& box) {
    if (Responder())
        return Responder()(box);

    const bool canCancel = box.Buttons == TMessageButtons::OkCancel;
    // A parent keeps the box above the tool's windows, which stay on top.
    QMessageBox dialog(ToolkitIcon(box.Icon), box.Caption, box.Text,
                       canCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                       QApplication::activeWindow());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setTextFormat(Qt::PlainText); // texts may hold file names
    dialog.setDefaultButton(QMessageBox::Ok);
    dialog.setEscapeButton(canCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    return dialog.exec() == QMessageBox::Ok ? TMessageAnswer::Ok : TMessageAnswer::Cancel;
}
