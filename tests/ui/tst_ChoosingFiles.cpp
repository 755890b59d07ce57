// Choosing the source and the target: the shared file-open dialog with its
// memory, files dropped on the main window, and the file named on the
// command line.

#include "app/Startup.h"
#include "tests/support/BoxRecorder.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WindowTestBase.h"
#include "ui/about/Unit3.h"
#include "ui/main/Unit1.h"
#include "ui/preview/Unit2.h"
#include "ui/qt/FileListModel.h"
#include "ui/qt/QtDialogInternals.h"
#include "ui/text/TextBytes.h"

#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <functional>
#include <vector>

namespace {

// What the dialog showed when it opened.
struct DialogSeen {
    // Stays false when the command opened no file dialog, so a caller can tell a dialog that never
    // came from one whose other fields happen to be empty.
    bool opened = false;
    QString filter;
    QString name; // the text of its name box
    // The patterns the dialog's file system model lists by, for example *.dat while the Data Files
    // filter is chosen; stays empty when the dialog has no such model.
    QStringList modelFilters;
};

// Answers the next file dialog: `answer` gets it open and accepts or rejects it.
DialogSeen AnswerDialog(std::function<void()> command, std::function<void(QFileDialog*)> answer) {
    // Filled from inside the answer, before the dialog closes, and returned by value once the
    // command is back.
    DialogSeen seen;
    // Set up before the command runs, because a command that opens a modal dialog does not return
    // until that dialog is closed.
    const ModalAnswer modal([&](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        // Any other modal window is closed unanswered, and seen.opened stays false for the caller
        // to check.
        if (!dialog) {
            window->close();
            return;
        }
        seen.opened = true;
        // Recorded before the answer runs, so these fields hold what the dialog opened with, not
        // what the answer picks or types.
        seen.filter = dialog->selectedNameFilter();
        if (QLineEdit* nameBox = FileDialogNameBox(dialog))
            seen.name = nameBox->text();
        if (auto* model = dialog->findChild<QFileSystemModel*>())
            seen.modelFilters = model->nameFilters();
        // The answer is the one that closes the dialog; if it left it open, the command would not
        // return.
        answer(dialog);
    });
    command();
    return seen;
}

// Picks the filter in the dialog's filter list, as a user does.
void PickFilter(QFileDialog* dialog, const QString& filter) {
    // findText needs the filter's exact text, spaces included, so the constants below must match
    // the dialog's items.
    QComboBox* list = FileDialogFilterList(dialog);
    const int index = list->findText(filter);
    list->setCurrentIndex(index);
    // setCurrentIndex emits neither of these, so without them the dialog would show the new item
    // but go on filtering by the old one.
    emit list->activated(index); // the two signals a user's choice sends
    emit list->textActivated(filter);
}

// Answers the dialog as its OK button does (QFileDialog::accept, which the
// dialog keeps out of its public interface).
void PressOk(QFileDialog* dialog) {
    // QFileDialog's override of accept is protected; calling the public QDialog::accept through
    // the cast still reaches that override, because accept is virtual.
    static_cast<QDialog*>(dialog)->accept();
}

// Picks the filter, types the name into the dialog's name box and presses OK.
std::function<void(QFileDialog*)> Choose(const QString& name, const QString& filter = {}) {
    // name and filter are captured by value because the returned function runs after Choose has
    // returned.
    return [name, filter](QFileDialog* dialog) {
        // An empty filter keeps whichever filter the dialog opened with.
        if (!filter.isEmpty())
            PickFilter(dialog, filter);
        // Replaces whatever name the dialog filled in from its memory.
        FileDialogNameBox(dialog)->setText(name);
        PressOk(dialog);
    };
}

// Picks and types as Choose does and then rejects, so a test can check that nothing chosen before
// a cancel is kept.
std::function<void(QFileDialog*)> Cancel(const QString& name = {}, const QString& filter = {}) {
    return [name, filter](QFileDialog* dialog) {
        if (!filter.isEmpty())
            PickFilter(dialog, filter);
        if (!name.isEmpty())
            FileDialogNameBox(dialog)->setText(name);
        dialog->reject();
    };
}

// The three filters in the order the dialog's list shows them; the first is the one a fresh dialog
// opens with.
const QString DataFilter = QStringLiteral("Data Files (*.dat)");
const QString TextFilter = QStringLiteral("Text Files (*.txt)");
const QString AllFilter = QStringLiteral("All  Files (*.*)");

// Drops the URI list on the main window at the point, as the file manager
// does: through the window, which lets Qt choose the widget that takes it.
bool Drop(const QByteArray& uriList, QPoint at = QPoint(100, 60)) {
    // The events below hold a pointer to this data, so it must outlive the last event sent.
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    data.setText(QString::fromUtf8(uriList)); // file managers offer the list as text too
    // Sent to the native window rather than a widget, so Qt finds the widget under the point as it
    // does for a real drop.
    QWindow* window = Form1->windowHandle();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    // An entry that nobody accepted is left again, and no drop follows; the caller gets false.
    if (!enter.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    // True only if the widget that took the drop accepted it.
    return drop.isAccepted();
}

// The text of the main window's title bar.
QString ShownCaption() {
    // The native window's title is the text after Qt has handled a [*] placeholder, unlike
    // QWidget::windowTitle, which keeps it raw.
    return Form1->windowHandle()->title();
}

} // namespace

class TestChoosingFiles : public TFolderWindowTest {
    Q_OBJECT

protected:
    // Adds book.txt to the test folder once the base class has prepared it.
    void BeforeWindows() override;
    // The folder keeps what each test function leaves in it.
    void WindowsDestroyed() override {}

private slots:
    void dialogOpensWithTheFirstFilterAndNoName();
    void dialogFollowsItsFolderOnlyWhileShown();
    void browseSourceFillsSourceTargetAndCaption();
    void browseSourceFromTheMenuItem();
    void browseTargetChangesOnlyTheTarget();
    void typedNameOfAMissingFileIsAcceptedAsAFullPath();
    void dialogRemembersTheLastNameAndFilterChosenWithOk();
    void cancelChangesNothing();
    void choosingTheSameSourceAgainResetsTheTarget();
    void allFilesShowsNamesWithoutADot();
    void severalFilesChosenMakeAShelf();
    // Each row names a file or folder, a column of the dialog's detail list and a pattern for the
    // text shown in that column.
    void dialogListIsChinese_data();
    void dialogListIsChinese();
    void noCompletionListOutlivesTheDialog();
    void dialogOpensCentredOnTheMainWindow();

