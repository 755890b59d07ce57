#include "PreviewSources.h"

#include <QFile>
#include <QStringEncoder>
#include <stdexcept>

namespace {

// splitmix64: small and the same sequence everywhere, which the standard
// distributions do not promise across library implementations.
class TRandom {
public:
    explicit TRandom(quint64 seed) : state_(seed) {}

    quint64 Next() {
        quint64 z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    // A number from low to high, both included.
    qint64 Between(qint64 low, qint64 high) {
        return low + static_cast<qint64>(Next() % static_cast<quint64>(high - low + 1));
    }

    // One character of the text.
    QChar From(const QString& text) { return text[Between(0, text.size() - 1)]; }

private:
    quint64 state_;
};

constexpr quint64 Seed = 0x5441524E55; // "TARNU"
constexpr qint64 MinLineBytes = 20;    // CR LF included
constexpr qint64 MaxLineBytes = 200;
constexpr qsizetype WriteChunk = 1 << 20; // bytes gathered before a write

// Common characters, all in GB2312 and so two bytes each in GBK.
const QString Hanzi = QStringLiteral(
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子"
    "说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机"
    "当"
    "使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反"
    "你"
    "明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五"
    "果"
    "料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运"
    "农"
    "指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争"
    "济");
const QString ChinesePunctuation = QStringLiteral("，。、；：？！“”");
const QString Letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString Digits = QStringLiteral("0123456789");

// Writes the text to the file in GBK (GB18030, its superset).
void WriteGbk(QFile& file, const QString& text) {
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        throw std::runtime_error("this Qt has no GB18030 encoder");
    const QByteArray bytes = encoder(text);
    if (file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
}

void OpenForWriting(QFile& file) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot create " + file.fileName().toStdString());
}

qint64 Finish(QFile& file) {
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
    return file.size();
}

// The GBK bytes of each character of the text, all two bytes long.
QList<QByteArray> GbkCharacters(const QString& text) {
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        throw std::runtime_error("this Qt has no GB18030 encoder");
    QList<QByteArray> characters;
    for (const QChar character : text)
        characters.append(encoder(QString(character)));
    return characters;
}

// Appends a line of textBytes bytes of GBK and CR LF: mostly Chinese, with a
// Chinese punctuation mark now and then and an ASCII word or number.
void AppendNovelLine(QByteArray& bytes, qint64 textBytes, TRandom& random,
                     const QList<QByteArray>& hanzi, const QList<QByteArray>& punctuation) {
    qint64 room = textBytes;
    while (room > 0) {
        const qint64 kind = room == 1 ? 0 : random.Between(0, 19);
        if (kind == 0) {
            const qint64 letters = qMin(room, random.Between(1, 8));
            for (qint64 i = 0; i < letters; ++i)
                bytes += random.From(Letters).toLatin1();
            room -= letters;
        } else if (kind == 1) {
            const qint64 digits = qMin(room, random.Between(1, 4));
            for (qint64 i = 0; i < digits; ++i)
                bytes += random.From(Digits).toLatin1();
            room -= digits;
        } else {
            const QList<QByteArray>& pool = kind < 4 ? punctuation : hanzi;
            bytes += pool[random.Between(0, pool.size() - 1)];
            room -= 2;
        }
    }
    bytes += "\r\n";
}

} // namespace

qint64 WriteGbkNovel(const QString& path, qint64 bytes) {
    QFile file(path);
    OpenForWriting(file);
    TRandom random(Seed);
    const QList<QByteArray> hanzi = GbkCharacters(Hanzi);
    const QList<QByteArray> punctuation = GbkCharacters(ChinesePunctuation);
    QByteArray chunk;
    for (qint64 written = 0; written < bytes;) {
        const qint64 lineBytes = random.Between(MinLineBytes, MaxLineBytes);
        AppendNovelLine(chunk, lineBytes - 2, random, hanzi, punctuation);
        written += lineBytes;
        if (chunk.size() >= WriteChunk || written >= bytes) {
            if (file.write(chunk) != chunk.size())
                throw std::runtime_error("cannot write " + path.toStdString());
            chunk.clear();
        }
    }
    return Finish(file);
}

qint64 WriteLongLetterLines(const QString& path, qint64 bytes, qint64 lineBytes) {
    QFile file(path);
    OpenForWriting(file);
    TRandom random(Seed);
    for (qint64 written = 0; written < bytes;) {
        const qint64 size = qMin(lineBytes, bytes - written); // the last line takes what is left
        QByteArray line(size - 2, '\0');
        for (char& letter : line)
            letter = static_cast<char>('a' + random.Between(0, 25));
        line += "\r\n";
        if (file.write(line) != line.size())
            throw std::runtime_error("cannot write " + path.toStdString());
        written += size;
    }
    return Finish(file);
}

qint64 WriteLongChineseLines(const QString& path, qint64 bytes, qint64 lineBytes) {
    QFile file(path);
    OpenForWriting(file);
    TRandom random(Seed);
    for (qint64 written = 0; written < bytes;) {
        const qint64 size = qMin(lineBytes, bytes - written); // the last line takes what is left
        QString line;
        line.reserve(size / 2 + 2);
        for (qint64 i = 0; i < (size - 2) / 2; ++i)
            line += random.From(Hanzi);
        line += QLatin1String("\r\n");
        WriteGbk(file, line);
        written += size;
    }
    return Finish(file);
}
