// The preview's marks under a pattern are worked out off the GUI thread: the
// view is drawn and scrolled at once, without the marks of lines not tested
// yet, and they follow when the background has them, the same as the
// division's dry run.

#include "app/Startup.h"
#include "engine/TextPieceStarts.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/main/DivisionChoice.h"
#include "ui/main/Unit1.h"
#include "ui/preview/Unit2.h"
#include "ui/text/TextBytes.h"

#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <vector>

using tarnu::TPieceWay;

namespace {

// A pattern that backtracks without end on a line with no x, as on every
// line of the novel below but its chapter headings, which it takes at once.
const QString SlowPattern = QStringLiteral("^(?:第\\d+章|(.*){1,24}x)");

// Chapters every fourth line, the prose lines long enough for the slow
// pattern to take its time over.
QString Novel(int chapters) {
    QString text = QStringLiteral("序言\r\n");
    for (int chapter = 1; chapter <= chapters; ++chapter) {
        text += QStringLiteral("第%1章 标题\r\n").arg(chapter);
        text += QStringLiteral("第二天早上，他出门了，走过长长的街道，看见天地玄黄宇宙洪荒。\r\n");
        text += QStringLiteral("  他说“引号”……——日月盈昃辰宿列张寒来暑往秋收冬藏。\r\n\r\n");
    }
    return text;
}

// The rows shown that begin a line, and whether each is marked.
struct TShownLine {
    qint64 Begin;
    bool Marked;
};

std::vector<TShownLine> ShownLines() {
    std::vector<TShownLine> lines;
    bool lineStart = Form2->RichEdit1->Source()->Text().IsLineStart(Form2->RichEdit1->TopOffset());
    for (const TPreviewView::TShownRow& row : Form2->RichEdit1->ShownRows()) {
        if (lineStart)
            lines.push_back({row.Begin, row.BeginsPiece});
        lineStart = row.EndsLine;
    }
    return lines;
}

bool AnyMarked() {
    const std::vector<TShownLine> lines = ShownLines();
    return std::any_of(lines.begin(), lines.end(),
                       [](const TShownLine& line) { return line.Marked; });
}

} // namespace

class TestPreviewMarks : public TFolderWindowTest {
    Q_OBJECT

private slots:
    void marksFollowAndMatchTheDryRun_data();
    void marksFollowAndMatchTheDryRun();
    void scrollingDoesNotWaitForTheMarks_data();
    void scrollingDoesNotWaitForTheMarks();
    void aNewPatternDropsTheAnswersOfTheOld();
    void aFileWrittenAnewIsTestedAnew();

private:
    void Open(const QByteArray& bytes);
    // Each line shown is marked as the dry run of the choice cuts at it.
    void CompareWithDryRun(const TDivisionChoice& choice) { CompareWithCuts(DryRun(choice)); }
    void CompareWithCuts(const std::vector<std::int64_t>& cuts);
    // Where the division's dry run cuts the source under the choice.
    static std::vector<std::int64_t> DryRun(const TDivisionChoice& choice);
};

void TestPreviewMarks::Open(const QByteArray& bytes) {
    WriteFile(Path(QStringLiteral("a.txt")), bytes);
    Form1->Edit2->setText(Path(QStringLiteral("a.txt")));
    Form1->BitBtn4Click();
    QVERIFY(Form2->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    Form2->resize(900, 700);
    QTRY_VERIFY(!Form2->RichEdit1->IsLookingForEndOfText());
}

std::vector<std::int64_t> TestPreviewMarks::DryRun(const TDivisionChoice& choice) {
    const tarnu::TTextModel& text = Form2->RichEdit1->Source()->Text();
    return tarnu::PieceStartOffsets(text, PieceRule(choice, text.Encoding()));
}

void TestPreviewMarks::CompareWithCuts(const std::vector<std::int64_t>& cuts) {
    const std::vector<TShownLine> lines = ShownLines();
    QVERIFY(lines.size() > 4);
    int marked = 0;
    for (const TShownLine& line : lines) {
        // The first line begins piece 1 whatever it is; here it is no heading.
        const bool cut = line.Begin > 0 && std::binary_search(cuts.begin(), cuts.end(), line.Begin);
        QCOMPARE(line.Marked, cut);
        marked += line.Marked ? 1 : 0;
    }
    QVERIFY(marked > 0); // the screen holds headings
}

void TestPreviewMarks::marksFollowAndMatchTheDryRun_data() {
    QTest::addColumn<TSourceEncoding>("encoding");
    QTest::addColumn<QString>("pattern");
    for (const TSourceEncoding encoding : {TSourceEncoding::Utf8, TSourceEncoding::Gb18030}) {
        const char* const name = encoding == TSourceEncoding::Utf8 ? "UTF-8" : "GB18030";
        QTest::addRow("%s, slow pattern", name) << encoding << SlowPattern;
        QTest::addRow("%s, quick pattern", name) << encoding << QStringLiteral("^第\\d+章");
    }
}

void TestPreviewMarks::marksFollowAndMatchTheDryRun() {
    QFETCH(TSourceEncoding, encoding);
    QFETCH(QString, pattern);
    Open(EncodeText(Novel(40), encoding));
    const TDivisionChoice choice{.Way = TPieceWay::Pattern, .Text = pattern};
    Form2->SetDivisionChoice(choice);
    // The choice is taken and the view drawn without a line tested.
    QVERIFY(!AnyMarked());
    QVERIFY(Form2->RichEdit1->IsWorkingOutMarks());
    Form2->RichEdit1->viewport()->repaint();
    QVERIFY(QTest::qWaitFor([] { return !Form2->RichEdit1->IsWorkingOutMarks(); }, 30000));
    QTRY_VERIFY(AnyMarked());
    CompareWithDryRun(choice);
}

void TestPreviewMarks::scrollingDoesNotWaitForTheMarks_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("page down") << int(Qt::Key_PageDown) << int(Qt::NoModifier);
    QTest::newRow("ctrl+end") << int(Qt::Key_End) << int(Qt::ControlModifier);
}

