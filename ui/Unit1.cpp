#include "Unit1.h"

#include "BusyCursor.h"
#include "DialogParts.h"
#include "DivisionRefusal.h"
#include "DivisionReport.h"
#include "FileListModel.h"
#include "MessageBox.h"
#include "TextEncoding.h"
#include "Unit2.h"
#include "Unit3.h"
#include "WindowCaption.h"
#include "WindowFonts.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTreeView>

#include <cerrno>
#include <unistd.h>

TForm1* Form1 = nullptr;

namespace {

QPushButton* MakeButton(QWidget* parent, const QString& caption, const char* picture,
                        const QRect& geometry) {
    auto* button = new QPushButton(QIcon(QString::fromLatin1(picture)), caption, parent);
    button->setGeometry(geometry);
    button->setIconSize(QSize(16, 16));
    return button;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const QRect& geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(geometry);
    // A file dropped on a field is a drop on the window, which takes it as
    // the source and the target; a field would type it in where it lies.
    edit->setAcceptDrops(false);
    return edit;
}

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

// The local file path of the first URI of a text/uri-list, as bytes; empty
// when the first URI names no local file.
QByteArray FirstLocalPath(const QByteArray& uriList) {
    for (QByteArray line : uriList.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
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
    return {};
}

// BitBtn4's captions: the preview is closed, or shown.
const QString PreviewClosedCaption = QStringLiteral("预览&V");
const QString PreviewShownCaption = QStringLiteral("关闭预览");

// BitBtn1's and N2's captions: divide, or stop the division that runs.
const QString DivideCaption = QStringLiteral("分割&G");
const QString StopCaption = QStringLiteral("停止&G");
const QString DivideItemCaption = QStringLiteral("分    割&G");
const QString StopItemCaption = QStringLiteral("停    止&G");

// Sets a flag for as long as it lives, so that the flag is cleared however
// the scope is left, by an exception too.
class FlagWhile {
public:
    explicit FlagWhile(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagWhile() { flag_ = false; }
    FlagWhile(const FlagWhile&) = delete;
    FlagWhile& operator=(const FlagWhile&) = delete;

private:
    bool& flag_;
};

// Runs the action as it goes, however the scope is left, by an exception too.
template <typename Action> class AtScopeExit {
public:
    explicit AtScopeExit(Action action) : action_(std::move(action)) {}
    ~AtScopeExit() { action_(); }
    AtScopeExit(const AtScopeExit&) = delete;
    AtScopeExit& operator=(const AtScopeExit&) = delete;

private:
    Action action_;
};

// Texts the file list's columns must show whole: a long kind of file, a
// size and a date with all their digits.
const QString WidestType = QStringLiteral("Makefile 构建文件");
const QString WidestSize = QStringLiteral("1023.9 KB");
const QString WidestDate = QStringLiteral("2026/12/28 23:59");

// The status bar's first panel, "说明："; the help line takes the rest.
constexpr int StatusPanel0Width = 50;

} // namespace

TForm1::TForm1(QWidget* owner) : QWidget(owner) {
    SetMessageBoxMainWindow(this);
    BuildLayout();
    FormCreate();
    show();
}

void TForm1::BuildLayout() {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(376, 124);
    move(228, 155);
    setFont(WindowFont());

    BuildOpenDialog();

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(0, 0, 376, 124);

    Label1 = MakeLabel(Panel1, QStringLiteral("特征字符"), {6, 81, 57, 13});
    Label2 = MakeLabel(Panel1, QStringLiteral("源始文件"), {5, 12, 54, 17});
    Edit1 = MakeEdit(Panel1, {64, 77, 121, 21});
    Edit1->setText(QStringLiteral("\\E"));
    BitBtn1 = MakeButton(Panel1, DivideCaption, ":/divide.xpm", {192, 75, 75, 25});
    BitBtn2 = MakeButton(Panel1, QStringLiteral("浏览&O"), ":/arrow-up.xpm", {192, 7, 75, 25});
    Edit2 = MakeEdit(Panel1, {65, 9, 121, 21});
    BitBtn3 = MakeButton(Panel1, QStringLiteral("关闭&C"), ":/arrow-down.xpm", {288, 75, 75, 25});
    BitBtn4 = MakeButton(Panel1, PreviewClosedCaption, ":/bulb.xpm", {288, 7, 75, 25});

    PopupMenu1 = new QMenu(this);
    N1 = new QAction(QStringLiteral("源文件&O"), this);
    N2 = new QAction(DivideItemCaption, this);
    N3 = new QAction(QStringLiteral("预    览&V"), this);
    N4 = new QAction(QStringLiteral("关    闭&C"), this);

    Label3 = MakeLabel(Panel1, QStringLiteral("存放路径"), {6, 47, 56, 13});
    Edit3 = MakeEdit(Panel1, {64, 44, 121, 21});
    BitBtn5 = MakeButton(Panel1, QStringLiteral("浏览&S"), ":/arrow-up.xpm", {192, 42, 75, 25});
    BitBtn6 = MakeButton(Panel1, QStringLiteral("关于&A"), ":/moon.xpm", {288, 42, 75, 25});
    N5 = new QAction(QStringLiteral("存    放&S"), this);
    N6 = new QAction(QStringLiteral("关    于&A"), this);
    PopupMenu1->addActions({N1, N5, N2, N3, N4, N6});

    StatusBar1 = new QStatusBar(Panel1);
    StatusBar1->setGeometry(1, 104, 374, 19);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFont(StatusBarFont());
    // The panels are placed by hand: the bar's own layout would set them
    // apart by its margins and spacing.
    auto* panel0 = new QLabel(QStringLiteral("说明："), StatusBar1);
    panel0->setObjectName(QStringLiteral("StatusBar1Panel0"));
    panel0->setGeometry(0, 0, StatusPanel0Width, StatusBar1->height());
    helpLine_ = new QLabel(StatusBar1);
    helpLine_->setObjectName(QStringLiteral("StatusBar1Panel1"));
    helpLine_->setTextFormat(Qt::PlainText);
    helpLine_->setGeometry(StatusPanel0Width, 0, StatusBar1->width() - StatusPanel0Width,
                           StatusBar1->height());

    // Tab order: source row, target row, marker row, then the right column.
    setTabOrder(Edit2, BitBtn2);
    setTabOrder(BitBtn2, Edit3);
    setTabOrder(Edit3, BitBtn5);
    setTabOrder(BitBtn5, Edit1);
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn4);
    setTabOrder(BitBtn4, BitBtn6);
    setTabOrder(BitBtn6, BitBtn3);

    OfferContextMenuEverywhere();

    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
    connect(N1, &QAction::triggered, this, &TForm1::BitBtn2Click);
    connect(N2, &QAction::triggered, this, &TForm1::BitBtn1Click);
    connect(N3, &QAction::triggered, this, &TForm1::BitBtn4Click);
    connect(N4, &QAction::triggered, this, &TForm1::BitBtn3Click);
    connect(N5, &QAction::triggered, this, &TForm1::BitBtn5Click);
    connect(N6, &QAction::triggered, this, &TForm1::BitBtn6Click);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm1::Edit2Change);
    connect(Edit1, &QLineEdit::textChanged, this,
            [this] { emit DivisionChoiceChanged(DivisionChoice()); });
    WatchMouseMoves();
    BuildShortcuts();

