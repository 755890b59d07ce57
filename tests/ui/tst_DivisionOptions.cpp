// The main window's 分割选项: the submenu's items and what they show, their
// help on the help line, the dialogs that ask for a count and a size, and
// divisions with the options that match the command line's piece for piece.

#include "app/Startup.h"
#include "tests/support/BoxRecorder.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/main/Unit1.h"
#include "ui/main/WindowMemory.h"
#include "ui/text/DivisionReport.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSpinBox>
#include <QTest>

// Drives the main window through the division-options submenu N11 and the two encoding submenus
// N16 and N17, checking item texts, check marks, help-line text and the dialogs that N13 and N14
// open. Dialog answers are scripted through ModalAnswer before the item is triggered, because the
// dialogs are modal and the trigger returns only after they close. Options are either set through
// SetDivisionOptions or changed by triggering items, and then read back through DivisionOptions
// and the items' labels. The last test divides one generated book twice, once from the window into
// a window folder and once with the TARNU_DIVIDE program into a cli folder, and requires both
// folders to hold the same names with the same bytes.
Q_DECLARE_METATYPE(tarnu::TPieceWay)
Q_DECLARE_METATYPE(TDivisionOptions)

namespace {

// Every file of the folder, by name, with its bytes.
QMap<QString, QByteArray> FolderFiles(const QString& folder) {
    // QMap keeps its keys sorted, so two folders compare equal only when they hold the same file
    // names with the same contents. QDir::Files without QDir::Hidden skips subfolders and hidden
    // files.
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        files.insert(name, ReadFile(folder + QLatin1Char('/') + name));
    return files;
}

// A book of six chapters after a title page, some long enough to be cut by
// a size limit of 1 KB.
QByteArray Book() {
    // The title page comes before the first heading, so a chapters division has an opening piece;
    // the expected name 书001 风起云涌.txt shows it is named by its first line. The file's other
    // comments say the text is UTF-8.
    QByteArray book = "风起云涌\r\n作者：某人\r\n\r\n";
    const char* const headings[] = {"第一章 风起", "第二章 再来", "第三章 云起",
                                    "第四章 归来", "第五章 雨停", "第六章 尾声"};
    int n = 0;
    for (const char* heading : headings) {
        book += QByteArray(heading) + "\r\n";
        // ++n runs from 1 to 6, so the second, fourth and sixth chapters get 30 prose lines and
        // the others get 3. Each prose line is 18 CJK characters of three bytes each, plus the
        // line number and CRLF, so about 57 bytes. A 30-line chapter is then about 1.7 KB and is
        // cut by a 1000-byte limit, while a 3-line chapter is not.
        const int lines = ++n % 2 == 0 ? 30 : 3;
        for (int line = 0; line < lines; ++line)
            book += "　　那一年，风很大。他走了，又来了。" + QByteArray::number(line) + "\r\n";
    }
    return book;
}

// Types the text into the input dialog's field and presses Enter.
std::function<void(QWidget*)> TypeAndAccept(const QString& text) {
    // findChild searches recursively, so it also finds the line edit inside an integer input
    // dialog's spin box. selectAll makes the typed text replace the value shown instead of being
    // inserted into it. With no line edit nothing is typed, but Return is still pressed, so the
    // dialog is accepted with the value it opened with.
    return [text](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>();
        if (field) {
            field->selectAll();
            QTest::keyClicks(field, text);
        }
        QTest::keyClick(dialog, Qt::Key_Return);
    };
}

} // namespace

