// The preview window as a user meets it: the toggle from the button, the
// menu item and the window's own close box, the boxes of an empty field and
// of a file that cannot be loaded, and the file shown as plain text.

#include "BoxRecorder.h"
#include "Startup.h"
#include "TextEncoding.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "WindowFonts.h"
#include "WindowTest.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QWheelEvent>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ClosedCaption = QStringLiteral("预览&V");
const QString OpenCaption = QStringLiteral("关闭预览");
const QString DesignCaption = QStringLiteral("预览");

const TMessageBox EmptyFieldBox{QStringLiteral("没文件，叫我怎么看啊？"),
                                QStringLiteral("请输入文件名！"), TMessageButtons::Ok};

TMessageBox ErrorBox(const QString& text) {
    return {text, QStringLiteral("Tarnu"), TMessageButtons::Ok, TMessageIcon::Error};
}

QString PreviewCaption(const QString& path) {
    return QStringLiteral("预览    ") + path;
}

// The ways of running the preview command, and of closing the preview.
enum class TCommand { Button, MenuItem, CloseBox };

void Run(TCommand command) {
    switch (command) {
    case TCommand::Button:
        // A click, so that an exception goes the way a user's would: through
        // the application's event delivery to the standard error box.
        QTest::mouseClick(Form1->BitBtn4, Qt::LeftButton);
        break;
    case TCommand::MenuItem:
        Form1->N3->trigger();
        break;
    case TCommand::CloseBox:
        Form2->close();
        break;
    }
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Letters that do not repeat within 26 × 26 characters, so that a piece lost
// or shown twice changes the text.
QString Letters(qsizetype count) {
    QString text;
    text.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        text += QChar(static_cast<char16_t>(u'a' + (i + i / 26) % 26));
    return text;
}

QString Hanzi(qsizetype count) {
    const QString pool = QStringLiteral("天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏");
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += pool[(i * 7 + i / pool.size()) % pool.size()];
    return text;
}

// The text as the view gives it back: every line end as LF.
QString WithLfLineEnds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(u'\r', u'\n');
}

