// The preview window as a user meets it: the toggle from the button, the
// menu item and the window's own close box, the boxes of an empty field and
// of a file that cannot be loaded, and the file shown as plain text.

#include "app/Startup.h"
#include "tests/support/BoxRecorder.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/about/Unit3.h"
#include "ui/main/Unit1.h"
#include "ui/preview/Unit2.h"
#include "ui/qt/WindowFonts.h"
#include "ui/text/TextBytes.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include <sys/stat.h>
#include <sys/types.h>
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

// The caption names the encoding the file is read in: UTF-8 for ASCII.
QString PreviewCaption(const QString& path, const QString& encoding = QStringLiteral("UTF-8")) {
    return QStringLiteral("预览    %1（%2）").arg(path, encoding);
}

// The ways of running the preview command, and of closing the preview.
enum class TCommand { Button, MenuItem, CloseBox };

void Run(TCommand command) {
    switch (command) {
    case TCommand::Button:
        // A click, as a user's.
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

// The text as a copy gives it back: every line end as LF, a lone CR kept.
QString WithLfLineEnds(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The text as the view shows it: every line end as LF, and other control
// characters but the tab as their pictures.
QString AsShown(QString text) {
    text = WithLfLineEnds(text);
    for (QChar& unit : text) {
        if (unit.unicode() < 0x20 && unit != u'\t' && unit != u'\n')
            unit = QChar(static_cast<char16_t>(0x2400 + unit.unicode()));
    }
    return text;
}

// Selects all and copies by the keys a user presses; the clipboard's text.
QString CopyAll() {
    QTest::keyClick(Form2->RichEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Form2->RichEdit1, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

// The file's text as a copy gives it: decoded as the file's first MiB
// says, every line end as LF.
QString Decoded(const QByteArray& bytes, TSourceEncoding encoding) {
    return WithLfLineEnds(DecodeText(bytes, encoding));
}

TSourceEncoding EncodingOf(const QByteArray& bytes) {
    return DetectEncoding(QByteArrayView(bytes).first(qMin(bytes.size(), EncodingSampleSize)));
}

QString Decoded(const QByteArray& bytes) {
    return Decoded(bytes, EncodingOf(bytes));
}

// The file's text as the preview shows it.
QString Shown(const QByteArray& bytes) {
    return AsShown(Decoded(bytes));
}

// Lines of 0 to 80 characters, mostly Chinese, with ASCII words, a euro sign
// and a character beyond the BMP now and then; CR LF or LF line ends.
QString Novel(int lines) {
    QString text;
    for (int line = 0; line < lines; ++line) {
        const int length = (line * 37) % 81;
        text += Hanzi(length / 2 + line % 7);
        if (line % 5 == 0)
            text += QStringLiteral(" word%1 ").arg(line);
        if (line % 11 == 0)
            text += QStringLiteral("€𠀀");
        text += line % 3 == 0 ? QStringLiteral("\n") : QStringLiteral("\r\n");
    }
    return text;
}

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Form2->RichEdit1, key, modifiers);
}

// Lets the mouse wheel turn by notches, away from the user when positive.
void Wheel(int notches) {
    QWidget* viewport = Form2->RichEdit1->viewport();
    QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(viewport, &wheel);
}

// A point in a row of the screen, for the mouse.
QPoint PointInRow(int row, int x) {
    const QList<TPreviewView::TShownRow> rows = Form2->RichEdit1->ShownRows();
    return QPoint(x, static_cast<int>(rows.at(row).Area.center().y()));
}

} // namespace

class TestPreview : public TFolderWindowTest {
    Q_OBJECT

protected:
    void WindowsDestroyed() override;

private slots:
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
    void changingTheFieldWhileOpenShowsTheNewFile();
    void reopeningReloadsFromDisk();
    void firstScreenIsTheDecodedStart_data();
    void firstScreenIsTheDecodedStart();
    void ctrlEndShowsTheDecodedEnd_data();
    void ctrlEndShowsTheDecodedEnd();
    void pagingShowsTheWholeTextInOrder_data();
    void pagingShowsTheWholeTextInOrder();
    void fourMegabyteLineIsOneParagraph();
    void scrollBarDragReachesLinesPastFourGiB();
    void linesBreakAtTheWidth_data();
    void linesBreakAtTheWidth();
    void keysMoveTheCaretButChangeNothing();
    void wheelScrollsWithoutMovingTheCaret();
    void selectionAcrossScreensCopiesTheBytesBetweenItsEnds_data();
    void selectionAcrossScreensCopiesTheBytesBetweenItsEnds();
    void largeSelectionIsCutWithABox();
    void copyGivesTheBytesNotTheirPictures();
    void fileThatChangesWhileShown_data();
    void fileChangeIsNoticedWithoutAKey_data();
    void fileChangeIsNoticedWithoutAKey();
    void fileThatChangesWhileShown();

private:
    // Writes the file, puts it in the source field and opens the preview.
    void Open(const QString& name, const QByteArray& bytes);
};

void TestPreview::WindowsDestroyed() {
    // A test leaves a file unreadable; it is made the owner's again first.
    for (const QString& name :
         QDir(Folder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        QVERIFY(
            QFile::setPermissions(Path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EmptyFolder();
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
    QCOMPARE(view->ShownText(), QString());
    QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!view->acceptDrops());
    QVERIFY(!view->viewport()->acceptDrops());
    QCOMPARE(view->font().families().first(), QStringLiteral("Noto Sans CJK SC"));
    QCOMPARE(view->font().pixelSize(), WindowFont().pixelSize());
    QCOMPARE(view->font().pointSize(), WindowFont().pointSize());
    QVERIFY(!Form2->FindBar1->isVisible());
}

void TestPreview::viewFillsTheWindowAndFollowsItsSize() {
    Open(QStringLiteral("a.txt"), "text");
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    // Above the status bar, which shows the position.
    const auto viewArea = [] {
        return QRect(QPoint(0, 0), QSize(Form2->width(), Form2->StatusBar1->y()));
    };
    QCOMPARE(Form2->RichEdit1->geometry(), viewArea());
    QCOMPARE(Form2->StatusBar1->geometry().bottom(), Form2->rect().bottom());
    Form2->resize(500, 300);
    QTRY_COMPARE(Form2->RichEdit1->geometry(), viewArea());
    QCOMPARE(Form2->RichEdit1->width(), 500);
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
    QCOMPARE(Form2->RichEdit1->ShownText(), QStringLiteral("first line\nsecond line\n"));

    Run(closer);
    QCOMPARE(Form1->BitBtn4->text(), ClosedCaption);
    QVERIFY(!Form2->isVisible());
    // Closing only hides: the window keeps its caption and text.
    QCOMPARE(Form2->windowTitle(), PreviewCaption(path));
    QCOMPARE(Form2->RichEdit1->ShownText(), QStringLiteral("first line\nsecond line\n"));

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
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, QList{EmptyFieldBox}));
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
    source.replace(QStringLiteral("DIR/"), Folder() + QLatin1Char('/'));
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
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, QList{ErrorBox(text)}));
    QCOMPARE(Form1->BitBtn4->text(), ClosedCaption);
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form2->windowTitle(), oldCaption);
    QCOMPARE(Form2->RichEdit1->ShownText(), QStringLiteral("old text"));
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
    // Lines end where the division ends them: a lone CR is a character.
    QTest::newRow("line ends CR LF, LF and CR")
        << QByteArray("a\r\nb\nc\rd\r\n\r\n") << QStringLiteral("a\nb\nc\u240Dd\n\n");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringLiteral("a\u240D\nb");
    QTest::newRow("control characters as pictures")
        << QByteArray("a\x01\x1B\x7F\tb") << QStringLiteral("a\u2401\u241B\x7F\tb");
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
    QCOMPARE(Form2->RichEdit1->ShownText(), shown);
    // Valid UTF-8 is read as UTF-8, anything else here as GB18030.
    QCOMPARE(Form2->windowTitle(),
             PreviewCaption(Path(QStringLiteral("source.txt")),
                            tarnu::IsValidUtf8(bytes.toStdString()) ? QStringLiteral("UTF-8")
                                                                    : QStringLiteral("GB18030")));
    QCOMPARE(Form1->BitBtn4->text(), OpenCaption);
}