    // Each row is a URI list and the path it must put into the source, the target and the caption.
    void dropFillsSourceTargetAndCaption_data();
    void dropFillsSourceTargetAndCaption();
    void dropAnywhereOnTheWindow_data();
    void dropAnywhereOnTheWindow();
    void dropOfSomethingElseChangesNothing();
    void droppedNameThatIsNotUtf8KeepsItsBytes();
    void keystrokeAfterADropGivesTheTypedCaption();
    void onlyTheMainWindowAcceptsDrops();

    // Each row is the arguments after the program's name and the file FileArgument must take from
    // them.
    void fileArgument_data();
    void fileArgument();
    void fileArgumentInAFolderThatIsGone();
    void fileOnTheCommandLineFillsSourceTargetAndCaption();
};

// An empty book.txt is there for every test function.
void TestChoosingFiles::BeforeWindows() {
    TFolderWindowTest::BeforeWindows();
    // Nothing more is set up once the base class has failed the test.
    if (QTest::currentTestFailed())
        return;
    WriteFile(Path("book.txt"), {});
}

void TestChoosingFiles::dialogOpensWithTheFirstFilterAndNoName() {
    // Cancel with no name and no filter closes the dialog just as it opened.
    const DialogSeen seen = AnswerDialog([] { Form1->BitBtn2Click(); }, Cancel());
    QVERIFY(seen.opened);
    QCOMPARE(seen.filter, DataFilter);
    QCOMPARE(seen.modelFilters, QStringList{QStringLiteral("*.dat")});
    QCOMPARE(seen.name, QString());
    QStringList shownFilters;
    // The dialog object outlives each showing, so its filter list can still be read after it is
    // closed.
    auto* list = FileDialogFilterList(Form1->OpenDialog1);
    for (int i = 0; i < list->count(); ++i)
        shownFilters << list->itemText(i);
    QCOMPARE(shownFilters, (QStringList{DataFilter, TextFilter, AllFilter}));
}

// A hidden dialog that followed its folder read it anew for every piece a
// division wrote there: 46,803 pieces took minutes instead of seconds.
void TestChoosingFiles::dialogFollowsItsFolderOnlyWhileShown() {
    // Following means the dialog's model exists and has the option that stops it watching its
    // folder switched off.
    const auto following = [] {
        const auto* files = Form1->OpenDialog1->findChild<QFileSystemModel*>();
        return files && !files->testOption(QFileSystemModel::DontWatchForChanges);
    };
    // Checked before the dialog is first shown.
    QVERIFY(!following());
    bool followingWhileShown = false;
    AnswerDialog([] { Form1->BitBtn2Click(); },
                 [&](QFileDialog* dialog) {
                     followingWhileShown = following();
                     dialog->reject();
                 });
    QVERIFY(followingWhileShown);
    // Closing the dialog must switch the watching off again.
    QVERIFY(!following());
}

void TestChoosingFiles::browseSourceFillsSourceTargetAndCaption() {
    // A target that must be overwritten by the chosen source.
    Form1->Edit3->setText(QStringLiteral("old target"));
    // Clicked with the mouse rather than through the handler, so the button's connection is
    // checked too.
    QVERIFY(AnswerDialog([] { QTest::mouseClick(Form1->BitBtn2, Qt::LeftButton); },
                         Choose(Path("book.txt")))
                .opened);
    QCOMPARE(Form1->Edit2->text(), Path("book.txt"));
    QCOMPARE(Form1->Edit3->text(), Path("book.txt"));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Tarnu:    ") + Path("book.txt"));

    // Qt's "modified" placeholder in a chosen path is shown as it is.
    QVERIFY(QDir(Folder()).mkpath(QStringLiteral("[*]")));
    AnswerDialog([] { Form1->BitBtn2Click(); }, Choose(Path("[*]/a.txt")));
    // ShownCaption gives the text after Qt's placeholder handling, so a swallowed [*] would show
    // here.
    QCOMPARE(ShownCaption(), QStringLiteral("Tarnu:    ") + Path("[*]/a.txt"));
}

void TestChoosingFiles::browseSourceFromTheMenuItem() {
    QVERIFY(AnswerDialog([] { Form1->N1->trigger(); }, Choose(Path("book.txt"))).opened);
    QCOMPARE(Form1->Edit2->text(), Path("book.txt"));
    QCOMPARE(Form1->Edit3->text(), Path("book.txt"));
}

void TestChoosingFiles::browseTargetChangesOnlyTheTarget() {
    Form1->Edit2->setText(QStringLiteral("source"));
    Form1->setWindowTitle(QStringLiteral("caption"));
    // The same checks for the button and for the menu item that browse for the target.
    for (const auto& command : {std::function<void()>([] { Form1->BitBtn5Click(); }),
                                std::function<void()>([] { Form1->N5->trigger(); })}) {
        // Cleared each round, so the second command cannot pass on the text the first one left.
        Form1->Edit3->clear();
        QVERIFY(AnswerDialog(command, Choose(Path("pieces"))).opened);
        QCOMPARE(Form1->Edit3->text(), Path("pieces"));
        QCOMPARE(Form1->Edit2->text(), QStringLiteral("source"));
        QCOMPARE(Form1->windowTitle(), QStringLiteral("caption"));
    }
}

void TestChoosingFiles::typedNameOfAMissingFileIsAcceptedAsAFullPath() {
    // The first opening shows the current folder.
    const QString previous = QDir::currentPath();
    // The current folder is restored before QCOMPARE, which returns from the function when it
    // fails and would leave the folder changed for later tests.
    QDir::setCurrent(Folder());
    AnswerDialog([] { Form1->BitBtn5Click(); }, Choose(QStringLiteral("new-name")));
    QDir::setCurrent(previous);
    // The bare name typed in the dialog comes back joined to the folder it showed.
    QCOMPARE(Form1->Edit3->text(), Path("new-name"));
}

void TestChoosingFiles::dialogRemembersTheLastNameAndFilterChosenWithOk() {
    // Chosen with OK, so the dialog must remember both the name and the Text Files filter.
    AnswerDialog([] { Form1->BitBtn2Click(); }, Choose(Path("book.txt"), TextFilter));
    // The target command opens the same dialog with the source's full path.
    const DialogSeen seen = AnswerDialog([] { Form1->BitBtn5Click(); },
                                         [](QFileDialog* dialog) {
                                             // OK with whatever the dialog opened with, to see
                                             // that this is the remembered source.
                                             PressOk(dialog); // without a change
                                         });
    QCOMPARE(seen.filter, TextFilter);
    QCOMPARE(seen.name, Path("book.txt"));
    QCOMPARE(Form1->Edit3->text(), Path("book.txt"));
}

void TestChoosingFiles::cancelChangesNothing() {
    AnswerDialog([] { Form1->BitBtn2Click(); }, Choose(Path("book.txt"), TextFilter));
    Form1->Edit3->setText(QStringLiteral("target"));
    Form1->setWindowTitle(QStringLiteral("caption"));

    // Both commands are cancelled after a different name and filter were set, and neither may be
    // remembered.
    AnswerDialog([] { Form1->BitBtn2Click(); }, Cancel(Path("other"), AllFilter));
    AnswerDialog([] { Form1->BitBtn5Click(); }, Cancel(Path("other"), AllFilter));
    QCOMPARE(Form1->Edit2->text(), Path("book.txt"));
    QCOMPARE(Form1->Edit3->text(), QStringLiteral("target"));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("caption"));

