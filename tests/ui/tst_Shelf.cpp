// A shelf of books in the main window: several files dropped at once are
// divided one after another, each into pieces named after its own file, in
// the target's folder; a book that fails does not stop the others; the help
// line tells which book of how many divides; 停止 asks whether to stop only
// this book or all; one box lists each book.

#include "app/Startup.h"
#include "tests/support/BoxRecorder.h"
#include "tests/support/DivisionBoxes.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "tests/support/WorkerReads.h"
#include "ui/main/Unit1.h"
#include "ui/text/DivisionReport.h"
#include "ui/text/TextBytes.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// A text/uri-list of the paths, as a file manager drops them.
QByteArray UriList(const QStringList& paths) {
    // One encoded file URL per path, each followed by CRLF, the line end of text/uri-list.
    QByteArray list;
    for (const QString& path : paths)
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    return list;
}

// The shelf's result box, its lines after the first two given.
TMessageBox ShelfBox(int books, int completed, const QString& folder, const QStringList& lines) {
    // With completed equal to books the box reads as a success with no icon; with fewer it reads
    // as unfinished with a warning icon. The first line counts books and completed ones, the
    // second names the folder, then one line follows per book.
    const bool allDone = books == completed;
    return {QStringLiteral("%1本书中%2本分割完成。\n文件存放在“%3”。\n")
                    .arg(books)
                    .arg(completed)
                    .arg(folder) +
                lines.join(QLatin1Char('\n')),
            allDone ? QStringLiteral("分割成功！") : QStringLiteral("分割未完成！"),
            TMessageButtons::Ok, allDone ? TMessageIcon::None : TMessageIcon::Warning};
}

// Asked when 停止 is pressed during the second of three books; Yes stops only that book, No stops
// all, and Cancel lets the division go on, as the rows of stopAsksWhetherToStopOneBookOrAll_data
// show.
const TMessageBox StopQuestion{QStringLiteral("正在分割第2/3本书。只停止这本书，还是停止全部？"),
                               QStringLiteral("停止分割"),
                               TMessageButtons::YesNoCancel,
                               TMessageIcon::Question,
                               nullptr,
                               QStringLiteral("只停这本"),
                               QStringLiteral("全部停止")};

} // namespace

class TestShelf : public TFolderWindowTest {
    Q_OBJECT

private slots:
    void dropOfSeveralFilesMakesAShelf();
    void oneFileIsNoShelf();
    void typingOverTheShelfMakesOneSource();
    void eachBookIsDividedIntoItsOwnPieces_data();
    void eachBookIsDividedIntoItsOwnPieces();
    void aBookThatFailsDoesNotStopTheOthers();
    void stopAsksWhetherToStopOneBookOrAll_data();
    void stopAsksWhetherToStopOneBookOrAll();
    void noQuestionOnTheLastBook();
    void patternIsCheckedOnceForTheShelf();
    void helpLineShowsTheBookAndItsProgress();

protected:
    void WindowsDestroyed() override {
        // The paths watched and the hold set by a test are dropped together with its windows,
        // ahead of the base class's own teardown.
        WorkerReads::Forget();
        TFolderWindowTest::WindowsDestroyed();
    }

private:
    // Three books in the test folder, each with a preface and two marker lines.
    void WriteBooks() {
        // With the division's default settings, each book comes out as three pieces: the preface,
        // then one piece for each line that begins with \E.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            WriteFile(Path(QLatin1String(name)),
                      QByteArray("preface of ") + name + "\r\n\\E one\r\n\\E two\r\n");
    }
};

void TestShelf::dropOfSeveralFilesMakesAShelf() {
    WriteBooks();
    // The shelf keeps the order of the drop, b before a; the source edit lists the quoted paths,
    // the target becomes the folder, and the title shows the list.
    QVERIFY(Form1->WMDropFiles(UriList({Path("b.txt"), Path("a.txt")})));
    QCOMPARE(Form1->Shelf(), (QByteArrayList{PathBytes(Path("b.txt")), PathBytes(Path("a.txt"))}));
    const QString listed = QStringLiteral("\"%1\" \"%2\"").arg(Path("b.txt"), Path("a.txt"));
    QCOMPARE(Form1->Edit2->text(), listed);
    QCOMPARE(Form1->Edit3->text(), Folder());
    QCOMPARE(Form1->windowTitle(), listed);
}

void TestShelf::oneFileIsNoShelf() {
    // A single file is no shelf; the target edit takes the file's own path.
    QVERIFY(Form1->WMDropFiles(UriList({Path("a.txt")})));
    QVERIFY(Form1->Shelf().isEmpty());
    QCOMPARE(Form1->Edit2->text(), Path("a.txt"));
    QCOMPARE(Form1->Edit3->text(), Path("a.txt"));
}

