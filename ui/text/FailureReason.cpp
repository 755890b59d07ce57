/*
 * Maps errno values to short reasons. The common errors use a fixed table and the rest use the C
 * library's own text. Source-opening failures get finer wording by the engine's fault class, and
 * fall back to the general reasons.
 */
#include "ui/text/FailureReason.h"

#include "engine/PosixIO.h"

#include <cerrno>
#include <cstring>
#include <span>

namespace {

struct TReason {
    int ErrorCode;
    const char* Text; // UTF-8
};

// The common errors, in words a user of the window reads at a glance.
constexpr TReason CommonReasons[] = {
    {ENOSPC, "磁盘已满"},    {EDQUOT, "超出磁盘配额"},       {EACCES, "没有权限"},
    {EPERM, "没有权限"},     {ENOENT, "文件或文件夹不存在"}, {ENOTDIR, "路径中有一段不是文件夹"},
    {EROFS, "只读文件系统"}, {EISDIR, "这是一个文件夹"},     {EFBIG, "文件过大"},
    {EIO, "输入输出错误"},   {ELOOP, "这是一个符号链接"},    {ENAMETOOLONG, "文件名太长"},
};

// Searches linearly, so the first entry with the code wins. nullptr means the code is not in the
// table.
const char* ReasonIn(std::span<const TReason> reasons, int errorCode) {
    for (const TReason& reason : reasons)
        if (reason.ErrorCode == errorCode)
            return reason.Text;
    return nullptr;
}

} // namespace

QString FailureReason(int errorCode) {
    if (errorCode == 0)
        return {};
    if (const char* text = ReasonIn(CommonReasons, errorCode))
        return QString::fromUtf8(text);
    // strerror's text is in the locale's encoding, hence fromLocal8Bit.
    return QString::fromLocal8Bit(std::strerror(errorCode));
}

QString SourceOpenFailure(int errorCode) {
    switch (tarnu::SourceOpenFaultOf(errorCode)) {
    case tarnu::TSourceOpenFault::Missing:
        return QStringLiteral("文件不存在"); // a file under another file is as missing
    case tarnu::TSourceOpenFault::LinkLoop:
        return QStringLiteral("符号链接太多层");
    case tarnu::TSourceOpenFault::NameTooLong:
        return QStringLiteral("文件名太长");
    case tarnu::TSourceOpenFault::Folder:
        return QStringLiteral("这是文件夹，不是文件");
    case tarnu::TSourceOpenFault::NotRegular:
        return QStringLiteral("这不是普通文件");
    case tarnu::TSourceOpenFault::NoPermission:
        return QStringLiteral("没有权限");
    // Unreadable has no wording of its own, so the general reason for the errno is used; for
    // example, EIO gives 输入输出错误.
    case tarnu::TSourceOpenFault::Unreadable:
        break;
    }
    return FailureReason(errorCode);
}