    // The design's names, so that tools and tests find each component by it.
    const std::pair<QObject*, const char*> names[] = {{OpenDialog1, "OpenDialog1"},
                                                      {Panel1, "Panel1"},
                                                      {Label1, "Label1"},
                                                      {Label2, "Label2"},
                                                      {Edit1, "Edit1"},
                                                      {BitBtn1, "BitBtn1"},
                                                      {BitBtn2, "BitBtn2"},
                                                      {Edit2, "Edit2"},
                                                      {BitBtn3, "BitBtn3"},
                                                      {BitBtn4, "BitBtn4"},
                                                      {PopupMenu1, "PopupMenu1"},
                                                      {N1, "N1"},
                                                      {N2, "N2"},
                                                      {N3, "N3"},
                                                      {N4, "N4"},
                                                      {Label3, "Label3"},
                                                      {Edit3, "Edit3"},
                                                      {BitBtn5, "BitBtn5"},
                                                      {BitBtn6, "BitBtn6"},
                                                      {N5, "N5"},
                                                      {N6, "N6"},
                                                      {StatusBar1, "StatusBar1"}};
    for (const auto& [component, name] : names)
        component->setObjectName(QLatin1String(name));
}

void TForm1::BuildShortcuts() {
    stopKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopKey_->setEnabled(false);
    connect(stopKey_, &QShortcut::activated, this, &TForm1::StopDivision);
    // While the preview is shown its button has no mnemonic: Alt+V closes
    // the preview from either window, and never types a "v" into a field.
    closePreviewKey_ = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_V), this);
    closePreviewKey_->setContext(Qt::ApplicationShortcut);
    closePreviewKey_->setEnabled(false);
    connect(closePreviewKey_, &QShortcut::activated, this, &TForm1::BitBtn4Click);
}

