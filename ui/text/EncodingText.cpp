/*
 * Turns the engine's encoding values into the window's words: names and detection reasons come
 * from switches, and a character that failed to convert is found by taking the engine's character
 * length at the start of the bytes and decoding them as the preview does. Each switch returns an
 * empty text for a value it does not list.
 */
#include "ui/text/EncodingText.h"

#include "ui/text/TextBytes.h"

#include <QList>
#include <QStringList>

#include <algorithm>

QString EncodingName(tarnu::TSourceEncoding encoding) {
    using tarnu::TSourceEncoding;
    switch (encoding) {
    case TSourceEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TSourceEncoding::Gb18030:
        return QStringLiteral("GB18030");
    case TSourceEncoding::Big5:
        return QStringLiteral("Big5");
    case TSourceEncoding::Utf16Le:
        return QStringLiteral("UTF-16LE");
    case TSourceEncoding::Utf16Be:
        return QStringLiteral("UTF-16BE");
    }
    return {};
}

// A name the engine resolves to a source encoding is shown as EncodingName spells it, and any
// other name is shown unchanged.
QString OutputEncodingName(const std::string& iconvName) {
    if (const std::optional<tarnu::TSourceEncoding> known = tarnu::SourceEncodingNamed(iconvName))
        return EncodingName(*known);
    return QString::fromStdString(iconvName);
}

QString EncodingReasonText(tarnu::TEncodingReason reason) {
    using tarnu::TEncodingReason;
    switch (reason) {
    case TEncodingReason::ByteOrderMark:
        return QStringLiteral("字节顺序标记");
    case TEncodingReason::ValidUtf8:
        return QStringLiteral("有效的UTF-8");
    case TEncodingReason::Utf16LineEnds:
        return QStringLiteral("UTF-16的换行符");
    case TEncodingReason::Detector:
        return QStringLiteral("字符集检测");
    case TEncodingReason::Doubt:
        return QStringLiteral("不是UTF-8，无法确定时按GB18030");
    case TEncodingReason::Named:
        return QStringLiteral("手动选择");
    case TEncodingReason::Utf32:
        return QStringLiteral("UTF-32的字节顺序标记");
    }
    return {};
}

QString SourceEncodingText(const tarnu::TEncodingDetection& detection) {
    // A refused detection is named UTF-32 by fixed text rather than by EncodingName, and the
    // detection's reason is still given.
    if (detection.Refused())
        return QStringLiteral("源文件编码：UTF-32（%1），无法分割")
            .arg(EncodingReasonText(detection.Reason));
    return QStringLiteral("源文件编码：%1（%2）")
        .arg(EncodingName(detection.Encoding), EncodingReasonText(detection.Reason));
}

QString UnconvertedCharacterText(const QByteArray& bytes, tarnu::TSourceEncoding encoding,
                                 const QString& outputEncoding) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Empty bytes skip the engine call and count as length 0.
    const std::ptrdiff_t length =
        bytes.isEmpty()
            ? 0
            : tarnu::CharacterLength(data, static_cast<std::size_t>(bytes.size()), encoding);
    if (length > 0) {
        const QString character = DecodeText(bytes.left(length), encoding);
        // toUcs4 joins a surrogate pair, so a character outside the BMP counts as one code point.
        // U+%1 has at least four uppercase hex digits, so é gives 00E9.
        const QList<uint> codes = character.toUcs4();
        // Bytes that do not decode come back as the replacement character.
        if (codes.size() == 1 && codes[0] != 0xFFFD)
            return QStringLiteral("字符U+%1（%2）无法用%3编码写出")
                .arg(QStringLiteral("%1").arg(codes[0], 4, 16, QLatin1Char('0')).toUpper(),
                     character, outputEncoding);
    }
    // Otherwise the bytes are listed. This is the whole character when its length is known, only
    // the first byte when it is not, and no bytes when the input is empty.
    const qsizetype shown = length > 0 ? length : std::min<qsizetype>(bytes.size(), 1);
    QStringList hex;
    for (qsizetype i = 0; i < shown; ++i)
        hex << QStringLiteral("0x%1")
                   .arg(data[i], 2, 16, QLatin1Char('0'))
                   .toUpper()
                   .replace(QStringLiteral("0X"), QStringLiteral("0x"));
    return QStringLiteral("字节%1不是%2字符")
        .arg(hex.join(QLatin1Char(' ')), EncodingName(encoding));
}
