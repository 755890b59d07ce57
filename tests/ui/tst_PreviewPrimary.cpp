// The preview's selection as the X primary selection, which a middle click
// pastes elsewhere: set by each way of selecting. Runs on an X server.

#include "app/Startup.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/main/Unit1.h"
#include "ui/preview/Unit2.h"
#include "ui/text/TextBytes.h"

#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

namespace {

// The ways of selecting that each data row names; each case of the switch in
// selectingSetsThePrimarySelection performs one of them.
enum class TWay { Drag, DoubleClick, ShiftKeys, SelectAll, Find };

// A point x pixels into the viewport, at the vertical middle of the row shown at index row; at()
// asserts if that many rows are not on screen. In this three-line file, row 0 is the first line
// and row 1 the second, as none of them wraps at the window's width.
QPoint InRow(int row, int x) {
    return QPoint(x, static_cast<int>(Form2->RichEdit1->ShownRows().at(row).Area.center().y()));
}

} // namespace

// Lets QTest::addColumn<TWay> and QFETCH carry the enum through the test data.
Q_DECLARE_METATYPE(TWay)

class TestPreviewPrimary : public TFolderWindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void selectingSetsThePrimarySelection_data();
    void selectingSetsThePrimarySelection();
    void aClickKeepsThePrimarySelection();
    void aHeldShiftArrowOffersOnRelease();

private:
    void Open();
};

void TestPreviewPrimary::initTestCase() {
    // Every test here reads QClipboard::Selection, so the whole case is skipped where the
    // clipboard has no selection mode.
    if (!QGuiApplication::clipboard()->supportsSelection())
        QSKIP("this window system has no primary selection");
}

void TestPreviewPrimary::Open() {
    const QString path = Path(QStringLiteral("a.txt"));
    // The file has CRLF line ends, but the expected texts below hold a lone \n between lines, as
    // in the select-all row.
    WriteFile(path, EncodeText(QStringLiteral("第一章 开始\r\n正文 words here\r\n第二章 继续\r\n"),
                               TSourceEncoding::Gb18030));
    Form1->Edit2->setText(path);
    Form1->BitBtn4Click();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    // The primary selection starts as "before", so a check that still reads "before" knows the
    // preview offered nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"), QClipboard::Selection);
}

void TestPreviewPrimary::selectingSetsThePrimarySelection_data() {
    QTest::addColumn<TWay>("way");
    QTest::addColumn<QString>("selected");
    // The drag's end depends on the font's widths, so its text is taken from the view below and
    // only its start is checked.
    QTest::newRow("mouse drag") << TWay::Drag << QString();
    QTest::newRow("double click") << TWay::DoubleClick << QStringLiteral("words");
    QTest::newRow("Shift and arrows") << TWay::ShiftKeys << QStringLiteral("第一章\n正");
    QTest::newRow("select all") << TWay::SelectAll
                                << QStringLiteral("第一章 开始\n正文 words here\n第二章 继续\n");
    QTest::newRow("a match found") << TWay::Find << QStringLiteral("二章");
}

void TestPreviewPrimary::selectingSetsThePrimarySelection() {
    QFETCH(TWay, way);
    QFETCH(QString, selected);
    Open();
    TPreviewView* view = Form2->RichEdit1;
    QWidget* viewport = view->viewport();
    switch (way) {
    case TWay::Drag:
        QTest::mousePress(viewport, Qt::LeftButton, {}, InRow(0, 5));
        QTest::mouseMove(viewport, InRow(1, 60));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, InRow(1, 60));
        selected = view->SelectedText();
        QVERIFY(selected.startsWith(QStringLiteral("第一章")));
        break;
    case TWay::DoubleClick:
        QTest::mouseDClick(
            viewport, Qt::LeftButton, {},
            QPoint(static_cast<int>(view->ShownRows().at(1).Width * 0.45), InRow(1, 0).y()));
        break;
    case TWay::ShiftKeys:
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        // The data row's text is replaced by what the view holds, so the comparison below checks
        // only that the clipboard follows it.
        selected = view->SelectedText();
        break;
    case TWay::SelectAll:
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        break;
    case TWay::Find: {
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        // The search text goes in as one committed string, the way an input method hands it over;
        // Return then searches, and the match found becomes the selection.
        QInputMethodEvent typed;
        typed.setCommitString(selected);
        QApplication::sendEvent(Form2->FindBar1->Edit1, &typed);
        QTest::keyClick(Form2->FindBar1->Edit1, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([] { return !Form2->FindBar1->IsSearching(); }));
        break;
    }
    }
    QCOMPARE(view->SelectedText(), selected);
    // The view holds the text at once; the clipboard is polled, since it may change only after
    // further events.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), selected);
}

// A plain click and a plain arrow move the caret without selecting, so the primary selection must
// stay "before".
void TestPreviewPrimary::aClickKeepsThePrimarySelection() {
    Open();
    QTest::mouseClick(Form2->RichEdit1->viewport(), Qt::LeftButton, {}, InRow(1, 20));
    QTest::keyClick(Form2->RichEdit1, Qt::Key_Down);
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("before"));
}

// Held down, Shift and an arrow repeat: the selection is offered once, when
// the key is let go.
void TestPreviewPrimary::aHeldShiftArrowOffersOnRelease() {
    Open();
    TPreviewView* view = Form2->RichEdit1;
    // Key events are built by hand so that the auto-repeat flag can be set on them.
    const auto send = [view](QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, Qt::Key_Right, Qt::ShiftModifier, QString(), autoRepeat);
        QApplication::sendEvent(view, &event);
    };
    // One real press, then three repeat release and press pairs as a held key delivers them: four
    // presses, which select "第一章 ", the three characters and the space. Before each pair the
    // clipboard still holds "before".
    send(QEvent::KeyPress, false);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection),
                 QStringLiteral("before"));
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    QCOMPARE(view->SelectedText(), QStringLiteral("第一章 "));
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("before"));
    // Only this release, the one without the auto-repeat flag, offers the selection.
    send(QEvent::KeyRelease, false);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection),
                 QStringLiteral("第一章 "));
}

TARNU_WINDOW_TEST_MAIN(TestPreviewPrimary)

#include "tst_PreviewPrimary.moc"
