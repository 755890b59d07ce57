// How the main window takes files: the file dialog, a drop, a file named
// at start-up.

#include "ui/main/Unit1.h"

#include "ui/qt/FileListModel.h"
#include "ui/qt/QtDialogInternals.h"
#include "ui/qt/WindowCaption.h"
#include "ui/text/TextBytes.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeView>

namespace {

const QString AllFilesFilter = QStringLiteral("All  Files (*.*)");

// "*.*" is every file where this filter comes from; here it would hide the
// many names without a dot (pieces among them), so the filter shows all.
// The other filters the dialog applies itself.
void ShowAllFilesForAllFiles(QFileDialog* dialog, const QString& filter) {
    if (filter != AllFilesFilter)
        return;
    if (auto* model = dialog->findChild<QFileSystemModel*>())
        model->setNameFilters({QStringLiteral("*")});
}

// Whether the dialog's file list follows changes in its folder. Only while
// it is shown: a hidden dialog that followed them would read its folder
// anew for every piece a division writes there, and slow it to a crawl.
void FollowFolderChanges(QFileDialog* dialog, bool follow) {
    if (auto* model = dialog->findChild<QFileSystemModel*>())
        model->setOption(QFileSystemModel::DontWatchForChanges, !follow);
}

// The local file path a URI of a text/uri-list names, as bytes; empty when
// it names no local file.
QByteArray LocalPath(QByteArray line) {
    if (!line.startsWith("file:"))
        return {};
    QByteArray rest = line.mid(5);
    if (rest.startsWith("//")) {
        const qsizetype pathStart = rest.indexOf('/', 2);
        const QByteArray host = rest.mid(2, pathStart < 0 ? -1 : pathStart - 2);
        if (!host.isEmpty() && host != "localhost")
            return {};
        rest = pathStart < 0 ? QByteArray() : rest.mid(pathStart);
    }
    return QByteArray::fromPercentEncoding(rest);
}

// The local file paths of a text/uri-list, in its order; a list whose first
// URI names no local file gives none, as the drop of another program's items.
QByteArrayList LocalPaths(const QByteArray& uriList) {
    QByteArrayList paths;
    for (QByteArray line : uriList.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QByteArray path = LocalPath(line);
        if (path.isEmpty() && paths.isEmpty())
            return {};
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

// Texts the file list's columns must show whole: a long kind of file, a
// size and a date with all their digits.
const QString WidestType = QStringLiteral("Makefile 构建文件");

const QString WidestSize = QStringLiteral("1023.9 KB");

const QString WidestDate = QStringLiteral("2026/12/28 23:59");

} // namespace

void TForm1::BuildOpenDialog() {
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog); // its name box and filters are ours
    OpenDialog1->setFileMode(QFileDialog::AnyFile); // a name that does not exist yet is fine
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setNameFilters({QStringLiteral("Data Files (*.dat)"),
                                 QStringLiteral("Text Files (*.txt)"), AllFilesFilter});
    // Sizes and dates in Chinese, whatever the system's locale.
    OpenDialog1->setProxyModel(new TFileListModel(OpenDialog1));
    // One file is chosen with a click; several, with Ctrl or Shift, make a shelf.
    for (auto* view : OpenDialog1->findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The detail view's columns wide enough for a kind, a size and a date.
    for (auto* details : OpenDialog1->findChildren<QTreeView*>()) {
        const QFontMetrics metrics(details->font());
        const int padding = 2 * metrics.averageCharWidth() + 16;
        QHeaderView* header = details->header();
        header->resizeSection(TFileListModel::SizeColumn,
                              metrics.horizontalAdvance(WidestSize) + padding);
        header->resizeSection(TFileListModel::TypeColumn,
                              metrics.horizontalAdvance(WidestType) + padding);
        header->resizeSection(TFileListModel::DateColumn,
                              metrics.horizontalAdvance(WidestDate) + padding);
    }
    OpenDialog1->resize(700, 420);
    FollowFolderChanges(OpenDialog1, false);
    // The dialog folds the two spaces of "All  Files"; its list shows them again.
    if (QComboBox* filterList = FileDialogFilterList(OpenDialog1))
        filterList->setItemText(2, AllFilesFilter);
    connect(OpenDialog1, &QFileDialog::filterSelected, OpenDialog1,
            [this](const QString& filter) { ShowAllFilesForAllFiles(OpenDialog1, filter); });
    // A completion list open as the dialog closes would float on alone.
    connect(OpenDialog1, &QDialog::finished, OpenDialog1, [this] {
        for (auto* completer : OpenDialog1->findChildren<QCompleter*>())
            if (completer->popup())
                completer->popup()->hide();
    });
}

bool TForm1::ExecuteOpenDialog(QString& chosenPath, QStringList* allChosen) {
    // The dialog shows what was last chosen with OK, whatever a cancelled
    // run left in it.
    const QString filter =
        dialogFilter_.isEmpty() ? OpenDialog1->nameFilters().constFirst() : dialogFilter_;
    OpenDialog1->selectNameFilter(filter);
    ShowAllFilesForAllFiles(OpenDialog1, filter);
    // Before any file was chosen in it, the dialog opens where the last
    // division wrote its pieces, as remembered from run to run.
    const QString folder = !dialogFile_.isEmpty()     ? QFileInfo(dialogFile_).absolutePath()
                           : !targetFolder_.isEmpty() ? targetFolder_
                                                      : QDir::currentPath();
    OpenDialog1->setDirectory(folder);
    OpenDialog1->selectFile(dialogFile_);
    // The name box shows the last name as a full path, not only its last part.
    if (QLineEdit* nameBox = FileDialogNameBox(OpenDialog1))
        nameBox->setText(dialogFile_);
    FollowFolderChanges(OpenDialog1, true);
    const int answer = OpenDialog1->exec();
    FollowFolderChanges(OpenDialog1, false);
    if (answer != QDialog::Accepted)
        return false;
    const QStringList chosen = OpenDialog1->selectedFiles();
    if (chosen.isEmpty())
        return false;
    chosenPath = QDir::cleanPath(QFileInfo(chosen.constFirst()).absoluteFilePath());
    if (allChosen) {
        allChosen->clear();
        for (const QString& file : chosen)
            *allChosen << QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    }
    dialogFile_ = chosenPath;
    dialogFilter_ = OpenDialog1->selectedNameFilter();
    return true;
}

void TForm1::BitBtn2Click() {
    QString path;
    QStringList chosen;
    if (dividing_ || !ExecuteOpenDialog(path, &chosen)) // disabled while a division runs
        return;
    KeepMemory();
    if (chosen.size() > 1) {
        // Chosen with Ctrl or Shift in the list: a shelf of books.
        QByteArrayList books;
        for (const QString& file : chosen)
            books << PathBytes(file);
        TakeShelf(books);
        return;
    }
    Edit2->setText(path);
    SetCaption(this, QStringLiteral("Tarnu:    ") + Edit2->text());
    Edit3->setText(Edit2->text());
}

void TForm1::BitBtn5Click() {
    QString path;
    if (!dividing_ && ExecuteOpenDialog(path)) { // disabled while a division runs
        Edit3->setText(path);
        KeepMemory();
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // No file is taken while a division reads the fields.
    if (!dividing_ &&
        !LocalPaths(event->mimeData()->data(QStringLiteral("text/uri-list"))).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    if (WMDropFiles(event->mimeData()->data(QStringLiteral("text/uri-list"))))
        event->acceptProposedAction();
}

bool TForm1::WMDropFiles(const QByteArray& uriList) {
    const QByteArrayList paths = LocalPaths(uriList);
    if (dividing_ || paths.isEmpty())
        return false;
    TakeShelf(paths); // one file is a source as before
    return true;
}

void TForm1::TakeFile(const QByteArray& path) {
    const QString text = PathText(path);
    Edit2->setText(text);
    Edit3->setText(text);
    SetCaption(this, text);
}