void TestPreview::changingTheFieldWhileOpenShowsTheNewFile() {
    WriteFile(Path(QStringLiteral("b.txt")), "text of b");
    Open(QStringLiteral("a.txt"), "text of a");
    const QString captionOfA = Form2->windowTitle();

    // A name half typed opens nothing: the file shown stays, with its caption.
    Form1->Edit2->setText(Path(QStringLiteral("b")));
    QCOMPARE(Form2->windowTitle(), captionOfA);
    QCOMPARE(Form2->RichEdit1->ShownText(), QStringLiteral("text of a"));
    // Typed to its end, it is shown at once.
    Form1->Edit2->end(false);
    QTest::keyClicks(Form1->Edit2, QStringLiteral(".txt"));
    QCOMPARE(Form2->windowTitle(), PreviewCaption(Path(QStringLiteral("b.txt"))));
    QCOMPARE(Form2->RichEdit1->ShownText(), QStringLiteral("text of b"));
    // A file dropped on the main window too.
    QVERIFY(Form1->WMDropFiles(QUrl::fromLocalFile(Path(QStringLiteral("a.txt"))).toEncoded()));
    QCOMPARE(Form2->windowTitle(), PreviewCaption(Path(QStringLiteral("a.txt"))));
    QCOMPARE(Form2->RichEdit1->ShownText(), QStringLiteral("text of a"));
    QVERIFY(Form2->isVisible());

    // Closed, the preview does not read what the field names.
    Run(TCommand::Button);
    QVERIFY(!Form2->isVisible());
    Form1->Edit2->setText(Path(QStringLiteral("b.txt")));
    QCOMPARE(Form2->RichEdit1->ShownText(), QStringLiteral("text of a"));
    Run(TCommand::Button); // opens what the field names now
    QCOMPARE(Form2->windowTitle(), PreviewCaption(Path(QStringLiteral("b.txt"))));
    QCOMPARE(Form2->RichEdit1->ShownText(), QStringLiteral("text of b"));
}

