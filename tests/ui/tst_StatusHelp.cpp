// Help on the help line, and hints, as the mouse moves over the main window.

#include "app/Startup.h"
#include "tests/support/WindowTestBase.h"
#include "ui/main/Unit1.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

namespace {

const QString Untouched = QStringLiteral("untouched");

// Moves the mouse over the middle of the widget, as the window system reports it.
void MoveOver(QWidget* widget) {
    // The events are processed straight after the synthetic move, so the window's hover handlers
    // have run before the test reads the help line or any tooltip.
    QTest::mouseMove(widget, widget->rect().center());
    QCoreApplication::processEvents();
}

// Two row names resolve to Form1's own members. Any other name is looked up as an object name
// among Form1's children; an unknown name gives null, which the caller's QVERIFY stops on.
QWidget* ControlNamed(const QString& name) {
    if (name == QLatin1String("Panel1 (background)"))
        return Form1->Panel1;
    if (name == QLatin1String("StatusBar1"))
        return Form1->StatusBar1;
    return Form1->findChild<QWidget*>(name);
}

} // namespace

class TestStatusHelp : public TWindowTest {
    Q_OBJECT

protected:
    void WindowsShown() override;

private slots:
    void helpAndHintForEachPlace_data();
    void helpAndHintForEachPlace();
    void fieldHintIsItsTextAtTheLastMove();
    void reportStaysUntilTheMouseMovesOverAControl();
    void longHelpIsElidedWithTheWholeTextAsTooltip_data();
    void longHelpIsElidedWithTheWholeTextAsTooltip();

private:
    // The nine controls whose tooltips start as Untouched. Every row checks all nine, so a move is
    // shown to change the hint of the control under the mouse and of no other.
    QList<QWidget*> hinted_;
};

void TestStatusHelp::WindowsShown() {
    // Waits until Form1 is the active window before the hinted controls and the help line are
    // seeded, and before any test moves the mouse.
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    hinted_ = {Form1->Edit1,   Form1->Edit2,   Form1->Edit3,   Form1->BitBtn1, Form1->BitBtn2,
               Form1->BitBtn3, Form1->BitBtn4, Form1->BitBtn5, Form1->BitBtn6};
    for (QWidget* control : hinted_)
        control->setToolTip(Untouched);
    Form1->SetHelpLine(Untouched);
}

void TestStatusHelp::helpAndHintForEachPlace_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("help"); // empty: the help line stays as it was
    QTest::addColumn<QString>("hint"); // empty: no hint changes
    // Each row is named after its control. The control name is read as Latin-1, while the help and
    // hint texts are decoded as UTF-8.
    auto row = [](const char* control, const char* help, const char* hint) {
        QTest::newRow(control) << QString::fromLatin1(control) << QString::fromUtf8(help)
                               << QString::fromUtf8(hint);
    };
    // The hints of Edit2 and Edit3 are the texts the test puts in those fields, and Edit1's hint
    // is the text it holds, the marker \E. These are field contents, not fixed strings.
    row("Edit2", "请在此输入源文件名！", "source text");
    row("Edit3", "请在此输入分割后的文件名！", "target text");
    row("Edit1", "请在此输入特征字符串！", "\\E");
    row("BitBtn2", "请按此寻找要分割的源文件，最好小于35M！", "请按此寻找要分割的源文件！");
    row("BitBtn5", "请按此寻找存放分割后的文件！", "请按此寻找分割后的文件！");
    row("BitBtn1", "按此将进行分割！特别注意：一旦开始，将反应迟钝！", "按此则进行分割！");
    row("BitBtn4", "如很大，建议不要预览！", "请按此预览要分割的源文件！");
    row("BitBtn6", "查看说明！", "查看说明！");
    row("BitBtn3", "按此退出程序！", "退出程序！");
    // The background changes only the help line. The panel is not in hinted_, so no tooltip is
    // checked against it.
    row("Panel1 (background)", "文件分割器，由Mavrin设计！", "");
    // Both texts are empty, so a move over a label or the status bar must leave the help line and
    // all nine tooltips as Untouched.
    row("Label1", "", "");
    row("Label2", "", "");
    row("Label3", "", "");
    row("StatusBar1", "", "");
}

