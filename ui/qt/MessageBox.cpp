#include "ui/qt/MessageBox.h"

#include "ui/qt/QtDialogInternals.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {

// Room in a title bar beside its caption: the window icon and the buttons.
constexpr int TitleBarExtras = 120;

TMessageBoxResponder& Responder() {
    static TMessageBoxResponder responder;
    return responder;
}

QPointer<QWidget>& MainWindow() {
    static QPointer<QWidget> window;
    return window;
}

QMessageBox::Icon ToolkitIcon(TMessageIcon icon) {
    switch (icon) {
    case TMessageIcon::Warning:
        return QMessageBox::Warning;
    case TMessageIcon::Error:
        return QMessageBox::Critical;
    case TMessageIcon::Question:
        return QMessageBox::Question;
    case TMessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A message box centred on its parent once it has its final size: Qt sizes
// the box to its text only as it shows it, after placing it.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        QWidget* owner = parentWidget();
        if (!owner)
            return;
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->frameGeometry().center());
        // Whole on the owner's screen, should the owner lie near its edge.
        if (const QScreen* screen = owner->screen()) {
            const QRect room = screen->availableGeometry();
            frame.moveLeft(qBound(room.left(), frame.left(), room.right() + 1 - frame.width()));
            frame.moveTop(qBound(room.top(), frame.top(), room.bottom() + 1 - frame.height()));
        }
        move(frame.topLeft());
    }
};

// A window a box can sit on: shown, and not a menu or tooltip that closes
// as soon as the box takes the focus.
bool CanOwnBoxes(const QWidget* window) {
    return window && window->isVisible() && !(window->windowType() == Qt::Popup) &&
           !(window->windowType() == Qt::ToolTip);
}

} // namespace

void SetMessageBoxResponder(TMessageBoxResponder responder) {
    Responder() = std::move(responder);
}

void SetMessageBoxMainWindow(QWidget* window) {
    MainWindow() = window;
}

QWidget* MessageBoxOwner(const TMessageBox& box) {
    QWidget* owner = box.Owner ? box.Owner->window() : nullptr;
    if (CanOwnBoxes(owner))
        return owner;
    return MainWindow() ? MainWindow().data() : owner;
}

TMessageAnswer ShowMessageBox(const TMessageBox& box) {
    if (Responder())
        return Responder()(box);

    const bool canCancel = box.Buttons != TMessageButtons::Ok;
    const bool question = box.Buttons == TMessageButtons::YesNoCancel;
    QWidget* owner = MessageBoxOwner(box);
    // A parent makes the box transient for its owner and centres it there.
    CentredMessageBox dialog(ToolkitIcon(box.Icon), box.Caption, box.Text,
                             question    ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                             : canCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                         : QMessageBox::Ok,
                             owner);
    if (question) {
        dialog.button(QMessageBox::Yes)->setText(box.YesText);
        dialog.button(QMessageBox::No)->setText(box.NoText);
    }
    dialog.setWindowModality(Qt::ApplicationModal); // sets the window's flags anew
    // The main window stays on top; a window manager that stacks a transient
    // box by its own rules could still put the box under it.
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setTextFormat(Qt::PlainText); // texts may hold file names
    // A name or an address in a box can be marked and copied.
    dialog.setTextInteractionFlags(Qt::TextSelectableByMouse);
    dialog.setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
    dialog.setEscapeButton(canCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    // Wide enough for the caption, which says as much as the text: a box
    // sized to a short text would cut its caption off in the title bar.
    if (QGridLayout* grid = MessageBoxGrid(&dialog)) {
        const int captionWidth =
            dialog.fontMetrics().horizontalAdvance(box.Caption) + TitleBarExtras;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    switch (dialog.exec()) {
    case QMessageBox::Ok:
        return TMessageAnswer::Ok;
    case QMessageBox::Yes:
        return TMessageAnswer::Yes;
    case QMessageBox::No:
        return TMessageAnswer::No;
    default:
        break;
    }
    return TMessageAnswer::Cancel;
}
