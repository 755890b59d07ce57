#pragma once

// The main window: the three fields, the six commands, the context menu that
// repeats them and the status bar with its help line. What the user chose
// lives in these controls; the members below the controls hold the window's
// own state: the ways' texts, the windows it opens, and the running division.

#include "engine/DivideFile.h"
#include "engine/SourceEncoding.h"
#include "ui/main/DivisionChoice.h"
#include "ui/main/DivisionOptions.h"
#include "ui/main/WindowMemory.h"
#include "ui/qt/BackgroundJobs.h"
#include "ui/qt/BusyCursor.h"
#include "ui/qt/MessageBox.h"
#include "ui/text/DivisionReport.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
    // Keeps what the window remembers.
    ~TForm1() override;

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
    QMenu* N11;               // submenu 分割选项: the options below
    QAction* N12;             // check item: pieces named by their titles (--title-names)
    QAction* N13;             // asks how many chapters go to a file (--group)
    QAction* N14;             // asks the most a file may hold (--line-bytes)
    QMenu* N16;               // submenu 源文件编码: radio items, 自动检测 or an encoding
    QMenu* N17;             // submenu 输出编码: radio items, 与源文件相同 or an encoding
    QAction* N15;           // back to the settings of a first start
    QStatusBar* StatusBar1; // "说明：" and the help line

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
    // while a division runs. source: the source, when the window opened it
    // already: the division reads it in place of the request's SourcePath,
    // and it is closed once the division is done with it.
    void DivideAndReport(const tarnu::TDivisionRequest& request, tarnu::TDescriptor source = {});

    // A division runs: started, and not yet reported.
    bool IsDividing() const { return dividing_; }

    // Shows how a division ended: on the help line, and in a box on this window.
    void Report(const tarnu::TDivisionResult& result, const TDivisionFacts& facts = {});

    // What loading a file into the preview came to: the encoding it is read
    // in, or why it could not be loaded.
    struct TPreviewLoad {
        QString Failure; // empty when the file was loaded
        // Nothing for a text no division reads (UTF-32).
        std::optional<tarnu::TSourceEncoding> Encoding{};
    };

    // Loads a file into the preview, read in the encoding (nothing: the one
    // it tells).
    using TPreviewLoader = std::function<TPreviewLoad(
        const QByteArray& path, std::optional<tarnu::TSourceEncoding> encoding)>;

    // The windows this one opens: the preview, with the way to load a file
    // into it, and the about box. Start-up gives them once all three exist,
    // and tells this window when the preview closes (PreviewClosed).
    void MeetWindows(QWidget* preview, TPreviewLoader loadPreview, QWidget* aboutBox);

    // Shows the preview's list of the pieces, the preview being shown: what
    // the result box of a division by chapters without a heading offers.
    void MeetCutList(std::function<void()> showCutList) { showCutList_ = std::move(showCutList); }

    // The preview window was closed: the toggle offers to open it again.
    void PreviewClosed();

    // Takes the local paths of a dropped list of URIs (text/uri-list): one as
    // the source and the target, several as a shelf (TakeShelf); false when
    // it holds no local file path, or its first URI names none, or while a
    // division runs.
    bool WMDropFiles(const QByteArray& uriList);

    // Takes the file named by the bytes as the source and the target, and
    // its path alone as the caption, as a drop does.
    void TakeFile(const QByteArray& path);

    // Where pieces begin, as the way in force and the marker field say it now.
    TDivisionChoice DivisionChoice() const;

    // What names the pieces, as the target field, 序号放在扩展名前 and the
    // options in force say it now.
    TPieceNames PieceNames() const;

    // The options in force (分割选项), and putting others in force, as the
    // menu's items do; invalid options are not taken.
    TDivisionOptions DivisionOptions() const { return options_; }
    void SetDivisionOptions(const TDivisionOptions& options);

    // What the window would remember now: its way, texts, options and folders.
    TWindowMemory Memory() const;

    // Takes several files as a shelf of books: the source field lists them,
    // the target field holds the first one's folder. Each is divided into
    // pieces named after its own file, in the target's folder.
    void TakeShelf(const QByteArrayList& paths);

    // The books the source field holds as a shelf; empty when it holds one
    // source as typed.
    QByteArrayList Shelf() const { return shelf_; }

    // Divides the books one after another into the folder, each as the way,
    // options and naming in force say, and returns at once; one result box
    // lists them all once the last has ended or the shelf was stopped. A
    // book that cannot be divided does not stop the others.
    void DivideShelf(const QByteArrayList& books, const QByteArray& folder);

