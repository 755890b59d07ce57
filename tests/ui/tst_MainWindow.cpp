// The main window as a user meets it: start-up, the caption rule, the close
// command and the divide command with its checks, its stop and its reports.

#include "app/Startup.h"
#include "engine/SourceEncoding.h" // MaxMarkerLength
#include "tests/support/BoxRecorder.h"
#include "tests/support/DivisionBoxes.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/SourceOpenCases.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "tests/support/WorkerReads.h"
#include "ui/about/Unit3.h"
#include "ui/main/Unit1.h"
#include "ui/preview/Unit2.h"
#include "ui/qt/WindowFonts.h"
#include "ui/text/DivisionRefusal.h"
#include "ui/text/DivisionReport.h"
#include "ui/text/FailureReason.h"
#include "ui/text/TextBytes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Drives the live main window Form1, with the preview Form2 and AboutBox beside it, through Qt
// Test slots. Each slot fills the fields and writes files in a per-test folder, then triggers a
// command by click, key, menu action or direct call, and compares what happened. Boxes are either
// recorded as TMessageBox values by BoxRecorder and compared through OwnedBy, or met as real Qt
// widgets by ModalAnswer, which answers them by key or button. A division runs on a worker, so
// tests wait on DivisionEnded or the DivisionFinished signal before they look at pieces. Request
// hooks such as PieceClosed and Progress reach back into the window through OnWindowThread to put
// events in the middle of a run. Registering TMessageAnswer as a metatype lets it serve as a data
// column and be read with QFETCH.
Q_DECLARE_METATYPE(TMessageAnswer)

namespace {

// The help line and caption the window shows before any input. startUpState compares against both,
// and captionFollowsTheSourceField puts StartCaption back to check whether the caption gets
// rebuilt.
const QString StartHelp = QStringLiteral("文件分割器，由Mavrin设计，欢迎测试！");
// The spacing here differs from the "Tarnu" plus four spaces that the source field produces. So if
// a comparison against StartCaption passes after an edit, the caption was not rebuilt.
const QString StartCaption = QStringLiteral("Tarnu      按字符串进行文件分割");

// Shown for an empty, blank, missing or impossible source path, with OK only. NoMarkerBox offers
// OK and Cancel, and checksComeInOrder expects no division under either answer.
const TMessageBox NoSourceBox{QStringLiteral("没源文件，叫我怎么分啊？"),
                              QStringLiteral("请输入源文件名！"), TMessageButtons::Ok};
const TMessageBox NoMarkerBox{QStringLiteral("请输入特征字符串！"),
                              QStringLiteral("没有条件,你叫我怎么办？"), TMessageButtons::OkCancel};

// The box for a source that is there but cannot be read.
TMessageBox UnreadableBox(const QString& path, const QString& reason) {
    // Both values go in through a single multi-argument arg call, so a "%2" inside the path is not
    // replaced by the reason.
    return {QStringLiteral("无法读取源文件“%1”（%2）！").arg(path, reason),
            QStringLiteral("源文件无法读取！"), TMessageButtons::Ok};
}

// The caption is fixed and the text is supplied per case. markerIsCheckedByTheCommandLinesRules
// builds each text, including the too-long one that carries both byte counts.
TMessageBox BadMarkerBox(const QString& text) {
    return {text, QStringLiteral("特征字符串无效！"), TMessageButtons::Ok};
}

// The divide button's caption, and the caption it takes while a division runs. Both keep &G, so
// Alt+G reaches the same button whether it starts or stops.
const QString DivideCaption = QStringLiteral("分割&G");
const QString StopCaption = QStringLiteral("停止&G");

// Every outcome other than completion is reported in this warning box with a fixed caption. Only
// the text changes from case to case.
TMessageBox StoppedBox(const QString& text) {
    return {text, QStringLiteral("分割未完成！"), TMessageButtons::Ok, TMessageIcon::Warning};
}

tarnu::TDivisionResult Result(tarnu::TDivisionStatus status, int pieces, int errorCode = 0,
                              const std::string& pieceName = {}, std::int64_t lineNumber = 0) {
    tarnu::TDivisionResult result;
    result.Status = status;
    result.PieceCount = pieces;
    result.ErrorCode = errorCode;
    result.PieceName = pieceName;
    result.LineNumber = lineNumber;
    return result;
}

// What a real box showed and where it sat.
struct BoxSeen {
    QString Caption;
    QWidget* Parent = nullptr;
    // True when the box's native window is transient for the parent's native window, which keeps
    // it with its parent in the window system.
    bool TransientForParent = false;
    bool OnTopOfParent = false; // stays on top when its parent does
    QPoint CentreOffset;        // from the parent's centre to the box's
};

// Reads what a shown box looks like. With no parent, the later fields stay false and zero, and
// boxesSitOnTheirWindow then fails on its parent check. OnTopOfParent holds when the box stays on
// top or its parent does not, so a stay-on-top Form1 needs a stay-on-top box. A CentreOffset of
// (0,0) means the box is centred on its parent's frame.
BoxSeen Inspect(QWidget* window) {
    BoxSeen seen;
    seen.Caption = window->windowTitle();
    seen.Parent = window->parentWidget();
    if (!seen.Parent)
        return seen;
    // windowHandle() can be null for a widget that has no native window yet, hence the check
    // before transientParent is read.
    seen.TransientForParent = window->windowHandle() && window->windowHandle()->transientParent() ==
                                                            seen.Parent->windowHandle();
    seen.OnTopOfParent = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ||
                         !seen.Parent->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    seen.CentreOffset = window->frameGeometry().center() - seen.Parent->frameGeometry().center();
    return seen;
}

// Something the user does in the windows; the test folder is its argument.
using WindowCommand = std::function<void(const QString& folder)>;

// The text of the tool window's title bar.
QString ShownCaption(QWidget* window) {
    // The QWindow's title is the text after Qt has handled the "[*]" modified placeholder, while
    // QWidget::windowTitle returns the text as it was set. Reading the handle shows what the title
    // bar really receives.
    return window->windowHandle()->title();
}

// Runs the action on the window's thread, from the division's worker, and
// waits for it: as an event the window meets while the division runs.
void OnWindowThread(const std::function<void()>& action) {
    // BlockingQueuedConnection holds the worker until Form1's thread has run the action. Called
    // from the window's own thread it would deadlock, so it belongs only in request hooks such as
    // PieceClosed and Progress, which the worker calls.
    QMetaObject::invokeMethod(Form1, action, Qt::BlockingQueuedConnection);
}

} // namespace

// Each private slot is one Qt Test case and each _data slot its table. The base class supplies the
// per-test folder through Folder and Path, the file helpers, and the wait for a division to end.
class TestMainWindow : public TFolderWindowTest {
    Q_OBJECT

private slots:
    void startUpState();
    void controlTexts_data();
    void controlTexts();
    void layout_data();
    void layout();
    void rightClickOpensTheMenu_data();
    void rightClickOpensTheMenu();
    void captionFollowsTheSourceField();
    void closeCommandClosesTheWindow_data();
    void closeCommandClosesTheWindow();

    // From here on, the divide command: its checks in order, the division, its reports, the stop,
    // and what the window still allows while a division runs.
    void checksComeInOrder_data();
    void checksComeInOrder();
    void cancelCreatesNothing();
    void dividesAndReportsTheCount();
    void menuItemDividesLikeTheButton();
    void emptyTargetNamesPiecesByNumber();
    void reportsADivisionThatStopped_data();
    void reportsADivisionThatStopped();
    void reportsAnUnreadableSource();
    void fullDiskNamesTheLineAndLeavesOnlyWholePieces();
    void reportTexts_data();
    void reportTexts();
    void markerMatchesInTheSourcesEncoding_data();
    void markerMatchesInTheSourcesEncoding();
    void dividesAFileWhoseNameIsNotUtf8();
    void sourceRefusalTexts_data();
    void sourceRefusalTexts();
    void sourceWithoutReadPermissionIsRefused();
    void markerIsCheckedByTheCommandLinesRules_data();
    void markerIsCheckedByTheCommandLinesRules();
    void stopEndsTheDivisionBetweenTwoLines_data();
    void stopEndsTheDivisionBetweenTwoLines();
    void slowLinesLeaveTheWindowWithTheUser();
    void escapeOutsideADivisionStopsNothing();
    void closeDuringADivisionWaitsForTheReport();
    void divideCommandAgainStartsNoSecondDivision_data();
    void divideCommandAgainStartsNoSecondDivision();
    void closeRequestAtTheEndOfADivisionIsKept();
    void closeDuringADivisionIsShownOnTheHelpLine();
    void resultBoxNamesTheFolder_data();
    void resultBoxNamesTheFolder();
    void resultBoxCountsThePiecesWithAtNames();
    void patternHintIsWholeInTheField();
    void keysOpenTheContextMenu_data();
    void keysOpenTheContextMenu();
    void resultBoxOpensWhereTheWindowIsNow();
    void altVClosesThePreview_data();
    void altVClosesThePreview();
    void divisionThatThrowsEndsTheDividingState_data();
    void divisionThatThrowsEndsTheDividingState();

    // These cases meet Qt's real QMessageBox through ModalAnswer instead of the recorded
    // TMessageBox values, so texts, buttons and placement are read off the widgets themselves.
    void realBoxShowsTextCaptionAndButtons();
    void realQuestionBoxAnswersByItsButtons_data();
    void realQuestionBoxAnswersByItsButtons();
    void boxesSitOnTheirWindow_data();
    void boxesSitOnTheirWindow();
    void exceptionFromAHandlerIsShownInTheErrorBox();
    void exceptionBoxText_data();
    void exceptionBoxText();
};

void TestMainWindow::startUpState() {
    // The marker field starts as the two characters backslash and E, the marker that most tests
    // below rely on without setting it.
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("\\E"));
    QCOMPARE(Form1->Edit2->text(), QString());
    QCOMPARE(Form1->Edit3->text(), QString());
    QCOMPARE(Form1->HelpLine(), StartHelp);
    QCOMPARE(Form1->windowTitle(), StartCaption);
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Tarnu"));
    QVERIFY(!QApplication::windowIcon().isNull());
    QVERIFY(Form1->isVisible());
    QVERIFY(!Form2->isVisible());
    QVERIFY(!AboutBox->isVisible());
    QCOMPARE(Form1->focusWidget(), Form1->Edit1);

    // Every geometry in layout_data assumes this size. Equal minimum and maximum sizes are what
    // stop the user from resizing the window.
    QCOMPARE(Form1->size(), QSize(376, 124));
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
    const Qt::WindowFlags flags = Form1->windowFlags();
    // Because Form1 stays on top, a box must stay on top too if it is to sit over it; Inspect's
    // OnTopOfParent checks exactly that.
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(Form1->acceptDrops());
}

