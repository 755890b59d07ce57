#pragma once

// The preview window: the source file, read-only, in a view that fills it.

#include "PreviewView.h"

#include <QWidget>

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* owner = nullptr);

    TPreviewView* RichEdit1; // the file's text, filling the window

    // Shows the file named by the bytes from its start, as plain text, in
    // place of what the view showed. Throws std::runtime_error, with a
    // message for the user, when the file cannot be opened; the view then
    // stays as it was.
    void LoadFile(const QByteArray& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs on every close of the window, by its close box, Alt+F4 or the
    // preview command: the preview button offers to open it again.
    void FormClose();
};

extern TForm2* Form2;
