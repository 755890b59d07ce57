// Finding one's way around the preview: the find bar and its keys, the
// search in the file's bytes over block ends, the scroll bar and the
// position, what is dimmed, and a file that changes under a search.

#include "app/Startup.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "tests/support/WorkerReads.h"
#include "ui/main/Unit1.h"
#include "ui/preview/Unit2.h"
#include "ui/text/TextBytes.h"

#include <QFile>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Numbered lines of Chinese, with a chapter heading every tenth line.
QString Chapters(int lines) {
    QString text;
    for (int line = 0; line < lines; ++line) {
        if (line % 10 == 0)
            text += QStringLiteral("第%1章 标题\r\n").arg(line / 10 + 1);
        else
            text += QStringLiteral("正文“引号”%1……——天地玄黄\r\n").arg(line);
    }
    return text;
}

// The same in Traditional characters, which Big5 holds.
QString TraditionalChapters(int lines) {
    QString text;
    for (int line = 0; line < lines; ++line) {
        if (line % 10 == 0)
            text += QStringLiteral("第%1章 標題\r\n").arg(line / 10 + 1);
        else
            text += QStringLiteral("正文「引號」%1……天地玄黃\r\n").arg(line);
    }
    return text;
}

void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(widget, key, modifiers);
}

// Types the text into the find bar's field, as an input method commits it.
void TypeToFind(const QString& text) {
    QLineEdit* field = Form2->FindBar1->Edit1;
    field->clear();
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QApplication::sendEvent(field, &typed);
}

bool WaitForSearch() {
    return QTest::qWaitFor([] { return !Form2->FindBar1->IsSearching(); }, 10000);
}

qint64 SelectionBegin() {
    return qMin(Form2->RichEdit1->CaretOffset(), Form2->RichEdit1->AnchorOffset());
}

qint64 SelectionEnd() {
    return qMax(Form2->RichEdit1->CaretOffset(), Form2->RichEdit1->AnchorOffset());
}

// Where the needle lies in the bytes, every place, in order.
QList<qint64> Places(const QByteArray& bytes, const QByteArray& needle) {
    QList<qint64> places;
    for (qsizetype at = bytes.indexOf(needle); at >= 0; at = bytes.indexOf(needle, at + 1))
        places.append(at);
    return places;
}

} // namespace

class TestPreviewFind : public TFolderWindowTest {
    Q_OBJECT

private slots:
    void ctrlFOpensTheBarAndEscClosesIt();
    void markedSourceShowsFromItsFirstCharacter_data();
    void markedSourceShowsFromItsFirstCharacter();
    void findGoesThroughEveryMatchAndWraps_data();
    void findGoesThroughEveryMatchAndWraps();
    void findStartsFromTheView();
    void missAndEmptySearch_data();
    void missAndEmptySearch();
    void readFailureSaysWhy();
    void findDoesNotWaitForTheSearchItReplaces();
    void fileChangedUnderASearch_data();
    void fileChangedUnderASearch();
    void fileChangedBeforeAJumpOrSelectAll_data();
    void fileChangedBeforeAJumpOrSelectAll();
    void scrollBarMapsTheFileByByte();
    void scrollBarFollowsKeysAndWheel();
    void lastLineGoingOnBelowAFullScreen();
    void textThePiecesWillNotHoldIsDimmed_data();
    void textThePiecesWillNotHoldIsDimmed();
    void textAfterAnEndOfTextFarBackIsDimmed();
    void grownFileIsSearchedForItsEndOnlyWhereItGrew();
    void punctuationIsFullWidth_data();
    void punctuationIsFullWidth();

private:
    void Open(const QByteArray& bytes);
    // Opens the file, and waits until its end of text has been looked for.
    void OpenAndSettle(const QByteArray& bytes);
    // A test that failed may have left reads held or failing.
    void WindowsDestroyed() override {
        WorkerReads::Forget();
        TFolderWindowTest::WindowsDestroyed();
    }
};

