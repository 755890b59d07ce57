#include "TextEncoding.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The length of the valid UTF-8 sequence at the start of the bytes: 0 when
// they do not begin with one, -1 when they end inside one that is valid so far.
qsizetype Utf8SequenceLength(const unsigned char* bytes, qsizetype available) {
    const unsigned char lead = bytes[0];
    qsizetype length;
    unsigned char low = 0x80;  // bounds of the second byte, which rule out
    unsigned char high = 0xBF; // overlong forms, surrogates and values past U+10FFFF
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (qsizetype i = 1; i < length; ++i) {
        if (i == available)
            return -1;
        const unsigned char lowest = i == 1 ? low : 0x80;
        const unsigned char highest = i == 1 ? high : 0xBF;
        if (bytes[i] < lowest || bytes[i] > highest)
            return 0;
    }
    return length;
}

constexpr char16_t EscapedByteBase = 0xDC00;

} // namespace

TSourceEncoding DetectEncoding(QByteArrayView sample) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(sample.data());
    const qsizetype size = sample.size();
    for (qsizetype i = 0; i < size;) {
        const qsizetype length = Utf8SequenceLength(bytes + i, size - i);
        if (length < 0)
            break; // cut at the end of the sample
        if (length == 0)
            return TSourceEncoding::Gb18030;
        i += length;
    }
    return TSourceEncoding::Utf8;
}

TSourceEncoding DetectFileEncoding(const QByteArray& path) {
    QFile file;
    if (!OpenForReading(file, path))
        return TSourceEncoding::Utf8;
    return DetectEncoding(file.read(EncodingSampleSize));
}

bool OpenForReading(QFile& file, const QByteArray& path) {
    // QFile would turn the name into UTF-8 text and lose bytes that are not;
    // the descriptor opened from the bytes themselves keeps them.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QByteArray EncodeText(const QString& text, TSourceEncoding encoding) {
    if (encoding == TSourceEncoding::Utf8)
        return text.toUtf8();
    QStringEncoder encoder("GB18030");
    return encoder.isValid() ? QByteArray(encoder(text)) : text.toUtf8();
}

QString DecodeText(QByteArrayView bytes, TSourceEncoding encoding) {
    if (encoding == TSourceEncoding::Utf8)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder("GB18030");
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromUtf8(bytes);
}

QString PathText(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    QString text;
    qsizetype runStart = 0; // the valid UTF-8 not yet decoded
    for (qsizetype i = 0; i < size;) {
        const qsizetype length = Utf8SequenceLength(data + i, size - i);
        if (length > 0) {
            i += length;
            continue;
        }
        text += QString::fromUtf8(bytes.sliced(runStart, i - runStart));
        text += QChar(static_cast<char16_t>(EscapedByteBase + data[i]));
        runStart = ++i;
    }
    text += QString::fromUtf8(bytes.sliced(runStart));
    return text;
}

QByteArray PathBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= EscapedByteBase + 0x80 && unit <= EscapedByteBase + 0xFF) {
            bytes += QStringView(text).sliced(runStart, i - runStart).toUtf8();
            bytes += static_cast<char>(unit - EscapedByteBase);
            runStart = i + 1;
        }
    }
    bytes += QStringView(text).sliced(runStart).toUtf8();
    return bytes;
}
