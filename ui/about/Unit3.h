#pragma once

// The about box: the tool's name, designer and function, usage notes, and a
// mail link to the designer. It lives as long as the program; closing it
// only hides it.

#include <QWidget>

class QLabel;
class QPlainTextEdit;

class TAboutBox : public QWidget {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner = nullptr);

    QLabel* Label1;        // "名    称："
    QLabel* Label2;        // the tool's name
    QLabel* Label3;        // "设计者："
    QLabel* Label4;        // the designer's name, a mail link
    QLabel* Label5;        // "功    能："
    QLabel* Label6;        // what the tool does
    QLabel* Image1;        // the antenna picture
    QPlainTextEdit* Memo1; // the usage notes, lime on black

public slots:
    // Hides the box; a click on its background or in the memo.
    void FormClick();

    // Hands a "mailto:" link to the designer to the desktop, which starts the
    // user's mail program; without one, a box shows the address to copy. The
    // about box stays open whatever comes of it.
    void Label4Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildLayout();
    void FormCreate();

    bool backgroundPressed_ = false; // the left button went down on the bare background
    bool placed_ = false;            // shown before, so it comes back where it was
};

extern TAboutBox* AboutBox;
