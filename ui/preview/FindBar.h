#pragma once

// The preview's find bar: finds the typed text in the file's encoding, over
// the whole file, on a worker thread, from where the view is.

#include "ui/preview/BackgroundSearch.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QShortcut;
class QToolButton;
class TPreviewView;

class TFindBar : public QWidget {
    Q_OBJECT

public:
    explicit TFindBar(TPreviewView* view, QWidget* parent = nullptr);

    QLabel* Label1;       // 查找(&F)：, the name of the field
    QLineEdit* Edit1;     // the text to find
    QToolButton* Button1; // next
    QToolButton* Button2; // previous
    QToolButton* Button3; // closes the bar
    QLabel* Label2;       // what the last search found

    // Shows the bar with the field's text selected, ready for typing.
    void Open();
    // Hides the bar and gives the view the focus back.
    void Close();
    // Finds the next match after the view's position, or the one before it.
    // An empty field does nothing.
    void FindNext();
    void FindPrevious();
    // Stops a search that runs, as when the view shows another file.
    void Stop();

    bool IsSearching() const { return search_.IsRunning(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Find(bool forward);
    void Finished(qint64 offset, int error);

    TPreviewView* view_;
    QShortcut* escape_; // closes the bar from anywhere in its window while it is open
    TBackgroundSearch search_;
    QByteArray needle_; // the bytes of the search that runs
    qint64 from_ = 0;
    bool forward_ = true;
};
