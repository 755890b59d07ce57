#pragma once

// Parts of Qt's own dialogs that the tool adjusts and that Qt offers no API
// for. They are found by Qt's private object names and layout, which Qt does
// not promise to keep: each is looked up here and nowhere else, and the tests
// use the same names.

class QComboBox;
class QFileDialog;
class QGridLayout;
class QLineEdit;
class QMessageBox;

// Qt's private object name of a QFileDialog's filter list.
inline constexpr char FileDialogFilterListName[] = "fileTypeCombo";

// Qt's private object name of a QFileDialog's file name box.
inline constexpr char FileDialogNameBoxName[] = "fileNameEdit";

// Qt's private object name of a QFileDialog's list of files (its list mode).
inline constexpr char FileDialogFileListName[] = "listView";

// The filter list of a widget-based file dialog; null when Qt renamed it.
QComboBox* FileDialogFilterList(const QFileDialog* dialog);

// The file name box of a widget-based file dialog; null when Qt renamed it.
QLineEdit* FileDialogNameBox(const QFileDialog* dialog);

// The grid a QMessageBox lays its icon, text and buttons out in (Qt's private
// layout); null when Qt lays it out otherwise.
QGridLayout* MessageBoxGrid(const QMessageBox* box);