void TestMainWindow::controlTexts_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expected");
    // The shown text is read here, while the windows exist, and carried as a plain QString, so the
    // test slot compares strings only and touches no widget.
    auto row = [](const char* name, const QString& shown, const char* expected) {
        QTest::newRow(name) << shown << QString::fromUtf8(expected);
    };
    // This data slot creates the windows itself and destroys them before it returns. Each row
    // therefore holds the text read at that moment, never a pointer to a control.
    CreateWindows();
    row("Label1", Form1->Label1->text(), "特征字符");
    row("Label2", Form1->Label2->text(), "源始文件");
    row("Label3", Form1->Label3->text(), "存放路径");
    row("BitBtn1", Form1->BitBtn1->text(), "分割&G");
    row("BitBtn2", Form1->BitBtn2->text(), "浏览&O");
    row("BitBtn3", Form1->BitBtn3->text(), "关闭&C");
    row("BitBtn4", Form1->BitBtn4->text(), "预览&V");
    row("BitBtn5", Form1->BitBtn5->text(), "浏览&S");
    row("BitBtn6", Form1->BitBtn6->text(), "关于&A");
    // The menu's actions are joined with "|". A separator has empty text, so each "||" in the
    // expected string marks a separator between two groups of items.
    QStringList menu;
    for (QAction* item : Form1->PopupMenu1->actions())
        menu << item->text();
    row("PopupMenu1", menu.join(QLatin1Char('|')),
        "源文件&O|存    放&S|分    割&G|预    览&V|关    闭&C|关    于&A||按特征字符分割(&M)|"
        "按章节标题分割(&T)|按正则表达式分割(&R)||序号放在扩展名前(&E)||分割选项(&P)|"
        "源文件编码(&B)|输出编码(&U)|恢复默认设置(&D)");
    // The first QLabel found under the status bar is taken as panel 0, whose caption comes before
    // the help line.
    row("StatusBar1 panel 0", Form1->StatusBar1->findChildren<QLabel*>().value(0)->text(),
        "说明：");
    DestroyWindows();
}

void TestMainWindow::controlTexts() {
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    QCOMPARE(shown, expected);
}

void TestMainWindow::layout_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry"); // in its parent; Panel1 in the window
    QTest::addColumn<QString>("font");   // "window" or "status bar"
    QTest::addColumn<QString>("next");   // reached from it by Tab; empty: takes no focus
    auto row = [](const char* control, QRect geometry, const char* font, const char* next) {
        QTest::newRow(control) << QString::fromLatin1(control) << geometry
                               << QString::fromLatin1(font) << QString::fromLatin1(next);
    };
    // The Tab chain is Edit2, BitBtn2, Edit3, BitBtn5, Edit1, BitBtn1, then BitBtn4, BitBtn6,
    // BitBtn3 and back to Edit2. That is the first two columns row by row, then the right column
    // from top to bottom.
    row("Panel1", {0, 0, 376, 124}, "window", "");
    row("Label2", {5, 12, 54, 17}, "window", "");
    row("Edit2", {65, 9, 121, 21}, "window", "BitBtn2");
    row("BitBtn2", {192, 7, 75, 25}, "window", "Edit3");
    row("BitBtn4", {288, 7, 75, 25}, "window", "BitBtn6");
    row("Label3", {6, 47, 56, 13}, "window", "");
    row("Edit3", {64, 44, 121, 21}, "window", "BitBtn5");
    row("BitBtn5", {192, 42, 75, 25}, "window", "Edit1");
    row("BitBtn6", {288, 42, 75, 25}, "window", "BitBtn3");
    row("Label1", {6, 81, 57, 13}, "window", "");
    row("Edit1", {64, 77, 121, 21}, "window", "BitBtn1");
    row("BitBtn1", {192, 75, 75, 25}, "window", "BitBtn4");
    row("BitBtn3", {288, 75, 75, 25}, "window", "Edit2");
    // The bar is inset by one pixel on the left, right and bottom: 1 + 374 + 1 = 376 across and
    // 104 + 19 + 1 = 124 down. Its two panels, 50 + 324, fill its 374 pixels.
    row("StatusBar1", {1, 104, 374, 19}, "status bar", "");
    // Panel 0 is 50 wide; the help line runs from there to the bar's right edge.
    row("StatusBar1Panel0", {0, 0, 50, 19}, "status bar", "");
    row("StatusBar1Panel1", {50, 0, 324, 19}, "status bar", "");
}

void TestMainWindow::layout() {
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    QFETCH(QString, font);
    QFETCH(QString, next);
    auto* widget = Form1->findChild<QWidget*>(control);
    QVERIFY(widget);
    // Checked again in every row, because each expected rectangle only holds in a 376 by 124
    // window.
    QCOMPARE(Form1->size(), QSize(376, 124));

    QCOMPARE(widget->geometry(), geometry);

    // Only families, pixel size and boldness are compared, so differences in any other font
    // attribute pass.
    const QFont expected = font == QLatin1String("window") ? WindowFont() : StatusBarFont();
    QCOMPARE(widget->font().families(), expected.families());
    QCOMPARE(widget->font().pixelSize(), expected.pixelSize());
    QCOMPARE(widget->font().bold(), expected.bold());

    // A row with no Tab successor is a control that must never take focus by Tab, so the TabFocus
    // bit of its policy must be clear.
    if (next.isEmpty()) {
        QCOMPARE(widget->focusPolicy() & Qt::TabFocus, 0);
        return;
    }
    // Tab only moves focus inside the active window, so the window is activated and awaited first.
    // setFocus with TabFocusReason then places focus as a Tab press would.
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->findChild<QWidget*>(next));
}

void TestMainWindow::rightClickOpensTheMenu_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("windowMenu"); // PopupMenu1; otherwise the field's own edit menu
    // Every control that is not a field shows the window menu, PopupMenu1. The three line edits
    // keep Qt's own edit menu.
    for (const char* place :
         {"Panel1", "Label1", "Label2", "Label3", "BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4",
          "BitBtn5", "BitBtn6", "StatusBar1", "StatusBar1Panel0", "StatusBar1Panel1"})
        QTest::newRow(place) << QString::fromLatin1(place) << true;
    for (const char* field : {"Edit1", "Edit2", "Edit3"})
        QTest::newRow(field) << QString::fromLatin1(field) << false;
}

void TestMainWindow::rightClickOpensTheMenu() {
    QFETCH(QString, place);
    QFETCH(bool, windowMenu);
    auto* widget = Form1->findChild<QWidget*>(place);
    QVERIFY(widget);
    // Through the window, which finds the control under the point and turns
    // the right click into a context-menu request there.
    const QPoint at = widget->mapTo(Form1, QPoint(3, 3));
    // Moving first gives the window a pointer position, as a real mouse would. The help line is
    // set to a marker after the move, so the click alone must leave it untouched.
    QTest::mouseMove(Form1->windowHandle(), at);
    Form1->SetHelpLine(QStringLiteral("before"));
    QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, {}, at);

    QWidget* menu = QApplication::activePopupWidget();
    QVERIFY(qobject_cast<QMenu*>(menu));
    QCOMPARE(menu == Form1->PopupMenu1, windowMenu);
    // The menu must open with its top-left corner at the click point, mapped to screen
    // coordinates.
    QCOMPARE(menu->geometry().topLeft(), Form1->mapToGlobal(at));
    menu->close();
    QCOMPARE(Form1->HelpLine(), QStringLiteral("before")); // a click is no move
}

void TestMainWindow::captionFollowsTheSourceField() {
    // Typed keys, an insert and a clear each rebuild the caption as "Tarnu", four spaces and the
    // field's text. An empty field leaves the four spaces.
    QTest::keyClicks(Form1->Edit2, QStringLiteral("a.txt"));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Tarnu    a.txt"));
    Form1->Edit2->insert(QStringLiteral("书")); // as an input method would
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Tarnu    a.txt书"));
    Form1->Edit2->clear();
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Tarnu    "));

    // Setting the text the field already holds is no change.
    Form1->setWindowTitle(StartCaption);
    Form1->Edit2->setText(QString());
    QCOMPARE(Form1->windowTitle(), StartCaption);

    // Qt's "modified" placeholder in a path is shown as it is.
    Form1->Edit2->setText(QStringLiteral("/books/[*]/a[*][*].txt"));
    QCOMPARE(ShownCaption(Form1), QStringLiteral("Tarnu    /books/[*]/a[*][*].txt"));
}

void TestMainWindow::closeCommandClosesTheWindow_data() {
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("BitBtn3") << false;
    QTest::newRow("N4") << true;
}

void TestMainWindow::closeCommandClosesTheWindow() {
    QFETCH(bool, fromMenu);
    // The recorder stays empty: closing asks nothing, whether it comes from BitBtn3 or from the N4
    // menu item.
    BoxRecorder boxes;
    if (fromMenu)
        Form1->N4->trigger();
    else
        QTest::mouseClick(Form1->BitBtn3, Qt::LeftButton);
    QVERIFY(!Form1->isVisible());
    QVERIFY(boxes.Boxes().isEmpty());
}

void TestMainWindow::checksComeInOrder_data() {
    QTest::addColumn<QString>("source"); // "DIR/" stands for the test folder
    QTest::addColumn<QString>("marker");
    QTest::addColumn<TMessageAnswer>("answer"); // to the first box
    QTest::addColumn<QList<TMessageBox>>("expected");
    const auto Ok = TMessageAnswer::Ok;
    const auto Cancel = TMessageAnswer::Cancel;
    // Rows are ordered by which check answers first. The source is checked first, so an empty or
    // missing source hides an empty marker. Then comes whether the source is a regular file, then
    // the marker. A path under a file and a blank name both count as no source. A blank marker is
    // not empty: it reaches the confirmation, where Cancel keeps it from dividing.
    QTest::newRow("empty source") << ""
                                  << "\\E" << Ok << QList{NoSourceBox};
    QTest::newRow("both empty: only the first box") << ""
                                                    << "" << Ok << QList{NoSourceBox};
    QTest::newRow("missing source") << "DIR/missing"
                                    << "\\E" << Ok << QList{NoSourceBox};
    QTest::newRow("under a file") << "DIR/source/a"
                                  << "\\E" << Ok << QList{NoSourceBox};
    QTest::newRow("folder as source")
        << "DIR/"
        << "\\E" << Ok << QList{UnreadableBox("DIR/", QStringLiteral("这是文件夹，不是文件"))};
    QTest::newRow("FIFO as source")
        << "DIR/fifo"
        << "\\E" << Ok << QList{UnreadableBox("DIR/fifo", QStringLiteral("这不是普通文件"))};
    QTest::newRow("device as source")
        << "/dev/null"
        << "\\E" << Ok << QList{UnreadableBox("/dev/null", QStringLiteral("这不是普通文件"))};
    QTest::newRow("unreadable source before an empty marker")
        << "DIR/fifo"
        << "" << Ok << QList{UnreadableBox("DIR/fifo", QStringLiteral("这不是普通文件"))};
    QTest::newRow("blank source is not empty") << " "
                                               << "\\E" << Ok << QList{NoSourceBox};
    QTest::newRow("empty marker, OK") << "DIR/source"
                                      << "" << Ok << QList{NoMarkerBox};
    QTest::newRow("empty marker, Cancel") << "DIR/source"
                                          << "" << Cancel << QList{NoMarkerBox};
    QTest::newRow("blank marker is not empty") << "DIR/source"
                                               << " " << Cancel << QList{ConfirmBox};
}

