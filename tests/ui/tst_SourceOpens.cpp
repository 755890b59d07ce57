// The main window's divide command opens its source once per division, as
// the command line does: the checks open it to tell its encoding, and the
// division (with the first look of a division by chapters) reads what they
// opened.

#include "app/Startup.h"
#include "tests/support/BoxRecorder.h"
#include "tests/support/DivisionBoxes.h"
#include "tests/support/SourceOpens.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/main/Unit1.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

namespace {

// How many of this program's descriptors are open on the file.
int DescriptorsOn(const QString& path) {
    const QString file = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd :
         descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        count += fd.symLinkTarget() == file ? 1 : 0;
    return count;
}

} // namespace

class TestSourceOpens : public TFolderWindowTest {
    Q_OBJECT

private slots:
    void sourceIsOpenedOncePerDivision_data();
    void sourceIsOpenedOncePerDivision();
    void refusedDivisionLeavesNothingOpen();
};

void TestSourceOpens::sourceIsOpenedOncePerDivision_data() {
    QTest::addColumn<QString>("item"); // the way's menu item
    QTest::addColumn<QString>("text"); // in the marker field; none for chapters
    QTest::addColumn<int>("pieces");
    QTest::newRow("marker") << QStringLiteral("N7") << QStringLiteral("第") << 3;
    QTest::newRow("chapters") << QStringLiteral("N8") << QString() << 3;
    QTest::newRow("pattern") << QStringLiteral("N9") << QStringLiteral("^第.章") << 3;
}

void TestSourceOpens::sourceIsOpenedOncePerDivision() {
    QFETCH(QString, item);
    QFETCH(QString, text);
    QFETCH(int, pieces);
    WriteFile(Path("book"), QStringLiteral("书名\r\n\r\n第一章 风起\r\n　　那一年，风很大。\r\n"
                                           "第二章 云涌\r\n　　他来了。\r\n")
                                .toUtf8());
    QAction* way = Form1->findChild<QAction*>(item);
    QVERIFY(way);
    way->trigger();
    if (!text.isNull())
        Form1->Edit1->setText(text);
    Form1->Edit2->setText(Path("book"));
    Form1->Edit3->setText(Path("p"));
    BoxRecorder boxes;
    SourceOpens::Watch(Path("book"));
    Form1->BitBtn1Click();
    QVERIFY(DivisionEnded());
    SourceOpens::Forget();
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, (QList{ConfirmBox, DoneBox(pieces, Folder())})));
    QCOMPARE(SourceOpens::Count(), 1);
    QCOMPARE(DescriptorsOn(Path("book")), 0); // closed once the division is done
}

// A division cancelled at the confirmation closes what the checks opened.
void TestSourceOpens::refusedDivisionLeavesNothingOpen() {
    WriteFile(Path("book"), "a\r\n\\E b\r\n");
    {
        QFile held(Path("book"));
        QVERIFY(held.open(QIODevice::ReadOnly));
        QCOMPARE(DescriptorsOn(Path("book")), 1); // the count sees an open descriptor
    }
    Form1->Edit2->setText(Path("book"));
    Form1->Edit3->setText(Path("p"));
    BoxRecorder boxes;
    boxes.Answer({TMessageAnswer::Cancel});
    Form1->BitBtn1Click();
    QCOMPARE(boxes.Boxes(), OwnedBy(Form1, QList{ConfirmBox}));
    QVERIFY(!Form1->IsDividing());
    QCOMPARE(DescriptorsOn(Path("book")), 0);
    QVERIFY(!QFile::exists(Path("p1")));
}

TARNU_WINDOW_TEST_MAIN(TestSourceOpens)
#include "tst_SourceOpens.moc"
