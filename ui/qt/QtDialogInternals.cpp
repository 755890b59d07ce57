/*
 * Finds parts of Qt's dialogs by private object name or by casting the layout; each lookup yields
 * null when the part is absent, which callers must check.
 */
#include "ui/qt/QtDialogInternals.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>

QComboBox* FileDialogFilterList(const QFileDialog* dialog) {
    return dialog->findChild<QComboBox*>(QLatin1String(FileDialogFilterListName));
}

QLineEdit* FileDialogNameBox(const QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QLatin1String(FileDialogNameBoxName));
}

QGridLayout* MessageBoxGrid(const QMessageBox* box) {
    return qobject_cast<QGridLayout*>(box->layout());
}
