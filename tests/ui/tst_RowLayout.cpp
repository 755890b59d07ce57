// Where the lines of a source fall into rows, without a view: the same rows
// whichever way they are reached, through lines of any length, and a bold
// first row that stays one row.

#include "ui/preview/RowLayout.h"
#include "ui/text/TextBytes.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Short lines around one long line of Chinese, which breaks anywhere.
QByteArray LongLineSource(qint64 longLineBytes) {
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("第%1行，天地玄黄。\r\n").arg(i);
    QByteArray bytes = EncodeText(text, TSourceEncoding::Gb18030);
    // Characters of unlike widths, so that rows laid out from different
    // places in the line fall differently.
    const QByteArray piece =
        EncodeText(QStringLiteral("宇宙洪荒1天地玄黄，"), TSourceEncoding::Gb18030);
    bytes += piece.repeated(longLineBytes / piece.size()) + "\r\n";
    return bytes + EncodeText(text, TSourceEncoding::Gb18030);
}

std::vector<qint64> Begins(const std::vector<TRowStart>& rows) {
    std::vector<qint64> begins;
    for (const TRowStart& row : rows)
        begins.push_back(row.Begin);
    return begins;
}

} // namespace

class TestRowLayout : public QObject {
    Q_OBJECT

private slots:
    void rowsAreTheSameEitherWay_data();
    void rowsAreTheSameEitherWay();
    void rowContainingGivesTheRowsStart();
    void anotherWidthGivesOtherRows();
    void boldStaysInTheFirstRow_data();
    void boldStaysInTheFirstRow();

private:
    QTemporaryDir dir_;
    std::unique_ptr<TPreviewSource> Open(const QByteArray& bytes);
};

std::unique_ptr<TPreviewSource> TestRowLayout::Open(const QByteArray& bytes) {
    const QString path = dir_.filePath(QStringLiteral("a.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return nullptr;
    file.close();
    return TPreviewSource::Open(PathBytes(path)).Source;
}

void TestRowLayout::rowsAreTheSameEitherWay_data() {
    QTest::addColumn<qint64>("longLine");
    QTest::newRow("short lines only") << qint64{0};
    QTest::newRow("a line of a few runs") << 3 * TRowLayout::RunBytes;
    QTest::newRow("a line past the look-back")
        << TRowLayout::LineLookBack + 2 * TRowLayout::RunBytes;
}

// Up from the end, as after a jump there, and then down from the start, the
// rows start at the same places: deep in a long line the place the rows were
// first laid out from stays a row start.
void TestRowLayout::rowsAreTheSameEitherWay() {
    QFETCH(qint64, longLine);
    const std::unique_ptr<TPreviewSource> source = Open(LongLineSource(longLine));
    QVERIFY(source);
    TRowLayout layout;
    layout.SetSource(source.get());
    layout.SetWidth(300);
    // In screens of twenty rows.
    std::vector<qint64> up = {layout.RowContaining(source->Size()).Begin};
    for (;;) {
        const std::vector<qint64> before = Begins(layout.RowsBefore(up.front(), 20));
        if (before.empty())
            break;
        up.insert(up.begin(), before.begin(), before.end());
    }
    QCOMPARE(up.front(), 0);
    QVERIFY(up.size() > 60);
    std::vector<qint64> down = Begins(layout.RowsFrom(0, 1 << 20));
    QVERIFY(std::is_sorted(down.begin(), down.end()));
    // Down ends with the empty row after the final line end.
    while (!down.empty() && down.back() > up.back())
        down.pop_back();
    QCOMPARE(down, up);
}

void TestRowLayout::rowContainingGivesTheRowsStart() {
    const std::unique_ptr<TPreviewSource> source = Open(LongLineSource(3 * TRowLayout::RunBytes));
    QVERIFY(source);
    TRowLayout layout;
    layout.SetSource(source.get());
    layout.SetWidth(300);
    const std::vector<qint64> rows = Begins(layout.RowsFrom(0, 1 << 20));
    for (std::size_t i = 0; i + 1 < rows.size(); i += 7) {
        const qint64 inside = (rows[i] + rows[i + 1]) / 2;
        QCOMPARE(layout.RowContaining(inside).Begin, rows[i]);
        QCOMPARE(layout.RowContaining(rows[i]).Begin, rows[i]);
    }
}

void TestRowLayout::anotherWidthGivesOtherRows() {
    const std::unique_ptr<TPreviewSource> source = Open(LongLineSource(TRowLayout::RunBytes));
    QVERIFY(source);
    TRowLayout layout;
    layout.SetSource(source.get());
    layout.SetWidth(600);
    const std::size_t wide = layout.RowsFrom(0, 1 << 20).size();
    layout.SetWidth(300);
    const std::size_t narrow = layout.RowsFrom(0, 1 << 20).size();
    QVERIFY2(narrow > wide + wide / 2, qPrintable(QStringLiteral("%1 %2").arg(narrow).arg(wide)));
}

void TestRowLayout::boldStaysInTheFirstRow_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("letters, broken anywhere")
        << QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(40);
    QTest::newRow("words") << QStringLiteral("word ").repeated(60);
    QTest::newRow("Chinese") << QStringLiteral("宇宙洪荒1天地玄黄，").repeated(40);
}

// The first row of a line that begins a piece is bold: bold is wider, so the
// row holds fewer characters, and none of the bold runs on into the next.
void TestRowLayout::boldStaysInTheFirstRow() {
    QFETCH(QString, line);
    const QByteArray head = "before\n";
    const std::unique_ptr<TPreviewSource> source = Open(head + line.toUtf8() + "\nafter\n");
    QVERIFY(source);
    TRowLayout layout;
    layout.SetSource(source.get());
    layout.SetWidth(300);
    TLaidOutRun laid = layout.LayOutFrom(head.size());
    QVERIFY(laid.Layout->lineCount() > 2);
    const int plainRow = laid.Layout->lineAt(0).textLength();
    layout.LayOut(laid, plainRow);
    int bold = 0;
    for (const QTextLayout::FormatRange& range : laid.Layout->formats())
        if (range.format.fontWeight() == QFont::Bold) {
            QCOMPARE(range.start, 0);
            bold = range.length;
        }
    const int boldRow = laid.Layout->lineAt(0).textLength();
    QVERIFY2(bold > 0 && bold <= boldRow,
             qPrintable(QStringLiteral("bold %1, first row %2").arg(bold).arg(boldRow)));
    QVERIFY(bold > plainRow / 2); // the mark is most of the row still
}

QTEST_MAIN(TestRowLayout)
#include "tst_RowLayout.moc"
