// The main window's 分割选项, 源文件编码 and 输出编码: the items of the context menu's submenus,
// the dialogs that ask for a count or a size, their help on the help line, and the context menu
// opened from the keyboard.

#include "ui/main/Unit1.h"

#include "ui/text/DivisionReport.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

namespace {

// KB and MB are decimal here, 1000 and 1000×1000 bytes, as the dialog's label says; LimitText and
// N14Click both divide by these, so changing them changes how a stored byte count is shown.
constexpr std::uint64_t BytesPerKb = 1000;
constexpr std::uint64_t BytesPerMb = 1000 * 1000;

// The size limit in the unit it reads best in: MB when it is whole MB.
QString LimitText(std::uint64_t bytes) {
    // Zero means no limit and reads as 不限, not as 0 KB.
    if (bytes == 0)
        return QStringLiteral("不限");
    if (bytes % BytesPerMb == 0)
        return QStringLiteral("%1 MB").arg(bytes / BytesPerMb);
    // A limit that is not whole MB shows in KB, rounded up so it never reads smaller than it is:
    // 1,500,000 bytes gives 1500 KB, 1,500 bytes gives (1500+999)/1000 = 2 KB.
    return QStringLiteral("%1 KB").arg((bytes + BytesPerKb - 1) / BytesPerKb);
}

// The help line for each item, as the mouse rests on it.
const QString TitleNamesHelp =
    QStringLiteral("按标题命名：文件名在序号后加上该文件的标题（第一行文字）！");
// Help for the four items that WatchMenuHovers connects; the encoding items carry their help in
// their own tables.
const QString GroupSizeHelp = QStringLiteral("每个文件的章数：几章写入一个文件，1为每章一个文件！");
const QString PieceLimitHelp =
    QStringLiteral("单个文件上限：文件超过此大小时在行尾另起一个文件，0为不限！");
const QString DefaultsHelp = QStringLiteral("恢复默认设置：按特征字符\\E分割，不加任何选项！");

using tarnu::TSourceEncoding;
using TEncodingChoice = std::optional<TSourceEncoding>;

// The items of the encoding submenus, in order: the first is nothing chosen.
struct TEncodingItem {
    // Empty means no choice: detection for the source, the source's own bytes for the output.
    TEncodingChoice Encoding;
    const char* Caption;
    const char* Help;
};

// Table order is menu order, and the first entry is the no-choice item.
constexpr TEncodingItem SourceEncodingItems[] = {
    {std::nullopt, "自动检测(&A)",
     "源文件编码：自动检测（字节顺序标记、有效的UTF-8、UTF-16的换行符，再由字符集检测分辨GB18030和"
     "Big5）！"},
    {TSourceEncoding::Utf8, "UTF-8", "源文件编码：按UTF-8读取源文件，不再自动检测！"},
    {TSourceEncoding::Gb18030, "GB18030",
     "源文件编码：按GB18030（含GBK、GB2312）读取源文件，不再自动检测！"},
    {TSourceEncoding::Big5, "Big5",
     "源文件编码：按Big5（含香港增补字符集）读取源文件，不再自动检测！"},
    {TSourceEncoding::Utf16Le, "UTF-16LE", "源文件编码：按UTF-16LE读取源文件，不再自动检测！"},
    {TSourceEncoding::Utf16Be, "UTF-16BE", "源文件编码：按UTF-16BE读取源文件，不再自动检测！"},
};

constexpr TEncodingItem OutputEncodingItems[] = {
    {std::nullopt, "与源文件相同(&S)", "输出编码：与源文件相同，文件保留源文件的字节！"},
    {TSourceEncoding::Utf8, "UTF-8", "输出编码：每个文件都转换为UTF-8（不带字节顺序标记）写出！"},
    {TSourceEncoding::Gb18030, "GB18030", "输出编码：每个文件都转换为GB18030写出！"},
    {TSourceEncoding::Big5, "Big5", "输出编码：每个文件都转换为Big5写出！"},
    {TSourceEncoding::Utf16Le, "UTF-16LE",
     "输出编码：每个文件都转换为UTF-16LE（带字节顺序标记）写出！"},
};

// The choice an item of an encoding submenu stands for, kept in its data.
QVariant ChoiceData(TEncodingChoice encoding) {
    // No choice is kept as -1 and an encoding as its enum's int; ChoiceOf reads any negative data
    // back as no choice.
    return encoding ? static_cast<int>(*encoding) : -1;
}

TEncodingChoice ChoiceOf(const QAction* item) {
    const int value = item->data().toInt();
    return value < 0 ? TEncodingChoice{} : TEncodingChoice{static_cast<TSourceEncoding>(value)};
}

} // namespace

