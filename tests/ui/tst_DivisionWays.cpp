// The ways of dividing in the main window, the names of its pieces and the
// progress it shows: the menu items that choose them, the marker field under
// each, the refusals, and divisions that match the command line's piece for
// piece.

#include "app/Startup.h"
#include "tests/support/BoxRecorder.h"
#include "tests/support/DivisionBoxes.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/main/PieceNaming.h"
#include "ui/main/Unit1.h"
#include "ui/preview/Unit2.h"
#include "ui/text/DivisionProgress.h"
#include "ui/text/DivisionReport.h"
#include "ui/text/TextBytes.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <algorithm>

// Tests the ways of dividing that the main window offers: the radio items N7, N8 and N9 for
// marker, chapters and pattern, N10 for putting the piece number before the extension, and what
// Edit1 and the help line show for each. Most tests fill the source and target fields, call
// BitBtn1Click while a BoxRecorder is in place, wait for DivisionEnded, and compare the recorded
// message boxes. divisionIsTheCommandLines also runs TARNU_DIVIDE on the same source and requires
// the two output folders to be identical. PieceTarget, ExtensionStart, DivisionReportBox and
// DivisionProgressText are checked directly against table rows, without running a division.
Q_DECLARE_METATYPE(tarnu::TPieceWay)
Q_DECLARE_METATYPE(TMessageAnswer)
Q_DECLARE_METATYPE(tarnu::TDivisionProgress)
Q_DECLARE_METATYPE(std::optional<TSourceEncoding>)

namespace {

// Every refused pattern is reported with the same caption and a single Ok button; only the text
// differs.
TMessageBox BadPatternBox(const QString& text) {
    return {text, QStringLiteral("正则表达式无效！"), TMessageButtons::Ok};
}

// Pattern breaks out of the switch and gets N9, and so would any value outside the three cases.
QAction* WayItem(tarnu::TPieceWay way) {
    switch (way) {
    case tarnu::TPieceWay::Marker:
        return Form1->N7;
    case tarnu::TPieceWay::Chapters:
        return Form1->N8;
    case tarnu::TPieceWay::Pattern:
        break;
    }
    return Form1->N9;
}

// Every file of the folder, by name, with its bytes.
QMap<QString, QByteArray> FolderFiles(const QString& folder) {
    // Sorted by name, so folders compare equal only with the same names and bytes; hidden files
    // and subfolders are not listed.
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        files.insert(name, ReadFile(folder + QLatin1Char('/') + name));
    return files;
}

// A novel as readers cut it: a title page, a table of contents, a prologue,
// volumes with their first chapters, indented headings, and prose that begins
// like a heading.
const QString Novel = QStringLiteral(
    "风起云涌\r\n作者：某人\r\n\r\n目录\r\n第一章 风起\r\n第二章 再来\r\n\r\n序章\r\n"
    "　　那一年，风很大。\r\n第一卷 风起\r\n第一章 风起\r\n　　第二天，他走了。\r\n"
    "　　第一部手机是他的。\r\n　　第二章　再来\r\n　　他来了。\r\n第二卷 云涌\r\n\r\n"
    "第三章 云起\r\n　　第三天，雨停了。\r\n【第四章】 归来\r\n尾声\r\n　　完。\r\n");

// The same novel in Traditional characters, which Big5 holds as well as the
// Unicode encodings.
const QString TraditionalNovel = QStringLiteral(
    "風起雲湧\r\n作者：某人\r\n\r\n目錄\r\n第一章 風起\r\n第二章 再來\r\n\r\n序章\r\n"
    "　　那一年，風很大。\r\n第一卷 風起\r\n第一章 風起\r\n　　第二天，他走了。\r\n"
    "　　第一部手機是他的。\r\n　　第二章　再來\r\n　　他來了。\r\n第二卷 雲湧\r\n\r\n"
    "第三章 雲起\r\n　　第三天，雨停了。\r\n【第四章】 歸來\r\n尾聲\r\n　　完。\r\n");

} // namespace

// Each slot that has a _data twin runs once per row, reading that row's columns through QFETCH.
class TestDivisionWays : public TFolderWindowTest {
    Q_OBJECT

private slots:
    void menuOffersTheWaysAndTheNaming();
    void markerFieldFollowsTheWay_data();
    void markerFieldFollowsTheWay();
    void helpDescribesTheWayInForce_data();
    void helpDescribesTheWayInForce();
    void patternIsCheckedByTheCommandLinesRules_data();
    void patternIsCheckedByTheCommandLinesRules();
    void divisionIsTheCommandLines_data();
    void divisionIsTheCommandLines();
    void helpLineTellsTheSourcesEncoding_data();
    void helpLineTellsTheSourcesEncoding();
    void utf32SourceIsRefused();
    void unconvertedCharacterIsNamed_data();
    void unconvertedCharacterIsNamed();
    void chaptersWithoutAHeadingSaySoAndOfferTheList_data();
    void chaptersWithoutAHeadingSaySoAndOfferTheList();

    void extensionStart_data();
    void extensionStart();
    void numberGoesBeforeTheExtension_data();
    void numberGoesBeforeTheExtension();

    void progressText_data();
    void progressText();
    void helpLineShowsProgressWhileDividing();
};