    // The dialog still opens with what the last OK chose, not with what the cancels set.
    const DialogSeen seen = AnswerDialog([] { Form1->BitBtn5Click(); }, Cancel());
    QCOMPARE(seen.filter, TextFilter);
    QCOMPARE(seen.name, Path("book.txt"));
}

void TestChoosingFiles::choosingTheSameSourceAgainResetsTheTarget() {
    AnswerDialog([] { Form1->BitBtn2Click(); }, Choose(Path("book.txt")));
    // The target and caption are changed by hand, so choosing the same source again must reset
    // both.
    Form1->Edit3->setText(QStringLiteral("changed"));
    Form1->setWindowTitle(QStringLiteral("caption"));
    AnswerDialog([] { Form1->BitBtn2Click(); }, Choose(Path("book.txt")));
    QCOMPARE(Form1->Edit3->text(), Path("book.txt"));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Tarnu:    ") + Path("book.txt"));
}

void TestChoosingFiles::allFilesShowsNamesWithoutADot() {
    QStringList filtersAfterPick;
    AnswerDialog([] { Form1->BitBtn2Click(); },
                 [this, &filtersAfterPick](QFileDialog* dialog) {
                     // Picking All Files must give the model the single pattern *, so names
                     // without a dot are listed as well.
                     PickFilter(dialog, AllFilter);
                     filtersAfterPick = dialog->findChild<QFileSystemModel*>()->nameFilters();
                     FileDialogNameBox(dialog)->setText(Path("book.txt"));
                     PressOk(dialog);
                 });
    QCOMPARE(filtersAfterPick, QStringList{QStringLiteral("*")});

    // The All Files filter is remembered along with its pattern.
    const DialogSeen reopened = AnswerDialog([] { Form1->BitBtn2Click(); }, Cancel());
    QCOMPARE(reopened.filter, AllFilter);
    QCOMPARE(reopened.modelFilters, QStringList{QStringLiteral("*")});

    // Back on a filter with a pattern, the dialog filters by it again.
    QStringList filtersAfterTextPick;
    AnswerDialog([] { Form1->BitBtn2Click(); },
                 [&filtersAfterTextPick](QFileDialog* dialog) {
                     // Picking a filter with a pattern after All Files must narrow the list again.
                     PickFilter(dialog, TextFilter);
                     filtersAfterTextPick = dialog->findChild<QFileSystemModel*>()->nameFilters();
                     dialog->reject();
                 });
    QCOMPARE(filtersAfterTextPick, QStringList{QStringLiteral("*.txt")});
}

