// What the main window remembers between runs: the way of dividing, the
// marker and the pattern, the naming, the options and the dialog's last file
// survive a restart (a new window on the same configuration folder); a
// damaged or unreadable settings file is ignored with a notice; 恢复默认设置
// puts the first start's settings back.

#include "app/Startup.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/main/Unit1.h"
#include "ui/main/WindowMemory.h"
#include "ui/text/EncodingText.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Lets TWindowMemory serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(TWindowMemory)

namespace {

// The help line after a start that found no damaged settings. It is checked after restarts to show
// that no notice replaced it.
const QString StartHelp = QStringLiteral("文件分割器，由Mavrin设计，欢迎测试！");

// Where the window keeps its memory: inside the run's own configuration folder.
QString SettingsFile() {
    // A QSettings is built here only to ask fileName() for the INI path under user scope, with
    // organisation and application both "tarnu". Nothing is read or written through it.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tarnu"),
                     QStringLiteral("tarnu"))
        .fileName();
}

// The windows closed and made anew, as the program is quit and started again.
void Restart() {
    // Destroying the windows is enough to store the memory, as
    // settingsAreKeptInTheConfigurationFolder shows. Waiting for exposure ensures the new window
    // is shown before a test reads it.
    DestroyWindows();
    CreateWindows();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

// The radio item of the way.
QAction* WayItem(tarnu::TPieceWay way) {
    // Any way other than Marker and Chapters maps to N9, the pattern item.
    return way == tarnu::TPieceWay::Marker     ? Form1->N7
           : way == tarnu::TPieceWay::Chapters ? Form1->N8
                                               : Form1->N9;
}

} // namespace

class TestWindowMemory : public TWindowTest {
    Q_OBJECT

private slots:
    void firstStartHasTheDefaults();
    void settingsSurviveARestart_data();
    void settingsSurviveARestart();
    void settingsAreKeptInTheConfigurationFolder();
    void damagedSettingsAreIgnored_data();
    void damagedSettingsAreIgnored();
    void restoreDefaults();
    void dialogOpensWhereTheLastDivisionWrote();
};

void TestWindowMemory::firstStartHasTheDefaults() {
    QVERIFY(!QFileInfo::exists(SettingsFile()));
    // No settings file exists yet, so the window's memory must equal a default-constructed
    // TWindowMemory.
    QCOMPARE(Form1->Memory(), TWindowMemory{});
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("\\E"));
    QVERIFY(Form1->N7->isChecked());
    QCOMPARE(Form1->HelpLine(), StartHelp);
}

void TestWindowMemory::settingsSurviveARestart_data() {
    QTest::addColumn<TWindowMemory>("memory");
    // Options shared by the second row: everything away from its default, including both
    // encodings.
    const TDivisionOptions options{.TitleNames = true,
                                   .GroupSize = 10,
                                   .MaxPieceBytes = 2000000,
                                   .SourceEncoding = tarnu::TSourceEncoding::Big5,
                                   .OutputEncoding = tarnu::TSourceEncoding::Utf16Le};
    QTest::newRow("a marker of its own")
        << TWindowMemory{.Way = tarnu::TPieceWay::Marker,
                         .MarkerText = QStringLiteral("第"),
                         .PatternText = QStringLiteral("^卷"),
                         .NumberBeforeExtension = true,
                         .Options = {},
                         .DialogFile = QStringLiteral("/书/风起.txt"),
                         .DialogFilter = QStringLiteral("Text Files (*.txt)"),
                         .TargetFolder = QStringLiteral("/书/章")};
    QTest::newRow("chapters, with the options")
        << TWindowMemory{.Way = tarnu::TPieceWay::Chapters,
                         .MarkerText = QStringLiteral("\\E"),
                         .PatternText = {},
                         .NumberBeforeExtension = false,
                         .Options = options,
                         .DialogFile = {},
                         .DialogFilter = {},
                         .TargetFolder = {}};
    // This row exercises INI escaping: commas, quotes, an equals sign, a semicolon, backslashes
    // and a double space. Its empty OutputEncoding means the output submenu's first item is the
    // checked one.
    QTest::newRow("a pattern with commas, quotes and an equals sign")
        << TWindowMemory{.Way = tarnu::TPieceWay::Pattern,
                         .MarkerText = QStringLiteral("a,b"),
                         .PatternText = QStringLiteral("^\\s*第.{1,9}[章回]|\"x=y\";z"),
                         .NumberBeforeExtension = true,
                         .Options = {.TitleNames = false,
                                     .GroupSize = 1,
                                     .MaxPieceBytes = 1001,
                                     .SourceEncoding = tarnu::TSourceEncoding::Utf16Be,
                                     .OutputEncoding = {}},
                         .DialogFile = QStringLiteral("/a b/c.txt"),
                         .DialogFilter = QStringLiteral("All  Files (*.*)"),
                         .TargetFolder = QStringLiteral("/")};
}

