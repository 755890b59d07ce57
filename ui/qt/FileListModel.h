#pragma once

// The file dialog's list in Chinese throughout: sizes and dates formatted
// for China, whatever the system's locale, which Qt's file list follows.

#include <QIdentityProxyModel>
#include <QLocale>

class TFileListModel : public QIdentityProxyModel {
public:
    explicit TFileListModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Columns of the list, as Qt's file system model numbers them.
    static constexpr int SizeColumn = 1;
    static constexpr int TypeColumn = 2;
    static constexpr int DateColumn = 3;

    // A size as the list shows it: "512 字节", "1.5 KB".
    static QString SizeText(qint64 bytes);

    // A date and time as the list shows it: "2026/12/14 08:20".
    static QString DateText(const QDateTime& time);
};