void TestDivisionWays::menuOffersTheWaysAndTheNaming() {
    const QList<QAction*> items = Form1->PopupMenu1->actions();
    // There are 17 entries; the way items sit at indexes 7 to 9 between separators, and the first
    // six entries are not checked here.
    QCOMPARE(items.size(), 17); // then the options' and encodings' submenus and 恢复默认设置
    QVERIFY(items[6]->isSeparator());
    QCOMPARE(items.mid(7, 3), (QList<QAction*>{Form1->N7, Form1->N8, Form1->N9}));
    QVERIFY(items[10]->isSeparator());
    QCOMPARE(items[11], Form1->N10);
    QVERIFY(items[12]->isSeparator());
    QCOMPARE(items[13]->menu(), Form1->N11);
    QCOMPARE(items[14]->menu(), Form1->N16);
    QCOMPARE(items[15]->menu(), Form1->N17);
    QCOMPARE(items[16], Form1->N15);
    QCOMPARE(Form1->N7->text(), QStringLiteral("按特征字符分割(&M)"));
    QCOMPARE(Form1->N8->text(), QStringLiteral("按章节标题分割(&T)"));
    QCOMPARE(Form1->N9->text(), QStringLiteral("按正则表达式分割(&R)"));
    QCOMPARE(Form1->N10->text(), QStringLiteral("序号放在扩展名前(&E)"));
    for (QAction* item : {Form1->N7, Form1->N8, Form1->N9, Form1->N10})
        QVERIFY(item->isCheckable());
    QVERIFY(Form1->N7->isChecked());
    QVERIFY(!Form1->N10->isChecked());

    // Radio items: one checked at a time.
    Form1->N9->trigger();
    QCOMPARE(QList<bool>({Form1->N7->isChecked(), Form1->N8->isChecked(), Form1->N9->isChecked()}),
             QList<bool>({false, false, true}));
    // Triggering the checked item of an exclusive group leaves it checked, so a way can only be
    // replaced by another, never switched off.
    Form1->N9->trigger(); // a checked radio item stays checked
    QVERIFY(Form1->N9->isChecked());
    QCOMPARE(Form1->DivisionChoice().Way, tarnu::TPieceWay::Pattern);
}

void TestDivisionWays::markerFieldFollowsTheWay_data() {
    using tarnu::TPieceWay;
    QTest::addColumn<QList<TPieceWay>>("ways"); // chosen in turn, each after typing "x"
    QTest::addColumn<QString>("shown");         // the field's text at the end
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("choiceText"); // DivisionChoice().Text at the end
    const auto Marker = TPieceWay::Marker;
    const auto Chapters = TPieceWay::Chapters;
    const auto Pattern = TPieceWay::Pattern;
    // The field keeps a text for each way, and the marker field starts as \E. In the chapters row,
    // x is typed into the marker field, and the field then shows 章节标题, disabled. In "pattern back
    // after a marker", the marker becomes \Ex, the empty pattern field gets x, the marker field
    // gets another x on the way back, and the pattern field still shows x at the end.
    QTest::newRow("chapters") << QList{Chapters} << QStringLiteral("章节标题") << false
                              << QString();
    QTest::newRow("pattern starts empty") << QList{Pattern} << QString() << true << QString();
    QTest::newRow("marker back after chapters")
        << QList{Chapters, Marker} << QStringLiteral("\\Ex") << true << QStringLiteral("\\Ex");
    QTest::newRow("pattern back after a marker")
        << QList{Pattern, Marker, Pattern} << QStringLiteral("x") << true << QStringLiteral("x");
    QTest::newRow("marker back after a pattern")
        << QList{Pattern, Marker} << QStringLiteral("\\Ex") << true << QStringLiteral("\\Ex");
    QTest::newRow("chapters after a pattern")
        << QList{Pattern, Chapters} << QStringLiteral("章节标题") << false << QString();
    QTest::newRow("chapters twice")
        << QList{Chapters, Chapters} << QStringLiteral("章节标题") << false << QString();
}

void TestDivisionWays::markerFieldFollowsTheWay() {
    QFETCH(QList<tarnu::TPieceWay>, ways);
    QFETCH(QString, shown);
    QFETCH(bool, enabled);
    QFETCH(QString, choiceText);
    qRegisterMetaType<TDivisionChoice>();
    // qRegisterMetaType must come first so that the spy can store the TDivisionChoice argument of
    // each emission.
    QSignalSpy changes(Form1, &TForm1::DivisionChoiceChanged);
    QList<TDivisionChoice> expected;
    for (const tarnu::TPieceWay way : ways) {
        // end(false) moves the cursor to the end without selecting, so x is appended. Each insert
        // must emit exactly one change, so the choice it leaves is expected once.
        if (Form1->Edit1->isEnabled()) {
            Form1->Edit1->end(false);
            Form1->Edit1->insert(QStringLiteral("x"));
            expected << Form1->DivisionChoice();
        }
        // Triggering the way already in force, as in "chapters twice", must emit nothing, so a
        // choice is expected only on a real change. It is read after the trigger, when the field
        // already shows the new way's text.
        const bool change = way != Form1->DivisionChoice().Way;
        WayItem(way)->trigger();
        if (change)
            expected << Form1->DivisionChoice();
    }
    QCOMPARE(Form1->Edit1->text(), shown);
    QCOMPARE(Form1->Edit1->isEnabled(), enabled);
    QCOMPARE(Form1->DivisionChoice(), (TDivisionChoice{ways.last(), choiceText}));
    // Each change told once, as it stands when whole.
    QList<TDivisionChoice> told;
    for (const QList<QVariant>& signal : changes)
        told << signal.at(0).value<TDivisionChoice>();
    QCOMPARE(told, expected);
}

