#pragma once

// Answers the tool's message boxes in place of a person and remembers each
// box, so that a test can check what the user was shown.

#include "ui/qt/MessageBox.h"

#include <QList>
#include <functional>

class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    // The answers to the next boxes, in order; once they run out, OK.
    void Answer(QList<TMessageAnswer> answers) { answers_ = std::move(answers); }

    // Runs while a box is open, before it is answered.
    void WhileOpen(std::function<void(const TMessageBox&)> action) {
        whileOpen_ = std::move(action);
    }

    const QList<TMessageBox>& Boxes() const { return boxes_; }

private:
    QList<TMessageBox> boxes_;
    QList<TMessageAnswer> answers_;
    std::function<void(const TMessageBox&)> whileOpen_;
};

// The box, or each box, as the window shows it: owned by it.
TMessageBox OwnedBy(QWidget* owner, TMessageBox box);
QList<TMessageBox> OwnedBy(QWidget* owner, QList<TMessageBox> boxes);

// The same box: text, caption, buttons, icon and owner.
bool operator==(const TMessageBox& a, const TMessageBox& b);
char* toString(const TMessageBox& box); // for QCOMPARE