void TestMainWindow::checksComeInOrder() {
    QFETCH(QString, source);
    QFETCH(QString, marker);
    QFETCH(TMessageAnswer, answer);
    QFETCH(QList<TMessageBox>, expected);
    WriteFile(Path("source"), "a\r\n");
    // The FIFO must be made, or the FIFO rows would test a missing file and get NoSourceBox
    // instead of the not-regular box.
    QCOMPARE(::mkfifo(qPrintable(Path("fifo")), 0600), 0);
    // "DIR/" is replaced in the source path and in every expected text alike, so rows stay
    // independent of where the folder really is.
    source.replace(QStringLiteral("DIR/"), Folder() + QLatin1Char('/'));
    for (TMessageBox& box : expected)
        box.Text.replace(QStringLiteral("DIR/"), Folder() + QLatin1Char('/'));

    BoxRecorder boxes;
    boxes.Answer({answer});
    Form1->Edit2->setText(source);
    Form1->Edit1->setText(marker);
    Form1->Edit3->setText(Path("p"));
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    // The test waits for the end of any division before checking, so one that started wrongly
    // would already have written p1 by the final check.
    QVERIFY(DivisionEnded());

    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, expected));
    QVERIFY(!QFile::exists(Path("p1")));
}

void TestMainWindow::cancelCreatesNothing() {
    WriteFile(Path("source"), "a\r\n\\E\r\n");
    Form1->Edit2->setText(Path("source"));
    Form1->Edit3->setText(Path("p"));
    Form1->SetHelpLine(QStringLiteral("before"));
    BoxRecorder boxes;
    boxes.Answer({TMessageAnswer::Cancel});
    Form1->BitBtn1Click();

    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, QList{ConfirmBox}));
    // Listing only files shows that neither a piece nor any other file was made. The help line
    // keeps its marker value because nothing was reported.
    QCOMPARE(QDir(Folder()).entryList(QDir::Files), QStringList{"source"});
    QCOMPARE(Form1->HelpLine(), QStringLiteral("before"));
}

void TestMainWindow::dividesAndReportsTheCount() {
    // Three pieces result: the lines before the first marker line, then each marker line with the
    // lines after it up to the next one. The pieces are named by appending 1, 2 and 3 to the
    // target base.
    WriteFile(Path("book.txt"), "preface\r\n\\E one\r\ntext\r\n\\E two\r\n");
    Form1->Edit2->setText(Path("book.txt"));
    Form1->Edit3->setText(Path("chapter"));
    BoxRecorder boxes;
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    // Alt+G goes to whichever control holds focus and reaches BitBtn1 through its &G mnemonic.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);

    // A mnemonic clicks its button after the button has shown itself pressed.
    QTRY_COMPARE(boxes.Boxes(), OwnedBy(Form1, (QList{ConfirmBox, DoneBox(3, Folder())})));
    // The help line repeats the result box's report, in the form HelpLineText gives it.
    QCOMPARE(Form1->HelpLine(), HelpLineText(DoneBox(3, Folder())));
    QCOMPARE(ReadFile(Path("chapter1")), QByteArray("preface\r\n"));
    QCOMPARE(ReadFile(Path("chapter2")), QByteArray("\\E one\r\ntext\r\n"));
    QCOMPARE(ReadFile(Path("chapter3")), QByteArray("\\E two\r\n"));
    // No override cursor is left once the division has reported.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestMainWindow::menuItemDividesLikeTheButton() {
    WriteFile(Path("source"), "a\r\n\\E\r\n");
    Form1->Edit2->setText(Path("source"));
    Form1->Edit3->setText(Path("p"));
    BoxRecorder boxes;
    // N2 runs the same command as BitBtn1, confirmation and report included.
    Form1->N2->trigger();
    QVERIFY(DivisionEnded());
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, (QList{ConfirmBox, DoneBox(2, Folder())})));
    QCOMPARE(ReadFile(Path("p2")), QByteArray("\\E\r\n"));
}

void TestMainWindow::emptyTargetNamesPiecesByNumber() {
    WriteFile(Path("source"), "a\r\n\\E\r\n");
    Form1->Edit2->setText(Path("source"));
    const QString previous = QDir::currentPath();
    // An empty target names the pieces 1, 2 and so on in the working folder, so the test switches
    // to its own folder. The switch is undone before any QVERIFY, because a failing QVERIFY
    // returns at once and would leave the process in the test folder.
    QDir::setCurrent(Folder());
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    const bool ended = DivisionEnded(); // the pieces are named in that folder
    QDir::setCurrent(previous);
    QVERIFY(ended);
    QCOMPARE(boxes.Boxes().last(), OwnedBy(Form1, DoneBox(2, Folder())));
    QCOMPARE(ReadFile(Path("1")), QByteArray("a\r\n"));
    QCOMPARE(ReadFile(Path("2")), QByteArray("\\E\r\n"));
}

void TestMainWindow::reportsADivisionThatStopped_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("target"); // relative to the test folder
    QTest::addColumn<QString>("text");   // "DIR/" stands for the test folder, "*" for a reason
    QTest::newRow("piece not written")
        << QByteArray("a\r\n") << "source"
        << "missing/p"
        << QStringLiteral("无法写入文件“DIR/missing/p1”*，分割在第1行停止，已分割成0个文件！");
    QTest::newRow("piece is the source")
        << QByteArray("a\r\n") << "p1@"
        << "p" << QStringLiteral("文件“DIR/p1@”是源文件，分割在此停止！");
}

void TestMainWindow::reportsADivisionThatStopped() {
    QFETCH(QByteArray, source);
    QFETCH(QString, sourceName);
    QFETCH(QString, target);
    QFETCH(QString, text);
    text.replace(QStringLiteral("DIR/"), Folder() + QLatin1Char('/'));
    // The existing p1 is what moves the first piece's name to p1@ in the second row, where it
    // meets the source.
    WriteFile(Path("p1"), "taken");
    WriteFile(Path(sourceName), source);
    Form1->Edit2->setText(Path(sourceName));
    Form1->Edit3->setText(Path(target));
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());

    QCOMPARE(boxes.Boxes().size(), 2);
    QCOMPARE(boxes.Boxes().first(), OwnedBy(Form1, ConfirmBox));
    TMessageBox report = boxes.Boxes().last();
    QCOMPARE(report.Owner, Form1);
    // The help line carries the full report text, reason included, before the reason is stripped
    // below.
    QCOMPARE(Form1->HelpLine(), report.Text);
    // The reason's words are the report table's concern.
    report.Text.remove(QRegularExpression(QStringLiteral("（[^）]*）")));
    // The "*" in each row marks where a bracketed reason stood. Both are removed, so the rest of
    // the text is compared exactly.
    QCOMPARE(report, OwnedBy(Form1, StoppedBox(text.remove(QLatin1Char('*')))));
    // The source must be unchanged, even when its name is the one a piece was meant to take.
    QCOMPARE(ReadFile(Path(sourceName)), source);
}

void TestMainWindow::reportsAnUnreadableSource() {
    // The source check keeps such a name from the divide command, so the
    // division is started directly, as the command does after its checks.
    BoxRecorder boxes;
    tarnu::TDivisionRequest request;
    request.SourcePath = Path("missing").toStdString();
    request.TargetBase = Path("p").toStdString();
    request.Rule.Marker = "\\E";
    Form1->DivideAndReport(request);
    QVERIFY(DivisionEnded());
    // Only one box appears here, because the direct request asks for no confirmation and only the
    // report is shown.
    QCOMPARE(boxes.Boxes().size(), 1);
    QVERIFY(boxes.Boxes().constFirst().Text.startsWith(QStringLiteral("无法读取源文件")));
    QCOMPARE(boxes.Boxes().constFirst().Caption, QStringLiteral("分割未完成！"));
    QVERIFY(!QFile::exists(Path("p1")));
}

// A file-size limit fails the writes as a full disk does: the box names the
// line that could not be written, and a piece whose first line did not fit
// is neither left nor counted.
void TestMainWindow::fullDiskNamesTheLineAndLeavesOnlyWholePieces() {
    QByteArray source;
    for (int i = 0; i < 30; ++i)
        source += QByteArray(98, 'x') + "\r\n";
    source += "\\E" + QByteArray(5000, 'y') + "\r\nlast\r\n";
    WriteFile(Path("source"), source);
    Form1->Edit2->setText(Path("source"));
    Form1->Edit3->setText(Path("p"));
    BoxRecorder boxes;
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // An oversized write normally raises SIGXFSZ and ends the process. Ignoring the signal makes
    // the write fail with an error instead. The old limit goes back before QVERIFY can return
    // early.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved;
    lowered.rlim_cur = 4000;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
    Form1->BitBtn1Click();
    const bool ended = DivisionEnded(); // its writes meet the limit
    ::setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(ended);
    std::signal(SIGXFSZ, savedHandler);

    QCOMPARE(boxes.Boxes().size(), 2);
    TMessageBox report = boxes.Boxes().last();
    report.Text.remove(QRegularExpression(QStringLiteral("（[^）]*）")));
    QCOMPARE(
        report.Text,
        QStringLiteral("无法写入文件“%1”，分割在第31行停止，已分割成1个文件！").arg(Path("p2")));
    // Piece 1 must hold exactly the 3000 bytes of the first 30 lines, and nothing of the line that
    // did not fit.
    QCOMPARE(ReadFile(Path("p1")), source.left(30 * 100));
    QVERIFY(!QFile::exists(Path("p2")));
}