// Selects all and copies by the keys a user presses; the clipboard's text.
QString CopyAll() {
    QTest::keyClick(Form2->RichEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Form2->RichEdit1, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAtStart();
    void viewFillsTheWindowAndFollowsItsSize();
    void toggle_data();
    void toggle();
    void emptyFieldShowsItsBox_data();
    void emptyFieldShowsItsBox();
    void fileThatCannotBeLoadedIsReported_data();
    void fileThatCannotBeLoadedIsReported();
    void showsTheFileAsPlainText_data();
    void showsTheFileAsPlainText();
    void changingTheFieldWhileOpenDoesNotRefresh();
    void reopeningReloadsFromDisk();
    void linesBreakAtTheWidth_data();
    void linesBreakAtTheWidth();
    void keysMoveTheCaretButChangeNothing();
    void wheelAndKeysScrollWithoutScrollBars();
    void copyGivesTheLinesAsTheFileHoldsThem_data();
    void copyGivesTheLinesAsTheFileHoldsThem();
    void copyOfPartOfACutLine_data();
    void copyOfPartOfACutLine();
    void characterIsNotCutInTwo();

private:
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Writes the file, puts it in the source field and opens the preview.
    void Open(const QString& name, const QByteArray& bytes);
};

void TestPreview::init() {
    QVERIFY(dir_.isValid());
    CreateWindows();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestPreview::cleanup() {
    DestroyWindows();
    VerifyNoWindowLeftOpen();
    for (const QString& name :
         QDir(dir_.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        QFile::setPermissions(Path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(QFile::remove(Path(name)));
    }
}

void TestPreview::Open(const QString& name, const QByteArray& bytes) {
    WriteFile(Path(name), bytes);
    Form1->Edit2->setText(Path(name));
    Run(TCommand::Button);
    QVERIFY(Form2->isVisible());
}

void TestPreview::windowAtStart() {
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form2->windowTitle(), DesignCaption);
    QCOMPARE(Form2->size(), QSize(688, 453));
    QVERIFY(Form2->isWindow());
    const Qt::WindowFlags flags = Form2->windowFlags();
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!Form2->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!Form2->acceptDrops());

    TPreviewView* view = Form2->RichEdit1;
    QCOMPARE(view->toPlainText(), QString());
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->textInteractionFlags(),
             Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QCOMPARE(view->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!view->acceptDrops());
    QVERIFY(!view->viewport()->acceptDrops());
    QCOMPARE(view->font().families(), WindowFont().families());
    QCOMPARE(view->font().pixelSize(), WindowFont().pixelSize());
}

void TestPreview::viewFillsTheWindowAndFollowsItsSize() {
    Open(QStringLiteral("a.txt"), "text");
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QCOMPARE(Form2->RichEdit1->geometry(), Form2->rect());
    Form2->resize(500, 300);
    QTRY_COMPARE(Form2->RichEdit1->geometry(), QRect(0, 0, 500, 300));
}

void TestPreview::toggle_data() {
    QTest::addColumn<TCommand>("opener");
    QTest::addColumn<TCommand>("closer");
    const auto Button = TCommand::Button;
    const auto MenuItem = TCommand::MenuItem;
    const auto CloseBox = TCommand::CloseBox;
    QTest::newRow("button, button") << Button << Button;
    QTest::newRow("menu item, menu item") << MenuItem << MenuItem;
    QTest::newRow("button, menu item") << Button << MenuItem;
    QTest::newRow("menu item, button") << MenuItem << Button;
    QTest::newRow("button, close box") << Button << CloseBox;
    QTest::newRow("menu item, close box") << MenuItem << CloseBox;
}

void TestPreview::toggle() {
    QFETCH(TCommand, opener);
    QFETCH(TCommand, closer);
    const QString path = Path(QStringLiteral("book.txt"));
    WriteFile(path, "first line\r\nsecond line\r\n");
    Form1->Edit2->setText(path);
    BoxRecorder boxes;

    Run(opener);
    QCOMPARE(Form1->BitBtn4->text(), OpenCaption);
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->windowTitle(), PreviewCaption(path));
    QCOMPARE(Form2->RichEdit1->toPlainText(), QStringLiteral("first line\nsecond line\n"));

    Run(closer);
    QCOMPARE(Form1->BitBtn4->text(), ClosedCaption);
    QVERIFY(!Form2->isVisible());
    // Closing only hides: the window keeps its caption and text.
    QCOMPARE(Form2->windowTitle(), PreviewCaption(path));
    QCOMPARE(Form2->RichEdit1->toPlainText(), QStringLiteral("first line\nsecond line\n"));

    // One command opens it again.
    Run(opener);
    QCOMPARE(Form1->BitBtn4->text(), OpenCaption);
    QVERIFY(Form2->isVisible());

    QCOMPARE(Form1->N3->text(), QStringLiteral("预    览&V"));
    QVERIFY(boxes.Boxes().isEmpty());
}

void TestPreview::emptyFieldShowsItsBox_data() {
    QTest::addColumn<TCommand>("command");
    QTest::newRow("button") << TCommand::Button;
    QTest::newRow("menu item") << TCommand::MenuItem;
}

void TestPreview::emptyFieldShowsItsBox() {
    QFETCH(TCommand, command);
    BoxRecorder boxes;
    Run(command);
    QCOMPARE(boxes.Boxes(), QList{EmptyFieldBox});
    QCOMPARE(Form1->BitBtn4->text(), ClosedCaption);
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form2->windowTitle(), DesignCaption);
}

void TestPreview::fileThatCannotBeLoadedIsReported_data() {
    QTest::addColumn<QString>("source"); // "DIR/" stands for the test folder
    QTest::addColumn<QString>("reason");
    const QString missing = QStringLiteral("文件不存在");
    QTest::newRow("missing file") << "DIR/missing.txt" << missing;
    QTest::newRow("missing folder on the way") << "DIR/nowhere/a.txt" << missing;
    QTest::newRow("file on the way") << "DIR/old.txt/a.txt" << missing;
    QTest::newRow("blank is not empty") << " " << missing;
    QTest::newRow("folder") << "DIR/" << QStringLiteral("这是文件夹，不是文件");
    QTest::newRow("FIFO") << "DIR/fifo" << QStringLiteral("这不是普通文件");
    QTest::newRow("no permission") << "DIR/secret.txt" << QStringLiteral("没有权限");
}

void TestPreview::fileThatCannotBeLoadedIsReported() {
    QFETCH(QString, source);
    QFETCH(QString, reason);
    if (source.endsWith(QStringLiteral("secret.txt")) && ::geteuid() == 0)
        QSKIP("root may read every file");
    source.replace(QStringLiteral("DIR/"), dir_.path() + QLatin1Char('/'));
    WriteFile(Path(QStringLiteral("secret.txt")), "secret");
    QVERIFY(QFile::setPermissions(Path(QStringLiteral("secret.txt")), {}));
    QCOMPARE(::mkfifo(qPrintable(Path(QStringLiteral("fifo"))), 0600), 0);
    // An earlier preview, whose caption and text must stay.
    Open(QStringLiteral("old.txt"), "old text");
    Run(TCommand::Button);
    const QString oldCaption = Form2->windowTitle();

    BoxRecorder boxes;
    Form1->Edit2->setText(source);
    Run(TCommand::Button);

    const QString text = QStringLiteral("无法打开文件“%1”：%2.").arg(source, reason);
    QCOMPARE(boxes.Boxes(), QList{ErrorBox(text)});
    QCOMPARE(Form1->BitBtn4->text(), ClosedCaption);
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form2->windowTitle(), oldCaption);
    QCOMPARE(Form2->RichEdit1->toPlainText(), QStringLiteral("old text"));
}

