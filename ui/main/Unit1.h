#pragma once

// The main window: the three fields, the six commands, the context menu that
// repeats them and the status bar with its help line. All of the program's
// state lives in these controls.

#include "engine/DivideFile.h"
#include "engine/SourceEncoding.h"
#include "ui/main/DivisionChoice.h"
#include "ui/qt/BackgroundJobs.h"
#include "ui/qt/BusyCursor.h"
#include "ui/qt/MessageBox.h"

#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QShortcut;
class QStatusBar;
struct TButtonHelp;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* owner = nullptr);

    QFileDialog* OpenDialog1; // the file-open dialog both browse commands share
    QFrame* Panel1;           // raised panel that fills the window
    QLabel* Label1;           // "特征字符", beside the marker field
    QLabel* Label2;           // "源始文件", beside the source field
    QLineEdit* Edit1;         // the marker
    QPushButton* BitBtn1;     // divide
    QPushButton* BitBtn2;     // browse for the source
    QLineEdit* Edit2;         // the source file
    QPushButton* BitBtn3;     // close
    QPushButton* BitBtn4;     // preview toggle; its caption shows the preview's state
    QMenu* PopupMenu1;        // context menu repeating the six buttons
    QAction* N1;              // browse for the source
    QAction* N2;              // divide
    QAction* N3;              // preview toggle
    QAction* N4;              // close
    QLabel* Label3;           // "存放路径", beside the target field
    QLineEdit* Edit3;         // the target base name
    QPushButton* BitBtn5;     // browse for the target
    QPushButton* BitBtn6;     // about
    QAction* N5;              // browse for the target
    QAction* N6;              // about
    QAction* N7;              // radio item: pieces begin at marker lines (the way at start)
    QAction* N8;              // radio item: pieces begin at chapter headings
    QAction* N9;              // radio item: pieces begin where a regular expression matches
    QAction* N10;             // check item: the number goes before the target's extension
    QStatusBar* StatusBar1;   // "说明：" and the help line

    // The whole text of the help line; the bar shows it elided when it is
    // too long for its panel, and the whole text as the bar's tooltip.
    QString HelpLine() const;
    void SetHelpLine(const QString& text);

    // Starts dividing as the request says, on a worker thread, and returns
    // at once: the window stays with the user, its progress on the help
    // line, the busy cursor shown and the divide button turned into a stop
    // button; the commands and fields that would change the division's
    // inputs are refused until it ends. Once it ends, how it went is told on
    // the help line and in a box, then DivisionFinished. The divide command
    // calls it once the inputs are checked and confirmed. A stop
    // (StopDivision) ends it; the request's own StopRequested is not looked
    // at, and its callbacks run on the worker thread. Nothing is started
    // while a division runs.
    void DivideAndReport(const tarnu::TDivisionRequest& request);

    // A division runs: started, and not yet reported.
    bool IsDividing() const { return dividing_; }

    // Shows how a division ended: on the help line, and in a box on this window.
    void Report(const tarnu::TDivisionResult& result);

    // Loads a file into the preview: an empty text, or why it could not.
    using TPreviewLoader = std::function<QString(const QByteArray& path)>;

    // The windows this one opens: the preview, with the way to load a file
    // into it, and the about box. Start-up gives them once all three exist,
    // and tells this window when the preview closes (PreviewClosed).
    void MeetWindows(QWidget* preview, TPreviewLoader loadPreview, QWidget* aboutBox);

    // The preview window was closed: the toggle offers to open it again.
    void PreviewClosed();

    // Takes the first path of a dropped list of URIs (text/uri-list) as the
    // source and the target; false when it holds no local file path, or
    // while a division runs.
    bool WMDropFiles(const QByteArray& uriList);

    // Takes the file named by the bytes as the source and the target, and
    // its path alone as the caption, as a drop does.
    void TakeFile(const QByteArray& path);

    // Where pieces begin, as the way in force and the marker field say it now.
    TDivisionChoice DivisionChoice() const;

signals:
    // The way of dividing or the marker field's text changed.
    void DivisionChoiceChanged(const TDivisionChoice& choice);

    // A division ended, and its result box has been answered. A division
    // that threw ends with the error box instead, without this signal.
    void DivisionFinished(const tarnu::TDivisionResult& result);

