// Help on the help line, and hints, as the mouse moves over the main window.

#include "Startup.h"
#include "Unit1.h"
#include "WindowTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

namespace {

const QString Untouched = QStringLiteral("untouched");

// Moves the mouse over the middle of the widget, as the window system reports it.
void MoveOver(QWidget* widget) {
    QTest::mouseMove(widget, widget->rect().center());
    QCoreApplication::processEvents();
}

QWidget* ControlNamed(const QString& name) {
    if (name == QLatin1String("Panel1 (background)"))
        return Form1->Panel1;
    if (name == QLatin1String("StatusBar1"))
        return Form1->StatusBar1;
    return Form1->findChild<QWidget*>(name);
}

} // namespace

class TestStatusHelp : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void helpAndHintForEachPlace_data();
    void helpAndHintForEachPlace();
    void fieldHintIsItsTextAtTheLastMove();
    void reportStaysUntilTheMouseMovesOverAControl();

private:
    QList<QWidget*> hinted_;
};

void TestStatusHelp::init() {
    CreateWindows();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    hinted_ = {Form1->Edit1,   Form1->Edit2,   Form1->Edit3,   Form1->BitBtn1, Form1->BitBtn2,
               Form1->BitBtn3, Form1->BitBtn4, Form1->BitBtn5, Form1->BitBtn6};
    for (QWidget* control : hinted_)
        control->setToolTip(Untouched);
    Form1->SetHelpLine(Untouched);
}

void TestStatusHelp::cleanup() {
    DestroyWindows();
    VerifyNoWindowLeftOpen();
}

void TestStatusHelp::helpAndHintForEachPlace_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("help"); // empty: the help line stays as it was
    QTest::addColumn<QString>("hint"); // empty: no hint changes
    auto row = [](const char* control, const char* help, const char* hint) {
        QTest::newRow(control) << QString::fromLatin1(control) << QString::fromUtf8(help)
                               << QString::fromUtf8(hint);
    };
    row("Edit2", "请在此输入源文件名！", "source text");
    row("Edit3", "请在此输入分割后的文件名！", "target text");
    row("Edit1", "请在此输入特征字符串！", "\\E");
    row("BitBtn2", "请按此寻找要分割的源文件，最好小于35M！", "请按此寻找要分割的源文件！");
    row("BitBtn5", "请按此寻找存放分割后的文件！", "请按此寻找分割后的文件！");
    row("BitBtn1", "按此将进行分割！特别注意：一旦开始，将反应迟钝！", "按此则进行分割！");
    row("BitBtn4", "如很大，建议不要预览！", "请按此预览要分割的源文件！");
    row("BitBtn6", "查看说明！", "查看说明！");
    row("BitBtn3", "按此退出程序！", "退出程序！");
    row("Panel1 (background)", "文件分割器，由Mavrin设计！", "");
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
    for (QWidget* other : hinted_) {
        const bool changes = other == place && !hint.isEmpty();
        QCOMPARE(other->toolTip(), changes ? hint : Untouched);
    }
}

void TestStatusHelp::fieldHintIsItsTextAtTheLastMove() {
    Form1->Edit2->clear();
    MoveOver(Form1->Edit2);
    QCOMPARE(Form1->Edit2->toolTip(), QString()); // an empty field shows no hint
    Form1->Edit2->setText(QStringLiteral("typed while the mouse rests"));
    QCOMPARE(Form1->Edit2->toolTip(), QString());
    QTest::mouseMove(Form1->Edit2, QPoint(5, 5));
    QCoreApplication::processEvents();
    QCOMPARE(Form1->Edit2->toolTip(), QStringLiteral("typed while the mouse rests"));
}

void TestStatusHelp::reportStaysUntilTheMouseMovesOverAControl() {
    MoveOver(Form1->BitBtn1);
    Form1->SetHelpLine(QStringLiteral("总共分割成3个文件！"));
    MoveOver(Form1->Label1);
    QCOMPARE(Form1->HelpLine(), QStringLiteral("总共分割成3个文件！"));
    MoveOver(Form1->BitBtn4);
    QCOMPARE(Form1->HelpLine(), QStringLiteral("如很大，建议不要预览！"));
}

TARNU_WINDOW_TEST_MAIN(TestStatusHelp)

#include "tst_StatusHelp.moc"