void TForm1::BuildOpenDialog() {
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog); // its name box and filters are ours
    OpenDialog1->setFileMode(QFileDialog::AnyFile); // a name that does not exist yet is fine
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setNameFilters({QStringLiteral("Data Files (*.dat)"),
                                 QStringLiteral("Text Files (*.txt)"), AllFilesFilter});
    // Sizes and dates in Chinese, whatever the system's locale.
    OpenDialog1->setProxyModel(new TFileListModel(OpenDialog1));
    // Several files may be selected; the dialog returns the first of them.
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

void TForm1::OfferContextMenuEverywhere() {
    // Everywhere but in the fields, which keep their own edit menus. A place
    // that shows the menu itself needs no propagation, which the mouse-move
    // help turns off for most of them.
    for (QWidget* place : {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel1),
                           static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                           static_cast<QWidget*>(Label3), static_cast<QWidget*>(BitBtn1),
                           static_cast<QWidget*>(BitBtn2), static_cast<QWidget*>(BitBtn3),
                           static_cast<QWidget*>(BitBtn4), static_cast<QWidget*>(BitBtn5),
                           static_cast<QWidget*>(BitBtn6), static_cast<QWidget*>(StatusBar1)}) {
        place->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(place, &QWidget::customContextMenuRequested, this,
                [this, place](const QPoint& at) { PopupMenu1->popup(place->mapToGlobal(at)); });
    }
}

void TForm1::FormCreate() {
    SetHelpLine(QStringLiteral("文件分割器，由Mavrin设计，欢迎测试！"));
    SetCaption(this, QStringLiteral("Tarnu      按字符串进行文件分割"));
    setAcceptDrops(true);
}