void TestWindowMemory::settingsSurviveARestart() {
    QFETCH(TWindowMemory, memory);
    // As a user sets them: the marker and the pattern typed under their
    // ways, the way chosen last, the options and the naming in the menu.
    Form1->Edit1->setText(memory.MarkerText);
    // The marker is typed under the way the window starts with, then the pattern under N9, and
    // only then is the row's way chosen. This way both texts are held at once.
    Form1->N9->trigger();
    Form1->Edit1->setText(memory.PatternText);
    WayItem(memory.Way)->trigger();
    Form1->N10->setChecked(memory.NumberBeforeExtension);
    Form1->SetDivisionOptions(memory.Options);
    // Read before DestroyWindows, which removes Form1.
    const TWindowMemory set = Form1->Memory();
    DestroyWindows();
    // The window kept what was set in it...
    QCOMPARE(RecallWindowMemory().Memory, set);
    // ...and a restart takes it back, with the folders the dialog and the
    // last division leave.
    TWindowMemory shown = set;
    // The dialog's file and filter and the target folder cannot be set through these controls.
    // They are copied from the row, so the comparison proves that everything the user could set
    // came out equal to the row.
    shown.DialogFile = memory.DialogFile;
    shown.DialogFilter = memory.DialogFilter;
    shown.TargetFolder = memory.TargetFolder;
    QCOMPARE(shown, memory);
    // Writes the whole row, dialog fields included, for the next window to read when it is
    // created.
    QVERIFY(KeepWindowMemory(memory));
    CreateWindows();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QCOMPARE(Form1->Memory(), memory);
    QCOMPARE(Form1->HelpLine(), StartHelp);
    QVERIFY(WayItem(memory.Way)->isChecked());
    QCOMPARE(Form1->N10->isChecked(), memory.NumberBeforeExtension);
    QCOMPARE(Form1->N12->isChecked(), memory.Options.TitleNames);
    // The encodings' items show the choices taken back.
    for (QMenu* submenu : {Form1->N16, Form1->N17}) {
        // N16 shows the source encoding and N17 the output encoding. Exactly one item must be
        // checked in each: the chosen encoding's name, or the first item when there is no choice.
        const std::optional<tarnu::TSourceEncoding> choice =
            submenu == Form1->N16 ? memory.Options.SourceEncoding : memory.Options.OutputEncoding;
        QStringList checked;
        for (const QAction* item : submenu->actions())
            if (item->isChecked())
                checked << item->text();
        QCOMPARE(checked,
                 QStringList{choice ? EncodingName(*choice) : submenu->actions().first()->text()});
    }
    QCOMPARE(Form1->DivisionOptions(), memory.Options);
    // The choice pairs the way with that way's text: the marker for Marker, the pattern for
    // Pattern, and an empty string for Chapters.
    QCOMPARE(
        Form1->DivisionChoice(),
        (TDivisionChoice{memory.Way, memory.Way == tarnu::TPieceWay::Marker    ? memory.MarkerText
                                     : memory.Way == tarnu::TPieceWay::Pattern ? memory.PatternText
                                                                               : QString()}));
    // Each way still has its own text.
    Form1->N7->trigger();
    QCOMPARE(Form1->Edit1->text(), memory.MarkerText);
    Form1->N9->trigger();
    QCOMPARE(Form1->Edit1->text(), memory.PatternText);
}