void TestPreview::reopeningReloadsFromDisk() {
    Open(QStringLiteral("a.txt"), "before");
    Run(TCommand::CloseBox);
    WriteFile(Path(QStringLiteral("a.txt")), "after");
    Run(TCommand::Button);
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->RichEdit1->ShownText(), QStringLiteral("after"));
}

void TestPreview::firstScreenIsTheDecodedStart_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QString novel = Novel(3000);
    QTest::newRow("GB18030") << EncodeText(novel, TSourceEncoding::Gb18030);
    QTest::newRow("UTF-8") << EncodeText(novel, TSourceEncoding::Utf8);
    // Valid UTF-8 for more than the MiB that tells the encoding, then not.
    QTest::newRow("UTF-8 start, bytes that are not UTF-8 after the first MiB")
        << QByteArray(EncodingSampleSize + 10, 'a') + "\xD5\xFD";
}

void TestPreview::firstScreenIsTheDecodedStart() {
    QFETCH(QByteArray, bytes);
    Open(QStringLiteral("a.txt"), bytes);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    const QString shown = Form2->RichEdit1->ShownText();
    QVERIFY(Form2->RichEdit1->ShownRows().size() > 10); // the screen is full
    QCOMPARE(shown, Shown(bytes).left(shown.size()));
}

void TestPreview::ctrlEndShowsTheDecodedEnd_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QString novel = Novel(2000);
    QTest::newRow("GB18030, a line end last") << EncodeText(novel, TSourceEncoding::Gb18030);
    QTest::newRow("UTF-8, no line end last")
        << EncodeText(novel + QStringLiteral("最后一行"), TSourceEncoding::Utf8);
    QTest::newRow("GB18030, a long line last")
        << EncodeText(novel + Hanzi(40000), TSourceEncoding::Gb18030);
    QTest::newRow("empty lines last") << QByteArray("a\r\n\r\n\r\n");
    QTest::newRow("shorter than a screen") << QByteArray("one\r\ntwo");
    QTest::newRow("empty") << QByteArray();
}

void TestPreview::ctrlEndShowsTheDecodedEnd() {
    QFETCH(QByteArray, bytes);
    Open(QStringLiteral("a.txt"), bytes);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    TPreviewView* view = Form2->RichEdit1;
    const QString text = Shown(bytes);

    Press(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->CaretOffset(), bytes.size());
    const QString end = view->ShownText();
    QCOMPARE(text.right(end.size()), end);
    QVERIFY(end.size() >= qMin<qsizetype>(text.size(), 300)); // a full screen, not a last row
    QCOMPARE(view->ShownRows().back().End, bytes.size());

    Press(Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view->CaretOffset(), 0);
    const QString start = view->ShownText();
    QCOMPARE(start, text.left(start.size()));
}