void TForm1::FormShow() {
    Edit1->setFocus();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

QString TForm1::HelpLine() const {
    return helpText_;
}

void TForm1::SetHelpLine(const QString& text) {
    helpText_ = text;
    ShowHelpLine();
}

void TForm1::ShowHelpLine() {
    const int room = helpLine_->contentsRect().width();
    const QString shown = helpLine_->fontMetrics().elidedText(helpText_, Qt::ElideRight, room);
    helpLine_->setText(shown);
    StatusBar1->setToolTip(shown == helpText_ ? QString() : helpText_);
}

void TForm1::Edit2Change(const QString& text) {
    SetCaption(this, QStringLiteral("Tarnu    ") + text);
}

void TForm1::BitBtn3Click() {
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The window closes once the running division has been reported.
    if (dividing_) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    event->accept();
}

void TForm1::BitBtn1Click() {
    if (dividing_) {
        StopDivision(); // it is the stop button while a division runs
        return;
    }

    const QByteArray sourcePath = PathBytes(Edit2->text());
    const std::optional<tarnu::TSourceEncoding> encoding = CheckSource(sourcePath);
    if (!encoding)
        return;
    const QByteArray marker = EncodeText(Edit1->text(), *encoding);
    if (!CheckMarker(marker))
        return;
    if (ShowMessageBox({.Text = QStringLiteral("请再仔细检查一下！"),
                        .Caption = QStringLiteral("注意一定的保证无误！"),
                        .Buttons = TMessageButtons::OkCancel,
                        .Owner = this}) != TMessageAnswer::Ok)
        return;

    const QByteArray targetBase = PathBytes(Edit3->text());
    DivideAndReport({.SourcePath = sourcePath.toStdString(),
                     .TargetBase = targetBase.toStdString(),
                     .Marker = marker.toStdString(),
                     .Progress = [this](const tarnu::TDivisionProgress&) { DivisionGoesOn(); }});
}

std::optional<tarnu::TSourceEncoding> TForm1::CheckSource(const QByteArray& sourcePath) {
    // Opened as the division opens it, so that what the division would
    // refuse is said before anything is asked or written. A name cut at a
    // NUL would name another file.
    const bool cutAtNul = sourcePath.contains('\0');
    const int fd = cutAtNul ? -1 : tarnu::OpenRegularFile(sourcePath.toStdString());
    const int reason = cutAtNul ? ENOENT : errno;
    if (fd < 0) {
        TMessageBox box = SourceRefusalBox(sourcePath, reason);
        box.Owner = this;
        ShowMessageBox(box);
        return std::nullopt;
    }
    const tarnu::TSourceEncoding encoding = tarnu::DetectFileEncoding(fd);
    ::close(fd);
    return encoding;
}

bool TForm1::CheckMarker(const QByteArray& markerBytes) {
    const tarnu::TMarkerFault fault =
        tarnu::MarkerFault({markerBytes.constData(), static_cast<std::size_t>(markerBytes.size())});
    if (fault == tarnu::TMarkerFault::None)
        return true;
    TMessageBox box = MarkerRefusalBox(fault, static_cast<std::size_t>(markerBytes.size()));
    box.Owner = this;
    ShowMessageBox(box);
    return false;
}

void TForm1::DivideAndReport(const tarnu::TDivisionRequest& request) {
    tarnu::TDivisionRequest stoppable = request;
    stopRequested_ = 0;
    stoppable.StopRequested = &stopRequested_;
    tarnu::TDivisionResult result;
    try {
        // All of these end with the division, also when it throws.
        const FlagWhile dividing(dividing_);
        OfferStop(true);
        const AtScopeExit offerDivide([this] { OfferStop(false); });
        // The window stays usable while it divides: the busy, not the wait, cursor.
        const TBusyCursor busy(Qt::BusyCursor);
        result = tarnu::DivideFile(stoppable);
        // What came in since the division last let events through is taken
        // while it still counts as running: a close request is kept instead
        // of being refused under the result box, and the box opens where the
        // window is now, not where it was before a move.
        QCoreApplication::processEvents();
    } catch (...) {
        // The error box comes first; a close asked for meanwhile follows it.
        if (closeRequested_) {
            closeRequested_ = false;
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
        throw;
    }
    Report(result);
    if (closeRequested_) {
        closeRequested_ = false;
        close();
    }
}

void TForm1::DivisionGoesOn() {
    QCoreApplication::processEvents();
}

void TForm1::StopDivision() {
    if (dividing_)
        stopRequested_ = 1;
}

void TForm1::OfferStop(bool offered) {
    BitBtn1->setText(offered ? StopCaption : DivideCaption);
    N2->setText(offered ? StopItemCaption : DivideItemCaption);
    stopKey_->setEnabled(offered);
}

void TForm1::Report(const tarnu::TDivisionResult& result) {
    TMessageBox box = DivisionReportBox(result);
    box.Owner = this;
    SetHelpLine(box.Text);
    ShowMessageBox(box);
}

bool TForm1::ExecuteOpenDialog(QString& chosenPath) {
    // The dialog shows what was last chosen with OK, whatever a cancelled
    // run left in it.
    const QString filter =
        dialogFilter_.isEmpty() ? OpenDialog1->nameFilters().constFirst() : dialogFilter_;
    OpenDialog1->selectNameFilter(filter);
    ShowAllFilesForAllFiles(OpenDialog1, filter);
    OpenDialog1->setDirectory(dialogFile_.isEmpty() ? QDir::currentPath()
                                                    : QFileInfo(dialogFile_).absolutePath());
    OpenDialog1->selectFile(dialogFile_);
    // The name box shows the last name as a full path, not only its last part.
    if (QLineEdit* nameBox = FileDialogNameBox(OpenDialog1))
        nameBox->setText(dialogFile_);
    if (OpenDialog1->exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = OpenDialog1->selectedFiles();
    if (chosen.isEmpty())
        return false;
    chosenPath = QDir::cleanPath(QFileInfo(chosen.constFirst()).absoluteFilePath());
    dialogFile_ = chosenPath;
    dialogFilter_ = OpenDialog1->selectedNameFilter();
    return true;
}

void TForm1::BitBtn2Click() {
    QString path;
    if (!ExecuteOpenDialog(path))
        return;
    Edit2->setText(path);
    SetCaption(this, QStringLiteral("Tarnu:    ") + Edit2->text());
    Edit3->setText(Edit2->text());
}

void TForm1::BitBtn5Click() {
    QString path;
    if (ExecuteOpenDialog(path))
        Edit3->setText(path);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!FirstLocalPath(event->mimeData()->data(QStringLiteral("text/uri-list"))).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    if (WMDropFiles(event->mimeData()->data(QStringLiteral("text/uri-list"))))
        event->acceptProposedAction();
}

bool TForm1::WMDropFiles(const QByteArray& uriList) {
    const QByteArray path = FirstLocalPath(uriList);
    if (path.isEmpty())
        return false;
    TakeFile(path);
    return true;
}

void TForm1::TakeFile(const QByteArray& path) {
    const QString text = PathText(path);
    Edit2->setText(text);
    Edit3->setText(text);
    SetCaption(this, text);
}

std::array<TForm1::TMouseMoveHelp, 10> TForm1::MouseMoveHelp() const {
    return {{{Panel1, &TForm1::Panel1MouseMove},
             {Edit1, &TForm1::Edit1MouseMove},
             {Edit2, &TForm1::Edit2MouseMove},
             {Edit3, &TForm1::Edit3MouseMove},
             {BitBtn1, &TForm1::BitBtn1MouseMove},
             {BitBtn2, &TForm1::BitBtn2MouseMove},
             {BitBtn3, &TForm1::BitBtn3MouseMove},
             {BitBtn4, &TForm1::BitBtn4MouseMove},
             {BitBtn5, &TForm1::BitBtn5MouseMove},
             {BitBtn6, &TForm1::BitBtn6MouseMove}}};
}

void TForm1::WatchMouseMoves() {
    for (const TMouseMoveHelp& help : MouseMoveHelp()) {
        help.Control->setMouseTracking(true);
        help.Control->installEventFilter(this);
        help.Control->setAttribute(Qt::WA_NoMousePropagation);
    }
    // Moves over a control stop there instead of reaching the panel behind it.
    for (QWidget* quiet : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                           static_cast<QWidget*>(Label3), static_cast<QWidget*>(StatusBar1)})
        quiet->setAttribute(Qt::WA_NoMousePropagation);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        for (const TMouseMoveHelp& help : MouseMoveHelp()) {
            if (help.Control == watched) {
                (this->*help.Handler)();
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::Edit2MouseMove() {
    Edit2->setToolTip(Edit2->text());
    SetHelpLine(QStringLiteral("请在此输入源文件名！"));
}

void TForm1::Edit3MouseMove() {
    Edit3->setToolTip(Edit3->text());
    SetHelpLine(QStringLiteral("请在此输入分割后的文件名！"));
}

TDivisionChoice TForm1::DivisionChoice() const {
    return {.Way = tarnu::TPieceWay::Marker, .Text = Edit1->text()};
}

void TForm1::Edit1MouseMove() {
    Edit1->setToolTip(Edit1->text());
    SetHelpLine(QStringLiteral("请在此输入特征字符串！"));
}

void TForm1::BitBtn2MouseMove() {
    SetHelpLine(QStringLiteral("请按此寻找要分割的源文件，最好小于35M！"));
    BitBtn2->setToolTip(QStringLiteral("请按此寻找要分割的源文件！"));
}

void TForm1::BitBtn5MouseMove() {
    SetHelpLine(QStringLiteral("请按此寻找存放分割后的文件！"));
    BitBtn5->setToolTip(QStringLiteral("请按此寻找分割后的文件！"));
}

void TForm1::BitBtn1MouseMove() {
    if (dividing_) {
        SetHelpLine(QStringLiteral("按此或按Esc键停止分割！"));
        BitBtn1->setToolTip(QStringLiteral("按此则停止分割！"));
        return;
    }
    SetHelpLine(QStringLiteral("按此将进行分割！特别注意：一旦开始，将反应迟钝！"));
    BitBtn1->setToolTip(QStringLiteral("按此则进行分割！"));
}

void TForm1::BitBtn4MouseMove() {
    SetHelpLine(QStringLiteral("如很大，建议不要预览！"));
    BitBtn4->setToolTip(QStringLiteral("请按此预览要分割的源文件！"));
}

void TForm1::BitBtn6MouseMove() {
    SetHelpLine(QStringLiteral("查看说明！"));
    BitBtn6->setToolTip(QStringLiteral("查看说明！"));
}

void TForm1::BitBtn3MouseMove() {
    SetHelpLine(QStringLiteral("按此退出程序！"));
    BitBtn3->setToolTip(QStringLiteral("退出程序！"));
}

void TForm1::Panel1MouseMove() {
    SetHelpLine(QStringLiteral("文件分割器，由Mavrin设计！"));
}

void TForm1::BitBtn4Click() {
    if (previewShown_) {
        Form2->close();
        PreviewClosed(); // whether or not the close reached the window
        return;
    }
    const QString source = Edit2->text();
    if (source.isEmpty()) {
        ShowMessageBox({.Text = QStringLiteral("没文件，叫我怎么看啊？"),
                        .Caption = QStringLiteral("请输入文件名！"),
                        .Buttons = TMessageButtons::Ok,
                        .Owner = this});
        return;
    }
    if (const QString failure = Form2->LoadFile(PathBytes(source)); !failure.isEmpty()) {
        ShowMessageBox({.Text = failure,
                        .Caption = QStringLiteral("Tarnu"),
                        .Buttons = TMessageButtons::Ok,
                        .Icon = TMessageIcon::Error,
                        .Owner = this});
        return;
    }
    SetCaption(Form2, QStringLiteral("预览    ") + source);
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
    previewShown_ = true;
    BitBtn4->setText(PreviewShownCaption);
    closePreviewKey_->setEnabled(true);
}

void TForm1::PreviewClosed() {
    previewShown_ = false;
    BitBtn4->setText(PreviewClosedCaption);
    closePreviewKey_->setEnabled(false);
}

void TForm1::BitBtn6Click() {
    AboutBox->show();
    AboutBox->raise();
    AboutBox->activateWindow();
}
