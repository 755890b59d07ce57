// Where the pieces will begin, in the preview: the marks on the lines shown
// under each way of dividing, and the list of the pieces that a scan in the
// background fills, names as the division would, follows to a new choice or
// target and keeps through a file that changes.

#include "app/Startup.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "tests/support/WorkerReads.h"
#include "ui/main/Unit1.h"
#include "ui/preview/Unit2.h"
#include "ui/text/TextBytes.h"

#include <QAction>
#include <QDir>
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

// The names the list shows, in order, and the first lines beside them.
QStringList ListedNames() {
    QStringList names;
    const QAbstractItemModel* model = Form2->Panel1->ListView1->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data().toString());
    return names;
}

QStringList ListedFirstLines() {
    QStringList lines;
    const QAbstractItemModel* model = Form2->Panel1->ListView1->model();
    for (int row = 0; row < model->rowCount(); ++row)
        lines.append(model->index(row, 2).data().toString());
    return lines;
}

// Four pieces by the marker "AA", one title with a "/" a name cannot hold;
// the lines with CR LF take 8, 12, 3, 8, 3 and 8 bytes.
const QString MarkedBook = QStringLiteral("前言\nAA 一/二\nx\nAA 二\ny\nAA 三\n");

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
    void listShowsTheNamesOfTheDivision_data();
    void listShowsTheNamesOfTheDivision();
    void listStopsWhereTheDivisionWould_data();
    void listStopsWhereTheDivisionWould();
    void listFollowsTheTargetAndOptions();
    void marksLearnWhateverTheNames_data();
    void marksLearnWhateverTheNames();

private:
    // Writes the bytes to the file of that name in the test's folder and
    // shows it in the preview.
    void Open(const QByteArray& bytes, const QString& name = QStringLiteral("a.txt"));
    // A test that failed may have left reads held or failing.
    void WindowsDestroyed() override {
        WorkerReads::Forget();
        TFolderWindowTest::WindowsDestroyed();
    }
};

