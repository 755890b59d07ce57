// File names are bytes; the fields show them as text. Every name must come
// back from its text byte for byte, or a division would read or write
// another file than the one shown.

#include "ui/text/TextBytes.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Pieces that random names are made of: ASCII, whole UTF-8 characters, and
// the bytes that are not valid UTF-8 – stray continuation bytes, cut and
// overlong sequences, encoded surrogates, bytes past U+10FFFF, GBK text.
const QList<QByteArray> NamePieces = {
    "a",
    "/",
    " ",
    "[*]",
    "\x7f",
    "\xc3\xa9",
    "\xe7\xac\xac",
    "\xf0\x9f\x98\x80",
    "\x80",
    "\xbf",
    "\xc3",
    "\xe7\xac",
    "\xf0\x9f\x98",
    "\xc0\xaf",
    "\xe0\x80\xaf",
    "\xed\xa0\x80",
    "\xed\xb2\x80",
    "\xf4\x90\x80\x80",
    "\xff",
    "\xb5\xda",
    "\xd5\xc2",
};

QByteArray RandomName(QRandomGenerator& random) {
    QByteArray name;
    const int pieces = random.bounded(0, 12);
    for (int i = 0; i < pieces; ++i) {
        if (random.bounded(4) == 0)
            name += static_cast<char>(random.bounded(1, 256)); // any byte but NUL
        else
            name += NamePieces[random.bounded(NamePieces.size())];
    }
    return name;
}

} // namespace

class TestPathText : public QObject {
    Q_OBJECT

private slots:
    void everyNameComesBackFromItsText() {
        QRandomGenerator random(20261214); // the same names on every run
        for (int i = 0; i < 20000; ++i) {
            const QByteArray name = RandomName(random);
            QCOMPARE(PathBytes(PathText(name)), name);
        }
    }

    void validUtf8IsShownAsItsCharacters_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("book.txt") << QStringLiteral("book.txt");
        QTest::newRow("chinese") << QByteArray("\xe7\xac\xac\x31.txt") << QStringLiteral("第1.txt");
        QTest::newRow("outside the BMP") << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral("😀");
        // A byte that is not UTF-8 shows as U+DC00 plus the byte.
        QTest::newRow("gbk bytes kept")
            << QByteArray("\xb5\xda") << (QString(QChar(0xDCB5)) + QChar(0xDCDA));
    }

    void validUtf8IsShownAsItsCharacters() {
        QFETCH(QByteArray, name);
        QFETCH(QString, text);
        QCOMPARE(PathText(name), text);
    }
};

QTEST_APPLESS_MAIN(TestPathText)
#include "tst_PathText.moc"
