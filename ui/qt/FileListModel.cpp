/*
 * Shows the file dialog's size and date columns in Chinese formats by replacing only the display
 * text of a QFileSystemModel source; every other role and column passes through unchanged.
 */
#include "ui/qt/FileListModel.h"

#include "ui/text/ByteSize.h"

#include <QFileSystemModel>

namespace {

// Built once, on first use, and shared by every call.
const QLocale& Chinese() {
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

} // namespace

TFileListModel::TFileListModel(QObject* parent) : QIdentityProxyModel(parent) {}

QString TFileListModel::SizeText(qint64 bytes) {
    const TByteSize size = ScaleBytes(static_cast<double>(bytes));
    if (size.Unit.isEmpty())
        return QStringLiteral("%1 字节").arg(bytes);
    // One decimal in the scaled unit: 1536 bytes gives "1.5 KB".
    return Chinese().toString(size.Value, 'f', 1) + QLatin1Char(' ') + size.Unit;
}

QString TFileListModel::DateText(const QDateTime& time) {
    return Chinese().toString(time, QLocale::ShortFormat);
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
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
