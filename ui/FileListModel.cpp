#include "FileListModel.h"

#include <QFileSystemModel>

namespace {

const QLocale& Chinese() {
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

} // namespace

TFileListModel::TFileListModel(QObject* parent) : QIdentityProxyModel(parent) {}

QString TFileListModel::SizeText(qint64 bytes) {
    // KB, MB, GB as Chinese desktops write them, not KiB.
    return Chinese().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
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
        return files->isDir(source) ? QString() : SizeText(files->size(source));
    case DateColumn:
        return DateText(files->lastModified(source));
    default:
        return QIdentityProxyModel::data(index, role);
    }
}