void TestPreview::pagingShowsTheWholeTextInOrder_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fromTheEnd"); // Ctrl+End first, then up
    QTest::newRow("short lines") << EncodeText(Novel(500), TSourceEncoding::Utf8) << false;
    QTest::newRow("a line of letters many screens long")
        << (QStringLiteral("start\r\n") + Letters(70000) + QStringLiteral("\r\nend\r\n")).toLatin1()
        << false;
    // Three bytes a character: characters lie across the ends of the runs read.
    QTest::newRow("a UTF-8 line of Chinese")
        << EncodeText(QStringLiteral("x") + Hanzi(30000) + QStringLiteral("\n尾"),
                      TSourceEncoding::Utf8)
        << false;
    QTest::newRow("a GB18030 line of Chinese after one byte")
        << EncodeText(QStringLiteral("x") + Hanzi(40000) + QStringLiteral("\r\n") + Novel(50),
                      TSourceEncoding::Gb18030)
        << false;
    // Four bytes that look like a character beyond the last one, and single
    // bytes that start none, in a line many screens long.
    QByteArray broken = EncodeText(Hanzi(20000), TSourceEncoding::Gb18030);
    for (qsizetype at = 1000; at < broken.size(); at += 3001)
        broken.insert(at - at % 2, at % 3 == 0 ? QByteArray("\xFE\x39\xFE\x39") : "\x80\xFF");
    QTest::newRow("GB18030 with bytes that are no character") << broken + "\r\nend" << false;
    QTest::newRow("a long line of words")
        << EncodeText(QStringLiteral("word ").repeated(8000), TSourceEncoding::Utf8) << false;
    QTest::newRow("empty lines, CR LF, LF and lone CR")
        << QByteArray("\r\n\r\n\ra\r\rb\n\n").repeated(100) << false;
    QTest::newRow("a line of letters, from the end")
        << (Letters(70000) + QStringLiteral("\r\nend\r\n")).toLatin1() << true;
    QTest::newRow("a GB18030 line of Chinese after one byte, from the end")
        << EncodeText(Novel(50) + QStringLiteral("x") + Hanzi(40000), TSourceEncoding::Gb18030)
        << true;
}

void TestPreview::pagingShowsTheWholeTextInOrder() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fromTheEnd);
    Open(QStringLiteral("a.txt"), bytes);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    TPreviewView* view = Form2->RichEdit1;
    const QString text = Shown(bytes);
    const qreal width = view->viewport()->width();
    const qreal widest = 2 * QFontMetricsF(view->font()).horizontalAdvance(u'中');

    // A page at a time to the end and back to the start, or the other way
    // round; a row seen again is the same row.
    QMap<qint64, TPreviewView::TShownRow> seen;
    const auto see = [&] {
        for (const TPreviewView::TShownRow& row : view->ShownRows()) {
            const auto known = seen.constFind(row.Begin);
            if (known == seen.cend())
                seen.insert(row.Begin, row);
            else
                QCOMPARE(row.End, known->End);
        }
    };
    const auto page = [&](Qt::Key key, qint64 until) {
        for (int i = 0; i < 10000 && view->CaretOffset() != until; ++i) {
            Press(key);
            see();
        }
        QCOMPARE(view->CaretOffset(), until);
    };
    see();
    if (fromTheEnd) {
        Press(Qt::Key_End, Qt::ControlModifier);
        see();
    } else {
        page(Qt::Key_PageDown, bytes.size());
    }
    page(Qt::Key_PageUp, 0);
    const QString start = view->ShownText();
    QCOMPARE(start, text.left(start.size()));
    if (fromTheEnd)
        page(Qt::Key_PageDown, bytes.size());

    // The rows seen, in order, are the text.
    QString joined;
    qint64 expectedBegin = 0;
    bool lineEnded = false;
    for (const TPreviewView::TShownRow& row : std::as_const(seen)) {
        // After a line's end come one or two bytes of line end.
        if (lineEnded)
            QVERIFY(row.Begin > expectedBegin && row.Begin <= expectedBegin + 2);
        else
            QCOMPARE(row.Begin, expectedBegin);
        if (lineEnded)
            joined += u'\n';
        joined += row.Text;
        QVERIFY(row.Width <= width);
        // A row that is not its line's last is broken only at the width.
        if (!row.EndsLine && !row.Text.contains(u' '))
            QVERIFY2(row.Width > width - 8 - widest, qPrintable(row.Text));
        expectedBegin = row.End;
        lineEnded = row.EndsLine;
    }
    QCOMPARE(joined, text);
}