void TestMainWindow::reportTexts_data() {
    using tarnu::TDivisionStatus;
    QTest::addColumn<tarnu::TDivisionResult>("result");
    QTest::addColumn<TMessageBox>("expected");
    const std::string piece = "/out/p17";
    auto notWritten = [&](const char* name, int errorCode, const char* reason) {
        // The pieces hold 81233 whole lines: line 81234 could not be written.
        QTest::newRow(name)
            << Result(TDivisionStatus::PieceNotWritten, 17, errorCode, piece, 81233)
            << StoppedBox(QStringLiteral(
                              "无法写入文件“/out/p17”%1，分割在第81234行停止，已分割成17个文件！")
                              .arg(QString::fromUtf8(reason)));
    };
    // Only Completed gets DoneBox, given here with no folder. Every other status uses the warning
    // StoppedBox.
    QTest::newRow("completed") << Result(TDivisionStatus::Completed, 3) << DoneBox(3);
    notWritten("disk full", ENOSPC, "（磁盘已满）");
    notWritten("permission denied", EACCES, "（没有权限）");
    notWritten("operation not permitted", EPERM, "（没有权限）");
    notWritten("no such folder", ENOENT, "（文件夹不存在）");
    notWritten("read-only file system", EROFS, "（只读文件系统）");
    notWritten("is a folder", EISDIR, "（这是一个文件夹）");
    notWritten("file too large", EFBIG, "（文件过大）");
    notWritten("I/O error", EIO, "（输入输出错误）");
    notWritten("symbolic link", ELOOP, "（这是一个符号链接）");
    notWritten("quota exceeded", EDQUOT, "（超出磁盘配额）");
    notWritten("a folder on the path is a file", ENOTDIR, "（路径中有一段不是文件夹）");
    notWritten("any other: the system's text", ETXTBSY, "（Text file busy）");
    // With error code 0 the brackets are left out altogether, and the text runs straight on.
    notWritten("no reason given", 0, "");
    tarnu::TDivisionResult notCutBack =
        Result(TDivisionStatus::PieceNotWritten, 1, EPIPE, "/out/p1@", 4000);
    notCutBack.CutErrorCode = EINVAL;
    QTest::newRow("piece not cut back")
        << notCutBack
        << StoppedBox(QStringLiteral("无法写入文件“/out/p1@”（Broken pipe），分割在第4001行停止，"
                                     "已分割成1个文件！该文件无法截回到最后一个完整行（Invalid "
                                     "argument），末尾可能是半行！"));
    // A source that cannot be read reports no line and no piece count, only the reason, or no
    // bracket when the code is 0.
    QTest::newRow("source unreadable: missing")
        << Result(TDivisionStatus::SourceUnreadable, 0, ENOENT)
        << StoppedBox(QStringLiteral("无法读取源文件（文件不存在）！"));
    QTest::newRow("source unreadable: denied")
        << Result(TDivisionStatus::SourceUnreadable, 0, EACCES)
        << StoppedBox(QStringLiteral("无法读取源文件（没有权限）！"));
    QTest::newRow("source unreadable: no reason") << Result(TDivisionStatus::SourceUnreadable, 0, 0)
                                                  << StoppedBox(QStringLiteral("无法读取源文件！"));
    QTest::newRow("source read failed")
        << Result(TDivisionStatus::SourceReadFailed, 4, EIO, "p4", 120)
        << StoppedBox(
               QStringLiteral("读取源文件出错（输入输出错误），分割在此停止，已分割成4个文件！"));
    QTest::newRow("piece is the source")
        << Result(TDivisionStatus::PieceIsSource, 1, 0, "/out/p1@")
        << StoppedBox(QStringLiteral("文件“/out/p1@”是源文件，分割在此停止！"));
    QTest::newRow("a piece name holding %1 stays as it is")
        << Result(TDivisionStatus::PieceNotWritten, 2, ENOSPC, "/out/%1%2")
        << StoppedBox(QStringLiteral(
               "无法写入文件“/out/%1%2”（磁盘已满），分割在第1行停止，已分割成2个文件！"));
    QTest::newRow("pattern invalid")
        << Result(TDivisionStatus::PatternInvalid, 0)
        << StoppedBox(QStringLiteral("正则表达式无效，没有分割出任何文件！"));
    // PCRE2's codes: -47 match limit, -46 JIT stack limit, -22 a UTF-8
    // error, -48 no memory.
    for (const int limit : {-47, -46})
        QTest::addRow("pattern stopped by its limits (%d)", limit)
            << Result(TDivisionStatus::PatternFailed, 3, limit, "p3", 4999)
            << StoppedBox(QStringLiteral("正则表达式匹配第5000行时回溯过多，超出了匹配限制，"
                                         "分割在此停止，已分割成3个文件！"));
    QTest::newRow("line not UTF-8 under (*UTF)")
        << Result(TDivisionStatus::PatternFailed, 3, -22, "p3", 4999)
        << StoppedBox(QStringLiteral("第5000行不是有效的UTF-8文本（正则表达式以(*UTF)要求UTF-8），"
                                     "分割在此停止，已分割成3个文件！"));
    QTest::newRow("pattern failed otherwise")
        << Result(TDivisionStatus::PatternFailed, 0, -48, "p1", 0)
        << StoppedBox(QStringLiteral("正则表达式匹配第1行时出错（no more memory），"
                                     "分割在此停止，已分割成0个文件！"));
    QTest::newRow("no GB18030 conversion")
        << Result(TDivisionStatus::EncodingUnavailable, 0, EINVAL)
        << StoppedBox(
               QStringLiteral("系统无法转换GB18030编码（Invalid argument），没有分割出任何文件！"));
    // A stop by the user reports only the piece count, not the line it stopped at.
    QTest::newRow("stopped by the user")
        << Result(TDivisionStatus::Interrupted, 5, 0, "p5", 1000)
        << StoppedBox(QStringLiteral("分割已中止，已分割成5个文件！"));
}

void TestMainWindow::reportTexts() {
    QFETCH(tarnu::TDivisionResult, result);
    QFETCH(TMessageBox, expected);
    BoxRecorder boxes;
    // Report is called directly, without a division, so each row tests the text table alone. The
    // help line must repeat the box text.
    Form1->Report(result);
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, QList{expected}));
    QCOMPARE(boxes.Boxes().constFirst().Owner, Form1);
    QCOMPARE(Form1->HelpLine(), expected.Text);
}

void TestMainWindow::markerMatchesInTheSourcesEncoding_data() {
    QTest::addColumn<TSourceEncoding>("encoding");
    QTest::newRow("GBK novel") << TSourceEncoding::Gb18030;
    QTest::newRow("UTF-8 novel") << TSourceEncoding::Utf8;
}

void TestMainWindow::markerMatchesInTheSourcesEncoding() {
    QFETCH(TSourceEncoding, encoding);
    // The marker is typed as text and must be matched in the source's own bytes. So the same four
    // lines divide into three pieces in both GB18030 and UTF-8, and ch2 holds the first chapter
    // line with the text under it.
    const QString novel = QStringLiteral("序言\r\n第一章 开始\r\n正文\r\n第二章 结束\r\n");
    WriteFile(Path("novel.txt"), EncodeText(novel, encoding));
    Form1->Edit2->setText(Path("novel.txt"));
    Form1->Edit3->setText(Path("ch"));
    Form1->Edit1->setText(QStringLiteral("第"));
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());

    QCOMPARE(boxes.Boxes().last(), OwnedBy(Form1, DoneBox(3, Folder())));
    QCOMPARE(ReadFile(Path("ch2")),
             EncodeText(QStringLiteral("第一章 开始\r\n正文\r\n"), encoding));
}

void TestMainWindow::dividesAFileWhoseNameIsNotUtf8() {
    // "书" in GBK, as archives made on GBK systems name their files.
    const QByteArray folder = QFile::encodeName(Folder());
    const QByteArray name = folder + "/\xCA\xE9.txt";
    {
        // The file is created from raw bytes because a QString path would be encoded again and not
        // give this exact name.
        const int fd = ::creat(name.constData(), 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "a\r\n\\E\r\n", 7), ssize_t(7));
        ::close(fd);
    }
    // PathText turns the raw name into the field's text. The command must map that text back to
    // the same bytes, which the stat of the name with "-2" appended proves.
    Form1->Edit2->setText(PathText(name));
    Form1->Edit3->setText(PathText(name + "-"));
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());

    QCOMPARE(boxes.Boxes().last(), OwnedBy(Form1, DoneBox(2, Folder())));
    struct stat status {};
    QCOMPARE(::stat((name + "-2").constData(), &status), 0);
}

void TestMainWindow::sourceRefusalTexts_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<TMessageBox>("expected");
    const QString name = QStringLiteral("/books/书.txt");
    // Each failure as the engine classes it, as the command line's test
    // takes it too: the box for each class.
    for (const tarnu::testing::TSourceOpenCase& c : tarnu::testing::SourceOpenCases) {
        const auto unreadable = [&](const char* reason) {
            return UnreadableBox(name, QString::fromUtf8(reason));
        };
        TMessageBox expected;
        switch (c.Fault) {
        case tarnu::TSourceOpenFault::Missing:
            expected = NoSourceBox;
            break;
        case tarnu::TSourceOpenFault::LinkLoop:
            expected = unreadable("符号链接太多层");
            break;
        case tarnu::TSourceOpenFault::NameTooLong:
            expected = unreadable("文件名太长");
            break;
        case tarnu::TSourceOpenFault::Folder:
            expected = unreadable("这是文件夹，不是文件");
            break;
        case tarnu::TSourceOpenFault::NotRegular:
            expected = unreadable("这不是普通文件");
            break;
        case tarnu::TSourceOpenFault::NoPermission:
            expected = unreadable("没有权限");
            break;
        case tarnu::TSourceOpenFault::Unreadable:
            expected = UnreadableBox(name, FailureReason(c.ErrorCode)); // any other reason
            break;
        }
        // Each case gives its raw name and error code, so the table covers every fault the engine
        // tells apart.
        QTest::newRow(c.Name) << name.toUtf8() << c.ErrorCode << expected;
    }
    // An empty path counts as no source at all, not as a name that cannot be read.
    QTest::newRow("no name") << QByteArray() << 0 << NoSourceBox;
    QTest::newRow("I/O error, in Chinese")
        << name.toUtf8() << EIO << UnreadableBox(name, QStringLiteral("输入输出错误"));
    // A name that is not valid UTF-8 appears in the box through PathText, the same mapping the
    // field uses for such a name.
    const QByteArray gbkName("/books/\xCA\xE9.txt");
    QTest::newRow("name that is not UTF-8")
        << gbkName << EACCES << UnreadableBox(PathText(gbkName), QStringLiteral("没有权限"));
}