void TestShelf::typingOverTheShelfMakesOneSource() {
    QVERIFY(Form1->WMDropFiles(UriList({Path("a.txt"), Path("b.txt")})));
    // Any edit of the source line ends the shelf.
    QTest::keyClick(Form1->Edit2, Qt::Key_Backspace);
    QVERIFY(Form1->Shelf().isEmpty());
    // And a file taken after a shelf is one source too.
    QVERIFY(Form1->WMDropFiles(UriList({Path("a.txt"), Path("b.txt")})));
    Form1->TakeFile(PathBytes(Path("c.txt")));
    QVERIFY(Form1->Shelf().isEmpty());
}

void TestShelf::eachBookIsDividedIntoItsOwnPieces_data() {
    QTest::addColumn<QString>("target"); // DIR: the test folder, also the working folder
    QTest::addColumn<bool>("numberBeforeExtension");
    QTest::addColumn<QString>("folder");    // where the pieces go
    QTest::addColumn<QStringList>("names"); // a.txt's three pieces
    QTest::newRow("the folder the drop gave")
        << "DIR" << false << "DIR" << QStringList{"a.txt1", "a.txt2", "a.txt3"};
    QTest::newRow("a folder of its own, 001 before the extension")
        << "DIR/out" << true << "DIR/out" << QStringList{"a001.txt", "a002.txt", "a003.txt"};
    QTest::newRow("a file's name: its folder")
        << "DIR/out/x.txt" << false << "DIR/out" << QStringList{"a.txt1", "a.txt2", "a.txt3"};
    // An empty target resolves against the working folder, which this test makes the test folder.
    QTest::newRow("empty: the working folder")
        << "" << false << "DIR" << QStringList{"a.txt1", "a.txt2", "a.txt3"};
}

void TestShelf::eachBookIsDividedIntoItsOwnPieces() {
    QFETCH(QString, target);
    QFETCH(bool, numberBeforeExtension);
    QFETCH(QString, folder);
    QFETCH(QStringList, names);
    target.replace(QStringLiteral("DIR"), Folder());
    folder.replace(QStringLiteral("DIR"), Folder());
    WriteBooks();
    QVERIFY(QDir(Folder()).mkdir(QStringLiteral("out")));
    QVERIFY(Form1->WMDropFiles(UriList({Path("a.txt"), Path("b.txt"), Path("c.txt")})));
    Form1->Edit3->setText(target);
    Form1->N10->setChecked(numberBeforeExtension);
    const QString previous = QDir::currentPath();
    // The working folder is restored before QVERIFY, because a failing QVERIFY returns at once and
    // would otherwise leave it changed.
    QDir::setCurrent(Folder());
    BoxRecorder boxes;
    QSignalSpy finished(Form1, &TForm1::ShelfFinished);
    Form1->BitBtn1Click();
    const bool ended = DivisionEnded();
    QDir::setCurrent(previous);
    QVERIFY(ended);
    QCOMPARE(finished.size(), 1);
    const TMessageBox report = ShelfBox(3, 3, folder,
                                        {Path("a.txt") + QStringLiteral("：3个文件"),
                                         Path("b.txt") + QStringLiteral("：3个文件"),
                                         Path("c.txt") + QStringLiteral("：3个文件")});
    // Only the confirmation and the shelf's one result box are shown: no box per book.
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, (QList{ConfirmBox, report})));
    QCOMPARE(Form1->HelpLine(), HelpLineText(report));
    QCOMPARE(ReadFile(folder + QLatin1Char('/') + names[0]), QByteArray("preface of a.txt\r\n"));
    QCOMPARE(ReadFile(folder + QLatin1Char('/') + names[1]), QByteArray("\\E one\r\n"));
    QCOMPARE(ReadFile(folder + QLatin1Char('/') + names[2]), QByteArray("\\E two\r\n"));
    // The names hold only the book's own letter a, so swapping a for c gives c's pieces: a.txt1
    // becomes c.txt1, and a001.txt becomes c001.txt.
    for (QString name : names) {
        name.replace(QLatin1Char('a'), QLatin1Char('c'));
        QVERIFY2(QFile::exists(folder + QLatin1Char('/') + name), qPrintable(name));
    }
    QCOMPARE(ReadFile(folder + QLatin1Char('/') + QString(names[0]).replace('a', 'b')),
             QByteArray("preface of b.txt\r\n"));
}