// A file over 4 GiB (sparse: it costs nothing) with lines only near its
// end: a drag of the scroll bar close to the bottom shows the lines at the
// byte the thumb stands for, past any offset that 32 bits hold.
void TestPreview::scrollBarDragReachesLinesPastFourGiB() {
    constexpr qint64 Size = qint64{5} << 30;
    constexpr qint64 LineBytes = 32;
    constexpr qint64 TailLines = 64 * 1024; // 2 MiB of lines at the end
    constexpr qint64 TailStart = Size - TailLines * LineBytes;
    const auto lineAt = [](qint64 offset) {
        // Each line tells where it begins.
        return QStringLiteral("line at byte %1").arg(offset, 16, 10, QLatin1Char('0'));
    };
    QByteArray tail;
    for (qint64 line = 0; line < TailLines; ++line) {
        QByteArray text = lineAt(TailStart + line * LineBytes).toLatin1();
        text.append(QByteArray(LineBytes - 1 - text.size(), '.')).append('\n');
        tail += text;
    }
    const QString path = Path(QStringLiteral("big.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(TailStart)); // a hole of zeros, never written
        QVERIFY(file.seek(TailStart));
        QCOMPARE(file.write(tail), tail.size());
    }
    QCOMPARE(QFileInfo(path).size(), Size);
    Form1->Edit2->setText(path);
    Run(TCommand::Button);
    QVERIFY(Form2->isVisible());
    TPreviewView* view = Form2->RichEdit1;
    QScrollBar* bar = view->verticalScrollBar();
    QCOMPARE(bar->maximum(), TPreviewView::ScrollSteps);

    // Thumb positions a little above the bottom: each a few KiB apart.
    for (const int stepsAbove : {300, 100, 1}) {
        const int position = bar->maximum() - stepsAbove;
        const qint64 byte =
            static_cast<qint64>(static_cast<double>(position) / TPreviewView::ScrollSteps * Size);
        QVERIFY(byte > TailStart);
        bar->setSliderDown(true);
        bar->setSliderPosition(position);
        bar->setSliderDown(false);
        const qint64 top = view->TopOffset();
        QVERIFY2(top <= byte && top > byte - LineBytes,
                 qPrintable(QStringLiteral("thumb at %1 of %2: byte %3, top %4")
                                .arg(position)
                                .arg(bar->maximum())
                                .arg(byte)
                                .arg(top)));
        QVERIFY2(view->ShownText().startsWith(lineAt(top)), qPrintable(view->ShownText().left(80)));
        QCOMPARE(bar->value(), position);
    }
}

void TestPreview::fourMegabyteLineIsOneParagraph() {
    const QString line = Hanzi(2 * 1024 * 1024); // 4 MiB in GB18030
    const QByteArray bytes = EncodeText(
        QStringLiteral("前言\r\n") + line + QStringLiteral("\r\n完"), TSourceEncoding::Gb18030);
    Open(QStringLiteral("a.txt"), bytes);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    TPreviewView* view = Form2->RichEdit1;
    const qreal width = view->viewport()->width();
    const qreal widest = 2 * QFontMetricsF(view->font()).horizontalAdvance(u'中');
    const auto verifyRowsOfTheLine = [&](qsizetype first, qsizetype last) {
        const QList<TPreviewView::TShownRow> rows = view->ShownRows();
        for (qsizetype i = first; i < rows.size() - last; ++i) {
            QVERIFY(!rows[i].EndsLine);
            QVERIFY(rows[i].Width > width - 8 - widest && rows[i].Width <= width);
        }
    };

    QCOMPARE(view->ShownRows().first().Text, QStringLiteral("前言"));
    verifyRowsOfTheLine(1, 1); // the screen's last row may be cut by the window's bottom
    QCOMPARE(view->ShownText(), QStringLiteral("前言\n") + line.left(view->ShownText().size() - 3));

    // Its end, with the line after it.
    Press(Qt::Key_End, Qt::ControlModifier);
    const QList<TPreviewView::TShownRow> rows = view->ShownRows();
    QCOMPARE(rows.back().Text, QStringLiteral("完"));
    QVERIFY(rows[rows.size() - 2].EndsLine);
    verifyRowsOfTheLine(1, 2); // the first row of a screen inside a line may start anywhere
    const QString end = view->ShownText();
    QVERIFY(line.endsWith(end.chopped(2)));

    // Up a few pages and down again: the same rows, each wrapped at the width,
    // and each page shares a row with the page before.
    QMap<qint64, qint64> rowEnds;
    for (const Qt::Key key : {Qt::Key_PageUp, Qt::Key_PageDown}) {
        for (int i = 0; i < 3; ++i) {
            QSet<qint64> before;
            for (const TPreviewView::TShownRow& row : view->ShownRows())
                before.insert(row.Begin);
            Press(key);
            bool shared = false;
            for (const TPreviewView::TShownRow& row : view->ShownRows()) {
                QCOMPARE(rowEnds.value(row.Begin, row.End), row.End);
                rowEnds.insert(row.Begin, row.End);
                shared = shared || before.contains(row.Begin);
            }
            QVERIFY(shared);
            verifyRowsOfTheLine(0, 2);
        }
    }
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
    const QList<TPreviewView::TShownRow> rows = Form2->RichEdit1->ShownRows();
    QVERIFY(rows.size() > 1);
    for (const TPreviewView::TShownRow& row : rows) {
        QVERIFY(row.Width <= Form2->RichEdit1->viewport()->width());
        if (atSpaces && !row.EndsLine)
            QVERIFY(row.Text.endsWith(u' '));
    }
}

void TestPreview::keysMoveTheCaretButChangeNothing() {
    QByteArray lines;
    for (int i = 1; i <= 300; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    Open(QStringLiteral("a.txt"), lines);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    TPreviewView* view = Form2->RichEdit1;
    struct TStep {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        qint64 Caret;
    };
    const TStep steps[] = {
        {Qt::Key_Right, Qt::NoModifier, 1},
        {Qt::Key_Down, Qt::NoModifier, 9},
        {Qt::Key_End, Qt::NoModifier, 14},
        {Qt::Key_Right, Qt::NoModifier, 16},
        {Qt::Key_Left, Qt::NoModifier, 14},
        {Qt::Key_Home, Qt::NoModifier, 8},
        {Qt::Key_Left, Qt::NoModifier, 6},
        {Qt::Key_Up, Qt::NoModifier, 6}, // no row above
        {Qt::Key_Left, Qt::NoModifier, 5},
        {Qt::Key_End, Qt::ControlModifier, lines.size()},
        {Qt::Key_Right, Qt::NoModifier, lines.size()},
        {Qt::Key_Home, Qt::ControlModifier, 0},
    };
    for (const TStep& step : steps) {
        Press(step.Key, step.Modifiers);
        QCOMPARE(view->CaretOffset(), step.Caret);
    }

    // Paging moves the caret and the text under it.
    Press(Qt::Key_PageDown);
    QVERIFY(view->CaretOffset() > 0);
    QVERIFY(view->ShownRows().first().Begin > 0);
    QVERIFY(view->ShownRows().first().Begin <= view->CaretOffset());

    // Nothing a user types changes the text, here or in the file.
    Press(Qt::Key_Home, Qt::ControlModifier);
    const QString before = view->ShownText();
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClicks(view, QStringLiteral("xyz"));
    for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab})
        Press(key);
    Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(view->ShownText(), before);
    QFile file(Path(QStringLiteral("a.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), lines);

    // Shift extends a selection from the caret; Ctrl+C copies it.
    for (int i = 0; i < 3; ++i)
        Press(Qt::Key_Right, Qt::ShiftModifier);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line 1\nlin"));
}

void TestPreview::wheelScrollsWithoutMovingTheCaret() {
    QByteArray lines;
    for (int i = 1; i <= 500; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    Open(QStringLiteral("a.txt"), lines);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    TPreviewView* view = Form2->RichEdit1;
    QVERIFY(!view->horizontalScrollBar()->isVisible());

    Wheel(-2); // towards the user: down the text
    const QString lineOfTheTopRow =
        QStringLiteral("line %1").arg(1 + 2 * QApplication::wheelScrollLines());
    QCOMPARE(view->ShownRows().first().Text, lineOfTheTopRow);
    QCOMPARE(view->CaretOffset(), 0);
    Wheel(5); // beyond the start
    QCOMPARE(view->ShownRows().first().Text, QStringLiteral("line 1"));
    Wheel(-1000); // beyond the end: the last line at the bottom
    QCOMPARE(view->ShownRows().back().Begin, lines.size());
    QVERIFY(view->ShownRows().size() > 10);
}

void TestPreview::selectionAcrossScreensCopiesTheBytesBetweenItsEnds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("GB18030") << EncodeText(Novel(1000), TSourceEncoding::Gb18030);
    QTest::newRow("UTF-8") << EncodeText(Novel(1000), TSourceEncoding::Utf8);
    QTest::newRow("a long GB18030 line")
        << EncodeText(Hanzi(100000) + QStringLiteral("\r\n尾"), TSourceEncoding::Gb18030);
}

void TestPreview::selectionAcrossScreensCopiesTheBytesBetweenItsEnds() {
    QFETCH(QByteArray, bytes);
    Open(QStringLiteral("a.txt"), bytes);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    TPreviewView* view = Form2->RichEdit1;
    const TSourceEncoding encoding = EncodingOf(bytes);
    const auto between = [&](qint64 a, qint64 b) {
        return Decoded(bytes.mid(qMin(a, b), qAbs(b - a)), encoding);
    };

    // By the mouse: a click, the wheel, a click with Shift on a later screen.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, PointInRow(5, 100));
    const qint64 anchor = view->AnchorOffset();
    QVERIFY(anchor > 0);
    Wheel(-30);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, PointInRow(3, 40));
    QCOMPARE(view->AnchorOffset(), anchor);
    QVERIFY(view->CaretOffset() > view->ShownRows().first().Begin);
    Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), between(anchor, view->CaretOffset()));

    // By the keys, over more screens.
    for (int i = 0; i < 4; ++i)
        Press(Qt::Key_PageDown, Qt::ShiftModifier);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(view->AnchorOffset(), anchor);
    QCOMPARE(QGuiApplication::clipboard()->text(), between(anchor, view->CaretOffset()));

    // Backwards, from the end to before the anchor.
    Press(Qt::Key_End, Qt::ControlModifier);
    Press(Qt::Key_PageUp, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), between(view->CaretOffset(), bytes.size()));

    QCOMPARE(CopyAll(), Decoded(bytes));
}

