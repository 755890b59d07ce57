#include "ui/main/Unit1.h"

#include "engine/PosixIO.h"
#include "ui/main/MainWindowParts.h"
#include "ui/qt/MessageBox.h"
#include "ui/qt/WindowCaption.h"
#include "ui/text/EncodingText.h"
#include "ui/text/TextBytes.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>

#include <utility>

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* owner) : QWidget(owner) {
    SetMessageBoxMainWindow(this);
    BuildLayout();
    FormCreate();
    Recall();
    show();
}

TForm1::~TForm1() {
    KeepMemory();
}

void TForm1::SetWay(tarnu::TPieceWay way) {
    if (way == way_)
        return;
    // The field keeps each way's own text: a marker is no pattern.
    if (way_ == tarnu::TPieceWay::Marker)
        markerText_ = Edit1->text();
    else if (way_ == tarnu::TPieceWay::Pattern)
        patternText_ = Edit1->text();
    way_ = way;
    ShowWay();
    SetHelpLine(WayField(way).Help);
    KeepMemory();
    emit DivisionChoiceChanged(DivisionChoice());
}

void TForm1::ShowWay() {
    const TWayField field = WayField(way_);
    {
        // The change is told once, by the caller, when the field is whole.
        const QSignalBlocker quiet(Edit1);
        Edit1->setText(way_ == tarnu::TPieceWay::Marker    ? markerText_
                       : way_ == tarnu::TPieceWay::Pattern ? patternText_
                                                           : field.Shown);
    }
    Edit1->setEnabled(field.Shown.isEmpty());
    Edit1->setPlaceholderText(field.Hint);
    // A disabled field gets no mouse moves, but shows its tooltip.
    Edit1->setToolTip(field.Shown.isEmpty() ? QString() : field.Help);
    for (QAction* item : {N7, N8, N9})
        item->setChecked(false);
    (way_ == tarnu::TPieceWay::Marker     ? N7
     : way_ == tarnu::TPieceWay::Chapters ? N8
                                          : N9)
        ->setChecked(true);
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

// The caption says how the source came in, in one of three formats that users
// of this tool know and the tests pin: "Tarnu" and four spaces before a typed
// name (here), "Tarnu:" and four spaces before a name chosen in the dialog
// (BitBtn2Click), and the path alone for a dropped or named file (TakeFile).
void TForm1::Edit2Change(const QString& text) {
    // A source typed over the shelf's list is one book again.
    if (!shelf_.isEmpty() && text != shelfText_) {
        shelf_.clear();
        shelfText_.clear();
    }
    SetCaption(this, QStringLiteral("Tarnu    ") + text);
    if (shelf_.isEmpty() && !text.isEmpty())
        ShowSourceEncoding(PathBytes(text));
    // The preview shown follows the field at once, to each name of a file
    // that opens; while the field names none (a name half typed), it keeps
    // the file its caption names.
    if (!previewShown_ || text.isEmpty())
        return;
    if (const TPreviewLoad load = loadPreview_(PathBytes(text), options_.SourceEncoding);
        load.Failure.isEmpty())
        SetCaption(preview_, PreviewCaption(text, load.Encoding));
}

QString TForm1::PreviewCaption(const QString& source,
                               std::optional<tarnu::TSourceEncoding> encoding) {
    QString caption = QStringLiteral("预览    ") + source;
    if (encoding)
        caption += QStringLiteral("（%1）").arg(EncodingName(*encoding));
    return caption;
}

void TForm1::ShowSourceEncoding(const QByteArray& path) {
    if (path.contains('\0'))
        return;
    const tarnu::TDescriptor source(tarnu::OpenRegularFile(path.toStdString()));
    if (source.Get() >= 0)
        SetHelpLine(SourceEncodingText(SourceDetection(source.Get(), options_.SourceEncoding)));
}

void TForm1::BitBtn3Click() {
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The window closes once the running division has been reported.
    if (dividing_) {
        closeRequested_ = true;
        SetHelpLine(QStringLiteral("分割结束后将关闭窗口"));
        event->ignore();
        return;
    }
    KeepMemory();
    event->accept();
}

TDivisionChoice TForm1::DivisionChoice() const {
    // The word the field shows under chapter headings is no text of the way.
    return {.Way = way_, .Text = way_ == tarnu::TPieceWay::Chapters ? QString() : Edit1->text()};
}

TPieceNames TForm1::PieceNames() const {
    return {.Target = PathBytes(Edit3->text()),
            .NumberBeforeExtension = N10->isChecked(),
            .Options = options_};
}

void TForm1::BitBtn4Click() {
    if (previewShown_) {
        preview_->close();
        PreviewClosed(); // whether or not the close reached the window
        return;
    }
    if (dividing_)
        return; // disabled while a division runs: its boxes would wait on it
    const QString source = Edit2->text();
    if (source.isEmpty()) {
        ShowMessageBox({.Text = QStringLiteral("没文件，叫我怎么看啊？"),
                        .Caption = QStringLiteral("请输入文件名！"),
                        .Buttons = TMessageButtons::Ok,
                        .Owner = this});
        return;
    }
    const TPreviewLoad load = loadPreview_(PathBytes(source), options_.SourceEncoding);
    if (!load.Failure.isEmpty()) {
        ShowMessageBox({.Text = load.Failure,
                        .Caption = QStringLiteral("Tarnu"),
                        .Buttons = TMessageButtons::Ok,
                        .Icon = TMessageIcon::Error,
                        .Owner = this});
        return;
    }
    SetCaption(preview_, PreviewCaption(source, load.Encoding));
    preview_->show();
    preview_->raise();
    preview_->activateWindow();
    previewShown_ = true;
    BitBtn4->setText(PreviewShownCaption);
    closePreviewKey_->setEnabled(true);
}

void TForm1::MeetWindows(QWidget* preview, TPreviewLoader loadPreview, QWidget* aboutBox) {
    preview_ = preview;
    loadPreview_ = std::move(loadPreview);
    aboutBox_ = aboutBox;
}

void TForm1::PreviewClosed() {
    previewShown_ = false;
    BitBtn4->setText(PreviewClosedCaption);
    closePreviewKey_->setEnabled(false);
}

void TForm1::BitBtn6Click() {
    aboutBox_->show();
    aboutBox_->raise();
    aboutBox_->activateWindow();
}
