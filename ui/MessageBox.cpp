#include "MessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>

namespace {

// Room in a title bar beside its caption: the window icon and the buttons.
constexpr int TitleBarExtras = 120;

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

void SetMessageBoxResponder(TMessageBoxResponder responder) {
    Responder() = std::move(responder);
}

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
    // Wide enough for the caption, which says as much as the text: a box
    // sized to a short text would cut its caption off in the title bar.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        const int captionWidth =
            dialog.fontMetrics().horizontalAdvance(box.Caption) + TitleBarExtras;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return dialog.exec() == QMessageBox::Ok ? TMessageAnswer::Ok : TMessageAnswer::Cancel;
}