void TestMainWindow::sourceRefusalTexts() {
    QFETCH(QByteArray, path);
    QFETCH(int, errorCode);
    QFETCH(TMessageBox, expected);
    // Each row calls SourceRefusalBox with only a path and an error code, so no file is made for
    // it.
    QCOMPARE(SourceRefusalBox(path, errorCode), expected);
}

void TestMainWindow::sourceWithoutReadPermissionIsRefused() {
    WriteFile(Path("locked"), "a\r\n\\E\r\n");
    // Only the owner's write bit is set, so the owner has no read permission.
    QVERIFY(QFile::setPermissions(Path("locked"), QFileDevice::WriteOwner));
    Form1->Edit2->setText(Path("locked"));
    Form1->Edit3->setText(Path("p"));
    BoxRecorder boxes;
    {
        // Root reads any file; as another user it meets the permission.
        const bool asRoot = ::geteuid() == 0;
        if (asRoot)
            ::setfsuid(65534);
        Form1->BitBtn1Click(); // the source check, on this thread, refuses it
        if (asRoot)
            ::setfsuid(0);
    }
    QVERIFY(DivisionEnded());
    QCOMPARE(boxes.Boxes(),
             OwnedBy(Form1, QList{UnreadableBox(Path("locked"), QStringLiteral("没有权限"))}));
    QCOMPARE(boxes.Boxes().constFirst().Owner, Form1);
    QVERIFY(!QFile::exists(Path("p1")));
}

void TestMainWindow::markerIsCheckedByTheCommandLinesRules_data() {
    QTest::addColumn<QString>("marker");
    QTest::addColumn<TSourceEncoding>("encoding");
    QTest::addColumn<QList<TMessageBox>>("expected");
    const auto Utf8 = TSourceEncoding::Utf8;
    const auto Gbk = TSourceEncoding::Gb18030;
    const int longest = static_cast<int>(tarnu::MaxMarkerLength);
    const auto tooLong = [longest](int bytes) {
        return BadMarkerBox(
            QStringLiteral("特征字符串太长：按源文件的编码有%1字节，最多只能有%2字节！")
                .arg(QString::number(bytes), QString::number(longest)));
    };
    // 第 is 3 bytes in UTF-8 and 2 in GBK: the fewest that go past the
    // longest marker in UTF-8 fit in GBK.
    const QString chapter = QStringLiteral("第");
    // These give the fewest 第 characters whose byte length exceeds longest. If longest were 10:
    // (10 + 3) / 3 = 4 characters are 12 bytes in UTF-8 but 8 in GBK, and (10 + 2) / 2 = 6
    // characters are 12 bytes in GBK.
    const int pastInUtf8 = (longest + 3) / 3;
    const int pastInGbk = (longest + 2) / 2;
    // A line feed, 0x1A or NUL in the marker is refused, each with its own reason. A marker of
    // exactly longest bytes divides into two pieces, while one byte more is refused with both
    // counts in the text.
    QTest::newRow("line feed") << QStringLiteral("a\nb") << Utf8
                               << QList{BadMarkerBox(QStringLiteral(
                                      "特征字符串含有换行符，任何一行都不会以它开头！"))};
    QTest::newRow("end of text") << QStringLiteral("a\x1A") << Utf8
                                 << QList{BadMarkerBox(
                                        QStringLiteral("特征字符串含有文件结束符（0x1A），"
                                                       "任何一行都不会以它开头！"))};
    QTest::newRow("NUL") << QString(QChar(0)) + QStringLiteral("a") << Utf8
                         << QList{BadMarkerBox(QStringLiteral("特征字符串含有空字符（NUL），"
                                                              "任何一行都不会以它开头！"))};
    QTest::addRow("%d bytes", longest)
        << QString(longest, QLatin1Char('=')) << Utf8 << QList{ConfirmBox, DoneBox(2, Folder())};
    QTest::addRow("%d bytes", longest + 1)
        << QString(longest + 1, QLatin1Char('=')) << Utf8 << QList{tooLong(longest + 1)};
    QTest::addRow("%d characters in UTF-8: %d bytes", pastInUtf8, 3 * pastInUtf8)
        << chapter.repeated(pastInUtf8) << Utf8 << QList{tooLong(3 * pastInUtf8)};
    QTest::addRow("%d characters in GBK: %d bytes", pastInUtf8, 2 * pastInUtf8)
        << chapter.repeated(pastInUtf8) << Gbk << QList{ConfirmBox, DoneBox(2, Folder())};
    QTest::addRow("%d characters in GBK: %d bytes", pastInGbk, 2 * pastInGbk)
        << chapter.repeated(pastInGbk) << Gbk << QList{tooLong(2 * pastInGbk)};
}

void TestMainWindow::markerIsCheckedByTheCommandLinesRules() {
    QFETCH(QString, marker);
    QFETCH(TSourceEncoding, encoding);
    QFETCH(QList<TMessageBox>, expected);
    // The marker begins a line, where a marker that can be used divides.
    const QString text = QStringLiteral("序言\r\n") + marker + QStringLiteral(" 一\r\n正文\r\n");
    WriteFile(Path("book.txt"), EncodeText(text, encoding));
    Form1->Edit2->setText(Path("book.txt"));
    Form1->Edit3->setText(Path("p"));
    Form1->Edit1->setText(marker);
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, expected));
    // p1 exists only when the marker was accepted. Refused rows expect a single box, accepted rows
    // expect two.
    QCOMPARE(QFile::exists(Path("p1")), expected.size() > 1);
}

void TestMainWindow::stopEndsTheDivisionBetweenTwoLines_data() {
    QTest::addColumn<WindowCommand>("stop");
    // BitBtn1 and N2 start a division when none runs and stop the running one. Esc stops it from
    // whichever control holds focus.
    QTest::newRow("stop button") << WindowCommand(
        [](const QString&) { QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton); });
    QTest::newRow("Esc") << WindowCommand(
        [](const QString&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
    QTest::newRow("menu item") << WindowCommand([](const QString&) { Form1->N2->trigger(); });
}

void TestMainWindow::stopEndsTheDivisionBetweenTwoLines() {
    QFETCH(WindowCommand, stop);
    // After the marker line, lines that the pattern takes tens of
    // milliseconds each to refuse: (a+)+$ tries every way to split the a's.
    QByteArray source = "preface\r\n\\E one\r\n";
    for (int i = 0; i < 300; ++i)
        source += QByteArray(22, 'a') + "b\r\n";
    WriteFile(Path("book.txt"), source);
    // N9 is triggered before the pattern is entered, as in patternHintIsWholeInTheField, where it
    // brings up the regular-expression hint.
    Form1->N9->trigger();
    // As a C++ literal this is the pattern ^\\E|(a+)+$. The first branch matches a backslash and E
    // at the start of a line, and the second only spends time on the a-lines.
    Form1->Edit1->setText(QStringLiteral("^\\\\E|(a+)+$"));
    Form1->Edit2->setText(Path("book.txt"));
    Form1->Edit3->setText(Path("p"));
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->Edit1->setFocus();
    BoxRecorder boxes;
    QStringList captionsWhileDividing;
    QStringList helpWhileDividing;
    // Looks again and again while the division runs, until piece 2 has been
    // opened for "\E one".
    std::function<void()> stopOnceTheSecondPieceIsOpen;
    // Once p2 exists, this reads the button's and N2's captions while the division runs. It then
    // puts the pointer help on the help line, reads the tooltip, and only then stops.
    stopOnceTheSecondPieceIsOpen = [&] {
        if (!QFile::exists(Path("p2"))) {
            QTimer::singleShot(1, Form1, stopOnceTheSecondPieceIsOpen);
            return;
        }
        captionsWhileDividing << Form1->BitBtn1->text() << Form1->N2->text();
        Form1->BitBtn1MouseMove();
        helpWhileDividing << Form1->HelpLine() << Form1->BitBtn1->toolTip();
        stop(Folder());
    };
    // The confirmation's hook queues the first poll on Form1 instead of polling inside the hook.
    // Boxes other than the confirmation do nothing here.
    boxes.WhileOpen([&](const TMessageBox& box) {
        if (box.Text != ConfirmBox.Text)
            return;
        QTimer::singleShot(0, Form1, stopOnceTheSecondPieceIsOpen);
    });
    // The spy keeps the TDivisionResult that was sent, so the status and line number can be read
    // after the wait.
    QSignalSpy finished(Form1, &TForm1::DivisionFinished);
    Form1->BitBtn1Click();
    QVERIFY(finished.wait(30000));
    // The hook is cleared so the next division's confirmation starts no further poll.
    boxes.WhileOpen({});

    QCOMPARE(captionsWhileDividing, (QStringList{StopCaption, QStringLiteral("停    止&G")}));
    QCOMPARE(helpWhileDividing, (QStringList{QStringLiteral("按此或按Esc键停止分割！"),
                                             QStringLiteral("按此则停止分割！")}));
    const TMessageBox stopped = StoppedBox(QStringLiteral("分割已中止，已分割成2个文件！"));
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, (QList{ConfirmBox, stopped})));
    QCOMPARE(boxes.Boxes().last().Owner, Form1);
    QCOMPARE(Form1->HelpLine(), stopped.Text);
    const auto result = finished.first().first().value<tarnu::TDivisionResult>();
    QCOMPARE(result.Status, tarnu::TDivisionStatus::Interrupted);
    // Piece 2 holds the marker line and the whole lines read before the
    // stop, long before the source's end; nothing follows it.
    QCOMPARE(ReadFile(Path("p1")), QByteArray("preface\r\n"));
    const QByteArray second = ReadFile(Path("p2"));
    QVERIFY(second.startsWith("\\E one\r\n"));
    QVERIFY(second.endsWith("\r\n"));
    // Piece 2 must be an exact slice of the source starting at byte 9, just after "preface" and CR
    // LF (7 + 2 bytes). That shows no line was cut or skipped.
    QCOMPARE(source.mid(9, second.size()), second);
    // LineNumber counts the preface plus each line in piece 2, one per "\n". Staying under 100 of
    // the 302 lines shows the stop came early.
    QCOMPARE(result.LineNumber, 1 + second.count('\n'));
    QVERIFY(result.LineNumber < 100);
    QVERIFY(!QFile::exists(Path("p3")));
    QCOMPARE(Form1->BitBtn1->text(), DivideCaption);
    QCOMPARE(Form1->N2->text(), QStringLiteral("分    割&G"));

    // The stop was for that division: the next one runs to its end.
    WriteFile(Path("short.txt"), "a\r\n\\E b\r\n\\E c\r\n");
    Form1->Edit2->setText(Path("short.txt"));
    Form1->Edit3->setText(Path("q"));
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    // The first two boxes belong to the stopped division, so the new run's confirmation and report
    // follow them.
    QCOMPARE(boxes.Boxes().mid(2), OwnedBy(Form1, {ConfirmBox, DoneBox(3, Folder())}));
}