void TestPreviewCuts::Open(const QByteArray& bytes, const QString& name) {
    WriteFile(Path(name), bytes);
    Form1->Edit2->setText(Path(name));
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

void TestPreviewCuts::listShowsTheNamesOfTheDivision_data() {
    QTest::addColumn<bool>("numberBeforeExtension");
    QTest::addColumn<bool>("titles");
    QTest::addColumn<int>("group");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QStringList>("taken"); // names in the folder before
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("firstLines");
    const QStringList lines{QStringLiteral("前言"), QStringLiteral("AA 一/二"),
                            QStringLiteral("AA 二"), QStringLiteral("AA 三")};
    QTest::newRow("after the name") << false << false << 1 << qint64{0} << QStringList{}
                                    << QStringList{"a.txt1", "a.txt2", "a.txt3", "a.txt4"} << lines;
    QTest::newRow("before the extension")
        << true << false << 1 << qint64{0} << QStringList{}
        << QStringList{"a001.txt", "a002.txt", "a003.txt", "a004.txt"} << lines;
    // A name taken by a file, or by a folder, goes to the "@" name.
    QTest::newRow("@ names") << false << false << 1 << qint64{0} << QStringList{"a.txt2", "a.txt4/"}
                             << QStringList{"a.txt1", "a.txt2@", "a.txt3", "a.txt4@"} << lines;
    QTest::newRow("@ names before the extension")
        << true << false << 1 << qint64{0} << QStringList{"a001.txt"}
        << QStringList{"a001@.txt", "a002.txt", "a003.txt", "a004.txt"} << lines;
    QTest::newRow("titles") << false << true << 1 << qint64{0} << QStringList{}
                            << QStringList{QStringLiteral("a.txt1 前言"),
                                           QStringLiteral("a.txt2 AA 一_二"),
                                           QStringLiteral("a.txt3 AA 二"),
                                           QStringLiteral("a.txt4 AA 三")}
                            << lines;
    QTest::newRow("titles before the extension, one taken")
        << true << true << 1 << qint64{0} << QStringList{QStringLiteral("a003 AA 二.txt")}
        << QStringList{QStringLiteral("a001 前言.txt"), QStringLiteral("a002 AA 一_二.txt"),
                       QStringLiteral("a003 AA 二@.txt"), QStringLiteral("a004 AA 三.txt")}
        << lines;
    // Two of the marker's pieces to a file.
    QTest::newRow("groups") << false << false << 2 << qint64{0} << QStringList{}
                            << QStringList{"a.txt1", "a.txt2"} << QStringList{lines[0], lines[2]};
    QTest::newRow("groups with titles")
        << false << true << 3 << qint64{0} << QStringList{}
        << QStringList{QStringLiteral("a.txt1 前言"), QStringLiteral("a.txt2 AA 三")}
        << QStringList{lines[0], lines[3]};
    // At most 12 bytes: "x" no longer fits after "AA 一/二"; "y" still
    // fits after "AA 二".
    QTest::newRow("size limit") << false << false << 1 << qint64{12} << QStringList{}
                                << QStringList{"a.txt1", "a.txt2", "a.txt3", "a.txt4", "a.txt5"}
                                << QStringList{lines[0], lines[1], QStringLiteral("x"), lines[2],
                                               lines[3]};
    // A part goes by its piece's title, with its number.
    QTest::newRow("size limit with titles")
        << false << true << 1 << qint64{12} << QStringList{}
        << QStringList{QStringLiteral("a.txt1 前言"), QStringLiteral("a.txt2 AA 一_二"),
                       QStringLiteral("a.txt3 AA 一_二 (2)"), QStringLiteral("a.txt4 AA 二"),
                       QStringLiteral("a.txt5 AA 三")}
        << QStringList{lines[0], lines[1], QStringLiteral("x"), lines[2], lines[3]};
}

// The list is what the divide command would make of the target field and
// the options: the same pieces under the same names.
void TestPreviewCuts::listShowsTheNamesOfTheDivision() {
    QFETCH(bool, numberBeforeExtension);
    QFETCH(bool, titles);
    QFETCH(int, group);
    QFETCH(qint64, limit);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, names);
    QFETCH(QStringList, firstLines);
    QVERIFY(QDir(Folder()).mkdir(QStringLiteral("out")));
    for (const QString& name : taken) {
        const QString path = Path(QStringLiteral("out/") + name);
        if (name.endsWith(u'/'))
            QVERIFY(QDir().mkdir(path));
        else
            WriteFile(path, "taken\n");
    }
    Open(EncodeText(MarkedBook, TSourceEncoding::Utf8));
    Form2->SetDivisionChoice({.Way = TPieceWay::Marker, .Text = QStringLiteral("AA")});
    Form1->Edit3->setText(Path(QStringLiteral("out/a.txt")));
    Form1->N10->setChecked(numberBeforeExtension);
    Form1->SetDivisionOptions(
        {.TitleNames = titles, .GroupSize = group, .MaxPieceBytes = static_cast<quint64>(limit)});
    Form2->ToggleCutList();
    QVERIFY(WaitForList());
    QCOMPARE(ListedNames(), names);
    QCOMPARE(ListedFirstLines(), firstLines);
    QCOMPARE(Form2->Panel1->Label1->text(), QStringLiteral("将分割成%1个文件").arg(names.size()));
    // Nothing was written.
    QCOMPARE(QDir(Path(QStringLiteral("out"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList(taken).replaceInStrings(QStringLiteral("/"), QString()));
}

void TestPreviewCuts::listStopsWhereTheDivisionWould_data() {
    QTest::addColumn<QString>("source"); // in the test's folder
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("failedName"); // in the test's folder
    QTest::addColumn<QString>("reason");     // as the result box words it
    QTest::newRow("missing folder")
        << QStringLiteral("a.txt") << QStringLiteral("no/a.txt") << QStringList{} << QStringList{}
        << QStringLiteral("no/a.txt1") << QStringLiteral("（文件夹不存在）");
    // The numbered name and the "@" name both taken by folders.
    QTest::newRow("folder at the @ name")
        << QStringLiteral("a.txt") << QStringLiteral("a.txt") << QStringList{"a.txt3", "a.txt3@"}
        << QStringList{"a.txt1", "a.txt2"} << QStringLiteral("a.txt3@") << QString();
    // The numbered name taken, the "@" name is the source's: the division
    // leaves it alone, and stops there.
    QTest::newRow("the source") << QStringLiteral("b2@") << QStringLiteral("b") << QStringList{"b2"}
                                << QStringList{"b1"} << QStringLiteral("b2@") << QString();
}

// A dry run that stops at a name shows the pieces before it, and why it
// stopped, as the divide command's box says it.
void TestPreviewCuts::listStopsWhereTheDivisionWould() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, names);
    QFETCH(QString, failedName);
    QFETCH(QString, reason);
    for (const QString& folder : folders)
        QVERIFY(QDir(Folder()).mkdir(folder));
    Open(EncodeText(MarkedBook, TSourceEncoding::Utf8), source);
    Form2->SetDivisionChoice({.Way = TPieceWay::Marker, .Text = QStringLiteral("AA")});
    Form1->Edit3->setText(Path(target));
    Form2->ToggleCutList();
    QVERIFY(WaitForList());
    QCOMPARE(ListedNames(), names);
    const QString status = Form2->Panel1->Label1->text();
    const QString expected =
        QStringLiteral("将分割成%1个文件\n").arg(names.size()) +
        (failedName == source ? QStringLiteral("文件“%1”是源文件").arg(Path(failedName))
                              : QStringLiteral("无法写入文件“%1”%2").arg(Path(failedName), reason));
    QVERIFY2(status.startsWith(expected), qPrintable(status));
    QVERIFY2(status.endsWith(QStringLiteral("，分割会在此停止，列表也在此停止。")),
             qPrintable(status));
    // The marks do not learn from a list cut short.
    QCOMPARE(Form2->Panel1->ListedUpTo(), qint64{0});
}

// The list follows the target field, 序号放在扩展名前 and the options as
// they change, an empty field naming the pieces as the division does: by
// number alone, in the current folder.
void TestPreviewCuts::listFollowsTheTargetAndOptions() {
    Open(EncodeText(MarkedBook, TSourceEncoding::Utf8));
    Form2->SetDivisionChoice({.Way = TPieceWay::Marker, .Text = QStringLiteral("AA")});
    Form1->Edit3->setText(Path(QStringLiteral("a.txt")));
    Form2->ToggleCutList();
    QVERIFY(WaitForList());
    QCOMPARE(ListedNames(), (QStringList{"a.txt1", "a.txt2", "a.txt3", "a.txt4"}));
    Form1->Edit3->setText(Path(QStringLiteral("b.md")));
    QVERIFY(WaitForList());
    QCOMPARE(ListedNames(), (QStringList{"b.md1", "b.md2", "b.md3", "b.md4"}));
    Form1->N10->setChecked(true);
    QVERIFY(WaitForList());
    QCOMPARE(ListedNames(), (QStringList{"b001.md", "b002.md", "b003.md", "b004.md"}));
    Form1->SetDivisionOptions({.TitleNames = false, .GroupSize = 3, .MaxPieceBytes = 0});
    QVERIFY(WaitForList());
    QCOMPARE(ListedNames(), (QStringList{"b001.md", "b002.md"}));
    Form1->SetDivisionOptions({});
    Form1->N10->setChecked(false);
    Form1->Edit3->clear();
    QVERIFY(WaitForList());
    QCOMPARE(ListedNames(), (QStringList{"1", "2", "3", "4"}));
}

void TestPreviewCuts::marksLearnWhateverTheNames_data() {
    QTest::addColumn<QString>("target"); // in the test's folder
    QTest::addColumn<int>("group");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QStringList>("names"); // the list's, once opened
    QTest::newRow("missing folder")
        << QStringLiteral("no/a.txt") << 1 << qint64{0} << QStringList{};
    QTest::newRow("groups") << QStringLiteral("a.txt") << 2 << qint64{0}
                            << QStringList{"a.txt1", "a.txt2"};
    // Each heading (15 bytes with CR LF) fills a piece: its prose goes on.
    QTest::newRow("size limit") << QStringLiteral("a.txt") << 1 << qint64{16}
                                << QStringList{"a.txt1", "a.txt2", "a.txt3", "a.txt4",
                                               "a.txt5", "a.txt6", "a.txt7"};
}

// By chapters the marks show where the way begins pieces, learned from the
// book whatever the target and the options make of them: a name that cannot
// be created, groups and a size limit stop or move no mark. The list, once
// opened, is the division's all the same.
void TestPreviewCuts::marksLearnWhateverTheNames() {
    QFETCH(QString, target);
    QFETCH(int, group);
    QFETCH(qint64, limit);
    QFETCH(QStringList, names);
    const QString book =
        QStringLiteral("一本书\n第一章 甲\n文。\n第二章 乙\n文。\n第三章 丙\n文。\n");
    Open(EncodeText(book, TSourceEncoding::Utf8));
    Form1->Edit3->setText(Path(target));
    Form1->SetDivisionOptions(
        {.TitleNames = false, .GroupSize = group, .MaxPieceBytes = static_cast<quint64>(limit)});
    Form2->SetDivisionChoice({.Way = TPieceWay::Chapters, .Text = {}});
    QVERIFY(QTest::qWaitFor([] { return Form2->RichEdit1->CutsLearned(); }, 20000));
    QCOMPARE(MarkedRows(), (QStringList{QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"),
                                        QStringLiteral("第三章 丙")}));
    QTRY_VERIFY(Form2->StatusBar1->currentMessage().isEmpty());
    Form2->ToggleCutList();
    QVERIFY(WaitForList());
    QCOMPARE(ListedNames(), names);
}

TARNU_WINDOW_TEST_MAIN(TestPreviewCuts)
#include "tst_PreviewCuts.moc"