void TestDivisionWays::helpDescribesTheWayInForce_data() {
    QTest::addColumn<tarnu::TPieceWay>("way");
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("hint"); // the empty field's placeholder
    // Chapters has no placeholder because its field is disabled and shows 章节标题 as its text.
    QTest::newRow("marker") << tarnu::TPieceWay::Marker << QStringLiteral("请在此输入特征字符串！")
                            << QStringLiteral("行首的特征字符串");
    QTest::newRow("chapters") << tarnu::TPieceWay::Chapters
                              << QStringLiteral("按章节标题分割：第…章、序章等标题行开始新文件！")
                              << QString();
    QTest::newRow("pattern") << tarnu::TPieceWay::Pattern
                             << QStringLiteral("请在此输入正则表达式，与之匹配的行开始新文件！")
                             << QStringLiteral("如 ^第.{1,9}章");
}

void TestDivisionWays::helpDescribesTheWayInForce() {
    QFETCH(tarnu::TPieceWay, way);
    QFETCH(QString, help);
    QFETCH(QString, hint);
    // Going through N9, and then N8 when the row wants the pattern, makes the final trigger always
    // a switch to the row's way.
    Form1->N9->trigger(); // from another way, so that each row is a change
    if (way == tarnu::TPieceWay::Pattern)
        Form1->N8->trigger();
    WayItem(way)->trigger();
    QCOMPARE(Form1->HelpLine(), help); // as the way is chosen
    // The sentinel shows that moving the mouse over the field writes the help again, rather than
    // leaving what choosing the way wrote.
    Form1->SetHelpLine(QStringLiteral("before"));
    if (Form1->Edit1->isEnabled()) {
        Form1->Edit1MouseMove();
        QCOMPARE(Form1->HelpLine(), help); // as the mouse comes over the field
    } else {
        QCOMPARE(Form1->Edit1->toolTip(), help); // a disabled field only shows its tooltip
    }
    QCOMPARE(Form1->Edit1->placeholderText(), hint);
}

void TestDivisionWays::patternIsCheckedByTheCommandLinesRules_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<TMessageBox>>("expected");
    // A refused pattern yields only this one box: no confirmation and no division.
    auto bad = [](const char* text) { return QList{BadPatternBox(QString::fromUtf8(text))}; };
    QTest::newRow("empty") << QString()
                           << QList{TMessageBox{QStringLiteral("请输入正则表达式！"),
                                                QStringLiteral("没有条件,你叫我怎么办？"),
                                                TMessageButtons::Ok}};
    QTest::newRow("missing )") << QStringLiteral("(第")
                               << bad("正则表达式有误，错在末尾：缺少右括号“)”！");
    // PCRE2 says where in bytes; the box counts characters: 第 is three bytes.
    QTest::newRow("unmatched ) after a Chinese character")
        << QStringLiteral("第)章")
        << bad("正则表达式有误，错在第2个字符处：右括号“)”没有对应的左括号！");
    QTest::newRow("missing ]") << QStringLiteral("[第")
                               << bad("正则表达式有误，错在末尾：字符类缺少右方括号“]”！");
    QTest::newRow("nothing to repeat")
        << QStringLiteral("*第")
        << bad("正则表达式有误，错在第1个字符处：量词前面没有可以重复的内容！");
    QTest::newRow("backslash at the end")
        << QStringLiteral("第\\") << bad("正则表达式有误，错在末尾：末尾是单独的反斜杠“\\”！");
    // Positions count characters from 1, and 末尾 is used for faults at the very end. So in [z-a]第
    // the fourth character is a, and in 第.{9,1} the seventh is the closing brace.
    QTest::newRow("range out of order")
        << QStringLiteral("[z-a]第")
        << bad("正则表达式有误，错在第4个字符处：字符类的范围前大后小！");
    QTest::newRow("quantifier out of order")
        << QStringLiteral("第.{9,1}")
        << bad("正则表达式有误，错在第7个字符处：{}量词的数字前大后小！");
    QTest::newRow("a rarer fault in PCRE2's words")
        << QStringLiteral("\\k<x>")
        << bad("正则表达式有误，错在第4个字符处：reference to non-existent subpattern！");
    // ^第 cuts 序言 from 第一章, so a valid pattern leads to the confirmation and a report of 2 pieces.
    QTest::newRow("valid") << QStringLiteral("^第") << QList{ConfirmBox, DoneBox(2, Folder())};
}