void TestChoosingFiles::severalFilesChosenMakeAShelf() {
    // The temporary QFile closes on destruction, leaving an empty a.txt beside book.txt.
    QFile(Path("a.txt")).open(QIODevice::WriteOnly);
    QStringList returned; // in the dialog's own order
    AnswerDialog([] { Form1->BitBtn2Click(); },
                 [this, &returned](QFileDialog* dialog) {
                     // The dialog may remember another folder, so it is sent to the test folder
                     // first.
                     dialog->setDirectory(Folder());
                     PickFilter(dialog, TextFilter);
                     auto* model = dialog->findChild<QFileSystemModel*>();
                     auto* list =
                         dialog->findChild<QListView*>(QLatin1String(FileDialogFileListName));
                     QModelIndex first, second;
                     // The model reads the folder in the background, so both files are waited for
                     // rather than looked up once.
                     const bool listed = QTest::qWaitFor([&] {
                         first = model->index(Path("book.txt"));
                         second = model->index(Path("a.txt"));
                         return first.isValid() && second.isValid();
                     });
                     // Without both files the dialog is rejected; returned then stays empty and
                     // the size check below fails.
                     if (!listed) {
                         dialog->reject();
                         return;
                     }
                     // The list shows the dialog's proxy model, so each source index is mapped
                     // before it is selected.
                     for (const QModelIndex& file : {first, second})
                         list->selectionModel()->select(dialog->proxyModel()->mapFromSource(file),
                                                        QItemSelectionModel::Select |
                                                            QItemSelectionModel::Rows);
                     // Read before OK, because the order of the selected files is the dialog's
                     // own.
                     returned = dialog->selectedFiles();
                     PressOk(dialog);
                 });
    // Chosen with Ctrl in the list, the files are a shelf of books, divided
    // into the first one's folder.
    QCOMPARE(returned.size(), 2);
    // The shelf holds each path as encoded file name bytes, in the order the dialog returned them.
    QByteArrayList books;
    for (const QString& file : returned)
        books << QFile::encodeName(file);
    QCOMPARE(Form1->Shelf(), books);
    // The source box shows every file in double quotes, separated by one space.
    QCOMPARE(Form1->Edit2->text(), QStringLiteral("\"%1\" \"%2\"").arg(returned[0], returned[1]));
    QCOMPARE(Form1->Edit3->text(), Folder());
}

