/*
 * Builds the message boxes that refuse the divide command, either for a source that could not be
 * opened or for a marker with a fault. Path bytes are shown through PathText, and the reason comes
 * from SourceOpenFailure. A too-long marker also reports the MaxMarkerLength limit.
 */
#include "DivisionRefusal.h"

#include "DivideFile.h" // MaxMarkerLength
#include "FailureReason.h"
#include "TextEncoding.h"

#include <cerrno>

TMessageBox SourceRefusalBox(const QByteArray& path, int errorCode) {
    // An empty path, or a name that leads to no file, gets the box that asks for a source file.
    // Any other errno gets the box that gives its reason.
    if (path.isEmpty() || errorCode == ENOENT || errorCode == ENOTDIR)
        return {.Text = QStringLiteral("没源文件，叫我怎么分啊？"),
                .Caption = QStringLiteral("请输入源文件名！"),
                .Buttons = TMessageButtons::Ok};
    return {.Text = QStringLiteral("无法读取源文件“%1”（%2）！")
                        .arg(PathText(path), SourceOpenFailure(errorCode)),
            .Caption = QStringLiteral("源文件无法读取！"),
            .Buttons = TMessageButtons::Ok};
}

TMessageBox MarkerRefusalBox(tarnu::TMarkerFault fault, std::size_t markerLength) {
    using tarnu::TMarkerFault;
    QString text;
    switch (fault) {
    case TMarkerFault::None:
    // None gets the same OK/Cancel box as Empty, so no case reaches the shared return with an
    // empty text.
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
        // The length is counted in bytes of the source's encoding, not in characters.
        text = QStringLiteral("特征字符串太长：按源文件的编码有%1字节，最多只能有%2字节！")
                   .arg(QString::number(markerLength), QString::number(tarnu::MaxMarkerLength));
        break;
    }
    return {.Text = text,
            .Caption = QStringLiteral("特征字符串无效！"),
            .Buttons = TMessageButtons::Ok};
}