void TestDivisionWays::patternIsCheckedByTheCommandLinesRules() {
    QFETCH(QString, pattern);
    QFETCH(QList<TMessageBox>, expected);
    // The source is GB18030, so ^第 can only match after the bytes have been decoded.
    WriteFile(Path("book.txt"),
              EncodeText(QStringLiteral("序言\r\n第一章\r\n"), TSourceEncoding::Gb18030));
    Form1->Edit2->setText(Path("book.txt"));
    Form1->Edit3->setText(Path("p"));
    Form1->N9->trigger();
    Form1->Edit1->setText(pattern);
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, expected));
    for (const TMessageBox& box : boxes.Boxes())
        QCOMPARE(box.Owner, Form1);
    // p1 exists exactly when more than one box is expected, that is, when the division ran.
    QCOMPARE(QFile::exists(Path("p1")), expected.size() > 1);
}

void TestDivisionWays::divisionIsTheCommandLines_data() {
    QTest::addColumn<tarnu::TPieceWay>("way");
    QTest::addColumn<QString>("text"); // the marker or the pattern
    QTest::addColumn<TSourceEncoding>("encoding");
    QTest::addColumn<bool>("marked"); // the source begins with its byte order mark
    QTest::addColumn<bool>("numberBeforeExtension");
    QTest::addColumn<int>("pieces");
    const auto Marker = tarnu::TPieceWay::Marker;
    const auto Chapters = tarnu::TPieceWay::Chapters;
    const auto Pattern = tarnu::TPieceWay::Pattern;
    const auto Gbk = TSourceEncoding::Gb18030;
    // \s takes U+3000 too, so the indented 　　第二章 begins a piece.
    const QString pattern = QStringLiteral("^\\s*第.{1,9}[章卷]");
    // Traced on the simplified novel, marker 第 matches six lines that start with 第: the two
    // contents entries, 第一卷, 第一章, 第二卷 and 第三章. With the piece before the first match that makes 7.
    // The pattern also takes the indented 第二章, giving 8. 第二天 and 第一部 have no 章 or 卷 within nine
    // characters, and 【第四章】 does not start with 第.
    QTest::newRow("chapters, GB18030") << Chapters << QString() << Gbk << false << false << 6;
    QTest::newRow("chapters, GB18030, 001.txt")
        << Chapters << QString() << Gbk << false << true << 6;
    QTest::newRow("chapters, UTF-8")
        << Chapters << QString() << TSourceEncoding::Utf8 << false << true << 6;
    QTest::newRow("pattern, GB18030") << Pattern << pattern << Gbk << false << true << 8;
    // Every encoding the division reads, by each way: the window tells the
    // encoding and the byte order mark as the command line does.
    const struct {
        const char* Name;
        TSourceEncoding Encoding;
        bool Marked;
        int Chapters; // the pieces by chapters, as the command line makes them
    } stored[] = {
        {"UTF-16LE with a mark", TSourceEncoding::Utf16Le, true, 6},
        {"UTF-16BE without a mark", TSourceEncoding::Utf16Be, false, 6},
        // The chapter rule takes no 【第四章】 in Big5 (the command line's too).
        {"Big5", TSourceEncoding::Big5, false, 5},
        {"UTF-8 with a mark", TSourceEncoding::Utf8, true, 6},
    };
    for (const auto& source : stored) {
        const QByteArray name(source.Name);
        QTest::newRow(("marker, " + name).constData())
            << Marker << QStringLiteral("第") << source.Encoding << source.Marked << false << 7;
        QTest::newRow(("chapters, " + name).constData())
            << Chapters << QString() << source.Encoding << source.Marked << false
            << source.Chapters;
        QTest::newRow(("pattern, " + name).constData())
            << Pattern << pattern << source.Encoding << source.Marked << true << 8;
    }
    // In UTF-16 the space is 20 00: a NUL byte, but no NUL code unit.
    QTest::newRow("marker with a space, UTF-16LE with a mark")
        << Marker << QStringLiteral("第一章 ") << TSourceEncoding::Utf16Le << true << false << 3;
}