signals:
    // A shelf's last book ended, and its result box has been answered.
    void ShelfFinished(const QList<TShelfBook>& books);

    // The way of dividing or the marker field's text changed.
    void DivisionChoiceChanged(const TDivisionChoice& choice);

    // The target field, 序号放在扩展名前 or an option changed.
    void PieceNamesChanged(const TPieceNames& names);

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
    // Tells on the help line how the file at the path will be read, when it
    // opens: its encoding and why (the one chosen in 源文件编码, or detected).
    void ShowSourceEncoding(const QByteArray& path);
    // The preview's caption for the source: its name and the encoding it is
    // read in.
    static QString PreviewCaption(const QString& source,
                                  std::optional<tarnu::TSourceEncoding> encoding);

    // Asks the running division to stop, without waiting for it; the stop
    // button (the divide button while a division runs) and Esc call it.
    void StopDivision();

    // The options' commands: the group's size and the size limit, each
    // asked in a small dialog; 恢复默认设置.
    void N13Click();
    void N14Click();
    void N15Click();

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
    // Shows the way in force: its item checked, its text, hint and help in
    // the marker field.
    void ShowWay();

    // The window and its parts, in these steps (Unit1Layout.cpp).
    void BuildLayout();
    void BuildControls();
    void BuildPopupMenu();
    // The three ways and the naming item, after a separator in PopupMenu1.
    void BuildWayItems();
    // The 分割选项 submenu and 恢复默认设置, with their help when hovered.
    void BuildOptionItems();
    // The option items' captions and checks, as the options in force say.
    void ShowOptions();
    void BuildStatusBar();
    void OrderTabs();
    void OfferContextMenuEverywhere();
    void ConnectCommands();
    void BuildShortcuts();
    void NameComponents();

    // Taking files by the dialog or a drop (Unit1Files.cpp).
    void BuildOpenDialog();
    // The name chosen with OK, and every name chosen when allChosen is given.
    [[nodiscard]] bool ExecuteOpenDialog(QString& chosenPath, QStringList* allChosen = nullptr);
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
    // Each option item tells on the help line what it does when hovered.
    void WatchMenuHovers();
    // Opens PopupMenu1 from the keyboard (Shift+F10, the Menu key), under
    // the control that has the focus.
    void OpenMenuFromKeyboard();

    // What the window remembers (Unit1Memory.cpp): put in force at start,
    // kept as it changes.
    void Recall();
    void PutInForce(const TWindowMemory& memory);
    void KeepMemory();

    // The divide command's checks and the division's life (Unit1Division.cpp).
    // The source's encoding, with the source opened for the division in
    // `opened`; nothing, once a box has said why, when the source is missing,
    // cannot be read, or is UTF-32.
    [[nodiscard]] std::optional<tarnu::TEncodingDetection> CheckSource(const QByteArray& sourcePath,
                                                                       tarnu::TDescriptor& opened);
    // False, once a box has said why, when the way in force cannot divide:
    // a marker no line can begin with, a pattern that does not compile.
    [[nodiscard]] bool CheckChoice(const TDivisionChoice& choice, const tarnu::TPieceRule& rule);
    // The running division's progress, to the help line.
    void DivisionGoesOn(const tarnu::TDivisionProgress& progress);
    // The division ended, with its result or what it threw: the window is
    // the user's again, the result is reported, and a close asked for
    // meanwhile follows.
    void DivisionEnded(const tarnu::TDivisionResult& result, std::int64_t markedPieces,
                       const std::exception_ptr& failure);
    // Shows the box over this window.
    TMessageAnswer ShowOwnBox(TMessageBox box);
    // The division's work on the worker thread, with the hooks that the
    // window puts into its request (the stop, the progress, the pieces as
    // they close); what comes back is reported by DivisionEnded.
    struct TDivisionHooks {
        const TStopFlag* Stop = nullptr;
        std::function<void(const tarnu::TDivisionProgress&)> Progress;
        std::function<void(const std::string& name, std::uint64_t bytes)> PieceClosed;
    };
    using TDivisionWork = std::function<tarnu::TDivisionResult(const TDivisionHooks& hooks)>;
    // Runs the work on the division's thread, the window offering to stop it.
    void RunDivision(TDivisionWork work, std::string suffix);
    // The division ended: how a single one is reported.
    void ReportDivision(const tarnu::TDivisionResult& result, std::int64_t markedPieces);
    // The folder pieces of the target base go to: absolute, clean; the
    // working folder for a base without one.
    static QString PieceFolder(const QByteArray& targetBase);
    // What the division of the request knows beyond its result.
    struct TRunningDivision {
        tarnu::TPieceWay Way = tarnu::TPieceWay::Marker;
        std::int64_t GroupSize = 1;
        std::uint64_t MaxPieceBytes = 0;
        QString Folder{};
        tarnu::TSourceEncoding Encoding = tarnu::TSourceEncoding::Utf8;
        QString OutputEncoding{}; // as the request names it; empty: the source's
    };

    // The shelf (Unit1Shelf.cpp): the folder its pieces go to, its next
    // book started, a book that ended, and the question of 停止.
    QByteArray ShelfFolder() const;
    void DivideNextBook();
    void BookEnded(const tarnu::TDivisionResult& result, std::int64_t markedPieces,
                   const QString& failure);
    void AskHowToStopTheShelf();
    // The shelf that runs: its books, how each ended, the one running.
    struct TShelfRun {
        QByteArrayList Books{};
        QByteArray Folder{};
        TDivisionChoice Choice{};
        TDivisionOptions Options{};
        bool NumberBeforeExtension = false;
        QList<TShelfBook> Done{}; // the books that ended, in order
        bool StopAll = false;     // the books not begun are left
    };
    // While a division runs: the divide button and its menu item stop it,
    // and the commands, fields and drops that would change its inputs are
    // refused.
    void OfferStop(bool offered);

    bool previewShown_ = false;                       // BitBtn4 offers to close the preview
    QWidget* preview_ = nullptr;                      // the preview window, BitBtn4's
    TPreviewLoader loadPreview_;                      // loads a file into preview_
    std::function<void()> showCutList_;               // shows preview_'s list of the pieces
    QWidget* aboutBox_ = nullptr;                     // the about box, BitBtn6's
    tarnu::TPieceWay way_ = tarnu::TPieceWay::Marker; // the radio item checked
    QString markerText_{};              // Edit1's text for markers, while another way is in force
    QString patternText_{};             // Edit1's text for patterns, while another way is in force
    QElapsedTimer divisionClock_;       // since the running division began
    TDivisionOptions options_{};        // 分割选项 in force
    QByteArrayList shelf_{};            // the books the source field shows as a shelf
    QString shelfText_{};               // the source field's text for them
    std::optional<TShelfRun> shelfRun_; // while a shelf is divided
    std::optional<TRunningDivision> running_; // while a single division runs
    QString memoryNotice_{};                  // why the remembered settings were not taken, if so
    QString targetFolder_{};                  // the folder the last division wrote to
    bool memoryInForce_ = false;              // recalled: changes from now on are kept
    bool stopQuestionOpen_ = false; // 停止 asks whether to stop one book of the shelf or all
    bool shelfWaits_ = false;       // a book ended while that question was open

    QLabel* helpLine_;                        // panel 1 of StatusBar1
    QString helpText_{};                      // the help line's whole text
    bool dividing_ = false;                   // a division runs, on division_'s thread
    bool askingToDivide_ = false;             // the divide command checks and asks
    bool closeRequested_ = false;             // a close asked for during a division
    std::unique_ptr<TBusyCursor> busyCursor_; // while a division runs
    QShortcut* stopKey_;                      // Esc while a division runs
    QShortcut* closePreviewKey_;              // Alt+V while the preview is shown
    bool shown_ = false;
    QString dialogFile_{};   // the name last chosen with OK in OpenDialog1
    QString dialogFilter_{}; // the filter last chosen with OK in OpenDialog1
    // The division's worker; last, so that it stops before the rest goes.
    TBackgroundJobs division_{this};
};

extern TForm1* Form1;
