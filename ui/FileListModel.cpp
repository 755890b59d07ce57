/*
 * Sits in front of the file dialog's QFileSystemModel. It replaces only the display text of the
 * size and date columns with Chinese-locale text, and passes every other column, role or source
 * model through unchanged.
 */
#include "FileListModel.h"

#include <QFileSystemModel>

#include <iterator>

namespace {

const QLocale& Chinese() {
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

} // namespace

TFileListModel::TFileListModel(QObject* parent) : QIdentityProxyModel(parent) {}

QString TFileListModel::SizeText(qint64 bytes) {
    // Below 1024 bytes the count is shown whole, e.g. "512 字节".
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    // KB, MB, GB as Chinese desktops write them, not KiB.
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
    double size = double(bytes) / 1024;
    std::size_t unit = 0;
    // Divides by 1024 until the value is below 1024 or the last unit is reached. For example,
    // 5,000,000 bytes gives 4882.8, then 4.77, shown as "4.8 MB". Past PB the number just grows.
    while (size >= 1024 && unit + 1 < std::size(units)) {
        size /= 1024;
        ++unit;
    }
    return Chinese().toString(size, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString TFileListModel::DateText(const QDateTime& time) {
    return Chinese().toString(time, QLocale::ShortFormat);
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Only display text over a QFileSystemModel source is reworded.
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case SizeColumn:
        // Folders get an empty size cell.
        return files->isDir(source) ? QString() : SizeText(files->size(source));
    case DateColumn:
        return DateText(files->lastModified(source));
    default:
        return QIdentityProxyModel::data(index, role);
    }
}
