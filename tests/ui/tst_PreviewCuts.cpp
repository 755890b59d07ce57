// Where the pieces will begin, in the preview: the marks on the lines shown
// under each way of dividing, and the list of the pieces that a scan in the
// background fills, follows to a new choice and keeps through a file that
// changes.

#include "app/Startup.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "tests/support/WorkerReads.h"
#include "ui/main/Unit1.h"
#include "ui/preview/Unit2.h"
#include "ui/text/TextBytes.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

using tarnu::TPieceWay;

Q_DECLARE_METATYPE(TPieceWay)

namespace {

// A novel in parts: a volume heading followed by its first chapter, prose
// that begins with 第, and a chapter every fifth line after.
QString Novel(int chapters) {
    QString text = QStringLiteral("序言\r\n这是一部小说。\r\n");
    for (int chapter = 1; chapter <= chapters; ++chapter) {
        if (chapter % 100 == 1)
            text += QStringLiteral("第%1卷 风起\r\n").arg(chapter / 100 + 1);
        text += QStringLiteral("第%1章 标题\r\n").arg(chapter);
        text += QStringLiteral("第二天早上，他出门了。\r\n");
        text += QStringLiteral("  他说“引号”……——天地玄黄。\r\n\r\n");
    }
    return text;
}

// The texts of the rows shown that are marked as beginning a piece.
QStringList MarkedRows() {
    QStringList marked;
    for (const TPreviewView::TShownRow& row : Form2->RichEdit1->ShownRows())
        if (row.BeginsPiece)
            marked.append(row.Text);
    return marked;
}

bool WaitForList() {
    return QTest::qWaitFor([] { return !Form2->Panel1->IsListing(); }, 20000);
}

} // namespace

class TestPreviewCuts : public TFolderWindowTest {
    Q_OBJECT

private slots:
    void marksUnderEachWay_data();
    void marksUnderEachWay();
    void chapterMarksLookBackBeforeTheTop_data();
    void chapterMarksLookBackBeforeTheTop();
    void marksFollowTheMarkerField();
    void marksLearnTheBook_data();
    void marksLearnTheBook();
    void listFillsAndCounts();
    void clickOnAnEntryShowsItsLine();
    void newChoiceRestartsTheList();
    void ctrlLClosesTheListAndStopsIt();
    void listFillsAgainWhenThePreviewOpensAgain_data();
    void listFillsAgainWhenThePreviewOpensAgain();
    void newChoiceDoesNotWaitForTheScanItReplaces();
    void invalidPatternSaysWhy();
    void emptyFieldListsNothing_data();
    void emptyFieldListsNothing();
    void fileChangedWhileListed_data();
    void fileChangedWhileListed();

private:
    void Open(const QByteArray& bytes);
    // A test that failed may have left reads held or failing.
    void WindowsDestroyed() override {
        WorkerReads::Forget();
        TFolderWindowTest::WindowsDestroyed();
    }
};