void TestShelf::aBookThatFailsDoesNotStopTheOthers() {
    WriteBooks();
    // A folder named like a text file, which cannot be read as a source.
    QVERIFY(QDir(Folder()).mkdir(QStringLiteral("folder.txt")));
    // A piece name that is taken goes to its "@" name, and is counted.
    WriteFile(Path("c.txt2"), "taken");
    QVERIFY(Form1->WMDropFiles(
        UriList({Path("a.txt"), Path("missing.txt"), Path("folder.txt"), Path("c.txt")})));
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    // Four books and two completed, a and c; the missing file and the folder each get their own
    // read error, and the rest still go on.
    const TMessageBox report =
        ShelfBox(4, 2, Folder(),
                 {Path("a.txt") + QStringLiteral("：3个文件"),
                  Path("missing.txt") + QStringLiteral("：无法读取源文件（文件不存在）！"),
                  Path("folder.txt") + QStringLiteral("：无法读取源文件（这是文件夹，不是文件）！"),
                  Path("c.txt") + QStringLiteral("：3个文件（1个名称加了@）")});
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, (QList{ConfirmBox, report})));
    QCOMPARE(ReadFile(Path("c.txt2@")), QByteArray("\\E one\r\n"));
    QCOMPARE(ReadFile(Path("c.txt3")), QByteArray("\\E two\r\n"));
    // A book that cannot be read leaves no pieces behind.
    QVERIFY(!QFile::exists(Path("missing.txt1")));
}

void TestShelf::stopAsksWhetherToStopOneBookOrAll_data() {
    QTest::addColumn<TMessageAnswer>("answer");
    QTest::addColumn<QStringList>("lines"); // of the result box, book by book
    QTest::addColumn<int>("completed");
    const QString stopped = QStringLiteral("：分割已中止，已分割成0个文件！");
    // Yes stops b alone and c is still divided, so 2 of 3 complete. No stops b, and c is never
    // begun, so 1 completes. Cancel changes nothing, so all 3 complete.
    QTest::newRow("only this book")
        << TMessageAnswer::Yes
        << QStringList{"DIR/a.txt：3个文件", "DIR/b.txt" + stopped, "DIR/c.txt：3个文件"} << 2;
    QTest::newRow("all") << TMessageAnswer::No
                         << QStringList{"DIR/a.txt：3个文件", "DIR/b.txt" + stopped,
                                        "DIR/c.txt：未分割（已停止）"}
                         << 1;
    QTest::newRow("neither: it goes on")
        << TMessageAnswer::Cancel
        << QStringList{"DIR/a.txt：3个文件", "DIR/b.txt：3个文件", "DIR/c.txt：3个文件"} << 3;
}

void TestShelf::stopAsksWhetherToStopOneBookOrAll() {
    QFETCH(TMessageAnswer, answer);
    QFETCH(QStringList, lines);
    QFETCH(int, completed);
    lines.replaceInStrings(QStringLiteral("DIR"), Folder());
    WriteBooks();
    // The second book's reads wait until the test has pressed 停止.
    WorkerReads::Watch(Path("b.txt"));
    WorkerReads::Hold();
    QVERIFY(Form1->WMDropFiles(UriList({Path("a.txt"), Path("b.txt"), Path("c.txt")})));
    BoxRecorder boxes;
    // Ok goes to the confirmation box, then the row's answer goes to the stop question.
    boxes.Answer({TMessageAnswer::Ok, answer});
    QString helpWhileHeld;
    std::function<void()> stopOnceTheSecondBookReads;
    // The function re-arms itself every millisecond until a read of b is held, then records the
    // help line, presses 停止 (whose question the recorder answers) and only then lets the reads go.
    stopOnceTheSecondBookReads = [&] {
        if (WorkerReads::Waiting() == 0) {
            QTimer::singleShot(1, Form1, stopOnceTheSecondBookReads);
            return;
        }
        helpWhileHeld = Form1->HelpLine();
        QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton); // 停止
        WorkerReads::Release();
    };
    boxes.WhileOpen([&](const TMessageBox& box) {
        // Queued while the confirmation is open, so the polling begins only once that box has been
        // answered.
        if (box.Text == ConfirmBox.Text)
            QTimer::singleShot(0, Form1, stopOnceTheSecondBookReads);
    });
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    // While b is held, the help line names it as book 2 of 3.
    QCOMPARE(helpWhileHeld, QStringLiteral("第2/3本：正在分割“%1”").arg(Path("b.txt")));
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, (QList{ConfirmBox, StopQuestion,
                                                  ShelfBox(3, completed, Folder(), lines)})));
    QCOMPARE(WorkerReads::GaveUp(), 0);
}

