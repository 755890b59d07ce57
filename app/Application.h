#pragma once

// The application object: the title "Tarnu", the tool's Chinese dialog
// texts, and a last-resort box for a bug: an exception that escapes a handler.

#include <QApplication>
#include <exception>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    // Delivers the event. The tool reports its failures as values, never by
    // throwing, so an exception that escapes a handler is a bug (a failed
    // allocation, a broken invariant): as a last resort it is shown in the
    // standard error box and the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the exception's message in the standard error box: caption "Tarnu",
// an OK button and the error icon; a "." is appended when the message's last
// character sorts after "." in code order. The box sits on the owner, or on
// the main window when the owner cannot own it (see ShowMessageBox).
void ShowException(const std::exception& error, QWidget* owner = nullptr);

// The message as the standard error box shows it.
QString ExceptionBoxText(const QString& message);