void TestDivisionWays::divisionIsTheCommandLines() {
    QFETCH(tarnu::TPieceWay, way);
    QFETCH(QString, text);
    QFETCH(TSourceEncoding, encoding);
    QFETCH(bool, marked);
    QFETCH(bool, numberBeforeExtension);
    QFETCH(int, pieces);
    QVERIFY(QDir(Folder()).mkdir(QStringLiteral("window")));
    QVERIFY(QDir(Folder()).mkdir(QStringLiteral("cli")));
    const QString source = Path(QStringLiteral("风起.txt"));
    // Only GB18030 and unmarked UTF-8 get the simplified novel; every other source, Big5 among
    // them, gets the traditional one.
    const bool simplified =
        encoding == TSourceEncoding::Gb18030 || (encoding == TSourceEncoding::Utf8 && !marked);
    QByteArray bytes = EncodeText(simplified ? Novel : TraditionalNovel, encoding);
    // For an encoding whose mark is empty, marked is false in every row, and the checks on
    // markBytes below are skipped.
    const std::string_view mark = tarnu::ByteOrderMark(encoding);
    if (marked)
        bytes.prepend(QByteArray(mark.data(), static_cast<qsizetype>(mark.size())));
    WriteFile(source, bytes);

    WayItem(way)->trigger();
    // The chapters way has no text to enter, since its field is disabled.
    if (way != tarnu::TPieceWay::Chapters)
        Form1->Edit1->setText(text);
    Form1->N10->setChecked(numberBeforeExtension);
    Form1->Edit2->setText(source);
    Form1->Edit3->setText(Path(QStringLiteral("window/风起.txt")));
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    QCOMPARE(boxes.Boxes(),
             OwnedBy(Form1, (QList{ConfirmBox, DoneBox(pieces, Path(QStringLiteral("window")))})));

    // No encoding flag is passed, so the command line must detect the encoding on its own, as the
    // window does. --chapters or --regex come before the paths, and a marker comes after them.
    QStringList arguments;
    if (way == tarnu::TPieceWay::Chapters)
        arguments << QStringLiteral("--chapters");
    else if (way == tarnu::TPieceWay::Pattern)
        arguments << QStringLiteral("--regex=") + text;
    QString target = Path(QStringLiteral("cli/风起.txt"));
    if (numberBeforeExtension) {
        arguments << QStringLiteral("-n") << QStringLiteral("3")
                  << QStringLiteral("--additional-suffix=.txt");
        target = Path(QStringLiteral("cli/风起"));
    }
    arguments << source << target;
    if (way == tarnu::TPieceWay::Marker)
        arguments << text;
    QProcess divide;
    divide.setProcessEnvironment([] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return environment;
    }());
    divide.start(QStringLiteral(TARNU_DIVIDE), arguments);
    QVERIFY(divide.waitForFinished(30000));
    QCOMPARE(divide.exitCode(), 0);
    // The printed count must match the pieces the window reported in its done box.
    QCOMPARE(divide.readAllStandardOutput().trimmed(), QByteArray::number(pieces));

    const QMap<QString, QByteArray> byWindow = FolderFiles(Path(QStringLiteral("window")));
    QCOMPARE(byWindow.size(), pieces);
    QCOMPARE(byWindow, FolderFiles(Path(QStringLiteral("cli"))));
    if (numberBeforeExtension)
        QVERIFY(byWindow.contains(QStringLiteral("风起001.txt")));
    // A marked source's pieces each begin with its mark, and hold it once.
    const QByteArray markBytes(mark.data(), static_cast<qsizetype>(mark.size()));
    for (const QByteArray& piece : byWindow) {
        if (marked) {
            QVERIFY(piece.startsWith(markBytes));
            QCOMPARE(piece.count(markBytes), 1);
        } else if (!markBytes.isEmpty()) {
            QVERIFY(!piece.contains(markBytes));
        }
    }
}

void TestDivisionWays::helpLineTellsTheSourcesEncoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("chosen"); // the item of 源文件编码 in force
    QTest::addColumn<QString>("help");
    // chosen indexes N16: 0 detects the encoding, and 2 forces GB18030, which the help then
    // reports as a manual choice rather than a detection.
    const auto row = [](const char* name, const QByteArray& bytes, int chosen, const char* help) {
        QTest::newRow(name) << bytes << chosen << QString::fromUtf8(help);
    };
    row("UTF-16LE with a mark", QByteArray("\xFF\xFE\x2C\x7B\n\0", 6), 0,
        "源文件编码：UTF-16LE（字节顺序标记）");
    row("UTF-16BE by its line ends", QByteArray("\x7A\xE0\0\n\x7A\xE0\0\n", 8), 0,
        "源文件编码：UTF-16BE（UTF-16的换行符）");
    row("UTF-8", "第一章\r\n", 0, "源文件编码：UTF-8（有效的UTF-8）");
    row("UTF-8 with a mark", "\xEF\xBB\xBF第一章\r\n", 0, "源文件编码：UTF-8（字节顺序标记）");
    row("Big5 by the detector", EncodeText(TraditionalNovel, TSourceEncoding::Big5), 0,
        "源文件编码：Big5（字符集检测）");
    row("UTF-32", QByteArray("\xFF\xFE\0\0\x2C\x7B\0\0", 8), 0,
        "源文件编码：UTF-32（UTF-32的字节顺序标记），无法分割");
    row("GB18030 chosen", "第一章\r\n", 2, "源文件编码：GB18030（手动选择）");
}

void TestDivisionWays::helpLineTellsTheSourcesEncoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, chosen);
    QFETCH(QString, help);
    // The encoding is chosen before the file is written, so the help line is computed when the
    // path is set and the file is read.
    Form1->N16->actions().at(chosen)->trigger();
    WriteFile(Path("book.txt"), bytes);
    // Typed...
    Form1->SetHelpLine(QStringLiteral("before"));
    Form1->Edit2->setText(Path("book.txt"));
    QCOMPARE(Form1->HelpLine(), help);
    // ...and dropped.
    Form1->Edit2->clear();
    Form1->SetHelpLine(QStringLiteral("before"));
    // WMDropFiles takes an encoded file URL ending in CRLF, as in a URI list, and must return true
    // and write the same help as typing the path.
    QVERIFY(Form1->WMDropFiles(QUrl::fromLocalFile(Path("book.txt")).toEncoded() + "\r\n"));
    QCOMPARE(Form1->HelpLine(), help);
    // A name that leads to no file says nothing.
    Form1->SetHelpLine(QStringLiteral("before"));
    // A path that names no file leaves the sentinel, so the help line is neither cleared nor
    // overwritten.
    Form1->Edit2->setText(Path("book.tx"));
    QCOMPARE(Form1->HelpLine(), QStringLiteral("before"));
}