void TestPreviewCuts::Open(const QByteArray& bytes) {
    WriteFile(Path(QStringLiteral("a.txt")), bytes);
    Form1->Edit2->setText(Path(QStringLiteral("a.txt")));
    Form1->BitBtn4Click();
    QVERIFY(Form2->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    Form2->resize(900, 700);
    // The search for the text's end reads the file on a worker too: done
    // first, so that the reads a test holds are its scans' alone.
    QTRY_VERIFY(!Form2->RichEdit1->IsLookingForEndOfText());
}

void TestPreviewCuts::marksUnderEachWay_data() {
    QTest::addColumn<TSourceEncoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TPieceWay>("way");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("marked");
    const QString lines = QStringLiteral("前言\n### 一\n正文 ###\n###二\n第三章\n第三天，晴。\n");
    const QString novel =
        QStringLiteral("序言\r\n天地。\r\n第一卷 风起\r\n第一章 开始\r\n"
                       "第一天，他走了。\r\n天地。\r\n\r\n第二章 再来\r\n天地。\r\n");
    for (const TSourceEncoding encoding : {TSourceEncoding::Utf8, TSourceEncoding::Gb18030}) {
        const char* const name = encoding == TSourceEncoding::Utf8 ? "UTF-8" : "GB18030";
        QTest::addRow("%s, marker", name)
            << encoding << lines << TPieceWay::Marker << QStringLiteral("###")
            << QStringList{QStringLiteral("### 一"), QStringLiteral("###二")};
        QTest::addRow("%s, Chinese marker", name)
            << encoding << lines << TPieceWay::Marker << QStringLiteral("第三")
            << QStringList{QStringLiteral("第三章"), QStringLiteral("第三天，晴。")};
        // A volume heading and its first chapter begin one piece; prose that
        // begins with 第 is no heading.
        QTest::addRow("%s, chapters", name)
            << encoding << novel << TPieceWay::Chapters << QString()
            << QStringList{QStringLiteral("序言"), QStringLiteral("第一卷 风起"),
                           QStringLiteral("第二章 再来")};
        QTest::addRow("%s, pattern", name)
            << encoding << novel << TPieceWay::Pattern << QStringLiteral("^第.[章天]")
            << QStringList{QStringLiteral("第一章 开始"), QStringLiteral("第一天，他走了。"),
                           QStringLiteral("第二章 再来")};
        // The text ends at the first 0x1A: no piece holds a line after it.
        QTest::addRow("%s, marker lines after the text's end", name)
            << encoding << QStringLiteral("前言\n### 一\n完\x1A\n### 二\n###三\n")
            << TPieceWay::Marker << QStringLiteral("###") << QStringList{QStringLiteral("### 一")};
        QTest::addRow("%s, chapters after the text's end", name)
            << encoding << QStringLiteral("序言\r\n天地。\r\n第一章\r\n正文。\x1A\r\n第二章\r\n")
            << TPieceWay::Chapters << QString()
            << QStringList{QStringLiteral("序言"), QStringLiteral("第一章")};
        // A line's text ends at a 0x1A in it, as at a NUL: the pattern sees "第三章".
        QTest::addRow("%s, pattern on a line the text's end cuts", name)
            << encoding << QStringLiteral("前言\n第三章\x1A后\n") << TPieceWay::Pattern
            << QStringLiteral("^第三章$") << QStringList{QStringLiteral("第三章\u241A后")};
    }
    QTest::newRow("invalid pattern") << TSourceEncoding::Gb18030 << novel << TPieceWay::Pattern
                                     << QStringLiteral("^第(") << QStringList{};
    QTest::newRow("empty marker") << TSourceEncoding::Utf8 << lines << TPieceWay::Marker
                                  << QString() << QStringList{};
    QTest::newRow("empty pattern")
        << TSourceEncoding::Utf8 << lines << TPieceWay::Pattern << QString() << QStringList{};
}

void TestPreviewCuts::marksUnderEachWay() {
    QFETCH(TSourceEncoding, encoding);
    QFETCH(QString, text);
    QFETCH(TPieceWay, way);
    QFETCH(QString, field);
    QFETCH(QStringList, marked);
    Open(EncodeText(text, encoding));
    Form2->SetDivisionChoice({.Way = way, .Text = field});
    // A pattern's marks come from the background.
    QTRY_COMPARE(MarkedRows(), marked);
    QTRY_VERIFY(!Form2->RichEdit1->IsWorkingOutMarks());
    // A mark is bold.
    for (const TPreviewView::TShownRow& row : Form2->RichEdit1->ShownRows())
        QCOMPARE(row.BeginsPiece, marked.contains(row.Text));
}

void TestPreviewCuts::chapterMarksLookBackBeforeTheTop_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("marked");
    QTest::newRow("after prose") << QStringLiteral("正文。\r\n") << true;
    QTest::newRow("right after a volume heading") << QStringLiteral("第二卷 风起\r\n") << false;
    QTest::newRow("after a volume heading and blank lines")
        << QStringLiteral("第二卷 风起\r\n\r\n\u3000\u3000\r\n") << false;
    QTest::newRow("after a heading far back, prose between")
        << QStringLiteral("第二卷 风起\r\n") + QStringLiteral("正文。\r\n").repeated(5000) << true;
}

// The first line shown is tested as it would be in the division, though the
// lines before it are not on screen.
void TestPreviewCuts::chapterMarksLookBackBeforeTheTop() {
    QFETCH(QString, before);
    QFETCH(bool, marked);
    const QByteArray head = EncodeText(Novel(50) + before, TSourceEncoding::Gb18030);
    Open(head +
         EncodeText(QStringLiteral("第九十九章 到了\r\n正文\r\n"), TSourceEncoding::Gb18030) +
         EncodeText(Novel(50), TSourceEncoding::Gb18030));
    Form2->SetDivisionChoice({.Way = TPieceWay::Chapters, .Text = {}});
    Form2->RichEdit1->ScrollTo(head.size());
    QCOMPARE(Form2->RichEdit1->TopOffset(), head.size());
    const QList<TPreviewView::TShownRow> rows = Form2->RichEdit1->ShownRows();
    QCOMPARE(rows.front().Text, QStringLiteral("第九十九章 到了"));
    QCOMPARE(rows.front().BeginsPiece, marked);
    // Shown from a row further up, the line is marked alike.
    Form2->RichEdit1->ScrollTo(head.size() - 30);
    QVERIFY(Form2->RichEdit1->TopOffset() < head.size());
    QCOMPARE(MarkedRows().contains(QStringLiteral("第九十九章 到了")), marked);
}