void TestPreview::showsTheFileAsPlainText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    const QString novel = QStringLiteral("第一章 开始\r\n正文，\\E 不是标记\r\n");
    const QString novelShown = QStringLiteral("第一章 开始\n正文，\\E 不是标记\n");
    QTest::newRow("RTF") << QByteArray("{\\rtf1\\ansi\\deff0 {\\b bold} text\\par\r\n}")
                         << QStringLiteral("{\\rtf1\\ansi\\deff0 {\\b bold} text\\par\n}");
    QTest::newRow("HTML") << QByteArray("<html><b>x</b></html>")
                          << QStringLiteral("<html><b>x</b></html>");
    QTest::newRow("HTML fragment") << QByteArray("<b>bold</b> &amp; <i>it</i><br>")
                                   << QStringLiteral("<b>bold</b> &amp; <i>it</i><br>");
    QTest::newRow("GBK") << EncodeText(novel, TSourceEncoding::Gb18030) << novelShown;
    QTest::newRow("UTF-8") << EncodeText(novel, TSourceEncoding::Utf8) << novelShown;
    QTest::newRow("GBK with a byte that is no character")
        << QByteArray("\xD5\xFD\xCE\xC4 \xFF!") << QStringLiteral("正文 \uFFFD!");
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("line ends CR LF, LF and CR")
        << QByteArray("a\r\nb\nc\rd\r\n\r\n") << QStringLiteral("a\nb\nc\nd\n\n");
    QTest::newRow("tabs and spaces")
        << QByteArray("\tx  y\t\r\n ") << QStringLiteral("\tx  y\t\n ");
}

void TestPreview::showsTheFileAsPlainText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // The new file replaces all that an earlier preview showed.
    Open(QStringLiteral("earlier.txt"), "earlier text\r\n");
    Run(TCommand::Button);

    Open(QStringLiteral("source.txt"), bytes);
    QCOMPARE(Form2->RichEdit1->toPlainText(), shown);
    QCOMPARE(Form2->windowTitle(), PreviewCaption(Path(QStringLiteral("source.txt"))));
    QCOMPARE(Form1->BitBtn4->text(), OpenCaption);
}

void TestPreview::changingTheFieldWhileOpenDoesNotRefresh() {
    WriteFile(Path(QStringLiteral("b.txt")), "text of b");
    Open(QStringLiteral("a.txt"), "text of a");
    const QString captionOfA = Form2->windowTitle();

    Form1->Edit2->setText(Path(QStringLiteral("b.txt")));
    QCOMPARE(Form2->windowTitle(), captionOfA);
    QCOMPARE(Form2->RichEdit1->toPlainText(), QStringLiteral("text of a"));

    Run(TCommand::Button); // closes
    QVERIFY(!Form2->isVisible());
    Run(TCommand::Button); // opens what the field names now
    QCOMPARE(Form2->windowTitle(), PreviewCaption(Path(QStringLiteral("b.txt"))));
    QCOMPARE(Form2->RichEdit1->toPlainText(), QStringLiteral("text of b"));
}

void TestPreview::reopeningReloadsFromDisk() {
    Open(QStringLiteral("a.txt"), "before");
    Run(TCommand::CloseBox);
    WriteFile(Path(QStringLiteral("a.txt")), "after");
    Run(TCommand::Button);
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->RichEdit1->toPlainText(), QStringLiteral("after"));
}

void TestPreview::linesBreakAtTheWidth_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("atSpaces"); // whether every break comes after a space
    QString words;
    for (int i = 0; i < 100; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    QTest::newRow("words break between words") << words << true;
    QTest::newRow("letters without a space break anywhere") << Letters(2000) << false;
}

void TestPreview::linesBreakAtTheWidth() {
    QFETCH(QString, line);
    QFETCH(bool, atSpaces);
    Open(QStringLiteral("a.txt"), line.toUtf8());
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    const QTextBlock block = Form2->RichEdit1->document()->firstBlock();
    Form2->RichEdit1->document()->documentLayout()->blockBoundingRect(block); // lays it out
    const QTextLayout* layout = block.layout();
    QVERIFY(layout->lineCount() > 1);
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
        const QTextLine shown = layout->lineAt(i);
        QVERIFY(shown.naturalTextWidth() <= Form2->RichEdit1->viewport()->width());
        if (atSpaces)
            QCOMPARE(line.at(shown.textStart() + shown.textLength() - 1), u' ');
    }
}