// Each slot that has a _data twin runs once per row the twin adds, and QFETCH reads that row's
// columns by name.
class TestDivisionOptions : public TFolderWindowTest {
    Q_OBJECT

private slots:
    void submenuOffersTheOptions();
    void itemsShowTheOptionsInForce_data();
    void itemsShowTheOptionsInForce();
    void hoveredItemsTellWhatTheyDo_data();
    void hoveredItemsTellWhatTheyDo();
    void titleNamesItemTogglesTheOption();
    void groupSizeIsAsked_data();
    void groupSizeIsAsked();
    void pieceLimitIsAsked_data();
    void pieceLimitIsAsked();
    void invalidOptionsAreNotTaken();
    void optionItemsWaitWhileDividing();
    void encodingSubmenusOfferTheEncodings();
    void encodingItemsChooseTheEncodings_data();
    void encodingItemsChooseTheEncodings();
    void characterThePiecesCannotHoldStopsTheDivision();
    void divisionWithOptionsIsTheCommandLines_data();
    void divisionWithOptionsIsTheCommandLines();
};

// N15 is checked only by its text here: it is not among N11's actions but follows the encoding
// submenus in PopupMenu1. The last compare expects a default-constructed TDivisionOptions to be in
// force at the start.
void TestDivisionOptions::submenuOffersTheOptions() {
    QCOMPARE(Form1->N11->title(), QStringLiteral("分割选项(&P)"));
    QCOMPARE(Form1->N11->actions(), (QList<QAction*>{Form1->N12, Form1->N13, Form1->N14}));
    QCOMPARE(Form1->N12->text(), QStringLiteral("按标题命名(&N)"));
    QVERIFY(Form1->N12->isCheckable());
    QVERIFY(!Form1->N13->isCheckable());
    QVERIFY(!Form1->N14->isCheckable());
    QCOMPARE(Form1->N15->text(), QStringLiteral("恢复默认设置(&D)"));
    QCOMPARE(Form1->DivisionOptions(), TDivisionOptions{});
}

// The limit label uses decimal units: whole megabytes show as MB, and anything else shows as
// kilobytes rounded up. For example, 2000000 shows 2 MB, 1500000 is not a multiple of 1000000 and
// so shows 1500 KB, and 1001 bytes rounds up to 2 KB.
void TestDivisionOptions::itemsShowTheOptionsInForce_data() {
    QTest::addColumn<TDivisionOptions>("options");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("limit");
    QTest::newRow("defaults") << TDivisionOptions{} << false
                              << QStringLiteral("每个文件的章数…（1）(&G)")
                              << QStringLiteral("单个文件上限…（不限）(&L)");
    QTest::newRow("titles, ten chapters, 2 MB")
        << TDivisionOptions{.TitleNames = true, .GroupSize = 10, .MaxPieceBytes = 2000000} << true
        << QStringLiteral("每个文件的章数…（10）(&G)")
        << QStringLiteral("单个文件上限…（2 MB）(&L)");
    QTest::newRow("KB when not whole MB")
        << TDivisionOptions{.TitleNames = false, .GroupSize = 3, .MaxPieceBytes = 1500000} << false
        << QStringLiteral("每个文件的章数…（3）(&G)")
        << QStringLiteral("单个文件上限…（1500 KB）(&L)");
    QTest::newRow("bytes rounded up to KB")
        << TDivisionOptions{.TitleNames = false, .GroupSize = 1, .MaxPieceBytes = 1001} << false
        << QStringLiteral("每个文件的章数…（1）(&G)")
        << QStringLiteral("单个文件上限…（2 KB）(&L)");
}

void TestDivisionOptions::itemsShowTheOptionsInForce() {
    QFETCH(TDivisionOptions, options);
    QFETCH(bool, checked);
    QFETCH(QString, group);
    QFETCH(QString, limit);
    // No events are processed between setting and reading, so SetDivisionOptions must update N12's
    // check and the labels of N13 and N14 before it returns.
    Form1->SetDivisionOptions(options);
    QCOMPARE(Form1->DivisionOptions(), options);
    QCOMPARE(Form1->N12->isChecked(), checked);
    QCOMPARE(Form1->N13->text(), group);
    QCOMPARE(Form1->N14->text(), limit);
}