void TestChoosingFiles::dialogListIsChinese_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown"); // a pattern
    // Matches a date of the form year/month/day hour:minute, month, day and hour with one or two
    // digits.
    const QString date = QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{2}$");
    QTest::newRow("size in bytes")
        << "one-byte.txt" << TFileListModel::SizeColumn << QStringLiteral("^1 字节$");
    // two-k.txt holds 2048 bytes, shown as 2.0 KB.
    QTest::newRow("size in KB") << "two-k.txt" << TFileListModel::SizeColumn << "^2.0 KB$";
    QTest::newRow("a folder has no size") << "sub" << TFileListModel::SizeColumn << "^$";
    QTest::newRow("kind of a folder")
        << "sub" << TFileListModel::TypeColumn << QStringLiteral("^文件夹$");
    QTest::newRow("kind of a text file")
        << "one-byte.txt" << TFileListModel::TypeColumn << QStringLiteral("^\\P{Latin}+$");
    QTest::newRow("date of a file") << "two-k.txt" << TFileListModel::DateColumn << date;
    QTest::newRow("date of a folder") << "sub" << TFileListModel::DateColumn << date;
}

void TestChoosingFiles::dialogListIsChinese() {
    QFETCH(QString, name);
    QFETCH(int, column);
    QFETCH(QString, shown);
    QVERIFY(QDir(Folder()).mkpath(QStringLiteral("sub")));
    QFile one(Path("one-byte.txt"));
    // A one-byte file and a 2048-byte file, so both the byte and the kilobyte sizes are shown.
    QVERIFY(one.open(QIODevice::WriteOnly) && one.write("x") == 1);
    one.close();
    QFile two(Path("two-k.txt"));
    QVERIFY(two.open(QIODevice::WriteOnly) && two.write(QByteArray(2048, 'x')) == 2048);
    two.close();

    QString text;
    int sectionWidth = 0;
    int textWidth = 0;
    AnswerDialog([] { Form1->BitBtn2Click(); },
                 [&](QFileDialog* dialog) {
                     dialog->setDirectory(Folder());
                     PickFilter(dialog, AllFilter);
                     auto* model = dialog->findChild<QFileSystemModel*>();
                     QModelIndex cell;
                     // Waits until the cell exists and column 2 of its row has text, a sign that
                     // the row's details have been read.
                     const bool listed = QTest::qWaitFor([&] {
                         cell = dialog->proxyModel()->mapFromSource(
                             model->index(Path(name)).siblingAtColumn(column));
                         return cell.isValid() &&
                                !cell.siblingAtColumn(2).data().toString().isEmpty();
                     });
                     if (!listed) {
                         dialog->reject();
                         return;
                     }
                     text = cell.data().toString();
                     auto* details = dialog->findChild<QTreeView*>();
                     // The width of the column and of its text are measured while the dialog is
                     // still open.
                     sectionWidth = details->header()->sectionSize(column);
                     textWidth = details->fontMetrics().horizontalAdvance(text);
                     dialog->reject();
                 });
    QVERIFY2(QRegularExpression(shown).match(text).hasMatch(), qPrintable(text));
    // Room for the text and the cell's margins.
    QVERIFY2(sectionWidth >= textWidth + 8,
             qPrintable(QStringLiteral("%1 < %2").arg(sectionWidth).arg(textWidth)));
}