void TestPreviewCuts::marksFollowTheMarkerField() {
    // The preview starts with the main window's choice.
    QCOMPARE(Form2->RichEdit1->DivisionChoice(), Form1->DivisionChoice());
    Open(EncodeText(QStringLiteral("一\n\\E 二\n三\n第四\n"), TSourceEncoding::Gb18030));
    QCOMPARE(MarkedRows(), QStringList{QStringLiteral("\\E 二")});
    Form1->Edit1->setText(QStringLiteral("第"));
    QCOMPARE(MarkedRows(), QStringList{QStringLiteral("第四")});
    Form1->Edit1->setText(QStringLiteral("三"));
    QCOMPARE(MarkedRows(), QStringList{QStringLiteral("三")});
    Form1->Edit1->setText(QStringLiteral("第四"));
    QCOMPARE(MarkedRows(), QStringList{QStringLiteral("第四")});
}

void TestPreviewCuts::marksLearnTheBook_data() {
    QTest::addColumn<TSourceEncoding>("encoding");
    QTest::newRow("UTF-8") << TSourceEncoding::Utf8;
    QTest::newRow("GB18030") << TSourceEncoding::Gb18030;
}

// By chapters, the marks first follow the rule alone, and say so; once the
// book is learned in the background, they are the cuts of the division: the
// site's mark before each heading, a page that continues its chapter, a
// heading out of place.
void TestPreviewCuts::marksLearnTheBook() {
    QFETCH(TSourceEncoding, encoding);
    const QString book = QStringLiteral("西游记\n"
                                        "《》目录 第一回　灵根育孕源流出\n"
                                        "　　诗曰。\n"
                                        "《》目录 第二回　悟彻菩提真妙理\n"
                                        "　　话表。\n"
                                        "第二回（二）\n"
                                        "　　却说。\n"
                                        "《》目录 第三回　四海千山\n"
                                        "他想了想\n"
                                        "第一部手机是他送的？\n"
                                        "　　她没说。\n"
                                        "《》目录 第四回　官封弼马\n"
                                        "　　完。\n");
    WorkerReads::Watch(Path(QStringLiteral("a.txt")));
    WorkerReads::Hold();
    Open(EncodeText(book, encoding));
    Form2->SetDivisionChoice({.Way = TPieceWay::Chapters, .Text = {}});
    QVERIFY(Form2->Panel1->IsListing());
    QVERIFY(!Form2->Panel1->isVisible());
    QCOMPARE(MarkedRows(),
             (QStringList{QStringLiteral("第二回（二）"), QStringLiteral("第一部手机是他送的？")}));
    QVERIFY(!Form2->StatusBar1->currentMessage().isEmpty());

    WorkerReads::Release();
    QVERIFY(QTest::qWaitFor([] { return Form2->RichEdit1->CutsLearned(); }, 20000));
    const QStringList learned = {QStringLiteral("《》目录 第一回　灵根育孕源流出"),
                                 QStringLiteral("《》目录 第二回　悟彻菩提真妙理"),
                                 QStringLiteral("《》目录 第三回　四海千山"),
                                 QStringLiteral("《》目录 第四回　官封弼马")};
    QCOMPARE(MarkedRows(), learned);
    QVERIFY(Form2->StatusBar1->currentMessage().isEmpty());
    // The list of the pieces has the same cuts, after the title page: the
    // list the marks learned from, shown at once.
    Form2->ToggleCutList();
    QVERIFY(!Form2->Panel1->IsListing());
    QStringList listed;
    for (int row = 1; row < Form2->Panel1->EntryCount(); ++row)
        listed.append(Form2->Panel1->Entry(row).Text);
    QCOMPARE(listed, learned);
    WorkerReads::Forget();
}