// A pattern slow on every line: (a+)+$ tries every way to split the a's
// before it meets the b, tens of milliseconds a line, a few seconds in all.
// Meanwhile the window repaints, shows the progress, obeys Esc, and refuses
// what would change the division's inputs.
void TestMainWindow::slowLinesLeaveTheWindowWithTheUser() {
    QByteArray source;
    for (int i = 0; i < 300; ++i)
        source += QByteArray(22, 'a') + "b\r\n";
    WriteFile(Path("source"), source);
    tarnu::TDivisionRequest request;
    request.SourcePath = Path("source").toStdString();
    request.TargetBase = Path("p").toStdString();
    // No line ends in an a, so this pattern never matches. Every line stays in piece 1, and only
    // the stop can end the division early.
    request.Rule.Way = tarnu::TPieceWay::Pattern;
    request.Rule.Pattern = "(a+)+$";
    BoxRecorder boxes;
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));

    // A clock that ticks on the window's thread; the fifth tick presses Esc.
    int ticks = 0;
    QString helpWhileDividing;
    QStringList offeredWhileDividing; // the commands and fields still offered
    bool droppedWhileDividing = true;
    // Lists what a user can still reach: enabled buttons, enabled menu items, and fields that are
    // both enabled and writable. The order is fixed so the lists compare directly.
    const auto offered = [] {
        QStringList names;
        for (QWidget* control : std::initializer_list<QWidget*>{
                 Form1->BitBtn2, Form1->BitBtn5, Form1->BitBtn4, Form1->BitBtn1, Form1->BitBtn3})
            if (control->isEnabled())
                names << control->objectName();
        for (QAction* item : {Form1->N1, Form1->N5, Form1->N3, Form1->N2, Form1->N7, Form1->N8,
                              Form1->N9, Form1->N10})
            if (item->isEnabled())
                names << item->objectName();
        for (QLineEdit* field : {Form1->Edit1, Form1->Edit2, Form1->Edit3})
            if (field->isEnabled() && !field->isReadOnly())
                names << field->objectName();
        return names;
    };
    QTimer clock;
    clock.setInterval(20);
    QObject::connect(&clock, &QTimer::timeout, [&] {
        // Only the fifth tick acts, at about 100 ms with the 20 ms interval. It records the help
        // line and what is offered, tries a drop, and presses Esc.
        if (++ticks != 5)
            return;
        helpWhileDividing = Form1->HelpLine();
        offeredWhileDividing = offered();
        // WMDropFiles returns whether the drop was taken. During a division it must refuse, and
        // Edit2 stays empty.
        droppedWhileDividing = Form1->WMDropFiles("file:///books/other.txt\r\n");
        QTest::keyClick(Form1, Qt::Key_Escape);
    });
    clock.start();
    Form1->DivideAndReport(request);
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.Boxes().isEmpty(), 30000);
    // Ticks are counted on the window's thread, so their number at the report shows whether that
    // thread stayed free while lines were matched.
    const int ticksAtReport = ticks;
    clock.stop();

    QVERIFY2(ticksAtReport >= 5, qPrintable(QString::number(ticksAtReport)));
    QVERIFY2(helpWhileDividing.startsWith(QStringLiteral("正在分割：")),
             qPrintable(helpWhileDividing));
    // While dividing, only the stop (BitBtn1), close (BitBtn3) and N2 remain offered.
    QCOMPARE(offeredWhileDividing, (QStringList{"BitBtn1", "BitBtn3", "N2"}));
    QVERIFY(!droppedWhileDividing);
    QCOMPARE(Form1->Edit2->text(), QString());
    // Stopped long before the last line: nothing of the source begins a piece.
    QCOMPARE(boxes.Boxes(),
             OwnedBy(Form1, QList{StoppedBox(QStringLiteral("分割已中止，已分割成1个文件！"))}));
    const QByteArray piece = ReadFile(Path("p1"));
    QVERIFY(piece.size() < source.size() / 2);
    QVERIFY(source.startsWith(piece));
    // After the report, every command and field is offered again.
    QCOMPARE(offered(),
             (QStringList{"BitBtn2", "BitBtn5", "BitBtn4", "BitBtn1", "BitBtn3", "N1", "N5", "N3",
                          "N2", "N7", "N8", "N9", "N10", "Edit1", "Edit2", "Edit3"}));
}

void TestMainWindow::escapeOutsideADivisionStopsNothing() {
    WriteFile(Path("source"), "a\r\n\\E\r\n");
    Form1->Edit2->setText(Path("source"));
    Form1->Edit3->setText(Path("p"));
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    // Esc before any division must stop nothing later and must leave the marker field as it was.
    QTest::keyClick(Form1->Edit1, Qt::Key_Escape);
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, (QList{ConfirmBox, DoneBox(2, Folder())})));
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("\\E"));
}

void TestMainWindow::closeDuringADivisionWaitsForTheReport() {
    WriteFile(Path("source"), "a\r\n\\E\r\nb\r\n");
    Form1->Edit2->setText(Path("source"));
    Form1->Edit3->setText(Path("p"));
    BoxRecorder boxes;
    bool shownAtReport = false;
    // Under the confirmation box a close is queued, so it arrives while the division runs. The
    // report's hook records whether the window was still shown then.
    boxes.WhileOpen([&shownAtReport](const TMessageBox& box) {
        if (box.Text == ConfirmBox.Text)
            QMetaObject::invokeMethod(Form1, &TForm1::BitBtn3Click, Qt::QueuedConnection);
        else
            shownAtReport = Form1->isVisible();
    });
    Form1->BitBtn1Click();
    QVERIFY(Form1->IsDividing()); // the close comes while it runs
    QVERIFY(DivisionEnded());
    QVERIFY(shownAtReport);
    QCOMPARE(boxes.Boxes().last(), OwnedBy(Form1, DoneBox(2, Folder())));
    // The window closes only after the report has been shown.
    QVERIFY(!Form1->isVisible());
}

// How the divide command comes again before the first has ended.
enum class TReentry {
    CommandUnderItsConfirmation, // the command again while its box asks
    CommandWhileDividing,        // the button again: it stops the division
    MenuItemWhileDividing,       // the menu item again: the same
    RequestWhileDividing,        // another division asked for directly
};

void TestMainWindow::divideCommandAgainStartsNoSecondDivision_data() {
    QTest::addColumn<TReentry>("reentry");
    QTest::addColumn<bool>("stops"); // the command again is the stop
    QTest::newRow("command under its confirmation")
        << TReentry::CommandUnderItsConfirmation << false;
    QTest::newRow("button while dividing") << TReentry::CommandWhileDividing << true;
    QTest::newRow("menu item while dividing") << TReentry::MenuItemWhileDividing << true;
    QTest::newRow("another request while dividing") << TReentry::RequestWhileDividing << false;
}

// A division runs at a time: the divide command, the menu item or a request
// that comes while one is being asked for or runs starts no other, and the
// one that runs is reported once.
void TestMainWindow::divideCommandAgainStartsNoSecondDivision() {
    QFETCH(TReentry, reentry);
    QFETCH(bool, stops);
    WriteFile(Path("source"), "a\r\n\\E\r\nb\r\n");
    Form1->Edit2->setText(Path("source"));
    Form1->Edit3->setText(Path("p"));
    QList<tarnu::TDivisionResult> finished;
    // Every DivisionFinished is collected, so a second division would show up as a second entry.
    connect(Form1, &TForm1::DivisionFinished, this,
            [&finished](const tarnu::TDivisionResult& result) { finished.append(result); });
    BoxRecorder boxes;
    // std::exchange lets the confirmation hook repeat the command once, and only in the first row.
    bool again = reentry == TReentry::CommandUnderItsConfirmation;
    boxes.WhileOpen([&again](const TMessageBox& box) {
        if (box.Text == ConfirmBox.Text && std::exchange(again, false))
            Form1->BitBtn1Click();
    });
    // The division's reads of the source wait until the command came again.
    WorkerReads::Watch(Path("source"));
    // Hold keeps the worker at its first read of the source. Waiting() == 1 confirms it is parked
    // there, so the repeated command comes while the division runs.
    WorkerReads::Hold();
    Form1->BitBtn1Click();
    QVERIFY(Form1->IsDividing());
    QVERIFY(QTest::qWaitFor([] { return WorkerReads::Waiting() == 1; }));
    switch (reentry) {
    case TReentry::CommandUnderItsConfirmation:
        break;
    case TReentry::CommandWhileDividing:
        Form1->BitBtn1Click();
        break;
    case TReentry::MenuItemWhileDividing:
        Form1->N2->trigger();
        break;
    case TReentry::RequestWhileDividing:
        // This request targets q, so any q1 on disk would betray a second division.
        Form1->DivideAndReport({.SourcePath = Path("source").toStdString(),
                                .TargetBase = Path("q").toStdString(),
                                .Rule = {.Marker = "\\E"}});
        break;
    }
    WorkerReads::Release();
    const bool ended = DivisionEnded();
    // Forget runs before QVERIFY, so a failure does not leave the source watched for later tests.
    WorkerReads::Forget();
    QVERIFY(ended);
    QTest::qWait(50); // a second division, were there one, would report now

    QCOMPARE(finished.size(), 1);
    // Exactly one confirmation was shown, even when the command came again under it.
    QCOMPARE(boxes.Boxes().count(OwnedBy(Form1, ConfirmBox)), 1);
    QCOMPARE(boxes.Boxes().size(), 2);
    QVERIFY(!QFile::exists(Path("q1")));
    if (stops) {
        QCOMPARE(finished.constFirst().Status, tarnu::TDivisionStatus::Interrupted);
    } else {
        QCOMPARE(finished.constFirst().Status, tarnu::TDivisionStatus::Completed);
        QCOMPARE(boxes.Boxes().last(), OwnedBy(Form1, DoneBox(2, Folder())));
        QCOMPARE(ReadFile(Path("p2")), QByteArray("\\E\r\nb\r\n"));
    }
}

