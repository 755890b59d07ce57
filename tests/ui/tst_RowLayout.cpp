// Where the lines of a source fall into rows, without a view: the same rows
// whichever way they are reached, through lines of any length, and a bold
// first row that stays one row.

#include "ui/preview/RowLayout.h"
#include "ui/text/TextBytes.h"

#include <QFile>
#include <QGuiApplication>
#include <QStringEncoder>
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

// The text in the encoding; UTF-16 without a byte order mark.
QByteArray Encoded(const QString& text, TSourceEncoding encoding) {
    if (encoding == TSourceEncoding::Utf16Le)
        return QStringEncoder(QStringConverter::Utf16LE).encode(text);
    if (encoding == TSourceEncoding::Utf16Be)
        return QStringEncoder(QStringConverter::Utf16BE).encode(text);
    return EncodeText(text, encoding);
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
    void runsHoldTheLinesInEveryEncoding_data();
    void runsHoldTheLinesInEveryEncoding();

private:
    QTemporaryDir dir_;
    std::unique_ptr<TPreviewSource> Open(const QByteArray& bytes,
                                         std::optional<TSourceEncoding> encoding = {});
};

std::unique_ptr<TPreviewSource> TestRowLayout::Open(const QByteArray& bytes,
                                                    std::optional<TSourceEncoding> encoding) {
    const QString path = dir_.filePath(QStringLiteral("a.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return nullptr;
    file.close();
    return TPreviewSource::Open(PathBytes(path), encoding).Source;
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

void TestRowLayout::runsHoldTheLinesInEveryEncoding_data() {
    QTest::addColumn<TSourceEncoding>("encoding");
    QTest::newRow("UTF-8") << TSourceEncoding::Utf8;
    QTest::newRow("GB18030") << TSourceEncoding::Gb18030;
    QTest::newRow("UTF-16LE") << TSourceEncoding::Utf16Le;
    QTest::newRow("UTF-16BE") << TSourceEncoding::Utf16Be;
}

// The runs from the first line to the last, laid out one after the other,
// hold the text's lines as they are: line ends where the division ends
// lines, a lone CR, a NUL and a 0x1A shown as their pictures, characters
// whole across the ends of the runs of a long line.
void TestRowLayout::runsHoldTheLinesInEveryEncoding() {
    QFETCH(TSourceEncoding, encoding);
    const QString longLine = QStringLiteral("宇宙洪荒1天地玄黄，\U0001F600").repeated(3000);
    const QString text = QStringLiteral("第一行\r\n第二行\n\r\n有\r回车\n有") + QChar(0) +
                         QStringLiteral("零\x1A尾\r\n") + longLine + QStringLiteral("\r\n末行");
    const std::unique_ptr<TPreviewSource> source = Open(Encoded(text, encoding), encoding);
    QVERIFY(source);
    TRowLayout layout;
    layout.SetSource(source.get());
    layout.SetWidth(300);
    QString shown;
    for (qint64 at = 0; at >= 0;) {
        const TLaidOutRun laid = layout.LayOutFrom(at);
        const qint64 next = TRowLayout::NextStart(laid);
        // The last row of a window cut from a line is the next window's first.
        shown += laid.EndsLine ? laid.Run.Text : laid.Run.Text.left(laid.Run.IndexOf(next));
        if (laid.EndsLine && laid.NextLine >= 0)
            shown += u'\n';
        QVERIFY(next < 0 || next > at);
        at = next;
    }
    const QString expected = QString(text)
                                 .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                 .replace(u'\r', u'\u240D')
                                 .replace(QChar(0), u'\u2400')
                                 .replace(u'\x1A', u'\u241A');
    QCOMPARE(shown, expected);
}

QTEST_MAIN(TestRowLayout)
#include "tst_RowLayout.moc"