void TestPreviewMarks::scrollingDoesNotWaitForTheMarks() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Open(EncodeText(Novel(60), TSourceEncoding::Utf8));
    const TDivisionChoice choice{.Way = TPieceWay::Pattern, .Text = SlowPattern};
    const std::vector<std::int64_t> cuts = DryRun(choice);
    Form2->SetDivisionChoice(choice);
    QVERIFY(QTest::qWaitFor([] { return !Form2->RichEdit1->IsWorkingOutMarks(); }, 30000));
    QTRY_VERIFY(AnyMarked());
    const std::vector<TShownLine> before = ShownLines();
    Form2->RichEdit1->setFocus();
    QTest::keyClick(Form2->RichEdit1, static_cast<Qt::Key>(key),
                    static_cast<Qt::KeyboardModifiers>(modifiers));
    // Moved, and the lines new to the screen are unmarked until tested.
    QVERIFY(Form2->RichEdit1->TopOffset() > before.front().Begin);
    int newLines = 0;
    for (const TShownLine& line : ShownLines()) {
        if (line.Begin <= before.back().Begin)
            continue; // its answer is known
        ++newLines;
        QVERIFY(!line.Marked);
    }
    QVERIFY(newLines > 4);
    QVERIFY(Form2->RichEdit1->IsWorkingOutMarks());
    QVERIFY(QTest::qWaitFor([] { return !Form2->RichEdit1->IsWorkingOutMarks(); }, 30000));
    QTRY_VERIFY(AnyMarked());
    CompareWithCuts(cuts);
    // Back where the marks are known: they are there at once.
    QTest::keyClick(Form2->RichEdit1, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(Form2->RichEdit1->TopOffset(), 0);
    QVERIFY(!Form2->RichEdit1->IsWorkingOutMarks());
    CompareWithCuts(cuts);
}

void TestPreviewMarks::aNewPatternDropsTheAnswersOfTheOld() {
    Open(EncodeText(Novel(40), TSourceEncoding::Utf8));
    Form2->SetDivisionChoice({.Way = TPieceWay::Pattern, .Text = SlowPattern});
    // Every line but the first begins a piece under the new one.
    const TDivisionChoice choice{.Way = TPieceWay::Pattern, .Text = QStringLiteral("^[^序]")};
    Form2->SetDivisionChoice(choice);
    QVERIFY(QTest::qWaitFor([] { return !Form2->RichEdit1->IsWorkingOutMarks(); }, 30000));
    QTRY_VERIFY(AnyMarked());
    CompareWithDryRun(choice);
}

void TestPreviewMarks::aFileWrittenAnewIsTestedAnew() {
    Open(EncodeText(Novel(40), TSourceEncoding::Utf8));
    const TDivisionChoice choice{.Way = TPieceWay::Pattern, .Text = QStringLiteral("^第\\d+章")};
    Form2->SetDivisionChoice(choice);
    QVERIFY(QTest::qWaitFor([] { return !Form2->RichEdit1->IsWorkingOutMarks(); }, 30000));
    QTRY_VERIFY(AnyMarked());
    // The headings move: two lines of prose more before each.
    QString moved = QStringLiteral("序言\r\n");
    for (int chapter = 1; chapter <= 40; ++chapter)
        moved += QStringLiteral("一\r\n二\r\n第%1章\r\n正文。\r\n").arg(chapter);
    WriteFile(Path(QStringLiteral("a.txt")), EncodeText(moved, TSourceEncoding::Utf8));
    Form2->RichEdit1->Refresh();
    QVERIFY(QTest::qWaitFor([] { return !Form2->RichEdit1->IsWorkingOutMarks(); }, 30000));
    QTRY_VERIFY(AnyMarked());
    CompareWithDryRun(choice);
}

TARNU_WINDOW_TEST_MAIN(TestPreviewMarks)

#include "tst_PreviewMarks.moc"