void TestMainWindow::closeRequestAtTheEndOfADivisionIsKept() {
    // The window manager's close request comes in as the division closes its
    // last piece. Qt refuses a close request under a modal box, so it must
    // be taken while the division runs, not under the result box.
    WriteFile(Path("source"), "a\r\nb\r\n");
    tarnu::TDivisionRequest request;
    request.SourcePath = Path("source").toStdString();
    request.TargetBase = Path("p").toStdString();
    request.Rule.Marker = "\\E";
    // PieceClosed runs on the worker after each piece is closed. Here it hands Form1's window a
    // close event, delivered synchronously on the window's thread, as a window manager would.
    request.PieceClosed = [](const std::string&, std::uint64_t) {
        OnWindowThread([] {
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                Form1->windowHandle());
        });
    };
    bool shownAtReport = false;
    QString reportCaption;
    // The real result box is answered with Return, after noting that Form1 is still visible and
    // what the box's caption reads.
    const ModalAnswer answer([&](QWidget* box) {
        shownAtReport = Form1->isVisible();
        reportCaption = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Return);
    });
    Form1->DivideAndReport(request);
    QVERIFY(DivisionEnded());
    QVERIFY(answer.Answered());
    QVERIFY(shownAtReport);
    QCOMPARE(reportCaption, QStringLiteral("分割成功！"));
    // The close request that came during the division is carried out after the result box.
    QVERIFY(!Form1->isVisible());
}

void TestMainWindow::closeDuringADivisionIsShownOnTheHelpLine() {
    WriteFile(Path("source"), "a\r\n\\E\r\nb\r\n");
    tarnu::TDivisionRequest request;
    request.SourcePath = Path("source").toStdString();
    request.TargetBase = Path("p").toStdString();
    request.Rule.Marker = "\\E";
    QString helpAfterClose;
    bool closedAtOnce = true;
    request.PieceClosed = [&](const std::string&, std::uint64_t) {
        OnWindowThread([&] {
            // Only the first closed piece triggers the close; later calls return at once.
            if (!helpAfterClose.isEmpty())
                return;
            Form1->BitBtn3Click();
            // Right after BitBtn3Click the window must still be visible, because the close waits
            // for the division to end.
            closedAtOnce = !Form1->isVisible();
            helpAfterClose = Form1->HelpLine();
        });
    };
    BoxRecorder boxes;
    Form1->DivideAndReport(request);
    QVERIFY(DivisionEnded());
    QCOMPARE(helpAfterClose, QStringLiteral("分割结束后将关闭窗口"));
    QVERIFY(!closedAtOnce);
    QCOMPARE(boxes.Boxes().size(), 1); // the report, then the close
    QVERIFY(!Form1->isVisible());
}

void TestMainWindow::resultBoxNamesTheFolder_data() {
    QTest::addColumn<QString>("target"); // DIR: the test folder, the working folder meanwhile
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("piece"); // the first piece's path
    // Each form of target leads to the named folder in the report. Relative paths start from the
    // working folder and dots are resolved. An empty target, or one ending in "/", names the
    // pieces by number alone.
    QTest::newRow("absolute") << "DIR/sub/p"
                              << "DIR/sub"
                              << "DIR/sub/p1";
    QTest::newRow("relative to the working folder") << "sub/p"
                                                    << "DIR/sub"
                                                    << "DIR/sub/p1";
    QTest::newRow("a bare name") << "p"
                                 << "DIR"
                                 << "DIR/p1";
    QTest::newRow("empty: the working folder") << ""
                                               << "DIR"
                                               << "DIR/1";
    QTest::newRow("ending in a slash") << "DIR/sub/"
                                       << "DIR/sub"
                                       << "DIR/sub/1";
    QTest::newRow("with dots") << "./sub/../sub/p"
                               << "DIR/sub"
                               << "DIR/sub/p1";
}

void TestMainWindow::resultBoxNamesTheFolder() {
    QFETCH(QString, target);
    QFETCH(QString, folder);
    QFETCH(QString, piece);
    const auto inFolder = [this](QString text) {
        return text.replace(QStringLiteral("DIR"), Folder());
    };
    // The sub folder is created for the rows that write into it; the others simply leave it empty.
    QVERIFY(QDir(Folder()).mkdir(QStringLiteral("sub")));
    WriteFile(Path("source"), "a\r\n\\E\r\n");
    Form1->Edit2->setText(Path("source"));
    Form1->Edit3->setText(inFolder(target));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(Folder());
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    const bool ended = DivisionEnded();
    QDir::setCurrent(previous);
    QVERIFY(ended);
    const TMessageBox done = DoneBox(2, inFolder(folder));
    QCOMPARE(boxes.Boxes().last(), OwnedBy(Form1, done));
    // The help line is the box text with its line breaks removed.
    QCOMPARE(Form1->HelpLine(), QString(done.Text).remove(QLatin1Char('\n')));
    QCOMPARE(ReadFile(inFolder(piece)), QByteArray("a\r\n"));
}

void TestMainWindow::resultBoxCountsThePiecesWithAtNames() {
    WriteFile(Path("source"), "a\r\n\\E b\r\n\\E c\r\n");
    // p1 and p3 already exist, so their pieces are written as p1@ and p3@, while p2 keeps its
    // name. DoneBox is given 2 for the pieces that took an @ name.
    WriteFile(Path("p1"), "taken");
    WriteFile(Path("p3"), "taken");
    Form1->Edit2->setText(Path("source"));
    Form1->Edit3->setText(Path("p"));
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    QCOMPARE(boxes.Boxes().last(), OwnedBy(Form1, DoneBox(3, Folder(), 2)));
    QCOMPARE(ReadFile(Path("p1@")), QByteArray("a\r\n"));
    QCOMPARE(ReadFile(Path("p2")), QByteArray("\\E b\r\n"));
    QCOMPARE(ReadFile(Path("p3@")), QByteArray("\\E c\r\n"));
}

void TestMainWindow::patternHintIsWholeInTheField() {
    Form1->N9->trigger();
    Form1->Edit1->clear();
    const QString hint = Form1->Edit1->placeholderText();
    QVERIFY(hint.contains(QStringLiteral("^第.{1,9}章")));
    // The room a line edit gives its text: inside its frame and margins.
    const QMargins margins = Form1->Edit1->textMargins();
    const int room = Form1->Edit1->contentsRect().width() - margins.left() - margins.right() - 4;
    // The hint must fit unclipped: its width in the field's font is compared with the room left
    // for text, and both numbers go into the failure message.
    QVERIFY2(Form1->Edit1->fontMetrics().horizontalAdvance(hint) <= room,
             qPrintable(QStringLiteral("%1 wider than %2")
                            .arg(Form1->Edit1->fontMetrics().horizontalAdvance(hint))
                            .arg(room)));
}

void TestMainWindow::keysOpenTheContextMenu_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    // Shift+F10 and the Menu key open PopupMenu1, whether focus is on a button or in a field. In a
    // field a right click gives the edit menu instead.
    QTest::newRow("Shift+F10 on a button")
        << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "BitBtn1";
    QTest::newRow("Menu key on a button") << int(Qt::Key_Menu) << int(Qt::NoModifier) << "BitBtn4";
    QTest::newRow("Shift+F10 in a field") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "Edit2";
}

void TestMainWindow::keysOpenTheContextMenu() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    auto* control = Form1->findChild<QWidget*>(focus);
    control->setFocus();
    QTest::keyClick(control, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(Form1->PopupMenu1));
    Form1->PopupMenu1->close();
}

void TestMainWindow::resultBoxOpensWhereTheWindowIsNow() {
    // The user moves the window while the division runs.
    WriteFile(Path("source"), "a\r\n");
    Form1->move(150, 100);
    QTRY_COMPARE(Form1->pos(), QPoint(150, 100));
    const QRect movedTo(QPoint(400, 300), Form1->geometry().size());
    tarnu::TDivisionRequest request;
    request.SourcePath = Path("source").toStdString();
    request.TargetBase = Path("p").toStdString();
    request.Rule.Marker = "\\E";
    // At each closed piece the window is moved to 400,300 through the window system, on its own
    // thread. The result box must therefore be placed from where the window is at report time.
    request.PieceClosed = [movedTo](const std::string&, std::uint64_t) {
        OnWindowThread([movedTo] {
            QWindowSystemInterface::handleGeometryChange<
                QWindowSystemInterface::SynchronousDelivery>(Form1->windowHandle(), movedTo);
        });
    };
    BoxSeen seen;
    QRect windowAtReport;
    const ModalAnswer answer([&](QWidget* box) {
        seen = Inspect(box);
        windowAtReport = Form1->geometry();
        QTest::keyClick(box, Qt::Key_Return);
    });
    Form1->DivideAndReport(request);
    QVERIFY(DivisionEnded());
    QVERIFY(answer.Answered());
    QCOMPARE(windowAtReport, movedTo);
    QCOMPARE(seen.Parent, Form1);
    // Up to 2 pixels between the centres is accepted.
    QVERIFY2(
        seen.CentreOffset.manhattanLength() <= 2,
        qPrintable(QStringLiteral("%1,%2").arg(seen.CentreOffset.x()).arg(seen.CentreOffset.y())));
}

void TestMainWindow::altVClosesThePreview_data() {
    QTest::addColumn<QString>("focus"); // the control that has the focus
    QTest::newRow("source field") << "Edit2";
    QTest::newRow("marker field") << "Edit1";
    QTest::newRow("preview") << "RichEdit1";
}

void TestMainWindow::altVClosesThePreview() {
    QFETCH(QString, focus);
    WriteFile(Path("book.txt"), "preface\r\n");
    Form1->Edit2->setText(Path("book.txt"));
    Form1->BitBtn4Click();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QWidget* control = Form1->findChild<QWidget*>(focus);
    // RichEdit1 lives in the preview window and the other controls in Form1, so Form2 is searched
    // when Form1 has no such child.
    if (!control)
        control = Form2->findChild<QWidget*>(focus);
    QVERIFY(control);
    control->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(control->window()));
    control->setFocus();

    // Alt+V with focus in either window closes the preview and changes neither field.
    QTest::keyClick(control, Qt::Key_V, Qt::AltModifier);
    QCOMPARE(Form1->Edit2->text(), Path("book.txt"));
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("\\E"));
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form1->BitBtn4->text(), QStringLiteral("预览&V"));

    // The same key opens it again, through the button's mnemonic.
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->Edit2->setFocus();
    // With the preview closed, Alt+V in Form1 reaches BitBtn4 through its &V mnemonic and opens
    // the preview again.
    QTest::keyClick(Form1->Edit2, Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(Form2->isVisible());
    QCOMPARE(Form1->Edit2->text(), Path("book.txt"));
    Form2->close();
}