void TestWindowMemory::settingsAreKeptInTheConfigurationFolder() {
    // Changes made in the window, then the window gone without a close.
    Form1->N8->trigger();
    Form1->SetDivisionOptions({.TitleNames = false, .GroupSize = 3, .MaxPieceBytes = 0});
    DestroyWindows();
    // The file exists after DestroyWindows alone, so the memory is stored when the window goes,
    // not only on a close.
    QVERIFY(QFileInfo::exists(SettingsFile()));
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    // Values are compared as INI strings. For example, the Chapters way is stored as "chapters"
    // and a GroupSize of 3 as "3".
    QCOMPARE(settings.value(QStringLiteral("way")).toString(), QStringLiteral("chapters"));
    QCOMPARE(settings.value(QStringLiteral("groupSize")).toString(), QStringLiteral("3"));
    CreateWindows();
    QVERIFY(Form1->N8->isChecked());
    QCOMPARE(Form1->DivisionOptions().GroupSize, 3);
}

void TestWindowMemory::damagedSettingsAreIgnored_data() {
    QTest::addColumn<QByteArray>("contents"); // empty: a folder stands at the file's name
    QTest::addColumn<QString>("notice");
    const QString damaged = QStringLiteral("设置文件已损坏，已忽略，使用默认设置！");
    // Each row must be rejected as a whole, leaving the defaults and the notice. The rows cover
    // broken syntax, unknown words, group sizes of 0 and beyond 64 bits, a size with a unit, a
    // flag that is not a boolean, encodings not offered, and a marker that QSettings would read as
    // a list.
    QTest::newRow("a section never closed") << QByteArray("[General\nway=chapters\n") << damaged;
    QTest::newRow("binary garbage") << QByteArray("\x01\x02\xff\xfe garbage\n=\n[[[") << damaged;
    QTest::newRow("a way the window does not know")
        << QByteArray("[General]\nway=sideways\nmarker=x\n") << damaged;
    QTest::newRow("a group of no pieces") << QByteArray("[General]\ngroupSize=0\n") << damaged;
    QTest::newRow("a group too large")
        << QByteArray("[General]\ngroupSize=99999999999999999999\n") << damaged;
    QTest::newRow("a size that is no number")
        << QByteArray("[General]\nmaxPieceBytes=2MB\n") << damaged;
    QTest::newRow("a flag that is no flag")
        << QByteArray("[General]\ntitleNames=maybe\n") << damaged;
    QTest::newRow("a source encoding the window does not offer")
        << QByteArray("[General]\nsourceEncoding=latin1\n") << damaged;
    QTest::newRow("an output encoding named for the source's choice")
        << QByteArray("[General]\noutputEncoding=auto\n") << damaged;
    QTest::newRow("a list for a marker") << QByteArray("[General]\nmarker=a, b\n") << damaged;
    // Here a folder is made at the file's path, so the file cannot be read at all. This shows a
    // different notice from a damaged file.
    QTest::newRow("a folder at the file's name")
        << QByteArray() << QStringLiteral("无法读取设置文件，已忽略，使用默认设置！");
}

