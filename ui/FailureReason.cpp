/*
 * Turns an errno into a short Chinese reason. FailureReason covers the common system errors.
 * SourceOpenFailure first words the errors met when opening a source (missing, a folder, not a
 * regular file, too many links), then falls back to FailureReason for the rest.
 */
#include "FailureReason.h"

#include <cerrno>
#include <cstring>

QString FailureReason(int errorCode) {
    switch (errorCode) {
    // 0 names no error, so callers get an empty text.
    case 0:
        return {};
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("超出磁盘配额");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一段不是文件夹");
    case EROFS:
        return QStringLiteral("只读文件系统");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case EFBIG:
        return QStringLiteral("文件过大");
    case EIO:
        return QStringLiteral("输入输出错误");
    case ELOOP:
        return QStringLiteral("这是一个符号链接");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    default:
        // Codes without their own wording use the system's text, decoded from the local 8-bit
        // encoding.
        return QString::fromLocal8Bit(std::strerror(errorCode));
    }
}

QString SourceOpenFailure(int errorCode) {
    switch (errorCode) {
    case ENOENT:
    case ENOTDIR: // a file under another file is as missing as any other
        return QStringLiteral("文件不存在");
    case EISDIR:
        return QStringLiteral("这是文件夹，不是文件");
    case ENOTSUP: // what opening a source gives for a FIFO, a device or a socket
        return QStringLiteral("这不是普通文件");
    case ELOOP:
        return QStringLiteral("符号链接太多层");
    default:
        return FailureReason(errorCode);
    }
}