void TestChoosingFiles::noCompletionListOutlivesTheDialog() {
    // Two names that both begin with the typed text, so there is something to complete.
    for (const char* name : {"book-one.txt", "book-two.txt"})
        QFile(Path(name)).open(QIODevice::WriteOnly);
    QWidget* completionList = nullptr;
    bool completionShown = false;
    AnswerDialog(
        [] { Form1->BitBtn2Click(); },
        [&](QFileDialog* dialog) {
            dialog->setDirectory(Folder());
            PickFilter(dialog, AllFilter);
            QLineEdit* nameBox = FileDialogNameBox(dialog);
            // The dialog must be the active window for the typed keys and the completion list to
            // reach it.
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog)) {
                dialog->reject();
                return;
            }
            // The names are there to complete once the folder is read.
            auto* model = dialog->findChild<QFileSystemModel*>();
            // Completion offers only names the model has read, so the second file is waited for.
            if (!QTest::qWaitFor([&] { return model->index(Path("book-two.txt")).isValid(); })) {
                dialog->reject();
                return;
            }
            nameBox->setFocus();
            QTest::keyClicks(nameBox, QStringLiteral("boo"));
            completionShown = QTest::qWaitFor([&] {
                // The popup is fetched again on each try and kept for the check after the dialog
                // has closed.
                completionList = nameBox->completer()->popup();
                return completionList->isVisible();
            });
            // OK is pressed while the completion list is still showing.
            PressOk(dialog);
        });
    QVERIFY(completionShown);
    // Once the dialog has gone, its completion list must be hidden too.
    QVERIFY(!completionList->isVisible());
}