void TestMainWindow::divisionThatThrowsEndsTheDividingState_data() {
    QTest::addColumn<bool>("closeMeanwhile");
    QTest::newRow("window stays") << false;
    QTest::newRow("close asked for during the division") << true;
}

void TestMainWindow::divisionThatThrowsEndsTheDividingState() {
    QFETCH(bool, closeMeanwhile);
    WriteFile(Path("source"), "a\r\n\\E\r\nb\r\n");
    tarnu::TDivisionRequest request;
    request.SourcePath = Path("source").toStdString();
    request.TargetBase = Path("p").toStdString();
    request.Rule.Marker = "\\E";
    // Progress throws on its first call. With closeMeanwhile set, a close is sent to Form1 first,
    // while the division still runs.
    request.Progress = [closeMeanwhile](const tarnu::TDivisionProgress&) {
        if (closeMeanwhile)
            OnWindowThread([] { Form1->close(); }); // put off: a division runs
        throw std::bad_alloc();
    };
    BoxRecorder boxes;
    Form1->DivideAndReport(request);
    QVERIFY(DivisionEnded());
    // The window's last resort for a bug shows what was thrown, on the window.
    QCOMPARE(boxes.Boxes(),
             OwnedBy(Form1,
                     QList<TMessageBox>{{QStringLiteral("std::bad_alloc."), QStringLiteral("Tarnu"),
                                         TMessageButtons::Ok, TMessageIcon::Error}}));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(Form1->BitBtn1->text(), DivideCaption);
    QVERIFY(Form1->BitBtn2->isEnabled());
    QTRY_COMPARE(Form1->isVisible(), !closeMeanwhile); // a close put off comes after the box

    // The divide command runs again, and a close is no longer put off.
    Form1->show();
    Form1->Edit2->setText(Path("source"));
    Form1->Edit3->setText(Path("q"));
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    // The first recorded box is the error box, so the new run's boxes follow it.
    QCOMPARE(boxes.Boxes().mid(1), OwnedBy(Form1, (QList{ConfirmBox, DoneBox(2, Folder())})));
    Form1->close();
    QVERIFY(!Form1->isVisible());
}

void TestMainWindow::realBoxShowsTextCaptionAndButtons() {
    // Here the box is Qt's own, answered with Escape as a user would.
    WriteFile(Path("source"), "a\r\n");
    Form1->Edit2->setText(Path("source"));
    QString caption, text;
    QStringList buttons;
    const ModalAnswer answer([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box) {
            caption = box->windowTitle();
            text = box->text();
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
        }
        // Escape answers the real box as Cancel. The captured texts are then sorted, because
        // QMessageBox orders its buttons by the platform's layout.
        QTest::keyClick(window, Qt::Key_Escape);
    });
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    QVERIFY(answer.Answered());
    QCOMPARE(caption, ConfirmBox.Caption);
    QCOMPARE(text, ConfirmBox.Text);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
    QVERIFY(!QFile::exists(Path("source1")));
}

void TestMainWindow::realQuestionBoxAnswersByItsButtons_data() {
    QTest::addColumn<int>("key"); // pressed in the box; 0: its second button clicked
    QTest::addColumn<TMessageAnswer>("answer");
    QTest::newRow("Enter: the first answer") << int(Qt::Key_Return) << TMessageAnswer::Yes;
    // A key of 0 means the No button is clicked instead of a key being pressed.
    QTest::newRow("the second answer's button") << 0 << TMessageAnswer::No;
    QTest::newRow("Escape: neither") << int(Qt::Key_Escape) << TMessageAnswer::Cancel;
}

void TestMainWindow::realQuestionBoxAnswersByItsButtons() {
    QFETCH(int, key);
    QFETCH(TMessageAnswer, answer);
    QStringList buttons;
    const ModalAnswer press([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        // Any window that is not a QMessageBox is dismissed with Escape, so the test cannot hang
        // on it.
        if (!box) {
            QTest::keyClick(window, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        if (key != 0)
            QTest::keyClick(window, Qt::Key(key));
        else
            box->button(QMessageBox::No)->click();
    });
    // Yes and No get custom texts, while Cancel keeps its own text, as the sorted button list
    // expects.
    const TMessageAnswer given =
        ShowMessageBox({.Text = QStringLiteral("只停止这本书，还是停止全部？"),
                        .Caption = QStringLiteral("停止分割"),
                        .Buttons = TMessageButtons::YesNoCancel,
                        .Icon = TMessageIcon::Question,
                        .Owner = Form1,
                        .YesText = QStringLiteral("只停这本"),
                        .NoText = QStringLiteral("全部停止")});
    QVERIFY(press.Answered());
    QCOMPARE(given, answer);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("全部停止"), QStringLiteral("取消"),
                                   QStringLiteral("只停这本")}));
}

void TestMainWindow::boxesSitOnTheirWindow_data() {
    QTest::addColumn<WindowCommand>("command");
    QTest::addColumn<QString>("owner"); // the window's object name
    QTest::addColumn<QStringList>("captions");
    // Each row's command shows one or more boxes and names the window expected to own them. A box
    // with no owner and an exception box also sit on Form1; only the mail link in the About box
    // gives AboutBox.
    QTest::newRow("source check") << WindowCommand([](const QString&) { Form1->BitBtn1Click(); })
                                  << "Form1" << QStringList{"请输入源文件名！"};
    QTest::newRow("division that ends at once") << WindowCommand([](const QString& folder) {
        Form1->Edit2->setText(folder + QStringLiteral("/source"));
        Form1->Edit3->setText(folder + QStringLiteral("/missing/p"));
        Form1->BitBtn1Click();
        DivisionEnded();
    }) << "Form1" << QStringList{"注意一定的保证无误！", "分割未完成！"};
    QTest::newRow("preview without a file")
        << WindowCommand([](const QString&) { Form1->BitBtn4Click(); }) << "Form1"
        << QStringList{"请输入文件名！"};
    QTest::newRow("exception from a handler") << WindowCommand([](const QString&) {
        // Sending an event to this receiver makes the exception leave a handler, and the row
        // expects the error box captioned "Tarnu".
        struct Throwing : QObject {
            bool event(QEvent*) override { throw std::runtime_error("error"); }
        } receiver;
        QEvent event(QEvent::User);
        QApplication::sendEvent(&receiver, &event);
    }) << "Form1" << QStringList{"Tarnu"};
    QTest::newRow("box without an owner") << WindowCommand([](const QString&) {
        ShowMessageBox({.Text = QStringLiteral("text"), .Caption = QStringLiteral("caption")});
    }) << "Form1" << QStringList{"caption"};
    QTest::newRow("mail without a mail program") << WindowCommand([](const QString& folder) {
        // A desktop without a handler for mail links.
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // Pointing both XDG homes at the test folder leaves no mail handler configured. The old
        // values are put back afterwards.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
        Form1->BitBtn6Click();
        if (QTest::qWaitForWindowExposed(AboutBox))
            AboutBox->Label4Click();
        qputenv("XDG_CONFIG_HOME", configHome);
        qputenv("XDG_DATA_HOME", dataHome);
        AboutBox->close();
    }) << "AboutBox" << QStringList{"给设计者写信"};
}

void TestMainWindow::boxesSitOnTheirWindow() {
    QFETCH(WindowCommand, command);
    QFETCH(QString, owner);
    QFETCH(QStringList, captions);
    // Object names are set so that box.Parent->objectName() can be compared with the row's owner.
    Form1->setObjectName(QStringLiteral("Form1"));
    AboutBox->setObjectName(QStringLiteral("AboutBox"));
    Form1->move(150, 100); // off the middle of the screen, where a parentless box would go
    WriteFile(Path("source"), "a\r\n");

    // Each box is looked at and answered with OK; the next opens after it.
    QList<BoxSeen> seen;
    std::vector<std::unique_ptr<ModalAnswer>> answers;
    // Each ModalAnswer answers one box. After each answer a new one is added until as many boxes
    // as captions have been seen, so a chain of boxes is answered in turn.
    std::function<void(QWidget*)> inspectAndPressOk = [&](QWidget* window) {
        seen.append(Inspect(window));
        QTest::keyClick(window, Qt::Key_Return);
        if (seen.size() < captions.size())
            answers.push_back(std::make_unique<ModalAnswer>(inspectAndPressOk));
    };
    answers.push_back(std::make_unique<ModalAnswer>(inspectAndPressOk));
    command(Folder());

    QStringList shownCaptions;
    for (const BoxSeen& box : seen)
        shownCaptions << box.Caption;
    QCOMPARE(shownCaptions, captions);
    for (const BoxSeen& box : seen) {
        QVERIFY(box.Parent);
        QCOMPARE(box.Parent->objectName(), owner);
        QVERIFY(box.TransientForParent);
        QVERIFY(box.OnTopOfParent);
        QVERIFY2(box.CentreOffset.manhattanLength() <= 2,
                 qPrintable(
                     QStringLiteral("%1,%2").arg(box.CentreOffset.x()).arg(box.CentreOffset.y())));
    }
}

void TestMainWindow::exceptionFromAHandlerIsShownInTheErrorBox() {
    struct Throwing : QObject {
        bool event(QEvent*) override { throw std::runtime_error("磁盘已满"); }
    } receiver;
    BoxRecorder boxes;
    QEvent event(QEvent::User);
    QApplication::sendEvent(&receiver, &event);
    // The exception's text gets a full stop, with the caption "Tarnu", an OK button and the error
    // icon.
    const TMessageBox errorBox{QStringLiteral("磁盘已满."), QStringLiteral("Tarnu"),
                               TMessageButtons::Ok, TMessageIcon::Error};
    // No window is the source of an exception: the box has no owner of its own.
    QCOMPARE(boxes.Boxes(), QList{errorBox});
}

void TestMainWindow::exceptionBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A full stop is added unless the text already ends in "." or "!". Letters, digits and Chinese
    // text all get one, and an empty message stays empty.
    QTest::newRow("letter") << "No such file"
                            << "No such file.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("exclamation mark") << "Stop!"
                                      << "Stop!";
    QTest::newRow("digit") << "Error 5"
                           << "Error 5.";
    QTest::newRow("Chinese") << QStringLiteral("错误") << QStringLiteral("错误.");
    QTest::newRow("empty") << ""
                           << "";
}

void TestMainWindow::exceptionBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ExceptionBoxText(message), shown);
}

TARNU_WINDOW_TEST_MAIN(TestMainWindow)

#include "tst_MainWindow.moc"
