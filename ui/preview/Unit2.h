#pragma once

// The preview window: the source file, read-only, in a view that fills it,
// with a find bar under it and the position in the file below.

#include "ui/main/DivisionChoice.h"
#include "ui/preview/CutListPanel.h"
#include "ui/preview/FindBar.h"
#include "ui/preview/PreviewView.h"

#include <QWidget>

class QLabel;
class QSplitter;
class QStatusBar;
class QTimer;

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* owner = nullptr);

    QSplitter* Splitter1;    // the view, and room beside it for a side panel
    TPreviewView* RichEdit1; // the file's text, filling the window
    TCutListPanel* Panel1;   // Ctrl+L: the pieces the division would make; hidden until then
    TFindBar* FindBar1;      // Ctrl+F; hidden until then
    QStatusBar* StatusBar1;  // what changed in the file
    QLabel* Label1;          // the position in the file, as a percentage

    // Shows the file named by the bytes from its start, as plain text, in
    // place of what the view showed. When the file cannot be opened the view
    // stays as it was, and the result is the message for the user's error
    // box; it is empty when the file is shown. It is read in the encoding
    // given, or with none in the one its first MiB tells.
    [[nodiscard]] QString LoadFile(const QByteArray& path,
                                   std::optional<tarnu::TSourceEncoding> encoding = std::nullopt);

    // Shows the list of the pieces beside the view, listing them anew, or
    // hides it when it is shown.
    void ToggleCutList();

public slots:
    // Marks the lines that begin a piece under the main window's choice, and
    // lists the pieces anew when the list is shown.
    void SetDivisionChoice(const TDivisionChoice& choice);
    // Names the pieces of the list as the main window's target field and
    // options say, listing them anew when the list is shown.
    void SetPieceNames(const TPieceNames& names);

signals:
    // The window was closed, by its close box, Alt+F4 or the preview command.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void NameComponents();
    void ConnectControls();

    // Runs on every close of the window, by its close box, Alt+F4 or the
    // preview command: the preview button offers to open it again.
    void FormClose();

    // The list is open beside the view, in a window shown or closed.
    bool CutListOpen() const;

    // Lists the pieces when the list is open, and by chapters always: the
    // marks learn the book's cuts from the list, and say so until then.
    void ListCuts();
    void CutsListed();
    void ShowMarksNotice(const QString& notice);

    // Looks at the file shown: a change of its size, or its name now naming
    // another file or none, is shown at once, without waiting for a key.
    void LookAtFile();

    TPieceNames names_;   // how the main window names the pieces
    QString marksNotice_; // what the status bar says of the marks, if anything
    QTimer* fileLook_;    // LookAtFile, while the window is shown
    qint64 sizeLooked_ = -1;
    bool atPathLooked_ = true;
};

extern TForm2* Form2;