void TestDivisionWays::utf32SourceIsRefused() {
    // UTF-32 LE: its mark, then 第 and a line end, four bytes each.
    WriteFile(Path("book.txt"), QByteArray("\xFF\xFE\0\0\x2C\x7B\0\0\n\0\0\0", 12));
    Form1->Edit2->setText(Path("book.txt"));
    Form1->Edit3->setText(Path("p"));
    Form1->Edit1->setText(QStringLiteral("第"));
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    QCOMPARE(
        boxes.Boxes(),
        OwnedBy(Form1, QList{TMessageBox{
                           QStringLiteral("源文件“%1”以UTF-32的字节顺序标记开头，是UTF-32文本，"
                                          "无法分割！请先把它转换为UTF-8或UTF-16。")
                               .arg(Path("book.txt")),
                           QStringLiteral("源文件编码不支持！"), TMessageButtons::Ok}}));
    // The source is refused before any piece is written: one box, no confirmation, and no p1.
    QVERIFY(!QFile::exists(Path("p1")));
}

void TestDivisionWays::unconvertedCharacterIsNamed_data() {
    // LineNumber counts from 0 and the report counts from 1, so 3 is shown as 第4行. Bytes that
    // decode are named as U+ code point with the character and the output's name. Bytes that do
    // not decode are named by their first byte and the source's encoding, whatever the output is.
    // Without an encoding, only the line is named.
    QTest::addColumn<QByteArray>("bytes"); // the result's UnconvertedBytes
    QTest::addColumn<std::optional<TSourceEncoding>>("encoding");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, const QByteArray& bytes,
                        std::optional<TSourceEncoding> encoding, const char* output,
                        const char* text) {
        QTest::newRow(name) << bytes << encoding << QString::fromUtf8(output)
                            << QString::fromUtf8(text);
    };
    row("GB18030 character Big5 lacks", "\xB7\xE7\r\n", TSourceEncoding::Gb18030, "BIG5",
        "第4行：字符U+98CE（风）无法用BIG5编码写出，分割在此停止，已分割成2个文件！");
    row("UTF-16LE surrogate pair", QByteArray("\x3D\xD8\x00\xDE", 4), TSourceEncoding::Utf16Le,
        "GB2312", "第4行：字符U+1F600（😀）无法用GB2312编码写出，分割在此停止，已分割成2个文件！");
    row("UTF-16BE", QByteArray("\x00\xE9\x00\x0D", 4), TSourceEncoding::Utf16Be, "BIG5",
        "第4行：字符U+00E9（é）无法用BIG5编码写出，分割在此停止，已分割成2个文件！");
    row("bytes that do not decode", "\xFF\x41", TSourceEncoding::Utf8, "GB18030",
        "第4行：字节0xFF不是UTF-8字符，分割在此停止，已分割成2个文件！");
    row("no output named: the source's", "\xFF\x41", TSourceEncoding::Big5, "",
        "第4行：字节0xFF不是Big5字符，分割在此停止，已分割成2个文件！");
    row("encoding not told", "\xB7\xE7", std::nullopt, "BIG5",
        "第4行有字符无法转换，分割在此停止，已分割成2个文件！");
}

void TestDivisionWays::unconvertedCharacterIsNamed() {
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<TSourceEncoding>, encoding);
    QFETCH(QString, output);
    QFETCH(QString, text);
    tarnu::TDivisionResult result;
    result.Status = tarnu::TDivisionStatus::CharacterNotConverted;
    result.LineNumber = 3;
    result.PieceCount = 2;
    result.UnconvertedBytes = bytes.toStdString();
    const TMessageBox box =
        DivisionReportBox(result, {.Encoding = encoding, .OutputEncoding = output});
    QCOMPARE(box.Text, text);
    QCOMPARE(box.Caption, QStringLiteral("分割未完成！"));
}

void TestDivisionWays::chaptersWithoutAHeadingSaySoAndOfferTheList_data() {
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<TMessageAnswer>("answer");
    QTest::addColumn<QString>("text"); // of the result box; DIR: the test folder
    QTest::addColumn<bool>("listShown");
    // The no-heading report asks whether to open the preview's split-point list: Ok shows Form2
    // with Panel1, and Cancel leaves it hidden.
    const QString noHeading =
        QStringLiteral("未找到章节标题，全文在一个文件中。\n文件存放在“DIR”。\n"
                       "要在预览的分割点列表中查看吗？");
    const QByteArray prose = "那一年，风很大。\r\n他走了。\r\n";
    QTest::newRow("no heading, the list asked for")
        << prose << TMessageAnswer::Ok << noHeading << true;
    QTest::newRow("no heading, the list declined")
        << prose << TMessageAnswer::Cancel << noHeading << false;
    QTest::newRow("headings: the count")
        << QByteArray("风起云涌\r\n第一章 风起\r\n那一年。\r\n第二章 再来\r\n他来了。\r\n")
        << TMessageAnswer::Ok << QStringLiteral("总共分割成3个文件！\n文件存放在“DIR”。") << false;
}