// Adds the option submenus and the defaults item to PopupMenu1 after its existing items;
// WatchMenuHovers connects N12 to N15, so this must run before it.
void TForm1::BuildOptionItems() {
    PopupMenu1->addSeparator();
    N11 = PopupMenu1->addMenu(QStringLiteral("分割选项(&P)"));
    N12 = N11->addAction(QStringLiteral("按标题命名(&N)"));
    N12->setCheckable(true);
    // N13 and N14 are created without text; ShowOptions at the end gives them the current values.
    N13 = N11->addAction(QString());
    N14 = N11->addAction(QString());
    N16 = PopupMenu1->addMenu(QStringLiteral("源文件编码(&B)"));
    N17 = PopupMenu1->addMenu(QStringLiteral("输出编码(&U)"));
    // One builder serves both encoding submenus: option is a pointer to the TDivisionOptions field
    // that the items of that submenu set.
    const auto buildEncodingItems = [this](QMenu* menu, const auto& items,
                                           TEncodingChoice TDivisionOptions::*option) {
        // The group makes the items exclusive, so checking one unchecks the others; it is parented
        // to the menu and lives as long as it.
        auto* group = new QActionGroup(menu);
        for (const TEncodingItem& entry : items) {
            QAction* item = menu->addAction(QString::fromUtf8(entry.Caption));
            item->setCheckable(true);
            item->setData(ChoiceData(entry.Encoding));
            group->addAction(item);
            const QString help = QString::fromUtf8(entry.Help);
            connect(item, &QAction::hovered, this, [this, help] { SetHelpLine(help); });
            // Copies the current options, changes only this submenu's field and goes through
            // SetDivisionOptions, so validation, display, memory and PieceNamesChanged all follow
            // in one place.
            connect(item, &QAction::triggered, this, [this, item, option] {
                TDivisionOptions options = options_;
                options.*option = ChoiceOf(item);
                SetDivisionOptions(options);
            });
        }
    };
    buildEncodingItems(N16, SourceEncodingItems, &TDivisionOptions::SourceEncoding);
    buildEncodingItems(N17, OutputEncodingItems, &TDivisionOptions::OutputEncoding);
    N15 = new QAction(QStringLiteral("恢复默认设置(&D)"), this);
    PopupMenu1->addAction(N15);
    // Listens to toggled, and ShowOptions blocks N12's signals while it sets the check, so only a
    // user's change reaches this.
    connect(N12, &QAction::toggled, this, [this](bool checked) {
        TDivisionOptions options = options_;
        options.TitleNames = checked;
        SetDivisionOptions(options);
    });
    connect(N13, &QAction::triggered, this, &TForm1::N13Click);
    connect(N14, &QAction::triggered, this, &TForm1::N14Click);
    connect(N15, &QAction::triggered, this, &TForm1::N15Click);
    // N10 is not in options_, but Memory() reads its check, so a change is kept at once and piece
    // names are refreshed.
    connect(N10, &QAction::toggled, this, [this] {
        KeepMemory();
        emit PieceNamesChanged(PieceNames());
    });
    ShowOptions();
}

void TForm1::WatchMenuHovers() {
    const std::pair<QAction*, QString> items[] = {
        {N12, TitleNamesHelp}, {N13, GroupSizeHelp}, {N14, PieceLimitHelp}, {N15, DefaultsHelp}};
    for (const auto& [item, help] : items)
        connect(item, &QAction::hovered, this, [this, help] { SetHelpLine(help); });
}

