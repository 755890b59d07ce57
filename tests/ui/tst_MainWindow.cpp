// The main window as a user meets it: start-up, the caption rule, the close
// command and the divide command with its checks and reports.

#include "BoxRecorder.h"
#include "Startup.h"
#include "TextEncoding.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "WindowTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <QMessageBox>
#include <QTimer>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString StartHelp = QStringLiteral("文件分割器，由Mavrin设计，欢迎测试！");
const QString StartCaption = QStringLiteral("Tarnu      按字符串进行文件分割");

const TMessageBox NoSourceBox{QStringLiteral("没源文件，叫我怎么分啊？"),
                              QStringLiteral("请输入源文件名！"), TMessageButtons::Ok};
const TMessageBox NoMarkerBox{QStringLiteral("请输入特征字符串！"),
                              QStringLiteral("没有条件,你叫我怎么办？"), TMessageButtons::OkCancel};
const TMessageBox ConfirmBox{QStringLiteral("请再仔细检查一下！"),
                             QStringLiteral("注意一定的保证无误！"), TMessageButtons::OkCancel};

TMessageBox DoneBox(int pieces) {
    return {QStringLiteral("总共分割成%1个文件！").arg(pieces), QStringLiteral("分割成功！"),
            TMessageButtons::Ok};
}

TMessageBox StoppedBox(const QString& text) {
    return {text, QStringLiteral("分割未完成！"), TMessageButtons::Ok, TMessageIcon::Warning};
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startUpState();
    void controlTexts_data();
    void controlTexts();
    void tabOrderRunsThroughTheRowsThenTheRightColumn();
    void captionFollowsTheSourceField();
    void closeCommandClosesTheWindow_data();
    void closeCommandClosesTheWindow();

    void checksComeInOrder_data();
    void checksComeInOrder();
    void cancelCreatesNothing();
    void dividesAndReportsTheCount();
    void menuItemDividesLikeTheButton();
    void emptyTargetNamesPiecesByNumber();
    void reportsADivisionThatStopped_data();
    void reportsADivisionThatStopped();
    void reportsAnUnreadableSource();
    void markerMatchesInTheSourcesEncoding_data();
    void markerMatchesInTheSourcesEncoding();
    void dividesAFileWhoseNameIsNotUtf8();
    void secondDivideDuringADivisionIsIgnored();
    void closeDuringADivisionWaitsForTheReport();

    void realBoxShowsTextCaptionAndButtons();
    void exceptionFromAHandlerIsShownInTheErrorBox();
    void exceptionBoxText_data();
    void exceptionBoxText();

private:
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
};

void TestMainWindow::init() {
    QVERIFY(dir_.isValid());
    CreateWindows();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestMainWindow::cleanup() {
    DestroyWindows();
    VerifyNoWindowLeftOpen();
    // Some names are not UTF-8, which QDir cannot remove.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path().toStdString()))
        std::filesystem::remove_all(entry.path());
}

void TestMainWindow::startUpState() {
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

    QCOMPARE(Form1->size(), QSize(376, 124));
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
    const Qt::WindowFlags flags = Form1->windowFlags();
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(Form1->acceptDrops());
}

void TestMainWindow::controlTexts_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const QString& shown, const char* expected) {
        QTest::newRow(name) << shown << QString::fromUtf8(expected);
    };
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
    QStringList menu;
    for (QAction* item : Form1->PopupMenu1->actions())
        menu << item->text();
    row("PopupMenu1", menu.join(QLatin1Char('|')),
        "源文件&O|存    放&S|分    割&G|预    览&V|关    闭&C|关    于&A");
    row("StatusBar1 panel 0", Form1->StatusBar1->findChildren<QLabel*>().value(0)->text(),
        "说明：");
    DestroyWindows();
}

void TestMainWindow::controlTexts() {
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    QCOMPARE(shown, expected);
}

void TestMainWindow::tabOrderRunsThroughTheRowsThenTheRightColumn() {
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->Edit1->setFocus();
    const QList<QWidget*> expected = {Form1->BitBtn1, Form1->BitBtn4, Form1->BitBtn6,
                                      Form1->BitBtn3, Form1->Edit2,   Form1->BitBtn2,
                                      Form1->Edit3,   Form1->BitBtn5, Form1->Edit1};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestMainWindow::captionFollowsTheSourceField() {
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
}

void TestMainWindow::closeCommandClosesTheWindow_data() {
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("BitBtn3") << false;
    QTest::newRow("N4") << true;
}

void TestMainWindow::closeCommandClosesTheWindow() {
    QFETCH(bool, fromMenu);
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
    QTest::newRow("empty source") << ""
                                  << "\\E" << Ok << QList{NoSourceBox};
    QTest::newRow("both empty: only the first box") << ""
                                                    << "" << Ok << QList{NoSourceBox};
    QTest::newRow("missing source") << "DIR/missing"
                                    << "\\E" << Ok << QList{NoSourceBox};
    QTest::newRow("folder as source") << "DIR/"
                                      << "\\E" << Ok << QList{NoSourceBox};
    QTest::newRow("FIFO as source") << "DIR/fifo"
                                    << "\\E" << Ok << QList{NoSourceBox};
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
    QCOMPARE(::mkfifo(qPrintable(Path("fifo")), 0600), 0);
    source.replace(QStringLiteral("DIR/"), dir_.path() + QLatin1Char('/'));

    BoxRecorder boxes;
    boxes.Answer({answer});
    Form1->Edit2->setText(source);
    Form1->Edit1->setText(marker);
    Form1->Edit3->setText(Path("p"));
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);

    QCOMPARE(boxes.Boxes(), expected);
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

    QCOMPARE(boxes.Boxes(), QList{ConfirmBox});
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{"source"});
    QCOMPARE(Form1->HelpLine(), QStringLiteral("before"));
}