void TestDivisionOptions::hoveredItemsTellWhatTheyDo_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("help");
    QTest::newRow("N12") << "N12"
                         << QStringLiteral(
                                "按标题命名：文件名在序号后加上该文件的标题（第一行文字）！");
    QTest::newRow("N13") << "N13"
                         << QStringLiteral("每个文件的章数：几章写入一个文件，1为每章一个文件！");
    QTest::newRow("N14") << "N14"
                         << QStringLiteral(
                                "单个文件上限：文件超过此大小时在行尾另起一个文件，0为不限！");
    QTest::newRow("N15") << "N15"
                         << QStringLiteral("恢复默认设置：按特征字符\\E分割，不加任何选项！");
}

void TestDivisionOptions::hoveredItemsTellWhatTheyDo() {
    QFETCH(QString, item);
    QFETCH(QString, help);
    auto* action = Form1->findChild<QAction*>(item);
    QVERIFY(action);
    // The sentinel means the QTRY_COMPARE below can only pass after hovering has written this
    // item's help.
    Form1->SetHelpLine(QStringLiteral("before"));
    // Through the menus as a user opens them, the mouse on the item.
    Form1->PopupMenu1->popup(Form1->mapToGlobal(QPoint(10, 10)));
    QMenu* menu = Form1->PopupMenu1;
    // N15 sits directly in PopupMenu1, so the submenu is opened beside the main menu only for
    // N11's own items; menu then points at whichever menu holds the action.
    if (Form1->N11->actions().contains(action)) {
        menu->setActiveAction(Form1->N11->menuAction());
        Form1->N11->popup(menu->mapToGlobal(QPoint(menu->width(), 0)));
        menu = Form1->N11;
    }
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::mouseMove(menu, menu->actionGeometry(action).center());
    // QTRY_COMPARE processes events while it polls, which gives the mouse move time to reach the
    // menu as a hover.
    QTRY_COMPARE(Form1->HelpLine(), help);
    // Both menus are closed so that the next row starts with no popup open.
    Form1->N11->close();
    Form1->PopupMenu1->close();
}

void TestDivisionOptions::titleNamesItemTogglesTheOption() {
    // Triggering a checkable action flips its check state, so the second trigger turns TitleNames
    // off again; the test expects it to start off.
    Form1->N12->trigger();
    QVERIFY(Form1->DivisionOptions().TitleNames);
    QVERIFY(Form1->N12->isChecked());
    Form1->N12->trigger();
    QVERIFY(!Form1->DivisionOptions().TitleNames);
}

void TestDivisionOptions::groupSizeIsAsked_data() {
    QTest::addColumn<QString>("typed"); // empty: the dialog is cancelled
    QTest::addColumn<int>("group");
    QTest::newRow("ten") << "10" << 10;
    QTest::newRow("one") << "1" << 1;
    // The cancelled row expects the 5 that was set before the dialog opened, so Escape must leave
    // the count untouched.
    QTest::newRow("cancelled") << "" << 5;
    QTest::newRow("typed over the count shown") << "25" << 25;
}

void TestDivisionOptions::groupSizeIsAsked() {
    QFETCH(QString, typed);
    QFETCH(int, group);
    // TitleNames and MaxPieceBytes are given non-default values, so the final compare also proves
    // that the dialog changes GroupSize alone.
    Form1->SetDivisionOptions({.TitleNames = true, .GroupSize = 5, .MaxPieceBytes = 7000});
    int shown = 0;
    // shown is read before anything is typed, so it records the count the dialog opened with, not
    // the typed one.
    const ModalAnswer answer([&](QWidget* dialog) {
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
            shown = input->intValue();
        if (typed.isEmpty())
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            TypeAndAccept(typed)(dialog);
    });
    Form1->N13->trigger();
    // Answered is false when no dialog appeared, which fails the row if the item changes the count
    // without asking.
    QVERIFY(answer.Answered());
    QCOMPARE(shown, 5); // the dialog opens with the count in force
    QCOMPARE(Form1->DivisionOptions(),
             (TDivisionOptions{.TitleNames = true, .GroupSize = group, .MaxPieceBytes = 7000}));
}