void TestDivisionWays::chaptersWithoutAHeadingSaySoAndOfferTheList() {
    QFETCH(QByteArray, book);
    QFETCH(TMessageAnswer, answer);
    QFETCH(QString, text);
    QFETCH(bool, listShown);
    text.replace(QStringLiteral("DIR"), Folder());
    WriteFile(Path("book.txt"), book);
    Form1->N8->trigger();
    Form1->Edit2->setText(Path("book.txt"));
    Form1->Edit3->setText(Path("p"));
    BoxRecorder boxes;
    // The first answer accepts the confirmation, and the second answers the report.
    boxes.Answer({TMessageAnswer::Ok, answer});
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    QCOMPARE(boxes.Boxes().size(), 2);
    const TMessageBox report = boxes.Boxes().last();
    QCOMPARE(report.Text, text);
    QCOMPARE(report.Caption, QStringLiteral("分割成功！"));
    // Ok and Cancel are offered exactly in the no-heading rows; the row with headings reports a
    // count with Ok alone.
    QCOMPARE(report.Buttons, listShown || answer == TMessageAnswer::Cancel
                                 ? TMessageButtons::OkCancel
                                 : TMessageButtons::Ok);
    QCOMPARE(Form2->isVisible(), listShown);
    QCOMPARE(Form2->Panel1->isVisible(), listShown);
    if (listShown)
        QTRY_VERIFY(Form2->Panel1->isVisible());
    // Form2 is closed so that the next row starts with the preview hidden.
    Form2->close();
}

void TestDivisionWays::extensionStart_data() {
    // The extension starts at the last dot of the last path component, unless that dot is the
    // component's first character or its last. So /a/.notes.txt splits at .txt, a..txt gives a.
    // and .txt, and /a.b/book has no extension. Names are handled as bytes, so a GBK name splits
    // the same way.
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("base");   // of the pieces, with the number before the extension
    QTest::addColumn<QByteArray>("suffix"); // after the number
    auto row = [](const char* name, const QByteArray& target, const QByteArray& base,
                  const QByteArray& suffix) { QTest::newRow(name) << target << base << suffix; };
    row("name with an extension", "小说.txt", "小说", ".txt");
    row("in a folder", "/书/小说.txt", "/书/小说", ".txt");
    row("the last dot counts", "/a/book.tar.gz", "/a/book.tar", ".gz");
    row("no extension", "/书/小说", "/书/小说", "");
    row("dot in a folder name only", "/a.b/book", "/a.b/book", "");
    row("hidden file", "/a/.profile", "/a/.profile", "");
    row("hidden file, relative", ".profile", ".profile", "");
    row("hidden file with an extension", "/a/.notes.txt", "/a/.notes", ".txt");
    row("trailing dot", "/a/book.", "/a/book.", "");
    row("two dots before the extension", "a..txt", "a.", ".txt");
    row("folder only", "/a.b/", "/a.b/", "");
    row("empty", "", "", "");
    row("GBK name", "/\xCA\xE9.txt", "/\xCA\xE9", ".txt");
}

void TestDivisionWays::extensionStart() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, suffix);
    const TPieceTarget before = PieceTarget(target, true);
    QCOMPARE(before.Base, base);
    QCOMPARE(QByteArray::fromStdString(before.Naming.Suffix), suffix);
    // With the number before the extension, pieces get three digits.
    QCOMPARE(before.Naming.Digits, 3);
    // ExtensionStart gives the byte index of the dot, or -1 when there is no extension. For 小说.txt
    // in UTF-8 that is 10 − 4 = 6.
    QCOMPARE(ExtensionStart(target), suffix.isEmpty() ? -1 : target.size() - suffix.size());
    // Off, the target is the base as it is.
    const TPieceTarget after = PieceTarget(target, false);
    QCOMPARE(after.Base, target);
    QCOMPARE(after.Naming.Digits, 0);
    QCOMPARE(after.Naming.Suffix, std::string());
}

void TestDivisionWays::numberGoesBeforeTheExtension_data() {
    QTest::addColumn<bool>("numberBeforeExtension");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("pieces"); // in order
    // Off, the number goes after the whole name. On, 001 goes before .txt, and because 小说001.txt
    // already exists, the first piece becomes 小说001@.txt instead of overwriting it.
    QTest::newRow("off") << false << QStringLiteral("小说.txt")
                         << QStringList{"小说.txt1", "小说.txt2", "小说.txt3"};
    QTest::newRow("on, taken name gets an @")
        << true << QStringLiteral("小说.txt")
        << QStringList{"小说001@.txt", "小说002.txt", "小说003.txt"};
    QTest::newRow("on, no extension")
        << true << QStringLiteral("小说") << QStringList{"小说001", "小说002", "小说003"};
}

void TestDivisionWays::numberGoesBeforeTheExtension() {
    QFETCH(bool, numberBeforeExtension);
    QFETCH(QString, target);
    QFETCH(QStringList, pieces);
    // The last two lines start with the marker field's starting text \E, so there are three
    // pieces.
    WriteFile(Path("book"), "a\r\n\\E b\r\n\\E c\r\n");
    WriteFile(Path("小说001.txt"), "taken");
    Form1->Edit2->setText(Path("book"));
    Form1->Edit3->setText(Path(target));
    // N10 starts unchecked, so only the rows that want it on trigger it.
    if (numberBeforeExtension)
        Form1->N10->trigger();
    QCOMPARE(Form1->N10->isChecked(), numberBeforeExtension);
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    // marked counts the names with an @, one in the row that meets the existing file, and is
    // passed to DoneBox.
    const int marked = int(std::count_if(pieces.begin(), pieces.end(), [](const QString& name) {
        return name.contains(QLatin1Char('@'));
    }));
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, (QList{ConfirmBox, DoneBox(3, Folder(), marked)})));
    QCOMPARE(ReadFile(Path(pieces[0])), QByteArray("a\r\n"));
    QCOMPARE(ReadFile(Path(pieces[1])), QByteArray("\\E b\r\n"));
    QCOMPARE(ReadFile(Path(pieces[2])), QByteArray("\\E c\r\n"));
    // The file that was already there keeps its bytes.
    QCOMPARE(ReadFile(Path("小说001.txt")), QByteArray("taken"));
}

