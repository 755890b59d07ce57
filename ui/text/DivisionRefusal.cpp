/*
 * Builds the message boxes that refuse a division: a source that cannot be opened, a UTF-32
 * source, a faulty marker, or a pattern PCRE2 rejects. The pattern check turns PCRE2's byte offset
 * and English message into a character position and, where the table knows the message, a Chinese
 * reason. PatternRefusalBox wraps PatternFault and calls it only once the field is not empty.
 */
#include "ui/text/DivisionRefusal.h"

#include "ui/text/FailureReason.h"
#include "ui/text/TextBytes.h"

#include "engine/LinePattern.h"
#include "engine/PosixIO.h"

#include <QList>

namespace {

// PCRE2's words for the faults a pattern typed by hand most often has.
struct TPatternReason {
    const char* Pcre2Message;
    const char* Chinese;
};
// Matched by exact equality with PCRE2's whole message; a message worded any other way is shown
// untranslated.
const TPatternReason PatternReasons[] = {
    {"missing closing parenthesis", "缺少右括号“)”"},
    {"unmatched closing parenthesis", "右括号“)”没有对应的左括号"},
    {"missing terminating ] for character class", "字符类缺少右方括号“]”"},
    {"quantifier does not follow a repeatable item", "量词前面没有可以重复的内容"},
    {"\\ at end of pattern", "末尾是单独的反斜杠“\\”"},
    {"range out of order in character class", "字符类的范围前大后小"},
    {"numbers out of order in {} quantifier", "{}量词的数字前大后小"},
};

QString PatternReason(const std::string& message) {
    for (const TPatternReason& reason : PatternReasons)
        if (message == reason.Pcre2Message)
            return QString::fromUtf8(reason.Chinese);
    return QString::fromStdString(message); // a rarer one in PCRE2's own words
}

// Where in the pattern PCRE2 found the fault: the character at the byte
// offset, counted from 1, or its end.
QString PatternPosition(const QByteArray& utf8, std::size_t offset) {
    // PCRE2 counts bytes of UTF-8; decoding the leading bytes and counting code points (toUcs4, so
    // a surrogate pair counts once) gives characters. For "中(" (4 bytes), an offset of 3 gives 1
    // before, so "第2个字符处"; an offset of 4 gives 2, equal to the length, so "末尾".
    const qsizetype before =
        QString::fromUtf8(utf8.left(static_cast<qsizetype>(offset))).toUcs4().size();
    const qsizetype length = QString::fromUtf8(utf8).toUcs4().size();
    if (before >= length)
        return QStringLiteral("末尾");
    return QStringLiteral("第%1个字符处").arg(before + 1);
}

} // namespace

TMessageBox SourceRefusalBox(const QByteArray& path, int errorCode) {
    // An empty path and a file that is missing both get the box asking for a source file.
    if (path.isEmpty() || tarnu::SourceOpenFaultOf(errorCode) == tarnu::TSourceOpenFault::Missing)
        return {.Text = QStringLiteral("没源文件，叫我怎么分啊？"),
                .Caption = QStringLiteral("请输入源文件名！"),
                .Buttons = TMessageButtons::Ok};
    return {.Text = QStringLiteral("无法读取源文件“%1”（%2）！")
                        .arg(PathText(path), SourceOpenFailure(errorCode)),
            .Caption = QStringLiteral("源文件无法读取！"),
            .Buttons = TMessageButtons::Ok};
}

TMessageBox Utf32RefusalBox(const QByteArray& path) {
    return {.Text = QStringLiteral("源文件“%1”以UTF-32的字节顺序标记开头，是UTF-32文本，"
                                   "无法分割！请先把它转换为UTF-8或UTF-16。")
                        .arg(PathText(path)),
            .Caption = QStringLiteral("源文件编码不支持！"),
            .Buttons = TMessageButtons::Ok};
}

TMessageBox MarkerRefusalBox(tarnu::TMarkerFault fault, std::size_t markerLength) {
    using tarnu::TMarkerFault;
    QString text;
    switch (fault) {
    // None shares the empty marker's box, the only box here with a Cancel button.
    case TMarkerFault::None:
    case TMarkerFault::Empty:
        // The one box a marker had before its bytes were looked at.
        return {.Text = QStringLiteral("请输入特征字符串！"),
                .Caption = QStringLiteral("没有条件,你叫我怎么办？"),
                .Buttons = TMessageButtons::OkCancel};
    case TMarkerFault::HoldsLineEnd:
        text = QStringLiteral("特征字符串含有换行符，任何一行都不会以它开头！");
        break;
    case TMarkerFault::HoldsEndOfText:
        text = QStringLiteral("特征字符串含有文件结束符（0x1A），任何一行都不会以它开头！");
        break;
    case TMarkerFault::HoldsNul:
        text = QStringLiteral("特征字符串含有空字符（NUL），任何一行都不会以它开头！");
        break;
    case TMarkerFault::TooLong:
        // Both figures are bytes in the source's encoding, not characters.
        text = QStringLiteral("特征字符串太长：按源文件的编码有%1字节，最多只能有%2字节！")
                   .arg(QString::number(markerLength), QString::number(tarnu::MaxMarkerLength));
        break;
    }
    return {.Text = text,
            .Caption = QStringLiteral("特征字符串无效！"),
            .Buttons = TMessageButtons::Ok};
}

std::optional<QString> PatternFault(const QString& pattern) {
    const QByteArray utf8 = pattern.toUtf8();
    const std::optional<tarnu::TPatternError> error =
        tarnu::CheckPattern({utf8.constData(), static_cast<std::size_t>(utf8.size())});
    if (!error)
        return std::nullopt;
    return QStringLiteral("正则表达式有误，错在%1：%2！")
        .arg(PatternPosition(utf8, error->Offset), PatternReason(error->Message));
}

std::optional<TMessageBox> PatternRefusalBox(const QString& pattern) {
    // An empty field is refused before compiling, with its own caption.
    if (pattern.isEmpty())
        return TMessageBox{.Text = QStringLiteral("请输入正则表达式！"),
                           .Caption = QStringLiteral("没有条件,你叫我怎么办？"),
                           .Buttons = TMessageButtons::Ok};
    const std::optional<QString> fault = PatternFault(pattern);
    if (!fault)
        return std::nullopt;
    return TMessageBox{.Text = *fault,
                       .Caption = QStringLiteral("正则表达式无效！"),
                       .Buttons = TMessageButtons::Ok};
}