void TestStatusHelp::helpAndHintForEachPlace() {
    QFETCH(QString, control);
    QFETCH(QString, help);
    QFETCH(QString, hint);
    Form1->Edit2->setText(QStringLiteral("source text"));
    Form1->Edit3->setText(QStringLiteral("target text"));
    QWidget* place = ControlNamed(control);
    QVERIFY(place);

    MoveOver(place);
    QCOMPARE(Form1->HelpLine(), help.isEmpty() ? Untouched : help);
    // For example, the BitBtn6 row expects BitBtn6's tooltip to be the row's hint and the other
    // eight still Untouched.
    for (QWidget* other : hinted_) {
        const bool changes = other == place && !hint.isEmpty();
        QCOMPARE(other->toolTip(), changes ? hint : Untouched);
    }
}

// The field's hint is copied from its text when the mouse moves over it, not when the text
// changes. setText alone leaves the tooltip empty until a further move.
void TestStatusHelp::fieldHintIsItsTextAtTheLastMove() {
    Form1->Edit2->clear();
    MoveOver(Form1->Edit2);
    QCOMPARE(Form1->Edit2->toolTip(), QString()); // an empty field shows no hint
    Form1->Edit2->setText(QStringLiteral("typed while the mouse rests"));
    QCOMPARE(Form1->Edit2->toolTip(), QString());
    // Moves to a point other than the centre MoveOver used, so this is a new move over the field.
    QTest::mouseMove(Form1->Edit2, QPoint(5, 5));
    QCoreApplication::processEvents();
    QCOMPARE(Form1->Edit2->toolTip(), QStringLiteral("typed while the mouse rests"));
}

// A help line set by code lasts through a move over a label, which has no help of its own. It is
// replaced only when the mouse reaches a control that has help.
void TestStatusHelp::reportStaysUntilTheMouseMovesOverAControl() {
    MoveOver(Form1->BitBtn1);
    Form1->SetHelpLine(QStringLiteral("总共分割成3个文件！"));
    MoveOver(Form1->Label1);
    QCOMPARE(Form1->HelpLine(), QStringLiteral("总共分割成3个文件！"));
    MoveOver(Form1->BitBtn4);
    QCOMPARE(Form1->HelpLine(), QStringLiteral("如很大，建议不要预览！"));
}

// elided says whether the text is too wide for the status panel. The 200 x's have no break point,
// so eliding cannot fall back to a word boundary.
void TestStatusHelp::longHelpIsElidedWithTheWholeTextAsTooltip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("elided");
    QTest::newRow("fits") << QStringLiteral("总共分割成3个文件！") << false;
    QTest::newRow("start-up text")
        << QStringLiteral("文件分割器，由Mavrin设计，欢迎测试！") << false;
    QTest::newRow("a failure with a long path")
        << QStringLiteral(
               "无法写入文件“/home/user/文档/小说/第一部/chapter17”（磁盘已满），分割在此停止！")
        << true;
    QTest::newRow("one long word") << QString(200, QLatin1Char('x')) << true;
}

void TestStatusHelp::longHelpIsElidedWithTheWholeTextAsTooltip() {
    QFETCH(QString, text);
    QFETCH(bool, elided);
    auto* panel = Form1->StatusBar1->findChild<QLabel*>(QStringLiteral("StatusBar1Panel1"));
    QVERIFY(panel);
    Form1->SetHelpLine(text);

    QCOMPARE(Form1->HelpLine(), text);
    const QString shown = panel->text();
    // Whatever the text, the part shown fits the label's content width.
    QVERIFY(panel->fontMetrics().horizontalAdvance(shown) <= panel->contentsRect().width());
    // An elided line ends in the ellipsis, and what comes before it is a prefix of the full text.
    // The full text then becomes the status bar's tooltip.
    if (elided) {
        QVERIFY(shown.endsWith(QChar(0x2026))); // "…"
        QVERIFY(text.startsWith(shown.chopped(1)));
        QCOMPARE(Form1->StatusBar1->toolTip(), text);
    } else {
        QCOMPARE(shown, text);
        QCOMPARE(Form1->StatusBar1->toolTip(), QString());
    }
    // A shorter text afterwards takes the tooltip away again.
    Form1->SetHelpLine(QStringLiteral("查看说明！"));
    QCOMPARE(Form1->StatusBar1->toolTip(), QString());
}

TARNU_WINDOW_TEST_MAIN(TestStatusHelp)

#include "tst_StatusHelp.moc"