void TestPreview::keysMoveTheCaretButChangeNothing() {
    Open(QStringLiteral("a.txt"), "abc\r\ndef");
    TPreviewView* view = Form2->RichEdit1;
    QCOMPARE(view->textCursor().position(), 0);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->textCursor().position(), 1);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->textCursor().position(), 7);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(view->textCursor().position(), 4); // the start of "def"

    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClicks(view, QStringLiteral("xyz"));
    for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab})
        QTest::keyClick(view, key);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(view->toPlainText(), QStringLiteral("abc\ndef"));
}

void TestPreview::wheelAndKeysScrollWithoutScrollBars() {
    QByteArray lines;
    for (int i = 1; i <= 500; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    Open(QStringLiteral("a.txt"), lines);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    TPreviewView* view = Form2->RichEdit1;
    QVERIFY(!view->verticalScrollBar()->isVisible());
    QCOMPARE(view->verticalScrollBar()->value(), 0);

    QWheelEvent wheel(QPointF(10, 10), view->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    const int afterWheel = view->verticalScrollBar()->value();
    QVERIFY(afterWheel > 0);

    QTest::keyClick(view, Qt::Key_PageDown);
    QVERIFY(view->verticalScrollBar()->value() > afterWheel);
    QVERIFY(view->textCursor().position() > 0);
}

void TestPreview::copyGivesTheLinesAsTheFileHoldsThem_data() {
    QTest::addColumn<QString>("text"); // written in UTF-8
    const qsizetype block = TPreviewView::BlockChars;
    QString shortLines;
    for (int i = 1; i <= 2000; ++i)
        shortLines += QStringLiteral("第%1行 line\r\n").arg(i);
    QTest::newRow("many short lines") << shortLines;
    QTest::newRow("a long line of letters")
        << QStringLiteral("start\r\n") + Letters(3 * block + 17) + QStringLiteral("\r\nend\r\n");
    QTest::newRow("a long line of Chinese") << Hanzi(2 * block + 5) + QStringLiteral("\n尾");
    QTest::newRow("a line as long as a block")
        << QStringLiteral("x\r\n") + Letters(block) + QStringLiteral("\r\ny");
    QTest::newRow("a line one longer than a block")
        << Letters(block + 1) + QStringLiteral("\r\n") + Letters(block + 1);
    QTest::newRow("a character in two halves where a line is cut")
        << QString(block - 1, u'a') + QStringLiteral("😀b\r\n");
    QTest::newRow("long and short lines, LF and CR")
        << QStringLiteral("a\rb\n") + Letters(block - 1) + QStringLiteral("\n\n") +
               Hanzi(block + 3) + QStringLiteral("\r") + shortLines;
}

void TestPreview::copyGivesTheLinesAsTheFileHoldsThem() {
    QFETCH(QString, text);
    Open(QStringLiteral("a.txt"), text.toUtf8());
    QCOMPARE(CopyAll(), WithLfLineEnds(text));
}

void TestPreview::copyOfPartOfACutLine_data() {
    // A line of 2 × BlockChars + 10 letters shows as three blocks, so the
    // view's positions past a cut are one more than the line's: a cut takes
    // a position of its own, as a line end does.
    QTest::addColumn<int>("from"); // positions in the view
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("start"); // the copied part of the line
    QTest::addColumn<int>("length");
    const int block = TPreviewView::BlockChars;
    QTest::newRow("inside the first piece") << 10 << 20 << 10 << 10;
    QTest::newRow("up to a cut") << block - 3 << block << block - 3 << 3;
    QTest::newRow("across a cut") << block - 3 << block + 4 << block - 3 << 6;
    QTest::newRow("from a cut") << block << block + 4 << block << 3;
    QTest::newRow("across two cuts") << block - 1 << 2 * block + 3 << block - 1 << block + 2;
    QTest::newRow("to the end") << 2 * block + 1 << 2 * block + 12 << 2 * block << 10;
}

void TestPreview::copyOfPartOfACutLine() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, start);
    QFETCH(int, length);
    const QString line = Letters(2 * TPreviewView::BlockChars + 10);
    Open(QStringLiteral("a.txt"), line.toLatin1());
    QTextCursor cursor = Form2->RichEdit1->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    Form2->RichEdit1->setTextCursor(cursor);
    QTest::keyClick(Form2->RichEdit1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), line.mid(start, length));
}

void TestPreview::characterIsNotCutInTwo() {
    // The emoji takes two positions and would straddle the cut of the line.
    const QString emoji = QStringLiteral("😀");
    Open(QStringLiteral("a.txt"),
         (QString(TPreviewView::BlockChars - 1, u'a') + emoji + QStringLiteral("b")).toUtf8());
    QVERIFY(Form2->RichEdit1->toPlainText().contains(emoji));
}

TARNU_WINDOW_TEST_MAIN(TestPreview)

#include "tst_Preview.moc"