void TestChoosingFiles::dialogOpensCentredOnTheMainWindow() {
    // Two places where the whole dialog fits on the screen, so that nothing
    // but the main window decides where it opens; the dialog is the same
    // window each time.
    for (const QPoint place : {QPoint(228, 155), QPoint(170, 300)}) {
        Form1->move(place);
        // The window system moves the window asynchronously, so the new place is waited for.
        QTRY_COMPARE(Form1->pos(), place);
        // Starts far off, so a dialog that never opens fails the check below.
        QPoint offset(1000, 1000);
        AnswerDialog([] { Form1->BitBtn2Click(); },
                     [&offset](QFileDialog* dialog) {
                         offset =
                             dialog->frameGeometry().center() - Form1->frameGeometry().center();
                         dialog->reject();
                     });
        // Two pixels of slack allow for halving odd sizes when the centres are taken.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }
}

void TestChoosingFiles::dropFillsSourceTargetAndCaption_data() {
    QTest::addColumn<QByteArray>("uris"); // DIR stands for the test folder
    QTest::addColumn<QString>("path");
    QTest::newRow("one file") << QByteArray("file://DIR/book.txt\r\n") << "DIR/book.txt";
    QTest::newRow("a folder") << QByteArray("file://DIR/\r\n") << "DIR/";
    // The host localhost is accepted, and the percent-encoded bytes decode as UTF-8 into the name
    // given in the second column.
    QTest::newRow("localhost and percent-encoding")
        << QByteArray("file://localhostDIR/my%20book%E4%B9%A6.txt")
        << QStringLiteral("DIR/my book书.txt");
    const QByteArray longName(300, 'n');
    QTest::newRow("Qt's placeholder [*] in the path")
        << QByteArray("file://DIR/%5B*%5D.txt") << "DIR/[*].txt";
    // 300 characters of name alone, so the whole path is over 259 characters.
    QTest::newRow("a path longer than 259 characters is taken whole")
        << QByteArray("file://DIR/" + longName) << QString("DIR/" + QString::fromLatin1(longName));
}

void TestChoosingFiles::dropFillsSourceTargetAndCaption() {
    QFETCH(QByteArray, uris);
    QFETCH(QString, path);
    // The URIs get the folder as encoded file name bytes, the expected path gets it as text.
    uris.replace("DIR", QFile::encodeName(Folder()));
    path.replace(QStringLiteral("DIR"), Folder());
    QVERIFY(Drop(uris));
    QCOMPARE(Form1->Edit2->text(), path);
    QCOMPARE(Form1->Edit3->text(), path);
    // A dropped file's caption is the bare path, without the prefix the browse command adds.
    QCOMPARE(ShownCaption(), path);
}

void TestChoosingFiles::dropAnywhereOnTheWindow_data() {
    QTest::addColumn<QString>("place");
    // The edit boxes, labels, buttons, status bar and panel each cover part of the window, and a
    // drop on any of them must reach the window.
    for (const char* place : {"Edit1", "Edit2", "Edit3", "Label1", "Label2", "Label3", "BitBtn1",
                              "BitBtn4", "StatusBar1", "StatusBar1Panel1", "Panel1"})
        QTest::newRow(place) << QString::fromLatin1(place);
}

void TestChoosingFiles::dropAnywhereOnTheWindow() {
    QFETCH(QString, place);
    auto* widget = Form1->findChild<QWidget*>(place);
    QVERIFY(widget);
    Form1->Edit2->setText(QStringLiteral("old source"));
    Form1->Edit3->setText(QStringLiteral("old target"));
    // A point four pixels inside the widget's corner, given in the window's coordinates, since
    // Drop sends to the whole window.
    QVERIFY(Drop("file:///x/a.txt\r\n", widget->mapTo(Form1, QPoint(4, 4))));
    QCOMPARE(Form1->Edit2->text(), QStringLiteral("/x/a.txt"));
    QCOMPARE(Form1->Edit3->text(), QStringLiteral("/x/a.txt"));
    // The drop must go to the source and target, never into the marker box.
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("\\E")); // the marker is no drop target
    QCOMPARE(ShownCaption(), QStringLiteral("/x/a.txt"));
}

void TestChoosingFiles::dropOfSomethingElseChangesNothing() {
    // A web URI, a file URI on another host, and empty data.
    for (const QByteArray& uris : {QByteArray("https://example.org/a.txt\r\n"),
                                   QByteArray("file://otherhost/a.txt\r\n"), QByteArray()}) {
        QVERIFY(!Drop(uris));
        QCOMPARE(Form1->Edit2->text(), QString());
        // The caption stays the one a fresh window shows.
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Tarnu      按字符串进行文件分割"));
    }
}

void TestChoosingFiles::droppedNameThatIsNotUtf8KeepsItsBytes() {
    // The bytes are not valid UTF-8; PathBytes turns the shown text back into bytes, which must be
    // the dropped ones.
    QVERIFY(Drop("file:///archive/%CA%E9.txt"));
    QCOMPARE(PathBytes(Form1->Edit2->text()), QByteArray("/archive/\xCA\xE9.txt"));
    QCOMPARE(PathBytes(Form1->Edit3->text()), QByteArray("/archive/\xCA\xE9.txt"));
}

void TestChoosingFiles::keystrokeAfterADropGivesTheTypedCaption() {
    // A source chosen through the dialog first, so the drop has an earlier caption to replace.
    AnswerDialog([] { Form1->BitBtn2Click(); }, Choose(Path("book.txt")));
    QVERIFY(Drop("file:///x/a.txt"));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("/x/a.txt"));
    Form1->Edit2->setFocus();
    // Moves the cursor to the end without selecting, so the typed key is appended rather than
    // replacing the text.
    Form1->Edit2->end(false);
    QTest::keyClick(Form1->Edit2, Qt::Key_2);
    // Typing in the source box gives the typed-text caption form, built from the box's new text.
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Tarnu    /x/a.txt2"));
}

