/*
 * Finds the typed text in the previewed file on a worker thread and reports the outcome in the
 * status label. Find encodes the field's text in the source's encoding and takes the start offset
 * from the view. It then starts a wrapping search and keeps the needle, start and direction in
 * fields, because Finished needs them once the search's signal arrives. Finished refreshes the
 * view, names any read error or miss, tells whether the search wrapped, and selects the matched
 * bytes. The Esc shortcut is enabled only between Open and the bar's hiding.
 */
#include "ui/preview/FindBar.h"

#include "ui/preview/PreviewView.h"
#include "ui/text/FailureReason.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

TFindBar::TFindBar(TPreviewView* view, QWidget* parent) : QWidget(parent), view_(view) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    Label1 = new QLabel(QStringLiteral("查找(&F)："), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setClearButtonEnabled(true);
    Label1->setBuddy(Edit1);
    Button1 = new QToolButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("下一个"));
    Button1->setToolTip(QStringLiteral("查找下一个 (F3)"));
    Button2 = new QToolButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setText(QStringLiteral("上一个"));
    Button2->setToolTip(QStringLiteral("查找上一个 (Shift+F3)"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Button3 = new QToolButton(this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setText(QStringLiteral("×"));
    Button3->setToolTip(QStringLiteral("关闭查找栏 (Esc)"));
    Button3->setAutoRaise(true);
    layout->addWidget(Label1);
    layout->addWidget(Edit1, 1);
    layout->addWidget(Button1);
    layout->addWidget(Button2);
    layout->addWidget(Label2, 1);
    layout->addWidget(Button3);

    connect(Edit1, &QLineEdit::returnPressed, this, &TFindBar::FindNext);
    connect(Button1, &QToolButton::clicked, this, &TFindBar::FindNext);
    connect(Button2, &QToolButton::clicked, this, &TFindBar::FindPrevious);
    connect(Button3, &QToolButton::clicked, this, &TFindBar::Close);
    connect(&search_, &TBackgroundSearch::Finished, this, &TFindBar::Finished);
    // The shortcut is made on the parent when there is one, otherwise on the bar itself. It starts
    // disabled so that Esc goes to other handlers until Open enables it.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), parent != nullptr ? parent : this);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, &TFindBar::Close);
}

void TFindBar::Open() {
    show();
    escape_->setEnabled(true);
    Edit1->setFocus(Qt::ShortcutFocusReason);
    // The old text is selected so that typing replaces it.
    Edit1->selectAll();
}

void TFindBar::Close() {
    // Stop also clears the status label, so the bar shows no stale message when it opens again.
    Stop();
    hide();
    view_->setFocus(Qt::OtherFocusReason);
}

void TFindBar::Stop() {
    search_.Stop();
    Label2->clear();
}

void TFindBar::hideEvent(QHideEvent* event) {
    escape_->setEnabled(false); // Esc is the window's again
    QWidget::hideEvent(event);
}

void TFindBar::keyPressEvent(QKeyEvent* event) {
    // Shift with Return or Enter searches backwards; every other key goes on to QWidget's own
    // handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers().testFlag(Qt::ShiftModifier)) {
        FindPrevious();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFindBar::FindNext() {
    Find(true);
}

void TFindBar::FindPrevious() {
    Find(false);
}

void TFindBar::Find(bool forward) {
    const TPreviewSource* source = view_->Source();
    // A search asked for while the bar is hidden opens it first, even when it then finds nothing
    // to search.
    if (!isVisible())
        Open();
    if (source == nullptr || Edit1->text().isEmpty())
        return;
    // The needle is kept in the file's own bytes, and Finished uses its byte length for the
    // selection.
    needle_ = EncodeText(Edit1->text(), source->Encoding());
    from_ = view_->SearchStart(forward);
    forward_ = forward;
    const int error = search_.StartWrapping(source->Descriptor(), needle_, from_, forward,
                                            static_cast<std::size_t>(source->Text().UnitBytes()));
    // A nonzero return is an errno from starting the search, shown at once; with 0 the result
    // comes later through Finished.
    Label2->setText(error == 0 ? QStringLiteral("正在查找…")
                               : QStringLiteral("无法查找：%1").arg(FailureReason(error)));
}

void TFindBar::Finished(qint64 offset, int error) {
    view_->Refresh(); // a file that changed during the search says so now
    if (error != 0) {
        // The file could not be read through: where the text was not read,
        // it may still be.
        Label2->setText(QStringLiteral("读取失败：%1").arg(FailureReason(error)));
        return;
    }
    if (offset < 0) {
        Label2->setText(QStringLiteral("找不到“%1”").arg(Edit1->text()));
        return;
    }
    // A forward search from 1000 that matches at 200 came round from the start. A backward search
    // from 1000 that matches at 1000 or later came round from the end.
    const bool wrapped = forward_ ? offset < from_ : offset >= from_;
    Label2->setText(!wrapped   ? QString()
                    : forward_ ? QStringLiteral("已查到文件末尾，从开头继续")
                               : QStringLiteral("已查到文件开头，从末尾继续"));
    // The match's bytes are selected; for example, a 6-byte needle at 200 selects 200 to 206.
    view_->SelectRange(offset, offset + needle_.size());
}
