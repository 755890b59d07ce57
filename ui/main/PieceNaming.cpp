#include "ui/main/PieceNaming.h"

qsizetype ExtensionStart(const QByteArray& target) {
    // Neither byte occurs inside a multi-byte character of UTF-8 or GB18030,
    // so a name in either encoding is searched as bytes.
    const qsizetype nameStart = target.lastIndexOf('/') + 1;
    const qsizetype dot = target.lastIndexOf('.');
    if (dot <= nameStart || dot + 1 == target.size())
        return -1;
    return dot;
}

TPieceTarget PieceTarget(const QByteArray& target, bool numberBeforeExtension) {
    if (!numberBeforeExtension)
        return {.Base = target, .Naming = {}};
    const qsizetype extension = ExtensionStart(target);
    if (extension < 0)
        return {.Base = target, .Naming = {.Digits = NumberDigitsBeforeExtension}};
    return {.Base = target.left(extension),
            .Naming = {.Digits = NumberDigitsBeforeExtension,
                       .Suffix = target.mid(extension).toStdString()}};
}