void TestDivisionOptions::pieceLimitIsAsked_data() {
    QTest::addColumn<quint64>("before");
    QTest::addColumn<int>("value"); // -1: the dialog is cancelled
    QTest::addColumn<QString>("unit");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<int>("shownValue"); // as the dialog opens
    QTest::addColumn<QString>("shownUnit");
    // The dialog opens with the stored limit in MB when it is a whole number of megabytes and in
    // KB otherwise. So 3000000 opens as 3 MB, 1500000 as 1500 KB, 4000 as 4 KB, and 0 (no limit)
    // as 0 MB. The accepted value times the unit gives the bytes: 500 KB gives 500 × 1000 =
    // 500000, and 0 stores no limit.
    QTest::newRow("2 MB") << quint64(0) << 2 << "MB" << quint64(2000000) << 0 << "MB";
    QTest::newRow("500 KB") << quint64(3000000) << 500 << "KB" << quint64(500000) << 3 << "MB";
    QTest::newRow("0: no limit") << quint64(1500000) << 0 << "KB" << quint64(0) << 1500 << "KB";
    QTest::newRow("cancelled") << quint64(4000) << -1 << "MB" << quint64(4000) << 4 << "KB";
}

void TestDivisionOptions::pieceLimitIsAsked() {
    QFETCH(quint64, before);
    QFETCH(int, value);
    QFETCH(QString, unit);
    QFETCH(quint64, bytes);
    QFETCH(int, shownValue);
    QFETCH(QString, shownUnit);
    Form1->SetDivisionOptions({.TitleNames = false, .GroupSize = 2, .MaxPieceBytes = before});
    int openedValue = -1;
    QString openedUnit;
    const ModalAnswer answer([&](QWidget* dialog) {
        // The spin box and unit list are found by object name. If either is missing, the dialog is
        // cancelled, openedValue stays -1, and the compare with shownValue fails the row instead
        // of leaving a modal dialog open.
        auto* spin = dialog->findChild<QSpinBox*>(QStringLiteral("PieceLimitValue"));
        auto* units = dialog->findChild<QComboBox*>(QStringLiteral("PieceLimitUnit"));
        if (!spin || !units) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        openedValue = spin->value();
        openedUnit = units->currentText();
        if (value < 0) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        // The unit is chosen before the value is set, and Return accepts both together.
        units->setCurrentText(unit);
        spin->setValue(value);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    Form1->N14->trigger();
    QVERIFY(answer.Answered());
    QCOMPARE(openedValue, shownValue);
    QCOMPARE(openedUnit, shownUnit);
    QCOMPARE(Form1->DivisionOptions(),
             (TDivisionOptions{.TitleNames = false, .GroupSize = 2, .MaxPieceBytes = bytes}));
}

void TestDivisionOptions::invalidOptionsAreNotTaken() {
    // A group size of 0 is refused as a whole, so the TitleNames false that comes with it is not
    // taken either, and N13's label keeps showing 4.
    const TDivisionOptions good{.TitleNames = true, .GroupSize = 4, .MaxPieceBytes = 0};
    Form1->SetDivisionOptions(good);
    Form1->SetDivisionOptions({.TitleNames = false, .GroupSize = 0, .MaxPieceBytes = 0});
    QCOMPARE(Form1->DivisionOptions(), good);
    QCOMPARE(Form1->N13->text(), QStringLiteral("每个文件的章数…（4）(&G)"));
}

void TestDivisionOptions::optionItemsWaitWhileDividing() {
    // A division that holds its last piece open until the test lets it go.
    WriteFile(Path("source"), "a\r\n");
    tarnu::TDivisionRequest request;
    request.SourcePath = Path("source").toStdString();
    request.TargetBase = Path("p").toStdString();
    request.Rule.Marker = "\\E";
    QList<bool> enabled;
    request.PieceClosed = [&enabled](const std::string&, std::uint64_t) {
        // BlockingQueuedConnection runs the lambda on the window's thread and makes the dividing
        // thread wait until it returns, so the items are read while the division is still under
        // way. A blocking queued call from the window's own thread would deadlock, so this relies
        // on PieceClosed being called from another thread.
        QMetaObject::invokeMethod(
            Form1,
            [&enabled] {
                for (QAction* item : {Form1->N12, Form1->N13, Form1->N14, Form1->N15})
                    enabled << item->isEnabled();
            },
            Qt::BlockingQueuedConnection);
    };
    BoxRecorder boxes;
    Form1->DivideAndReport(request);
    QVERIFY(DivisionEnded());
    QCOMPARE(enabled, (QList<bool>{false, false, false, false}));
    // Once DivisionEnded returns, every option item must be enabled again.
    for (QAction* item : {Form1->N12, Form1->N13, Form1->N14, Form1->N15})
        QVERIFY(item->isEnabled());
}

void TestDivisionOptions::encodingSubmenusOfferTheEncodings() {
    const QList<QAction*> menu = Form1->PopupMenu1->actions();
    // The submenus and N15 are located relative to N11's position, so items above them can change
    // without breaking this check.
    const qsizetype options = menu.indexOf(Form1->N11->menuAction());
    QCOMPARE(menu.mid(options, 4),
             (QList<QAction*>{Form1->N11->menuAction(), Form1->N16->menuAction(),
                              Form1->N17->menuAction(), Form1->N15}));
    QCOMPARE(Form1->N16->title(), QStringLiteral("源文件编码(&B)"));
    QCOMPARE(Form1->N17->title(), QStringLiteral("输出编码(&U)"));
    // A marker string follows any item that is not checkable, has no group, or has a non-exclusive
    // group, so a non-radio item lengthens the list and is named just before the marker in the
    // failure output.
    const auto texts = [](const QMenu* submenu) {
        QStringList list;
        for (const QAction* item : submenu->actions()) {
            list << item->text();
            if (!item->isCheckable() || !item->actionGroup() || !item->actionGroup()->isExclusive())
                list << QStringLiteral("not a radio item");
        }
        return list;
    };
    QCOMPARE(texts(Form1->N16),
             (QStringList{"自动检测(&A)", "UTF-8", "GB18030", "Big5", "UTF-16LE", "UTF-16BE"}));
    // The output submenu has no UTF-16BE, so it has five items to the source submenu's six; the
    // item indexes in the rows below follow these orders.
    QCOMPARE(texts(Form1->N17),
             (QStringList{"与源文件相同(&S)", "UTF-8", "GB18030", "Big5", "UTF-16LE"}));
    // At first: detection, and the source's bytes.
    QVERIFY(Form1->N16->actions().first()->isChecked());
    QVERIFY(Form1->N17->actions().first()->isChecked());
}

// item indexes the chosen submenu, where 0 is detection for the source or keeping the source's
// bytes for the output. Each options value sets only one encoding field and leaves everything else
// at its default.
void TestDivisionOptions::encodingItemsChooseTheEncodings_data() {
    QTest::addColumn<bool>("output"); // 输出编码, not 源文件编码
    QTest::addColumn<int>("item");
    QTest::addColumn<TDivisionOptions>("options");
    QTest::addColumn<QString>("help");
    using tarnu::TSourceEncoding;
    const auto source = [](TSourceEncoding encoding) {
        TDivisionOptions options;
        options.SourceEncoding = encoding;
        return options;
    };
    const auto output = [](TSourceEncoding encoding) {
        TDivisionOptions options;
        options.OutputEncoding = encoding;
        return options;
    };
    QTest::newRow("source: detected")
        << false << 0 << TDivisionOptions{}
        << QStringLiteral("源文件编码：自动检测（字节顺序标记、有效的UTF-8、UTF-16的换行符，"
                          "再由字符集检测分辨GB18030和Big5）！");
    QTest::newRow("source: GB18030") << false << 2 << source(TSourceEncoding::Gb18030)
                                     << QStringLiteral("源文件编码：按GB18030（含GBK、GB2312）"
                                                       "读取源文件，不再自动检测！");
    QTest::newRow("source: Big5")
        << false << 3 << source(TSourceEncoding::Big5)
        << QStringLiteral("源文件编码：按Big5（含香港增补字符集）读取源文件，不再自动检测！");
    QTest::newRow("source: UTF-16BE")
        << false << 5 << source(TSourceEncoding::Utf16Be)
        << QStringLiteral("源文件编码：按UTF-16BE读取源文件，不再自动检测！");
    QTest::newRow("output: the source's")
        << true << 0 << TDivisionOptions{}
        << QStringLiteral("输出编码：与源文件相同，文件保留源文件的字节！");
    QTest::newRow("output: UTF-8")
        << true << 1 << output(TSourceEncoding::Utf8)
        << QStringLiteral("输出编码：每个文件都转换为UTF-8（不带字节顺序标记）写出！");
    QTest::newRow("output: Big5") << true << 3 << output(TSourceEncoding::Big5)
                                  << QStringLiteral("输出编码：每个文件都转换为Big5写出！");
    QTest::newRow("output: UTF-16LE")
        << true << 4 << output(TSourceEncoding::Utf16Le)
        << QStringLiteral("输出编码：每个文件都转换为UTF-16LE（带字节顺序标记）写出！");
}

void TestDivisionOptions::encodingItemsChooseTheEncodings() {
    QFETCH(bool, output);
    QFETCH(int, item);
    QFETCH(TDivisionOptions, options);
    QFETCH(QString, help);
    QMenu* submenu = output ? Form1->N17 : Form1->N16;
    QMenu* other = output ? Form1->N16 : Form1->N17;
    // From another choice, so that each row is a change.
    submenu->actions().at(item == 1 ? 2 : 1)->trigger();
    QAction* chosen = submenu->actions().at(item);
    // hover() emits the hovered signal synchronously without a mouse, so the help line must be
    // written before it returns.
    chosen->hover();
    QCOMPARE(Form1->HelpLine(), help);
    chosen->trigger();
    QCOMPARE(Form1->DivisionOptions(), options);
    for (QAction* each : submenu->actions())
        QCOMPARE(each->isChecked(), each == chosen);
    // The other submenu stays on its first item, so choosing one encoding does not move the other.
    QVERIFY(other->actions().first()->isChecked());
    // Kept, and forgotten by 恢复默认设置.
    QCOMPARE(RecallWindowMemory().Memory.Options, options);
    Form1->N15->trigger();
    QCOMPARE(Form1->DivisionOptions(), TDivisionOptions{});
    QVERIFY(submenu->actions().first()->isChecked());
    QCOMPARE(RecallWindowMemory().Memory.Options, TDivisionOptions{});
}

void TestDivisionOptions::characterThePiecesCannotHoldStopsTheDivision() {
    // Big5, even with the Hong Kong additions, has no emoji.
    WriteFile(Path("book.txt"), "\\E a\r\nok\r\n\\E b\r\n\xF0\x9F\x98\x80\r\n");
    // Index 3 of N17 is Big5, by the order checked above. The division stops on the fourth line,
    // so the second piece holds only the line before it, and the report counts 2 files.
    Form1->N17->actions().at(3)->trigger(); // Big5
    Form1->Edit2->setText(Path("book.txt"));
    Form1->Edit3->setText(Path("p"));
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    // Two boxes are recorded: the confirmation before dividing and the report.
    QCOMPARE(boxes.Boxes().size(), 2);
    QCOMPARE(boxes.Boxes().last().Text,
             QStringLiteral(
                 "第4行：字符U+1F600（😀）无法用Big5编码写出，分割在此停止，已分割成2个文件！"));
    QCOMPARE(boxes.Boxes().last().Caption, QStringLiteral("分割未完成！"));
    QCOMPARE(ReadFile(Path("p1")), QByteArray("\\E a\r\nok\r\n"));
    QCOMPARE(ReadFile(Path("p2")), QByteArray("\\E b\r\n"));
}

// cliOptions mirror the options flag for flag. TitleNames becomes --title-names, GroupSize becomes
// --group=N, MaxPieceBytes becomes --line-bytes or -C with a size in decimal kilobytes, and the
// encodings become --encoding and --output-encoding. The number before the extension and the
// marker 第 are added to the arguments by the test itself.
void TestDivisionOptions::divisionWithOptionsIsTheCommandLines_data() {
    QTest::addColumn<tarnu::TPieceWay>("way");
    QTest::addColumn<TDivisionOptions>("options");
    QTest::addColumn<bool>("numberBeforeExtension");
    QTest::addColumn<QStringList>("cliOptions");
    QTest::addColumn<QString>("firstPiece"); // a name the window must have written
    const auto Chapters = tarnu::TPieceWay::Chapters;
    const auto Marker = tarnu::TPieceWay::Marker;
    QTest::newRow("chapters named by title")
        << Chapters << TDivisionOptions{.TitleNames = true, .GroupSize = 1, .MaxPieceBytes = 0}
        << true << QStringList{"--chapters", "--title-names"} << "书001 风起云涌.txt";
    QTest::newRow("three chapters a file")
        << Chapters << TDivisionOptions{.TitleNames = false, .GroupSize = 3, .MaxPieceBytes = 0}
        << false << QStringList{"--chapters", "--group=3"} << "书.txt1";
    QTest::newRow("at most 1 KB, titled parts")
        << Chapters << TDivisionOptions{.TitleNames = true, .GroupSize = 1, .MaxPieceBytes = 1000}
        << true << QStringList{"--chapters", "--title-names", "--line-bytes=1KB"}
        << "书004 第二章 再来 (2).txt";
    QTest::newRow("marker 第, two a file, at most 2 KB")
        << Marker << TDivisionOptions{.TitleNames = false, .GroupSize = 2, .MaxPieceBytes = 2000}
        << false << QStringList{"--group=2", "-C", "2KB"} << "书.txt1";
    TDivisionOptions inGb18030;
    inGb18030.OutputEncoding = tarnu::TSourceEncoding::Gb18030;
    QTest::newRow("chapters, pieces in GB18030")
        << Chapters << inGb18030 << false << QStringList{"--chapters", "--output-encoding=GB18030"}
        << "书.txt1";
    TDivisionOptions inUtf16;
    inUtf16.GroupSize = 2;
    inUtf16.OutputEncoding = tarnu::TSourceEncoding::Utf16Le;
    QTest::newRow("marker 第, two a file, pieces in UTF-16LE")
        << Marker << inUtf16 << false << QStringList{"--group=2", "--output-encoding=UTF-16LE"}
        << "书.txt1";
    // Read as GB18030, the UTF-8 bytes hold no 第 as GB18030 writes it.
    TDivisionOptions asGb18030;
    asGb18030.SourceEncoding = tarnu::TSourceEncoding::Gb18030;
    QTest::newRow("marker 第, the source read as GB18030")
        << Marker << asGb18030 << false << QStringList{"--encoding=GB18030"} << "书.txt1";
    TDivisionOptions asUtf8;
    asUtf8.SourceEncoding = tarnu::TSourceEncoding::Utf8;
    asUtf8.OutputEncoding = tarnu::TSourceEncoding::Gb18030;
    QTest::newRow("chapters, UTF-8 chosen, pieces in GB18030")
        << Chapters << asUtf8 << false
        << QStringList{"--chapters", "--encoding=UTF-8", "--output-encoding=GB18030"} << "书.txt1";
}

void TestDivisionOptions::divisionWithOptionsIsTheCommandLines() {
    QFETCH(tarnu::TPieceWay, way);
    QFETCH(TDivisionOptions, options);
    QFETCH(bool, numberBeforeExtension);
    QFETCH(QStringList, cliOptions);
    QFETCH(QString, firstPiece);
    // Separate subfolders keep the window's pieces apart from the command line's so that each
    // folder can be compared whole. mkdir returns false when the folder already exists, which
    // fails the row.
    QVERIFY(QDir(Folder()).mkdir(QStringLiteral("window")));
    QVERIFY(QDir(Folder()).mkdir(QStringLiteral("cli")));
    const QString source = Path(QStringLiteral("书.txt"));
    WriteFile(source, Book());

    // For the marker way only the field is filled, so that row relies on the marker way still
    // being the one chosen.
    if (way == tarnu::TPieceWay::Chapters)
        Form1->N8->trigger();
    else
        Form1->Edit1->setText(QStringLiteral("第"));
    // setChecked sets the state directly, whatever it was before, unlike trigger, which would flip
    // it.
    Form1->N10->setChecked(numberBeforeExtension);
    Form1->SetDivisionOptions(options);
    Form1->Edit2->setText(source);
    Form1->Edit3->setText(Path(QStringLiteral("window/书.txt")));
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    QCOMPARE(boxes.Boxes().size(), 2);
    QCOMPARE(boxes.Boxes().last().Caption, QStringLiteral("分割成功！"));

    // The window's number before the extension corresponds to -n 3 with --additional-suffix=.txt
    // and a target without .txt. For example, window/书.txt gives 书001.txt, and cli/书 plus three
    // digits plus .txt gives the same name.
    QStringList arguments = cliOptions;
    QString target = Path(QStringLiteral("cli/书.txt"));
    if (numberBeforeExtension) {
        arguments << QStringLiteral("-n") << QStringLiteral("3")
                  << QStringLiteral("--additional-suffix=.txt");
        target = Path(QStringLiteral("cli/书"));
    }
    arguments << source << target;
    if (way == tarnu::TPieceWay::Marker)
        arguments << QStringLiteral("第");
    QProcess divide;
    // LC_ALL=C.UTF-8 makes the command line run in a UTF-8 locale whatever the host's, which
    // matters for the Chinese paths and the marker 第.
    divide.setProcessEnvironment([] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return environment;
    }());
    divide.start(QStringLiteral(TARNU_DIVIDE), arguments);
    // waitForFinished returns false on the 30-second timeout or when the program cannot start, and
    // either fails the row.
    QVERIFY(divide.waitForFinished(30000));
    QCOMPARE(divide.exitCode(), 0);

    const QMap<QString, QByteArray> byWindow = FolderFiles(Path(QStringLiteral("window")));
    QCOMPARE(byWindow, FolderFiles(Path(QStringLiteral("cli"))));
    // On failure the message lists the names that were actually written, joined by |.
    QVERIFY2(byWindow.contains(firstPiece), qPrintable(byWindow.keys().join(QLatin1Char('|'))));
    // The program prints its piece count on standard output. That count must equal the number of
    // files in the window folder and the count on the first line of the report box.
    QCOMPARE(divide.readAllStandardOutput().trimmed(), QByteArray::number(byWindow.size()));
    QCOMPARE(boxes.Boxes().last().Text.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("总共分割成%1个文件！").arg(byWindow.size()));
}

TARNU_WINDOW_TEST_MAIN(TestDivisionOptions)
#include "tst_DivisionOptions.moc"