void TestMainWindow::dividesAndReportsTheCount() {
    WriteFile(Path("book.txt"), "preface\r\n\\E one\r\ntext\r\n\\E two\r\n");
    Form1->Edit2->setText(Path("book.txt"));
    Form1->Edit3->setText(Path("chapter"));
    BoxRecorder boxes;
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);

    // A mnemonic clicks its button after the button has shown itself pressed.
    QTRY_COMPARE(boxes.Boxes(), (QList{ConfirmBox, DoneBox(3)}));
    QCOMPARE(Form1->HelpLine(), QStringLiteral("总共分割成3个文件！"));
    QCOMPARE(ReadFile(Path("chapter1")), QByteArray("preface\r\n"));
    QCOMPARE(ReadFile(Path("chapter2")), QByteArray("\\E one\r\ntext\r\n"));
    QCOMPARE(ReadFile(Path("chapter3")), QByteArray("\\E two\r\n"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestMainWindow::menuItemDividesLikeTheButton() {
    WriteFile(Path("source"), "a\r\n\\E\r\n");
    Form1->Edit2->setText(Path("source"));
    Form1->Edit3->setText(Path("p"));
    BoxRecorder boxes;
    Form1->N2->trigger();
    QCOMPARE(boxes.Boxes(), (QList{ConfirmBox, DoneBox(2)}));
    QCOMPARE(ReadFile(Path("p2")), QByteArray("\\E\r\n"));
}

void TestMainWindow::emptyTargetNamesPiecesByNumber() {
    WriteFile(Path("source"), "a\r\n\\E\r\n");
    Form1->Edit2->setText(Path("source"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QDir::setCurrent(previous);
    QCOMPARE(boxes.Boxes().last(), DoneBox(2));
    QCOMPARE(ReadFile(Path("1")), QByteArray("a\r\n"));
    QCOMPARE(ReadFile(Path("2")), QByteArray("\\E\r\n"));
}

void TestMainWindow::reportsADivisionThatStopped_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("target"); // relative to the test folder
    QTest::addColumn<QString>("text");   // "DIR/" stands for the test folder
    QTest::newRow("line too long")
        << QByteArray("a\r\n\\E\r\nb\r\n" + QByteArray(300, 'x') + "\r\n") << "source"
        << "p" << QStringLiteral("第4行超过299个字节，分割在此停止，已分割成2个文件！");
    QTest::newRow("piece not written")
        << QByteArray("a\r\n") << "source"
        << "missing/p" << QStringLiteral("无法写入文件“DIR/missing/p1”，分割在此停止！");
    QTest::newRow("piece is the source")
        << QByteArray("a\r\n") << "p1@"
        << "p" << QStringLiteral("文件“DIR/p1@”是源文件，分割在此停止！");
}

void TestMainWindow::reportsADivisionThatStopped() {
    QFETCH(QByteArray, source);
    QFETCH(QString, sourceName);
    QFETCH(QString, target);
    QFETCH(QString, text);
    text.replace(QStringLiteral("DIR/"), dir_.path() + QLatin1Char('/'));
    WriteFile(Path("p1"), "taken");
    WriteFile(Path(sourceName), source);
    Form1->Edit2->setText(Path(sourceName));
    Form1->Edit3->setText(Path(target));
    BoxRecorder boxes;
    Form1->BitBtn1Click();

    QCOMPARE(boxes.Boxes(), (QList{ConfirmBox, StoppedBox(text)}));
    QCOMPARE(Form1->HelpLine(), text);
    QCOMPARE(ReadFile(Path(sourceName)), source);
}

void TestMainWindow::reportsAnUnreadableSource() {
    // The source check keeps such a name from the divide command, so the
    // division is started directly, as the command does after its checks.
    BoxRecorder boxes;
    Form1->DivideAndReport({Path("missing").toStdString(), Path("p").toStdString(), "\\E", {}});
    QCOMPARE(boxes.Boxes(), QList{StoppedBox(QStringLiteral("无法读取源文件！"))});
    QCOMPARE(Form1->HelpLine(), QStringLiteral("无法读取源文件！"));
    QVERIFY(!QFile::exists(Path("p1")));
}

void TestMainWindow::markerMatchesInTheSourcesEncoding_data() {
    QTest::addColumn<TSourceEncoding>("encoding");
    QTest::newRow("GBK novel") << TSourceEncoding::Gb18030;
    QTest::newRow("UTF-8 novel") << TSourceEncoding::Utf8;
}

void TestMainWindow::markerMatchesInTheSourcesEncoding() {
    QFETCH(TSourceEncoding, encoding);
    const QString novel = QStringLiteral("序言\r\n第一章 开始\r\n正文\r\n第二章 结束\r\n");
    WriteFile(Path("novel.txt"), EncodeText(novel, encoding));
    Form1->Edit2->setText(Path("novel.txt"));
    Form1->Edit3->setText(Path("ch"));
    Form1->Edit1->setText(QStringLiteral("第"));
    BoxRecorder boxes;
    Form1->BitBtn1Click();

    QCOMPARE(boxes.Boxes().last(), DoneBox(3));
    QCOMPARE(ReadFile(Path("ch2")),
             EncodeText(QStringLiteral("第一章 开始\r\n正文\r\n"), encoding));
}

void TestMainWindow::dividesAFileWhoseNameIsNotUtf8() {
    // "书" in GBK, as archives made on GBK systems name their files.
    const QByteArray folder = QFile::encodeName(dir_.path());
    const QByteArray name = folder + "/\xCA\xE9.txt";
    {
        const int fd = ::creat(name.constData(), 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "a\r\n\\E\r\n", 7), ssize_t(7));
        ::close(fd);
    }
    Form1->Edit2->setText(PathText(name));
    Form1->Edit3->setText(PathText(name + "-"));
    BoxRecorder boxes;
    Form1->BitBtn1Click();

    QCOMPARE(boxes.Boxes().last(), DoneBox(2));
    struct stat status {};
    QCOMPARE(::stat((name + "-2").constData(), &status), 0);
}

void TestMainWindow::secondDivideDuringADivisionIsIgnored() {
    WriteFile(Path("source"), "a\r\n\\E\r\nb\r\n");
    Form1->Edit2->setText(Path("source"));
    Form1->Edit3->setText(Path("p"));
    BoxRecorder boxes;
    // The click waits in the queue and arrives through the division's PumpEvents.
    boxes.WhileOpen([](const TMessageBox& box) {
        if (box.Text == ConfirmBox.Text)
            QMetaObject::invokeMethod(Form1->BitBtn1, &QPushButton::click, Qt::QueuedConnection);
    });
    Form1->BitBtn1Click();
    boxes.WhileOpen({});
    QCOMPARE(boxes.Boxes(), (QList{ConfirmBox, DoneBox(2)}));
}

void TestMainWindow::closeDuringADivisionWaitsForTheReport() {
    WriteFile(Path("source"), "a\r\n\\E\r\nb\r\n");
    Form1->Edit2->setText(Path("source"));
    Form1->Edit3->setText(Path("p"));
    BoxRecorder boxes;
    bool shownAtReport = false;
    boxes.WhileOpen([&shownAtReport](const TMessageBox& box) {
        if (box.Text == ConfirmBox.Text)
            QMetaObject::invokeMethod(Form1, &TForm1::BitBtn3Click, Qt::QueuedConnection);
        else
            shownAtReport = Form1->isVisible();
    });
    Form1->BitBtn1Click();
    QVERIFY(shownAtReport);
    QCOMPARE(boxes.Boxes().last(), DoneBox(2));
    QVERIFY(!Form1->isVisible());
}

void TestMainWindow::realBoxShowsTextCaptionAndButtons() {
    // Here the box is Qt's own, answered with Escape as a user would.
    WriteFile(Path("source"), "a\r\n");
    Form1->Edit2->setText(Path("source"));
    QString caption, text;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        caption = box->windowTitle();
        text = box->text();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    Form1->BitBtn1Click();
    QCOMPARE(caption, ConfirmBox.Caption);
    QCOMPARE(text, ConfirmBox.Text);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
    QVERIFY(!QFile::exists(Path("source1")));
}

void TestMainWindow::exceptionFromAHandlerIsShownInTheErrorBox() {
    struct Throwing : QObject {
        bool event(QEvent*) override { throw std::runtime_error("磁盘已满"); }
    } receiver;
    BoxRecorder boxes;
    QEvent event(QEvent::User);
    QApplication::sendEvent(&receiver, &event);
    const TMessageBox errorBox{QStringLiteral("磁盘已满."), QStringLiteral("Tarnu"),
                               TMessageButtons::Ok, TMessageIcon::Error};
    QCOMPARE(boxes.Boxes(), QList{errorBox});
}

void TestMainWindow::exceptionBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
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