void TestDivisionWays::progressText_data() {
    QTest::addColumn<tarnu::TDivisionProgress>("progress");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // Sizes are in units of 1024, and the percent is truncated. For example, 379/1024 is 37.01%,
    // shown as 37%; 99/1000 is 9.9%, shown as 9%; and 2048 of 1024 is capped at 100%. Rates work
    // the same way: 379 MiB over 0.92 s is 411.96, shown as 412 MB/s, and 1.5 GiB over 3 s is 512
    // MB/s. When the total is 0, the bytes read are shown instead of a percent. The last row reads
    // 102369 bytes, about 99.97 KB, shown as 100 KB, and its rate of 1023.69 bytes per second is
    // shown as 1023.
    const std::uint64_t MiB = 1024 * 1024;
    auto row = [](const char* name, std::uint64_t read, std::uint64_t total, int pieces,
                  double seconds, const char* text) {
        QTest::newRow(name) << tarnu::TDivisionProgress{read, total, pieces} << seconds
                            << QString::fromUtf8(text);
    };
    row("the example", 379 * MiB, 1024 * MiB, 12, 0.92,
        "正在分割：37%，已分割成12个文件（412 MB/s）");
    row("at the start: no rate yet", 0, 1024 * MiB, 1, 0, "正在分割：0%，已分割成1个文件");
    row("too soon for a rate", 5 * MiB, 1024 * MiB, 1, 0.05, "正在分割：0%，已分割成1个文件");
    row("done", 1024 * MiB, 1024 * MiB, 7, 2, "正在分割：100%，已分割成7个文件（512 MB/s）");
    row("a source that grew", 2048, 1024, 1, 1, "正在分割：100%，已分割成1个文件（2.0 KB/s）");
    row("a percent not yet whole", 99, 1000, 3, 1, "正在分割：9%，已分割成3个文件（99 字节/s）");
    row("unknown total: the bytes", 3 * MiB / 2 * 1024, 0, 40, 3,
        "正在分割：已读取1.5 GB，已分割成40个文件（512 MB/s）");
    row("unknown total, small", 512, 0, 1, 1,
        "正在分割：已读取512 字节，已分割成1个文件（512 字节/s）");
    row("three figures at most", 1023 * MiB, 0, 1, 10,
        "正在分割：已读取1023 MB，已分割成1个文件（102 MB/s）");
    row("rounds up to a whole number", static_cast<std::uint64_t>(99.97 * 1024), 0, 1, 100,
        "正在分割：已读取100 KB，已分割成1个文件（1023 字节/s）");
}

void TestDivisionWays::progressText() {
    QFETCH(tarnu::TDivisionProgress, progress);
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(DivisionProgressText(progress, seconds), text);
}

void TestDivisionWays::helpLineShowsProgressWhileDividing() {
    QByteArray source;
    // Every piece starts with \E, so there are five pieces and PieceClosed runs five times.
    for (int i = 0; i < 5; ++i)
        source += "\\E " + QByteArray::number(i) + "\r\ntext\r\n";
    WriteFile(Path("source"), source);
    tarnu::TDivisionRequest request;
    request.SourcePath = Path("source").toStdString();
    request.TargetBase = Path("p").toStdString();
    request.Rule.Marker = "\\E";
    QStringList seen;
    // Read on the window's thread, where the progress has come by then.
    request.PieceClosed = [&seen](const std::string&, std::uint64_t) {
        QMetaObject::invokeMethod(
            Form1, [&seen] { seen << Form1->HelpLine(); }, Qt::BlockingQueuedConnection);
    };
    BoxRecorder boxes;
    Form1->DivideAndReport(request);
    QVERIFY(DivisionEnded());
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, QList{DoneBox(5, Folder())}));
    // Once the division ends, the help line shows the done box's text in place of the progress.
    QCOMPARE(Form1->HelpLine(), HelpLineText(DoneBox(5, Folder())));
    // The first piece's start shows at once; later ones a quarter second apart.
    QCOMPARE(seen.size(), 5);
    const QRegularExpression progress(
        QStringLiteral("^正在分割：\\d+%，已分割成[1-5]个文件(（[^）]+/s）)?$"));
    for (const QString& help : seen)
        QVERIFY2(progress.match(help).hasMatch(), qPrintable(help));
    QVERIFY(seen.first().startsWith(QStringLiteral("正在分割：0%，已分割成1个文件")));
}

TARNU_WINDOW_TEST_MAIN(TestDivisionWays)

#include "tst_DivisionWays.moc"
