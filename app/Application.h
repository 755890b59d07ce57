#pragma once

// The application object: the title "Tarnu", the tool's Chinese dialog
// texts, and the standard error box for exceptions that escape a handler.

#include <QApplication>
#include <exception>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    // Delivers the event; an exception that escapes its handler is shown in
    // the standard error box and the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the exception's message in the standard error box: caption "Tarnu",
// an OK button and the error icon; a "." is appended when the message's last
// character sorts after "." in code order. The box sits on the owner, or on
// the main window when the owner cannot own it (see ShowMessageBox).
void ShowException(const std::exception& error, QWidget* owner = nullptr);

// The message as the standard error box shows it.
QString ExceptionBoxText(const QString& message);