public slots:
    void BitBtn2Click();
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void Edit2Change(const QString& text);

    // Asks the running division to stop, without waiting for it; the stop
    // button (the divide button while a division runs) and Esc call it.
    void StopDivision();

    // Help on the help line, and hints, as the mouse moves over a control.
    void Edit2MouseMove();
    void Edit3MouseMove();
    void Edit1MouseMove();
    void BitBtn2MouseMove();
    void BitBtn1MouseMove();
    void BitBtn4MouseMove();
    void BitBtn3MouseMove();
    void BitBtn6MouseMove();
    void BitBtn5MouseMove();
    void Panel1MouseMove();

private:
    // The window's life, its caption and the way of dividing (Unit1.cpp).
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void FormCreate();
    void FormShow();
    void ShowHelpLine();
    // Puts the way in force, with its text, hint and help in the marker field.
    void SetWay(tarnu::TPieceWay way);

    // The window and its parts, in these steps (Unit1Layout.cpp).
    void BuildLayout();
    void BuildControls();
    void BuildPopupMenu();
    // The three ways and the naming item, after a separator in PopupMenu1.
    void BuildWayItems();
    void BuildStatusBar();
    void OrderTabs();
    void OfferContextMenuEverywhere();
    void ConnectCommands();
    void BuildShortcuts();
    void NameComponents();

    // Taking files by the dialog or a drop (Unit1Files.cpp).
    void BuildOpenDialog();
    [[nodiscard]] bool ExecuteOpenDialog(QString& chosenPath);
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The help as the mouse moves (Unit1Help.cpp).
    struct TMouseMoveHelp {
        QWidget* Control; // a control with its mouse-move handler
        void (TForm1::*Handler)();
    };
    std::array<TMouseMoveHelp, 10> MouseMoveHelp() const;
    void WatchMouseMoves();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ShowFieldHelp(QLineEdit* field, const QString& helpLine);
    void ShowButtonHelp(QPushButton* button, const TButtonHelp& help);

    // The divide command's checks and the division's life (Unit1Division.cpp).
    // The source's encoding; nothing, once a box has said why, when the
    // source is missing or cannot be read.
    [[nodiscard]] std::optional<tarnu::TSourceEncoding> CheckSource(const QByteArray& sourcePath);
    // False, once a box has said why, when the way in force cannot divide:
    // a marker no line can begin with, a pattern that does not compile.
    [[nodiscard]] bool CheckChoice(const TDivisionChoice& choice, const tarnu::TPieceRule& rule);
    // The running division's progress, to the help line.
    void DivisionGoesOn(const tarnu::TDivisionProgress& progress);
    // The division ended, with its result or what it threw: the window is
    // the user's again, the result is reported, and a close asked for
    // meanwhile follows.
    void DivisionEnded(const tarnu::TDivisionResult& result, const std::exception_ptr& failure);
    // Shows the box over this window.
    TMessageAnswer ShowOwnBox(TMessageBox box);
    // While a division runs: the divide button and its menu item stop it,
    // and the commands, fields and drops that would change its inputs are
    // refused.
    void OfferStop(bool offered);

    bool previewShown_ = false;                       // BitBtn4 offers to close the preview
    QWidget* preview_ = nullptr;                      // the preview window, BitBtn4's
    TPreviewLoader loadPreview_;                      // loads a file into preview_
    QWidget* aboutBox_ = nullptr;                     // the about box, BitBtn6's
    tarnu::TPieceWay way_ = tarnu::TPieceWay::Marker; // the radio item checked
    QString markerText_;          // Edit1's text for markers, while another way is in force
    QString patternText_;         // Edit1's text for patterns, while another way is in force
    QElapsedTimer divisionClock_; // since the running division began

    QLabel* helpLine_;                        // panel 1 of StatusBar1
    QString helpText_;                        // the help line's whole text
    bool dividing_ = false;                   // a division runs, on division_'s thread
    bool askingToDivide_ = false;             // the divide command checks and asks
    bool closeRequested_ = false;             // a close asked for during a division
    std::unique_ptr<TBusyCursor> busyCursor_; // while a division runs
    QShortcut* stopKey_;                      // Esc while a division runs
    QShortcut* closePreviewKey_;              // Alt+V while the preview is shown
    bool shown_ = false;
    QString dialogFile_;   // the name last chosen with OK in OpenDialog1
    QString dialogFilter_; // the filter last chosen with OK in OpenDialog1
    // The division's worker; last, so that it stops before the rest goes.
    TBackgroundJobs division_{this};
};

extern TForm1* Form1;
