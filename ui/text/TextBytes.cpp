/*
 * Bridges Qt text and the engine's byte-level code. Detection, marker encoding and decoding are
 * passed straight to the engine. File names are carried through QString by escaping each byte
 * outside valid UTF-8 as the code unit U+DC00 plus the byte, so they survive the round trip.
 */
#include "ui/text/TextBytes.h"

#include "engine/TextModel.h"

namespace {

constexpr char16_t EscapedByteBase = 0xDC00;

} // namespace

TSourceEncoding DetectEncoding(QByteArrayView sample) {
    return tarnu::DetectEncoding({sample.data(), static_cast<std::size_t>(sample.size())});
}

QByteArray EncodeText(const QString& text, TSourceEncoding encoding) {
    const QByteArray utf8 = text.toUtf8();
    const std::string bytes =
        tarnu::MarkerBytes({utf8.constData(), static_cast<std::size_t>(utf8.size())}, encoding);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString DecodeText(QByteArrayView bytes, TSourceEncoding encoding) {
    const tarnu::TDecodedText decoded = tarnu::TUtf16Decoder(encoding).Decode(
        {bytes.data(), static_cast<std::size_t>(bytes.size())}, true);
    // The decoder's text is UTF-16 code units, laid over QChar without converting.
    return QString(reinterpret_cast<const QChar*>(decoded.Text.data()),
                   static_cast<qsizetype>(decoded.Text.size()));
}

QString PathText(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    QString text;
    qsizetype runStart = 0; // the valid UTF-8 not yet decoded
    for (qsizetype i = 0; i < size;) {
        const std::ptrdiff_t length =
            tarnu::Utf8SequenceLength(data + i, static_cast<std::size_t>(size - i));
        if (length > 0) {
            i += length;
            continue;
        }
        // Only bytes from 0x80 up can fail here, since ASCII is always valid UTF-8, so the escapes
        // land in U+DC80 to U+DCFF. For example, the bytes 61 FF 62 become a, U+DCFF, b.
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
        // Only this range is turned back, matching PathText's escapes. Any other code unit goes
        // through toUtf8 with the rest of its run, and that includes surrogate pairs.
        if (unit >= EscapedByteBase + 0x80 && unit <= EscapedByteBase + 0xFF) {
            bytes += QStringView(text).sliced(runStart, i - runStart).toUtf8();
            bytes += static_cast<char>(unit - EscapedByteBase);
            runStart = i + 1;
        }
    }
    bytes += QStringView(text).sliced(runStart).toUtf8();
    return bytes;
}