// With two books, Escape during the last one stops it without the question: only the confirmation
// and the result are recorded, and b is reported stopped at 0 files.
void TestShelf::noQuestionOnTheLastBook() {
    WriteBooks();
    WorkerReads::Watch(Path("b.txt"));
    WorkerReads::Hold();
    QVERIFY(Form1->WMDropFiles(UriList({Path("a.txt"), Path("b.txt")})));
    BoxRecorder boxes;
    boxes.WhileOpen([&](const TMessageBox& box) {
        if (box.Text != ConfirmBox.Text)
            return;
        QTimer::singleShot(0, Form1, [] {
            // Escape is sent only once b's read is held, so it falls in the middle of the last
            // book.
            QVERIFY(QTest::qWaitFor([] { return WorkerReads::Waiting() > 0; }));
            QTest::keyClick(Form1, Qt::Key_Escape);
            WorkerReads::Release();
        });
    });
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    QCOMPARE(
        boxes.Boxes(),
        OwnedBy(Form1, (QList{ConfirmBox,
                              ShelfBox(2, 1, Folder(),
                                       {Path("a.txt") + QStringLiteral("：3个文件"),
                                        Path("b.txt") +
                                            QStringLiteral("：分割已中止，已分割成0个文件！")})})));
}

void TestShelf::patternIsCheckedOnceForTheShelf() {
    WriteBooks();
    QVERIFY(Form1->WMDropFiles(UriList({Path("a.txt"), Path("b.txt")})));
    Form1->N9->trigger();
    // An unclosed group: the only box recorded carries the invalid-pattern caption, so the shelf
    // is refused once, before any book is divided.
    Form1->Edit1->setText(QStringLiteral("(第"));
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    QVERIFY(!Form1->IsDividing());
    QCOMPARE(boxes.Boxes().size(), 1);
    QCOMPARE(boxes.Boxes().first().Caption, QStringLiteral("正则表达式无效！"));
    QVERIFY(!QFile::exists(Path("a.txt1")));
}

namespace {

// Keeps each new text of the main window's help line.
class THelpLineWatch : public QObject {
public:
    // Each distinct help-line text in the order seen; a repeat of the last one is not added.
    QStringList Seen;

protected:
    bool eventFilter(QObject*, QEvent*) override {
        if (Form1 && (Seen.isEmpty() || Seen.last() != Form1->HelpLine()))
            Seen << Form1->HelpLine();
        // Returning false lets every event go on to its target; the filter only looks.
        return false;
    }
};

} // namespace

void TestShelf::helpLineShowsTheBookAndItsProgress() {
    WriteFile(Path("a.txt"), "a\r\n\\E b\r\n");
    // Long enough that its progress is shown before its end.
    QByteArray big;
    // About 17 MB in 43-byte lines, with a marker line every 50000 lines, the first at the very
    // start: big enough that progress shows before the end.
    for (int i = 0; i < 400000; ++i)
        big +=
            i % 50000 == 0 ? "\\E a chapter\r\n" : "a line of a big book, and some more of it\r\n";
    WriteFile(Path("big.txt"), big);
    QVERIFY(Form1->WMDropFiles(UriList({Path("a.txt"), Path("big.txt")})));
    // The help line as it stands before every event the application
    // delivers: a progress line set by one of the division's posts is seen
    // before the next post, even when both are delivered in one pass.
    THelpLineWatch watch;
    qApp->installEventFilter(&watch);
    BoxRecorder boxes;
    Form1->BitBtn1Click();
    // The result is kept so the filter is removed even when the QVERIFY below fails and returns.
    const bool ended = DivisionEnded();
    qApp->removeEventFilter(&watch);
    QVERIFY(ended);
    const QStringList& seen = watch.Seen;
    // A progress line for the second of two books, with its percent and the count of files so far.
    const QRegularExpression progress(
        QStringLiteral("^第2/2本：正在分割：\\d+%，已分割成\\d+个文件"));
    QVERIFY2(!seen.filter(progress).isEmpty(), qPrintable(seen.join(QLatin1Char('|'))));
    // Every progress line names its book, first or second of two; none appears without that
    // prefix.
    for (const QString& line : seen.filter(QStringLiteral("正在分割：")))
        QVERIFY2(line.startsWith(QStringLiteral("第1/2本：")) ||
                     line.startsWith(QStringLiteral("第2/2本：")),
                 qPrintable(line));
}

TARNU_WINDOW_TEST_MAIN(TestShelf)
#include "tst_Shelf.moc"