// Called by PutInForce and SetDivisionOptions so the menu shows options_ as it now stands.
void TForm1::ShowOptions() {
    {
        const QSignalBlocker quiet(N12); // showing is no choice
        N12->setChecked(options_.TitleNames);
    }
    N13->setText(QStringLiteral("每个文件的章数…（%1）(&G)").arg(options_.GroupSize));
    N14->setText(QStringLiteral("单个文件上限…（%1）(&L)").arg(LimitText(options_.MaxPieceBytes)));
    for (QAction* item : N16->actions())
        item->setChecked(ChoiceOf(item) == options_.SourceEncoding);
    for (QAction* item : N17->actions())
        item->setChecked(ChoiceOf(item) == options_.OutputEncoding);
}

// Invalid options are dropped with no message, leaving options_ and the menu unchanged; KeepMemory
// writes only once Recall has put memory in force.
void TForm1::SetDivisionOptions(const TDivisionOptions& options) {
    if (!OptionsValid(options))
        return;
    options_ = options;
    ShowOptions();
    KeepMemory();
    emit PieceNamesChanged(PieceNames());
}

void TForm1::N13Click() {
    if (dividing_)
        return; // disabled while a division runs: it divides as it began
    bool ok = false;
    // The dialog limits the count to 1 to MaxGroupSize and starts from the current value; Cancel
    // leaves the options untouched.
    const int count =
        QInputDialog::getInt(this, QStringLiteral("每个文件的章数"),
                             QStringLiteral("每个文件写入几章（1–%1）：").arg(MaxGroupSize),
                             static_cast<int>(options_.GroupSize), 1, MaxGroupSize, 1, &ok);
    if (!ok)
        return;
    TDivisionOptions options = options_;
    options.GroupSize = count;
    SetDivisionOptions(options);
}

void TForm1::N14Click() {
    if (dividing_)
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("PieceLimitDialog"));
    dialog.setWindowTitle(QStringLiteral("单个文件上限"));
    auto* value = new QSpinBox(&dialog);
    value->setObjectName(QStringLiteral("PieceLimitValue"));
    value->setRange(0, MaxPieceLimitValue);
    value->setSpecialValueText(QStringLiteral("不限"));
    auto* unit = new QComboBox(&dialog);
    unit->setObjectName(QStringLiteral("PieceLimitUnit"));
    unit->addItems({QStringLiteral("KB"), QStringLiteral("MB")});
    const std::uint64_t bytes = options_.MaxPieceBytes;
    // Shown in MB when the limit is zero or whole MB, otherwise in KB rounded up: 3,000,000 bytes
    // opens as 3 MB, 2,500,000 as 2500 KB, and 0 as MB with the spin box's special text 不限.
    const bool inMb = bytes == 0 || bytes % BytesPerMb == 0;
    unit->setCurrentIndex(inMb ? 1 : 0);
    value->setValue(
        static_cast<int>(inMb ? bytes / BytesPerMb : (bytes + BytesPerKb - 1) / BytesPerKb));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(value, 1);
    row->addWidget(unit);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(
        new QLabel(QStringLiteral("单个文件最多（KB为1000字节，0为不限）："), &dialog));
    layout->addLayout(row);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    TDivisionOptions options = options_;
    // The value times the chosen unit: 5 MB gives 5,000,000 bytes, and 0 gives 0, no limit, in
    // either unit.
    options.MaxPieceBytes = static_cast<std::uint64_t>(value->value()) *
                            (unit->currentIndex() == 1 ? BytesPerMb : BytesPerKb);
    SetDivisionOptions(options);
}

void TForm1::OpenMenuFromKeyboard() {
    // The menu opens at the bottom-left corner of the focused widget, or of the window when
    // nothing has focus.
    QWidget* under = focusWidget() ? focusWidget() : this;
    PopupMenu1->popup(under->mapToGlobal(QPoint(0, under->height())));
}