void TestPreviewFind::Open(const QByteArray& bytes) {
    if (Form2->isVisible())
        Form1->BitBtn4Click(); // closes it, to open it anew
    WriteFile(Path(QStringLiteral("a.txt")), bytes);
    Form1->Edit2->setText(Path(QStringLiteral("a.txt")));
    Form1->BitBtn4Click();
    QVERIFY(Form2->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    Form2->activateWindow();
    Form2->RichEdit1->setFocus();
}

void TestPreviewFind::OpenAndSettle(const QByteArray& bytes) {
    Open(bytes);
    QTRY_VERIFY(!Form2->RichEdit1->IsLookingForEndOfText());
}

void TestPreviewFind::ctrlFOpensTheBarAndEscClosesIt() {
    Open(EncodeText(Chapters(100), TSourceEncoding::Gb18030));
    QVERIFY(!Form2->FindBar1->isVisible());
    Press(Form2->RichEdit1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Form2->FindBar1->isVisible());
    QTRY_VERIFY(Form2->FindBar1->Edit1->hasFocus());
    TypeToFind(QStringLiteral("第3章"));
    Press(Form2->FindBar1->Edit1, Qt::Key_Escape);
    QVERIFY(!Form2->FindBar1->isVisible());
    QTRY_VERIFY(Form2->RichEdit1->hasFocus());
    // Opened again, the text is there, selected, for a new one.
    Press(Form2->RichEdit1, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(Form2->FindBar1->Edit1->selectedText(), QStringLiteral("第3章"));
    // Esc closes it from the view too.
    Form2->RichEdit1->setFocus();
    QTRY_VERIFY(Form2->RichEdit1->hasFocus());
    Press(Form2->RichEdit1, Qt::Key_Escape);
    QVERIFY(!Form2->FindBar1->isVisible());
}

void TestPreviewFind::markedSourceShowsFromItsFirstCharacter_data() {
    QTest::addColumn<TSourceEncoding>("encoding");
    QTest::addColumn<QString>("name"); // in the title
    QTest::newRow("UTF-16LE") << TSourceEncoding::Utf16Le << QStringLiteral("UTF-16LE");
    QTest::newRow("UTF-16BE") << TSourceEncoding::Utf16Be << QStringLiteral("UTF-16BE");
    QTest::newRow("UTF-8") << TSourceEncoding::Utf8 << QStringLiteral("UTF-8");
}

void TestPreviewFind::markedSourceShowsFromItsFirstCharacter() {
    QFETCH(TSourceEncoding, encoding);
    QFETCH(QString, name);
    const std::string_view mark = tarnu::ByteOrderMark(encoding);
    QByteArray bytes = EncodeText(Chapters(30), encoding);
    bytes.prepend(QByteArray(mark.data(), static_cast<qsizetype>(mark.size())));
    Open(bytes);
    QCOMPARE(Form2->windowTitle(),
             QStringLiteral("预览    %1（%2）").arg(Path(QStringLiteral("a.txt")), name));
    // No stray mark before the text, and copied as it is shown.
    QVERIFY2(Form2->RichEdit1->ShownText().startsWith(QStringLiteral("第1章 标题\n正文“引号”1")),
             qPrintable(Form2->RichEdit1->ShownText().left(20)));
    // Selected and copied from its first character too.
    Press(Form2->RichEdit1, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(Form2->RichEdit1->SelectedText().startsWith(QStringLiteral("第1章 标题\n")));
}

void TestPreviewFind::findGoesThroughEveryMatchAndWraps_data() {
    QTest::addColumn<TSourceEncoding>("encoding");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("forward");
    QTest::newRow("GB18030, Enter and F3")
        << TSourceEncoding::Gb18030 << QStringLiteral("0章") << true;
    QTest::newRow("UTF-8, Enter and F3") << TSourceEncoding::Utf8 << QStringLiteral("0章") << true;
    QTest::newRow("GB18030, Shift+F3")
        << TSourceEncoding::Gb18030 << QStringLiteral("“引号”9") << false;
    QTest::newRow("ASCII") << TSourceEncoding::Gb18030 << QStringLiteral("7") << true;
    // The needle is found as the source's encoding writes it.
    QTest::newRow("UTF-16LE") << TSourceEncoding::Utf16Le << QStringLiteral("0章") << true;
    QTest::newRow("UTF-16BE, Shift+F3")
        << TSourceEncoding::Utf16Be << QStringLiteral("第") << false;
    QTest::newRow("Big5") << TSourceEncoding::Big5 << QStringLiteral("第") << true;
}

void TestPreviewFind::findGoesThroughEveryMatchAndWraps() {
    QFETCH(TSourceEncoding, encoding);
    QFETCH(QString, word);
    QFETCH(bool, forward);
    const QByteArray bytes = EncodeText(
        encoding == TSourceEncoding::Big5 ? TraditionalChapters(300) : Chapters(300), encoding);
    const QByteArray needle = EncodeText(word, encoding);
    QVERIFY(!needle.isEmpty());
    QList<qint64> places = Places(bytes, needle);
    QVERIFY(places.size() > 2);
    Open(bytes);
    Press(Form2->RichEdit1, Qt::Key_F, Qt::ControlModifier);
    TypeToFind(word);

    // Each match in turn, from the start on or from the end back.
    if (!forward)
        std::reverse(places.begin(), places.end());
    for (qsizetype i = 0; i <= places.size(); ++i) {
        if (forward && i == 0)
            Press(Form2->FindBar1->Edit1, Qt::Key_Return);
        else
            Press(Form2->FindBar1->Edit1, Qt::Key_F3, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QVERIFY(WaitForSearch());
        const qint64 expected = places[i % places.size()];
        QCOMPARE(SelectionBegin(), expected);
        QCOMPARE(SelectionEnd(), expected + needle.size());
        // Shown on screen, and selected as the text typed.
        QVERIFY(Form2->RichEdit1->ShownText().contains(word));
        QCOMPARE(Form2->RichEdit1->SelectedText(), word);
        // Going round the end says so; backwards from the start it goes round at once.
        const bool wrapped = i == places.size() || (!forward && i == 0);
        QCOMPARE(Form2->FindBar1->Label2->text().isEmpty(), !wrapped);
    }
}

void TestPreviewFind::findStartsFromTheView() {
    const QByteArray bytes = EncodeText(Chapters(2000), TSourceEncoding::Gb18030);
    Open(bytes);
    QScrollBar* bar = Form2->RichEdit1->verticalScrollBar();
    bar->setSliderPosition(bar->maximum() / 2); // as a drag does
    const qint64 top = Form2->RichEdit1->TopOffset();
    QVERIFY(top > bytes.size() / 3);
    Press(Form2->RichEdit1, Qt::Key_F3);
    TypeToFind(QStringLiteral("章"));
    Press(Form2->FindBar1->Edit1, Qt::Key_Return);
    QVERIFY(WaitForSearch());
    const QByteArray needle = EncodeText(QStringLiteral("章"), TSourceEncoding::Gb18030);
    QCOMPARE(SelectionBegin(), bytes.indexOf(needle, top));
}

void TestPreviewFind::missAndEmptySearch_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("said");
    QTest::newRow("miss") << QStringLiteral("第九百章") << QStringLiteral("找不到“第九百章”");
    QTest::newRow("empty") << QString() << QString();
    // Only the GB18030 bytes of the word are looked for, not its UTF-8 ones.
    QTest::newRow("in the wrong encoding")
        << QStringLiteral("天地玄黄") << QStringLiteral("找不到“天地玄黄”");
}

void TestPreviewFind::missAndEmptySearch() {
    QFETCH(QString, word);
    QFETCH(QString, said);
    QByteArray bytes = EncodeText(Chapters(50), TSourceEncoding::Gb18030);
    bytes.replace(EncodeText(QStringLiteral("天地玄黄"), TSourceEncoding::Gb18030),
                  QStringLiteral("天地玄黄").toUtf8());
    Open(bytes);
    QTest::mouseClick(Form2->RichEdit1->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    const qint64 caret = Form2->RichEdit1->CaretOffset();
    Press(Form2->RichEdit1, Qt::Key_F, Qt::ControlModifier);
    TypeToFind(word);
    Press(Form2->FindBar1->Edit1, Qt::Key_Return);
    QVERIFY(WaitForSearch());
    QCOMPARE(Form2->FindBar1->Label2->text(), said);
    QCOMPARE(Form2->RichEdit1->CaretOffset(), caret);
    QCOMPARE(Form2->RichEdit1->AnchorOffset(), caret);
}

// A bad sector halfway through: the reads give the bytes before it, then
// fail. The find says so, and why, instead of saying that the text is not there.
void TestPreviewFind::readFailureSaysWhy() {
    const QByteArray bytes = EncodeText(Chapters(3000), TSourceEncoding::Gb18030);
    OpenAndSettle(bytes);
    WorkerReads::Watch(Path(QStringLiteral("a.txt")));
    WorkerReads::FailFrom(bytes.size() / 2);
    Press(Form2->RichEdit1, Qt::Key_F, Qt::ControlModifier);
    TypeToFind(QStringLiteral("第300章")); // only after the bad sector
    Press(Form2->FindBar1->Edit1, Qt::Key_Return);
    QVERIFY(WaitForSearch());
    QCOMPARE(Form2->FindBar1->Label2->text(), QStringLiteral("读取失败：输入输出错误"));
    QCOMPARE(SelectionBegin(), SelectionEnd());
    // A match before the bad sector is still found.
    WorkerReads::FailFrom(bytes.size() - 10);
    TypeToFind(QStringLiteral("第3章"));
    Press(Form2->FindBar1->Edit1, Qt::Key_Return);
    QVERIFY(WaitForSearch());
    QCOMPARE(Form2->RichEdit1->SelectedText(), QStringLiteral("第3章"));
    QCOMPARE(Form2->FindBar1->Label2->text(), QString());
}

// A search stuck where the window cannot see it (a read that does not come
// back): the next search starts at once, and only its result is shown.
void TestPreviewFind::findDoesNotWaitForTheSearchItReplaces() {
    const QByteArray bytes = EncodeText(Chapters(300), TSourceEncoding::Gb18030);
    OpenAndSettle(bytes);
    WorkerReads::Watch(Path(QStringLiteral("a.txt")));
    WorkerReads::Hold();
    Press(Form2->RichEdit1, Qt::Key_F, Qt::ControlModifier);
    TypeToFind(QStringLiteral("第2章"));
    Press(Form2->FindBar1->Edit1, Qt::Key_Return);
    QTRY_COMPARE(WorkerReads::Waiting(), 1);
    TypeToFind(QStringLiteral("第20章"));
    Press(Form2->FindBar1->Edit1, Qt::Key_Return);
    QTRY_COMPARE(WorkerReads::Waiting(), 2);
    QCOMPARE(WorkerReads::GaveUp(), 0);
    WorkerReads::Release();
    QVERIFY(WaitForSearch());
    QCOMPARE(WorkerReads::GaveUp(), 0);
    QCOMPARE(Form2->RichEdit1->SelectedText(), QStringLiteral("第20章"));
    QTest::qWait(50); // time for the stale result to arrive, if it came
    QCOMPARE(Form2->RichEdit1->SelectedText(), QStringLiteral("第20章"));
}

void TestPreviewFind::fileChangedUnderASearch_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("notice");
    QTest::newRow("shrinks") << QStringLiteral("shrink")
                             << QStringLiteral("文件在预览时变短了，这里显示的是它现在的内容。");
    QTest::newRow("grows") << QStringLiteral("grow")
                           << QStringLiteral("文件在预览时变长了，这里显示的是它现在的内容。");
    QTest::newRow("vanishes") << QStringLiteral("remove")
                              << QStringLiteral("文件已被删除或移走，这里显示的是它留下的内容。");
}

void TestPreviewFind::fileChangedUnderASearch() {
    QFETCH(QString, change);
    QFETCH(QString, notice);
    const QByteArray bytes = EncodeText(Chapters(3000), TSourceEncoding::Gb18030);
    Open(bytes);
    Press(Form2->RichEdit1, Qt::Key_End, Qt::ControlModifier);
    Press(Form2->RichEdit1, Qt::Key_F, Qt::ControlModifier);
    TypeToFind(QStringLiteral("第300章"));
    Press(Form2->FindBar1->Edit1, Qt::Key_Return);
    const QString path = Path(QStringLiteral("a.txt"));
    if (change == QStringLiteral("shrink"))
        WriteFile(path, bytes.left(bytes.size() / 3));
    else if (change == QStringLiteral("grow"))
        WriteFile(path, bytes + bytes);
    else
        QVERIFY(QFile::remove(path));
    QVERIFY(WaitForSearch());
    // Whatever it found, the view shows the file as it is now, and says it changed.
    QCOMPARE(Form2->StatusBar1->currentMessage(), notice);
    Press(Form2->FindBar1->Edit1, Qt::Key_F3, Qt::ShiftModifier);
    QVERIFY(WaitForSearch());
    Press(Form2->RichEdit1, Qt::Key_PageUp);
    const qint64 size = QFileInfo::exists(path) ? QFileInfo(path).size() : bytes.size();
    QVERIFY(SelectionEnd() <= size);
    Press(Form2->RichEdit1, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(Form2->RichEdit1->CaretOffset(), size);
}

void TestPreviewFind::fileChangedBeforeAJumpOrSelectAll_data() {
    QTest::addColumn<bool>("selectAll"); // else a jump to the end
    QTest::newRow("a jump to the end") << false;
    QTest::newRow("select all") << true;
}

// Whatever reads the file's size first, the view says the file changed and
// looks for the text's end anew: the 0x1A far above the screen is gone.
void TestPreviewFind::fileChangedBeforeAJumpOrSelectAll() {
    QFETCH(bool, selectAll);
    const QByteArray bytes = EncodeText(Chapters(3000), TSourceEncoding::Gb18030);
    Open(bytes + '\x1A' + bytes);
    TPreviewView* view = Form2->RichEdit1;
    view->ScrollTo(2 * bytes.size() + 1);
    QTRY_COMPARE(view->ShownRows().first().DimmedFrom, 0); // the 0x1A found
    const QByteArray grown = bytes + ' ' + bytes + "\r\n";
    WriteFile(Path(QStringLiteral("a.txt")), grown);
    if (selectAll)
        view->SelectAll(); // as the context menu does it
    view->ScrollTo(grown.size());
    view->Refresh();
    QCOMPARE(Form2->StatusBar1->currentMessage(),
             QStringLiteral("文件在预览时变长了，这里显示的是它现在的内容。"));
    QTRY_COMPARE(view->ShownRows().first().DimmedFrom, -1);
    QCOMPARE(view->ShownRows().back().End, grown.size());
}

void TestPreviewFind::scrollBarMapsTheFileByByte() {
    const QByteArray bytes = EncodeText(Chapters(5000), TSourceEncoding::Gb18030);
    Open(bytes);
    TPreviewView* view = Form2->RichEdit1;
    QScrollBar* bar = view->verticalScrollBar();
    QCOMPARE(Form2->Label1->text(), QStringLiteral("0%"));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->maximum(), TPreviewView::ScrollSteps);

    // Dragged to the middle: the line that holds the middle byte at the top.
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum() / 2);
    bar->setSliderDown(false);
    const qint64 middle = bytes.size() / 2;
    const qint64 lineStart = bytes.lastIndexOf('\n', middle) + 1;
    QCOMPARE(view->TopOffset(), lineStart);
    QCOMPARE(Form2->Label1->text(), QStringLiteral("%1%").arg(lineStart * 100 / bytes.size()));
    QCOMPARE(bar->value(), static_cast<int>(static_cast<double>(lineStart) * bar->maximum() /
                                            static_cast<double>(bytes.size())));

    // To the bottom: the end of the file on the last row.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(view->ShownRows().back().End, bytes.size());
    QCOMPARE(Form2->Label1->text(), QStringLiteral("100%"));
    QCOMPARE(bar->value(), bar->maximum());
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(view->TopOffset(), 0);
    QCOMPARE(Form2->Label1->text(), QStringLiteral("0%"));

    // A step of the bar is a row, a page a screen.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(view->TopOffset(), bytes.indexOf('\n') + 1);
    const qint64 lastShown = view->ShownRows().at(view->ShownRows().size() - 2).Begin;
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QVERIFY(view->TopOffset() > view->ShownRows().size() * 10);
    QVERIFY(view->TopOffset() <= lastShown);
}

void TestPreviewFind::scrollBarFollowsKeysAndWheel() {
    const QByteArray bytes = EncodeText(Chapters(5000), TSourceEncoding::Gb18030);
    Open(bytes);
    TPreviewView* view = Form2->RichEdit1;
    QScrollBar* bar = view->verticalScrollBar();
    int value = bar->value();
    for (int i = 0; i < 3; ++i) {
        Press(view, Qt::Key_PageDown);
        QVERIFY(bar->value() > value);
        value = bar->value();
    }
    QWheelEvent wheel(QPointF(10, 10), view->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QVERIFY(bar->value() > value);
    Press(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->maximum());
    Press(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    // A file that fits on a screen: nothing to scroll.
    Open("one line");
    QCOMPARE(bar->maximum(), 0);
    QCOMPARE(Form2->Label1->text(), QStringLiteral("100%"));
}

// Rows that fill the view to its last pixel, the text's last line going on
// below them: the end is not on screen, so the position is not 100% and the
// keys, the wheel and the bar go on to it.
void TestPreviewFind::lastLineGoingOnBelowAFullScreen() {
    QByteArray bytes;
    for (int i = 0; i < 5; ++i)
        bytes += "short " + QByteArray::number(i) + "\n";
    bytes += QByteArray("word ").repeated(300);
    Open(bytes);
    TPreviewView* view = Form2->RichEdit1;
    // A height that ends with a row of the long line, not its last, exactly
    // at its bottom.
    const QList<TPreviewView::TShownRow> rows = view->ShownRows();
    int height = 0;
    for (qsizetype row = 6; row < rows.size() && rows[row].End < bytes.size() && height == 0; ++row)
        if (const qreal bottom = rows[row].Area.bottom(); bottom == std::round(bottom))
            height = static_cast<int>(bottom);
    QVERIFY2(height > 0, "no row ends on a whole pixel");
    QWidget* viewport = view->viewport();
    Form2->resize(Form2->width(), Form2->height() + height - viewport->height());
    QTRY_COMPARE(viewport->height(), height);
    QCOMPARE(view->ShownRows().back().Area.bottom(), height);
    QVERIFY(view->ShownRows().back().End < bytes.size());

    QVERIFY(view->Percent() < 100);
    QCOMPARE(view->verticalScrollBar()->maximum(), TPreviewView::ScrollSteps);
    QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QVERIFY(view->TopOffset() > 0);
    view->ScrollTo(0);
    for (qsizetype i = 0; i < rows.size() && view->TopOffset() == 0; ++i)
        Press(view, Qt::Key_Down);
    QVERIFY(view->TopOffset() > 0);
    Press(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->ShownRows().back().End, bytes.size());
    QCOMPARE(view->Percent(), 100);
}

void TestPreviewFind::textThePiecesWillNotHoldIsDimmed_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<qsizetype>>("dimmedFrom"); // of each row; -1: none
    QTest::newRow("none") << QByteArray("ab\r\ncd") << QList<qsizetype>{-1, -1};
    QTest::newRow("a NUL: the rest of its line")
        << QByteArray("ab\0cd\r\nef\n", 10) << QList<qsizetype>{2, -1, -1};
    QTest::newRow("a NUL at a line's start") << QByteArray("\0a\nb", 4) << QList<qsizetype>{0, -1};
    QTest::newRow("0x1A: all that follows") << QByteArray("ab\x1A"
                                                          "cd\r\nef\n\ng")
                                            << QList<qsizetype>{2, 0, 0, 0};
    QTest::newRow("a lone CR is no line end")
        << QByteArray("a\rb\0c\rd\r\ne", 10) << QList<qsizetype>{3, -1};
}

void TestPreviewFind::textThePiecesWillNotHoldIsDimmed() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<qsizetype>, dimmedFrom);
    Open(bytes);
    const QList<TPreviewView::TShownRow> rows = Form2->RichEdit1->ShownRows();
    QList<qsizetype> dimmed;
    for (const TPreviewView::TShownRow& row : rows)
        dimmed.append(row.DimmedFrom);
    QCOMPARE(dimmed, dimmedFrom);
}

void TestPreviewFind::textAfterAnEndOfTextFarBackIsDimmed() {
    // A 0x1A far before the screen, and a NUL far back in a long line.
    QByteArray bytes = EncodeText(Chapters(3000), TSourceEncoding::Gb18030);
    bytes.insert(bytes.size() / 3, '\x1A');
    Open(bytes);
    QVERIFY(Form2->RichEdit1->ShownRows().first().DimmedFrom < 0);
    Press(Form2->RichEdit1, Qt::Key_End, Qt::ControlModifier);
    QTRY_COMPARE(Form2->RichEdit1->ShownRows().first().DimmedFrom, 0);
    for (const TPreviewView::TShownRow& row : Form2->RichEdit1->ShownRows())
        QCOMPARE(row.DimmedFrom, 0);

    QByteArray line = QByteArray("start\n") + QByteArray(200000, 'x') + "\nend";
    line[1000] = '\0';
    Open(line);
    Press(Form2->RichEdit1, Qt::Key_End, Qt::ControlModifier);
    Press(Form2->RichEdit1, Qt::Key_Up);
    Press(Form2->RichEdit1, Qt::Key_Up);
    const QList<TPreviewView::TShownRow> rows = Form2->RichEdit1->ShownRows();
    QCOMPARE(rows.first().DimmedFrom, 0);
    QCOMPARE(rows.back().Text, QStringLiteral("end"));
    QCOMPARE(rows.back().DimmedFrom, -1);
}

// A file that grows as it is shown (a log, a download): only what was added
// is searched for a 0x1A, not the whole file again at every change.
void TestPreviewFind::grownFileIsSearchedForItsEndOnlyWhereItGrew() {
    const QByteArray bytes = EncodeText(Chapters(3000), TSourceEncoding::Gb18030);
    OpenAndSettle(bytes);
    TPreviewView* view = Form2->RichEdit1;
    const QString path = Path(QStringLiteral("a.txt"));
    WorkerReads::Watch(path);
    qint64 size = bytes.size();
    for (const QByteArray& added : {QByteArray("more\r\n"), QByteArray("end\x1A after\r\n")}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(added), added.size());
        file.close();
        view->Refresh();
        QTRY_VERIFY(!view->IsLookingForEndOfText());
        QVERIFY2(WorkerReads::LowestRead() >= size,
                 qPrintable(QStringLiteral("%1 < %2").arg(WorkerReads::LowestRead()).arg(size)));
        size += added.size();
        WorkerReads::ForgetReads();
    }
    Press(view, Qt::Key_End, Qt::ControlModifier);
    QTRY_COMPARE(view->ShownRows().back().DimmedFrom, 0); // the line after the 0x1A
    // Grown again: the 0x1A found stays the text's end, and nothing is read for it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.write("tail\r\n") == 6);
    file.close();
    view->Refresh();
    QVERIFY(!view->IsLookingForEndOfText());
    QCOMPARE(WorkerReads::LowestRead(), -1);
    QCOMPARE(view->ShownRows().back().DimmedFrom, 0);
}

void TestPreviewFind::punctuationIsFullWidth_data() {
    QTest::addColumn<QString>("mark");
    for (const QString& mark : {QStringLiteral("“"), QStringLiteral("”"), QStringLiteral("‘"),
                                QStringLiteral("’"), QStringLiteral("…"), QStringLiteral("—")})
        QTest::newRow(qPrintable(mark)) << mark;
}

void TestPreviewFind::punctuationIsFullWidth() {
    QFETCH(QString, mark);
    // Twice, as "——" and "……" are written.
    Open(EncodeText(QStringLiteral("中") + mark + mark + QStringLiteral("中"),
                    TSourceEncoding::Gb18030));
    const qreal character = QFontMetricsF(Form2->RichEdit1->font()).horizontalAdvance(u'中');
    QCOMPARE(Form2->RichEdit1->ShownRows().first().Width, 4 * character);
}

TARNU_WINDOW_TEST_MAIN(TestPreviewFind)

#include "tst_PreviewFind.moc"
