#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

constexpr int LookInterval = 10; // ms between two looks

} // namespace

ModalAnswer::ModalAnswer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    Look();
}

void ModalAnswer::Look() {
    QTimer::singleShot(LookInterval, this, [this] {
        // A person answers a window once it has the keyboard: until then
        // what is typed goes elsewhere, and a file dialog's name box, without
        // the focus, leaves the list's selection to be returned.
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || !window->isActiveWindow()) {
            Look();
            return;
        }
        answered_ = true;
        window_ = window;
        answer_(window);
    });
}

std::function<void(QWidget*)> PressKey(int key) {
    return [key](QWidget* window) { QTest::keyClick(window, Qt::Key(key)); };
}
