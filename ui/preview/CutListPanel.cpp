/*
 * Shows the pieces a division would make as a three-column list that a background TCutScan fills.
 * List decides whether the list shown still stands, otherwise clears it, checks a pattern, and
 * records the source, choice, names and size before starting the scan. Batches arrive through
 * AddFound and the end through Finish, which sets how far the list is complete, adds a notice and
 * emits Listed. Clear resets every field so that the next List starts afresh.
 */
#include "ui/preview/CutListPanel.h"

#include "ui/preview/PreviewSource.h"
#include "ui/text/DivisionRefusal.h"
#include "ui/text/DivisionReport.h"
#include "ui/text/FailureReason.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

// The entries as rows of three columns, appended a batch at a time.
class TCutListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    QList<TCutEntry> Entries;

    // With 10 entries and a batch of 3, the views are told of rows 10 to 12 before the entries are
    // appended.
    void Append(const QList<TCutEntry>& batch) {
        const auto first = static_cast<int>(Entries.size());
        beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
        Entries.append(batch);
        endInsertRows();
    }
    void Clear() {
        beginResetModel();
        Entries.clear();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(Entries.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const TCutEntry& entry = Entries[index.row()];
        switch (index.column()) {
        case 0: // a list only counted has no names
            return entry.Name.isEmpty() ? QVariant(entry.Number) : QVariant(entry.Name);
        case 1:
            return entry.FirstLine;
        default:
            return entry.Text;
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // columnCount is 3, so section is always 0 to 2, an index into these three titles.
        static const QString Titles[] = {QStringLiteral("文件名"), QStringLiteral("行号"),
                                         QStringLiteral("首行")};
        return Titles[section];
    }
};

TCutListPanel::TCutListPanel(QWidget* parent) : QWidget(parent) {
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    model_ = new TCutListModel(this);
    ListView1 = new QTreeView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true); // a list of any length scrolls at once
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setModel(model_);
    ListView1->header()->setStretchLastSection(true);
    ListView1->header()->setSectionResizeMode(QHeaderView::Interactive);
    // Room for a name of a dozen characters, a number of six digits and the
    // header's words; the text takes the rest.
    const int numberWidth = ListView1->fontMetrics().horizontalAdvance(QStringLiteral("0000000"));
    ListView1->header()->resizeSection(0, numberWidth * 2);
    // If seven zeros measure 70 pixels, the name column gets 140 and the line-number column 93.
    ListView1->header()->resizeSection(1, numberWidth + numberWidth / 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 0, 0);
    layout->addWidget(Label1);
    layout->addWidget(ListView1, 1);

    // scan_ is a member, so these connections end with the panel.
    connect(&scan_, &TCutScan::Found, this, &TCutListPanel::AddFound);
    connect(&scan_, &TCutScan::Finished, this, &TCutListPanel::Finish);
    // A click, or Enter on the current entry, shows its line.
    const auto choose = [this](const QModelIndex& index) {
        if (index.isValid())
            emit EntryChosen(model_->Entries[index.row()].FirstLineOffset);
    };
    connect(ListView1, &QTreeView::clicked, this, choose);
    connect(ListView1, &QTreeView::activated, this, choose);
}

TCutListPanel::~TCutListPanel() {
    // Stops the scan so it is not left running once the panel goes.
    scan_.Stop();
}

int TCutListPanel::EntryCount() const {
    return static_cast<int>(model_->Entries.size());
}

const TCutEntry& TCutListPanel::Entry(int row) const {
    return model_->Entries[row];
}

// Where each listed piece begins, in list order.
std::vector<qint64> TCutListPanel::CutOffsets() const {
    std::vector<qint64> offsets;
    offsets.reserve(static_cast<std::size_t>(model_->Entries.size()));
    for (const TCutEntry& entry : model_->Entries)
        offsets.push_back(entry.FirstLineOffset);
    return offsets;
}

void TCutListPanel::Clear() {
    scan_.Stop();
    // With source_ null and listedUpTo_ 0, the next List cannot take the old list as still
    // standing.
    source_ = nullptr;
    choice_ = {};
    names_.reset();
    listedUpTo_ = 0;
    stoppedAtName_ = false;
    model_->Clear();
    Label1->clear();
}

void TCutListPanel::List(const TPreviewSource* source, const TDivisionChoice& choice,
                         const std::optional<TPieceNames>& names) {
    // A finished list is kept only while the file's size equals the size it was read at. For
    // example, a list made at 1000 bytes is made again once the file has grown to 1200.
    if (source && source == source_ && choice == choice_ && names == names_ &&
        (IsListing() || (listedUpTo_ > 0 && source->Size() == listedUpTo_)))
        return; // made already, or being made
    Clear();
    // A choice with an empty field leaves the list and the label empty.
    if (!source || !NamesPieceStarts(choice))
        return; // nothing to list
    const tarnu::TPieceRule rule = PieceRule(choice, source->Encoding());
    if (rule.Way == tarnu::TPieceWay::Pattern) {
        if (const std::optional<QString> fault = PatternFault(choice.Text)) {
            Label1->setText(*fault); // as the divide command's box says it
            return;
        }
    }
    // Recorded before the scan starts so that Finish can compare the size it reads against
    // sizeAtStart_.
    source_ = source;
    choice_ = choice;
    names_ = names;
    sizeAtStart_ = source->Size();
    // When the scan cannot start, no scan runs and listedUpTo_ stays 0, so a repeat List with the
    // same arguments tries again.
    if (const int error = scan_.Start(source->Descriptor(), rule, names)) {
        Label1->setText(QStringLiteral("无法读取文件：%1").arg(FailureReason(error)));
        return;
    }
    ShowCount(false);
}

void TCutListPanel::AddFound(const QList<TCutEntry>& batch) {
    model_->Append(batch);
    ShowCount(false);
}

void TCutListPanel::ShowCount(bool finished) {
    const QString count = QStringLiteral("将分割成%1个文件").arg(model_->Entries.size());
    Label1->setText(finished ? count : QStringLiteral("正在列出…… ") + count);
}

void TCutListPanel::Finish(const TCutScanEnd& end) {
    ShowCount(true);
    // Only a scan that no failure stopped vouches for the list, up to the size the file had when
    // it began.
    listedUpTo_ = end.ReadFailed || end.PatternFailed || end.NameFailed ? 0 : sizeAtStart_;
    stoppedAtName_ = end.NameFailed;
    QString notice;
    if (end.ReadFailed)
        notice = QStringLiteral("读取文件时出错（%1），只列出了前%2行。")
                     .arg(FailureReason(end.Error))
                     .arg(end.LineNumber);
    else if (end.PatternFailed)
        notice =
            QStringLiteral("正则表达式在第%1行回溯过多，列表在此停止。").arg(end.LineNumber + 1);
    else if (end.NameFailed) // as the divide command's box says it
        notice =
            PieceNameFailure(end.Result) + QStringLiteral("，分割会在此停止，列表也在此停止。");
    else if (!source_->IsAtItsPath())
        notice = QStringLiteral("文件在列出时被删除或移走，列表按它留下的内容列出。");
    else if (source_->Size() != sizeAtStart_)
        notice = QStringLiteral("文件在列出时变了，列表可能与它现在的内容不符。");
    // At most one notice is shown: the first that applies in the order above, on a line below the
    // count.
    if (!notice.isEmpty())
        Label1->setText(Label1->text() + u'\n' + notice);
    // Emitted after the label is final, whatever way the scan ended.
    emit Listed();
}