void TestWindowMemory::damagedSettingsAreIgnored() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, notice);
    DestroyWindows();
    const QString file = SettingsFile();
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    // Removes the file DestroyWindows just wrote, so the row's contents alone are what the next
    // window reads.
    QFile::remove(file); // what the windows just kept
    if (contents.isEmpty())
        QVERIFY(QDir().mkpath(file));
    else
        WriteFile(file, contents);

    CreateWindows();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QCOMPARE(Form1->HelpLine(), notice);
    QCOMPARE(Form1->Memory(), TWindowMemory{});
    QVERIFY(Form1->N7->isChecked());

    // The next settings are kept in its place when a file can be written there.
    Form1->N8->trigger();
    // Choosing Chapters and restarting stores new settings. Where a file could be written, they
    // replace the damaged one, so the next start shows StartHelp with N8 checked.
    Restart();
    if (contents.isEmpty()) {
        // The folder blocks the write, so the notice shows again. rmdir removes only an empty
        // folder, so it also shows that nothing was written inside, and it leaves the next test a
        // clean path.
        QCOMPARE(Form1->HelpLine(), notice);
        QVERIFY(QDir().rmdir(file));
        return;
    }
    QCOMPARE(Form1->HelpLine(), StartHelp);
    QVERIFY(Form1->N8->isChecked());
}

void TestWindowMemory::restoreDefaults() {
    Form1->Edit1->setText(QStringLiteral("第"));
    Form1->N9->trigger();
    Form1->Edit1->setText(QStringLiteral("^卷"));
    Form1->N10->setChecked(true);
    Form1->SetDivisionOptions({.TitleNames = true, .GroupSize = 7, .MaxPieceBytes = 5000});
    // Made before N15 is triggered, so it counts only the emissions caused by restoring the
    // defaults.
    QSignalSpy choices(Form1, &TForm1::DivisionChoiceChanged);
    Form1->N15->trigger();
    QCOMPARE(Form1->Memory(), TWindowMemory{});
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("\\E"));
    QVERIFY(Form1->Edit1->isEnabled());
    QVERIFY(Form1->N7->isChecked());
    QVERIFY(!Form1->N12->isChecked());
    QCOMPARE(Form1->HelpLine(), QStringLiteral("已恢复默认设置！"));
    // The preview follows the marker back.
    QCOMPARE(choices.size(), 1);
    QCOMPARE(choices.first().first().value<TDivisionChoice>(),
             (TDivisionChoice{tarnu::TPieceWay::Marker, QStringLiteral("\\E")}));
    // The pattern typed before is forgotten too.
    Form1->N9->trigger();
    QCOMPARE(Form1->Edit1->text(), QString());
    // Returning to the marker way brings the memory back to the defaults before the restart. The
    // restart then shows the defaults were stored as well.
    Form1->N7->trigger();
    Restart();
    QCOMPARE(Form1->Memory(), TWindowMemory{});
}

void TestWindowMemory::dialogOpensWhereTheLastDivisionWrote() {
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("out")));
    const QString out = folder.filePath(QStringLiteral("out"));
    WriteFile(folder.filePath(QStringLiteral("book.txt")), "a\r\n\\E b\r\n");
    // A drop and a division, the dialog never used.
    Form1->TakeFile(QFile::encodeName(folder.filePath(QStringLiteral("book.txt"))));
    Form1->Edit3->setText(out + QStringLiteral("/p"));
    SetMessageBoxResponder([](const TMessageBox&) { return TMessageAnswer::Ok; });
    Form1->BitBtn1Click();
    const bool ended = DivisionEnded();
    // The responder answers Ok to every box so the confirmation goes ahead. It is cleared before
    // the QVERIFY, so a failed check does not leave it set for later tests.
    SetMessageBoxResponder({});
    QVERIFY(ended);
    // The target folder is the directory of the target path: out/p gives out.
    QCOMPARE(Form1->Memory().TargetFolder, out);
    Restart();
    QString opened;
    // Reads the folder the dialog opened in, then closes it with Escape so BitBtn5Click can
    // return.
    const ModalAnswer answer([&opened](QWidget* dialog) {
        opened = static_cast<QFileDialog*>(dialog)->directory().absolutePath();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    Form1->BitBtn5Click();
    QVERIFY(answer.Answered());
    QCOMPARE(opened, out);
}

TARNU_WINDOW_TEST_MAIN(TestWindowMemory)
#include "tst_WindowMemory.moc"
