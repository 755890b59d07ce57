#pragma once

// Answers the next modal window of Qt's own (a message box, a file dialog)
// as a person would, once it is open.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class ModalAnswer : public QObject {
public:
    // Looks for the modal window from the event loop that the window's own
    // exec() runs, until one is open and active, and hands it to `answer`. Looking stops
    // when this object goes, so a window that never opens leaves Answered()
    // false for the test to check, and nothing runs after the test is done.
    explicit ModalAnswer(std::function<void(QWidget*)> answer);

    bool Answered() const { return answered_; }

    // The window that was answered; null once it is gone.
    QWidget* Window() const { return window_; }

private:
    void Look();

    std::function<void(QWidget*)> answer_;
    bool answered_ = false;
    QPointer<QWidget> window_;
};

// An answer that presses the key in the window: Return for its default
// button, Escape to cancel.
std::function<void(QWidget*)> PressKey(int key);