void TestChoosingFiles::onlyTheMainWindowAcceptsDrops() {
    // Only the main window takes drops; the preview and about windows refuse them.
    QVERIFY(Form1->acceptDrops());
    QVERIFY(!Form2->acceptDrops());
    QVERIFY(!AboutBox->acceptDrops());
}

void TestChoosingFiles::fileArgument_data() {
    QTest::addColumn<QByteArrayList>("arguments"); // after the program's name; DIR: the test folder
    QTest::addColumn<QByteArray>("file");          // "" for none
    QTest::newRow("none") << QByteArrayList{} << QByteArray();
    QTest::newRow("absolute") << QByteArrayList{"/books/a.txt"} << QByteArray("/books/a.txt");
    // A relative name is resolved against the folder the program starts in, which the test sets to
    // its own folder.
    QTest::newRow("relative to the folder it starts in")
        << QByteArrayList{"a.txt"} << QByteArray("DIR/a.txt");
    QTest::newRow("dots and doubled slashes")
        << QByteArrayList{"./x//../a.txt"} << QByteArray("DIR/a.txt");
    QTest::newRow("several: the first")
        << QByteArrayList{"/a.txt", "/b.txt"} << QByteArray("/a.txt");
    QTest::newRow("an option is no file")
        << QByteArrayList{"--verbose", "/a.txt"} << QByteArray("/a.txt");
    // After -- a name beginning with a dash is a file, resolved like any other relative name.
    QTest::newRow("-- ends the options")
        << QByteArrayList{"--", "-a.txt"} << QByteArray("DIR/-a.txt");
    QTest::newRow("an empty argument is no file") << QByteArrayList{""} << QByteArray();
    QTest::newRow("a name that is not UTF-8")
        << QByteArrayList{"/archive/\xCA\xE9.txt"} << QByteArray("/archive/\xCA\xE9.txt");
}

void TestChoosingFiles::fileArgument() {
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, file);
    file.replace("DIR", QFile::encodeName(Folder()));
    // argv begins with the program's name, as the real one does; FileArgument looks at what
    // follows it.
    std::vector<const char*> argv{"tarnu"};
    for (const QByteArray& argument : arguments)
        argv.push_back(argument.constData());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(Folder());
    // The pointers in argv stay valid because arguments outlives the call.
    const QByteArray taken = FileArgument(static_cast<int>(argv.size()), argv.data());
    QDir::setCurrent(previous);
    QCOMPARE(taken, file);
}

// Started in a folder that was removed since, a relative name cannot be
// placed: it stays as given, and is never taken from the root folder.
void TestChoosingFiles::fileArgumentInAFolderThatIsGone() {
    // The folder is made, entered and then removed, so the current folder no longer exists.
    const QString gone = Path(QStringLiteral("gone"));
    QVERIFY(QDir().mkdir(gone));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(gone));
    QVERIFY(QDir().rmdir(gone));
    const char* argv[] = {"tarnu", "a.txt"};
    const QByteArray taken = FileArgument(2, argv);
    // The current folder is restored before the comparison, which would return early if it failed.
    QDir::setCurrent(previous);
    QCOMPARE(taken, QByteArray("a.txt"));
}

void TestChoosingFiles::fileOnTheCommandLineFillsSourceTargetAndCaption() {
    const char* argv[] = {"tarnu", "/books/小说.txt"};
    // Fills the source, target and caption just as a file dropped on the window does.
    TakeFileArgument(2, argv);
    QCOMPARE(Form1->Edit2->text(), QStringLiteral("/books/小说.txt"));
    QCOMPARE(Form1->Edit3->text(), QStringLiteral("/books/小说.txt"));
    QCOMPARE(ShownCaption(), QStringLiteral("/books/小说.txt"));

    // Without a file the window is as it starts.
    DestroyWindows();
    CreateWindows();
    // With a count of 1 only the program's name is read, so the file name in argv is ignored.
    TakeFileArgument(1, argv);
    QCOMPARE(Form1->Edit2->text(), QString());
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Tarnu      按字符串进行文件分割"));
}

TARNU_WINDOW_TEST_MAIN(TestChoosingFiles)

#include "tst_ChoosingFiles.moc"