void TestPreviewCuts::listFillsAndCounts() {
    const QString novel = Novel(3000);
    const QByteArray bytes = EncodeText(novel, TSourceEncoding::Gb18030);
    Open(bytes);
    Form2->SetDivisionChoice({.Way = TPieceWay::Chapters, .Text = {}});
    QSignalSpy listed(Form2->Panel1, &TCutListPanel::Listed);
    QTest::keyClick(Form2->RichEdit1, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(Form2->Panel1->isVisible());
    QVERIFY(listed.wait(20000));
    // Piece 1 from the first line, then one for each volume with its first
    // chapter, and one for each other chapter.
    QCOMPARE(Form2->Panel1->EntryCount(), 1 + 3000);
    QCOMPARE(Form2->Panel1->Label1->text(), QStringLiteral("将分割成3001个文件"));
    const QStringList lines = novel.split(QStringLiteral("\r\n"));
    for (const int row : {0, 1, 2, 100, 101, 3000}) {
        const TCutEntry& entry = Form2->Panel1->Entry(row);
        QCOMPARE(entry.Number, row + 1);
        QCOMPARE(entry.Text, lines[entry.FirstLine - 1]);
        // The offset is where that line starts in the bytes.
        const QByteArray lineBytes = EncodeText(entry.Text, TSourceEncoding::Gb18030);
        QCOMPARE(bytes.mid(entry.FirstLineOffset, lineBytes.size()), lineBytes);
        QVERIFY(entry.FirstLineOffset == 0 || bytes[entry.FirstLineOffset - 1] == '\n');
    }
    QCOMPARE(Form2->Panel1->Entry(1).Text, QStringLiteral("第1卷 风起"));
    QCOMPARE(Form2->Panel1->Entry(2).Text, QStringLiteral("第2章 标题"));
    QCOMPARE(Form2->Panel1->ListView1->model()->rowCount(), 3001);
}

void TestPreviewCuts::clickOnAnEntryShowsItsLine() {
    Open(EncodeText(Novel(2000), TSourceEncoding::Gb18030));
    Form2->SetDivisionChoice({.Way = TPieceWay::Chapters, .Text = {}});
    Form2->ToggleCutList();
    QVERIFY(WaitForList());
    QTreeView* list = Form2->Panel1->ListView1;
    const QModelIndex index = list->model()->index(500, 2);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    const TCutEntry& entry = Form2->Panel1->Entry(500);
    QCOMPARE(Form2->RichEdit1->TopOffset(), entry.FirstLineOffset);
    const QList<TPreviewView::TShownRow> rows = Form2->RichEdit1->ShownRows();
    QCOMPARE(rows.front().Text, entry.Text);
    QVERIFY(rows.front().BeginsPiece);
}

void TestPreviewCuts::newChoiceRestartsTheList() {
    // Long enough that the first scan is still going when the choice changes.
    QString text;
    for (int i = 0; i < 400000; ++i)
        text += i % 7 == 0 ? QStringLiteral("AA %1\n").arg(i) : QStringLiteral("BB %1\n").arg(i);
    Open(EncodeText(text, TSourceEncoding::Utf8));
    Form2->SetDivisionChoice({.Way = TPieceWay::Marker, .Text = QStringLiteral("AA")});
    Form2->ToggleCutList();
    Form2->SetDivisionChoice({.Way = TPieceWay::Marker, .Text = QStringLiteral("BB")});
    QVERIFY(WaitForList());
    // Only the pieces of the new choice, each once.
    QCOMPARE(Form2->Panel1->EntryCount(), 400000 - 400000 / 7);
    for (int row = 1; row < Form2->Panel1->EntryCount(); row += 997)
        QVERIFY2(Form2->Panel1->Entry(row).Text.startsWith(QStringLiteral("BB")),
                 qPrintable(Form2->Panel1->Entry(row).Text));
    QCOMPARE(Form2->Panel1->Label1->text(),
             QStringLiteral("将分割成%1个文件").arg(400000 - 400000 / 7));
}

void TestPreviewCuts::ctrlLClosesTheListAndStopsIt() {
    QString text;
    for (int i = 0; i < 400000; ++i)
        text += QStringLiteral("AA %1\n").arg(i);
    Open(EncodeText(text, TSourceEncoding::Utf8));
    Form2->SetDivisionChoice({.Way = TPieceWay::Marker, .Text = QStringLiteral("AA")});
    QTest::keyClick(Form2->RichEdit1, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(Form2->Panel1->isVisible());
    QTest::keyClick(Form2->RichEdit1, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!Form2->Panel1->isVisible());
    QVERIFY(!Form2->Panel1->IsListing());
    QCOMPARE(Form2->Panel1->EntryCount(), 0);
}

// The scan that lists the pieces is stuck where the window cannot see it (in
// a read here; in a long line or a slow pattern for a user): a keystroke in
// the marker field starts the new scan at once, and what the old one finds
// never arrives.
void TestPreviewCuts::listFillsAgainWhenThePreviewOpensAgain_data() {
    QTest::addColumn<bool>("byCloseBox"); // else by the preview command
    QTest::newRow("closed by its close box") << true;
    QTest::newRow("closed by the preview command") << false;
}

// The list left open is open again, and full, when the preview opens again:
// no Ctrl+L needed.
void TestPreviewCuts::listFillsAgainWhenThePreviewOpensAgain() {
    QFETCH(bool, byCloseBox);
    QString text;
    for (int i = 0; i < 30; ++i)
        text += i % 3 == 0 ? QStringLiteral("AA %1\n").arg(i) : QStringLiteral("BB %1\n").arg(i);
    Open(EncodeText(text, TSourceEncoding::Utf8));
    Form2->SetDivisionChoice({.Way = TPieceWay::Marker, .Text = QStringLiteral("AA")});
    Form2->ToggleCutList();
    QVERIFY(WaitForList());
    QCOMPARE(Form2->Panel1->EntryCount(), 1 + 9);

    if (byCloseBox)
        Form2->close();
    else
        Form1->BitBtn4Click();
    QVERIFY(!Form2->isVisible());
    Form1->BitBtn4Click();
    QVERIFY(Form2->isVisible());
    QVERIFY(Form2->Panel1->isVisible());
    QVERIFY(WaitForList());
    QCOMPARE(Form2->Panel1->EntryCount(), 1 + 9);
    QCOMPARE(Form2->Panel1->Entry(9).Text, QStringLiteral("AA 27"));
    QCOMPARE(Form2->Panel1->ListView1->model()->rowCount(), 1 + 9);
}

void TestPreviewCuts::newChoiceDoesNotWaitForTheScanItReplaces() {
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += i % 3 == 0 ? QStringLiteral("AA %1\n").arg(i) : QStringLiteral("BB %1\n").arg(i);
    Open(EncodeText(text, TSourceEncoding::Utf8));
    Form2->SetDivisionChoice({.Way = TPieceWay::Marker, .Text = QStringLiteral("AA")});
    WorkerReads::Watch(Path(QStringLiteral("a.txt")));
    WorkerReads::Hold();
    QSignalSpy listed(Form2->Panel1, &TCutListPanel::Listed);
    Form2->ToggleCutList();
    QTRY_COMPARE(WorkerReads::Waiting(), 1);
    Form2->SetDivisionChoice({.Way = TPieceWay::Marker, .Text = QStringLiteral("BB")});
    // Both scans wait in their reads: the window waited for neither.
    QTRY_COMPARE(WorkerReads::Waiting(), 2);
    QCOMPARE(WorkerReads::GaveUp(), 0);
    WorkerReads::Release();
    QVERIFY(WaitForList());
    QCOMPARE(WorkerReads::GaveUp(), 0);
    WorkerReads::Forget();
    // The first line, then every BB line.
    QCOMPARE(Form2->Panel1->EntryCount(), 1 + 2000);
    for (int row = 1; row < Form2->Panel1->EntryCount(); ++row)
        QVERIFY2(Form2->Panel1->Entry(row).Text.startsWith(QStringLiteral("BB")),
                 qPrintable(Form2->Panel1->Entry(row).Text));
    QTest::qWait(50); // time for a stale list to arrive, if one came
    QCOMPARE(listed.size(), 1);
    QCOMPARE(Form2->Panel1->EntryCount(), 1 + 2000);
}

void TestPreviewCuts::invalidPatternSaysWhy() {
    Open(EncodeText(Novel(20), TSourceEncoding::Gb18030));
    Form2->SetDivisionChoice({.Way = TPieceWay::Pattern, .Text = QStringLiteral("^第(")});
    Form2->ToggleCutList();
    QVERIFY(WaitForList());
    QCOMPARE(Form2->Panel1->EntryCount(), 0);
    // As the divide command's box says it: in Chinese, by characters.
    QCOMPARE(Form2->Panel1->Label1->text(),
             QStringLiteral("正则表达式有误，错在末尾：缺少右括号“)”！"));
    Form2->SetDivisionChoice({.Way = TPieceWay::Pattern, .Text = QStringLiteral("第[章")});
    QVERIFY(WaitForList());
    QCOMPARE(Form2->Panel1->Label1->text(),
             QStringLiteral("正则表达式有误，错在末尾：字符类缺少右方括号“]”！"));
    Form2->SetDivisionChoice({.Way = TPieceWay::Pattern, .Text = QStringLiteral("第+*章")});
    QVERIFY(WaitForList());
    QCOMPARE(Form2->Panel1->Label1->text(),
             QStringLiteral("正则表达式有误，错在第3个字符处：量词前面没有可以重复的内容！"));
    QCOMPARE(MarkedRows(), QStringList{});
    // Mended, it lists.
    Form2->SetDivisionChoice({.Way = TPieceWay::Pattern, .Text = QStringLiteral("^第(.)章")});
    QVERIFY(WaitForList());
    QCOMPARE(Form2->Panel1->EntryCount(), 1 + 9);
    QVERIFY(!MarkedRows().isEmpty());
}

void TestPreviewCuts::emptyFieldListsNothing_data() {
    QTest::addColumn<TPieceWay>("way");
    QTest::addColumn<QString>("filled"); // the field filled in: the list comes
    QTest::newRow("marker") << TPieceWay::Marker << QStringLiteral("第");
    QTest::newRow("pattern") << TPieceWay::Pattern << QStringLiteral("^第.+章");
}

// A division refuses an empty field: the list has nothing for it, and the
// file is not read for it.
void TestPreviewCuts::emptyFieldListsNothing() {
    QFETCH(TPieceWay, way);
    QFETCH(QString, filled);
    Open(EncodeText(Novel(20), TSourceEncoding::Gb18030));
    Form2->SetDivisionChoice({.Way = way, .Text = {}});
    Form2->ToggleCutList();
    QVERIFY(Form2->Panel1->isVisible());
    QVERIFY(!Form2->Panel1->IsListing());
    QCOMPARE(Form2->Panel1->EntryCount(), 0);
    QCOMPARE(Form2->Panel1->Label1->text(), QString());
    QCOMPARE(MarkedRows(), QStringList{});
    Form2->SetDivisionChoice({.Way = way, .Text = filled});
    QVERIFY(WaitForList());
    QVERIFY(Form2->Panel1->EntryCount() > 1);
    QVERIFY(!MarkedRows().isEmpty());
    // Emptied again, the list goes.
    Form2->SetDivisionChoice({.Way = way, .Text = {}});
    QVERIFY(!Form2->Panel1->IsListing());
    QCOMPARE(Form2->Panel1->EntryCount(), 0);
    QCOMPARE(MarkedRows(), QStringList{});
}

void TestPreviewCuts::fileChangedWhileListed_data() {
    QTest::addColumn<int>("change"); // 0: shrinks, 1: grows, 2: vanishes
    QTest::addColumn<QString>("notice");
    QTest::newRow("shrinks") << 0
                             << QStringLiteral("文件在列出时变了，列表可能与它现在的内容不符。");
    QTest::newRow("grows") << 1 << QStringLiteral("文件在列出时变了，列表可能与它现在的内容不符。");
    QTest::newRow("vanishes") << 2
                              << QStringLiteral(
                                     "文件在列出时被删除或移走，列表按它留下的内容列出。");
}

void TestPreviewCuts::fileChangedWhileListed() {
    QFETCH(int, change);
    QFETCH(QString, notice);
    const QByteArray bytes = EncodeText(Novel(20000), TSourceEncoding::Gb18030);
    Open(bytes);
    Form2->SetDivisionChoice({.Way = TPieceWay::Chapters, .Text = {}});
    Form2->ToggleCutList();
    // The change comes while the scan runs, or before it reads that far.
    const QString path = Path(QStringLiteral("a.txt"));
    if (change == 2) {
        QVERIFY(QFile::remove(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (change == 0)
            QVERIFY(file.resize(bytes.size() / 3));
        else
            QVERIFY(file.seek(bytes.size()) && file.write(bytes) == bytes.size());
    }
    QVERIFY(WaitForList());
    QVERIFY2(Form2->Panel1->Label1->text().endsWith(u'\n' + notice),
             qPrintable(Form2->Panel1->Label1->text()));
    QVERIFY(Form2->Panel1->EntryCount() > 0);
    // The view shows what is there now.
    Form2->RichEdit1->Refresh();
    QVERIFY(!Form2->RichEdit1->ShownRows().isEmpty());
}

TARNU_WINDOW_TEST_MAIN(TestPreviewCuts)
#include "tst_PreviewCuts.moc"
