#pragma once

// The preview window: the source file, read-only, in a view that fills it.

#include <QPlainTextEdit>
#include <QWidget>

// A read-only plain-text view that takes large files quickly.
//
// A text document pays for each of its blocks when it is filled and again
// whenever the view's width changes; a block is laid out whole as it comes
// into view, in time that grows with the square of its length where it has
// no point to break at. So the view gathers whole lines into blocks of up to
// BlockChars characters, joined by line separators (U+2028), and cuts a
// longer line into blocks of BlockChars characters, each cut showing as a
// line break. Copying gives the text back as the file holds it, without the
// cuts.
class TPreviewView : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr qsizetype BlockChars = 4096;

    explicit TPreviewView(QWidget* parent = nullptr);

    // Replaces all the view shows with the text, whose lines end in CR LF, LF
    // or CR, and moves to its start.
    void SetText(QString text);

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    // The text from one position of the document to another, lines ending
    // in LF, lines that were cut whole again.
    QString TextBetween(int from, int to) const;
};

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* owner = nullptr);

    TPreviewView* RichEdit1; // the file's text, filling the window

    // Replaces the view's text with the whole file named by the bytes, shown
    // as plain text. Throws std::runtime_error, with a message for the user,
    // when the file cannot be loaded; the view then stays as it was.
    void LoadFile(const QByteArray& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs on every close of the window, by its close box, Alt+F4 or the
    // preview command: the preview button offers to open it again.
    void FormClose();
};

extern TForm2* Form2;