void TestPreview::largeSelectionIsCutWithABox() {
    // Lines of 99 letters and CR LF, a little more than the limit.
    const QByteArray line = QByteArray(99, 'x') + "\r\n";
    const qint64 lines = TPreviewView::CopyLimitBytes / line.size() + 100;
    {
        QFile file(Path(QStringLiteral("big.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray chunk = line.repeated(10000);
        for (qint64 i = 0; i < lines; i += 10000)
            QCOMPARE(file.write(chunk), chunk.size());
    }
    Form1->Edit2->setText(Path(QStringLiteral("big.txt")));
    Run(TCommand::Button);
    BoxRecorder boxes;
    const QString copied = CopyAll();
    const TMessageBox cutBox{QStringLiteral("选中的文字超过 64 MB，只复制了前 64 MB。"),
                             QStringLiteral("复制"), TMessageButtons::Ok};
    QCOMPARE(boxes.Boxes(), OwnedBy(Form2, QList{cutBox}));
    // The limit's bytes, each CR LF now one LF.
    const qint64 whole = TPreviewView::CopyLimitBytes / line.size();
    const qint64 rest = TPreviewView::CopyLimitBytes % line.size();
    QCOMPARE(copied.size(), whole * 100 + qMin<qint64>(rest, 100));
    QVERIFY(copied.startsWith(QString(99, u'x') + u'\n'));

    // From an anchor past the start, the limit counts from the selection's start.
    const qint64 begin = 2 * line.size() + 7;
    Form2->RichEdit1->SelectRange(begin, lines * line.size());
    BoxRecorder againBoxes;
    Form2->RichEdit1->Copy();
    QCOMPARE(againBoxes.Boxes(), OwnedBy(Form2, QList{cutBox}));
    QFile file(Path(QStringLiteral("big.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly) && file.seek(begin));
    const QByteArray limit = file.read(TPreviewView::CopyLimitBytes);
    QVERIFY(!limit.endsWith('\r')); // no CR LF cut in two by the limit
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString::fromLatin1(QByteArray(limit).replace("\r\n", "\n")));
}

void TestPreview::copyGivesTheBytesNotTheirPictures() {
    // A lone CR, a NUL and a 0x1A show as pictures, but are copied as they are.
    const QByteArray bytes("a\rb\r\nc\0d\x1A", 9);
    Open(QStringLiteral("a.txt"), bytes);
    QCOMPARE(Form2->RichEdit1->ShownText(), QStringLiteral("a\u240Db\nc\u2400d\u241A"));
    QCOMPARE(CopyAll(), QString::fromLatin1("a\rb\nc\0d\x1A", 8));
}

void TestPreview::fileThatChangesWhileShown_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray novel = EncodeText(Novel(3000), TSourceEncoding::Gb18030);
    const qsizetype lineStart = novel.indexOf('\n', novel.size() / 2) + 1;
    // Just past a lead byte: the cut leaves half a character.
    qsizetype halfCharacter = lineStart;
    while (static_cast<unsigned char>(novel[halfCharacter]) < 0x80)
        ++halfCharacter;
    ++halfCharacter;
    QTest::newRow("shrinks to nothing") << novel << QByteArray();
    QTest::newRow("shrinks to half") << novel << novel.left(lineStart);
    QTest::newRow("shrinks inside a character") << novel << novel.left(halfCharacter);
    QTest::newRow("grows") << novel << novel + novel;
}

void TestPreview::fileThatChangesWhileShown() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    Open(QStringLiteral("a.txt"), before);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    TPreviewView* view = Form2->RichEdit1;
    Press(Qt::Key_End, Qt::ControlModifier);
    // Rewritten in place: the view reads the same file on.
    WriteFile(Path(QStringLiteral("a.txt")), after);
    const QString text = Decoded(after, TSourceEncoding::Gb18030);

    Press(Qt::Key_Up);
    QVERIFY(text.contains(view->ShownText()));
    QVERIFY(view->CaretOffset() <= after.size());
    view->viewport()->grab(); // paints what it shows
    Wheel(-3);
    Press(Qt::Key_PageDown);
    Press(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->CaretOffset(), after.size());
    QVERIFY(text.endsWith(view->ShownText()));
    Press(Qt::Key_PageUp);
    QVERIFY(text.contains(view->ShownText()));
    Press(Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view->ShownText(), text.left(view->ShownText().size()));
    QGuiApplication::clipboard()->clear();
    QCOMPARE(CopyAll(), text);
}

void TestPreview::fileChangeIsNoticedWithoutAKey_data() {
    QTest::addColumn<QByteArray>("after"); // the file's bytes afterwards
    QTest::addColumn<bool>("vanishes");    // its name is taken away instead
    QTest::addColumn<QString>("notice");
    const QByteArray before = "first line\nsecond line\n";
    QTest::newRow("shrinks") << QByteArray("first line\n") << false
                             << QStringLiteral("文件在预览时变短了，这里显示的是它现在的内容。");
    QTest::newRow("grows") << before + "third line\n"
                           << false
                           << QStringLiteral("文件在预览时变长了，这里显示的是它现在的内容。");
    QTest::newRow("vanishes") << before << true
                              << QStringLiteral("文件已被删除或移走，这里显示的是它留下的内容。");
}

// No key, no scroll, no wheel: the preview notices the change on its own.
void TestPreview::fileChangeIsNoticedWithoutAKey() {
    QFETCH(QByteArray, after);
    QFETCH(bool, vanishes);
    QFETCH(QString, notice);
    Open(QStringLiteral("a.txt"), "first line\nsecond line\n");
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QCOMPARE(Form2->StatusBar1->currentMessage(), QString());
    if (vanishes)
        QVERIFY(QFile::rename(Path(QStringLiteral("a.txt")), Path(QStringLiteral("gone.txt"))));
    else
        WriteFile(Path(QStringLiteral("a.txt")), after);
    QTRY_COMPARE_WITH_TIMEOUT(Form2->StatusBar1->currentMessage(), notice, 10000);
    QCOMPARE(Form2->RichEdit1->ShownText(), Shown(after));
}

TARNU_WINDOW_TEST_MAIN(TestPreview)

#include "tst_Preview.moc"
