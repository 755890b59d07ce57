// The main window's help: on the help line and in hints, as the mouse moves
// over a control.

#include "ui/main/Unit1.h"

#include "ui/main/MainWindowParts.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

// Ten controls, each paired with the handler that writes its help. WatchMouseMoves and eventFilter
// both walk this one table, so a control added here is watched and served, and the array's size
// must grow with it.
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
    // Without mouse tracking a control reports moves only while a button is held. The filter sends
    // every move to eventFilter. With propagation off, a move over a control is not also handed to
    // Panel1, whose handler would overwrite the control's help.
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
    // Only mouse moves are looked at; every other event passes straight on.
    if (event->type() == QEvent::MouseMove) {
        for (const TMouseMoveHelp& help : MouseMoveHelp()) {
            if (help.Control == watched) {
                (this->*help.Handler)();
                // Each control is in the table once, so the search ends at the first match.
                break;
            }
        }
    }
    // The move is never swallowed: the control still gets it after its help is shown.
    return QWidget::eventFilter(watched, event);
}

// What the help line says of a button, and the button's hint.
struct TButtonHelp {
    const char* HelpLine; // UTF-8
    const char* Hint;     // UTF-8
};

namespace {

// Raw UTF-8 literals let these stay constexpr; ShowButtonHelp turns them into QString at each
// move.
constexpr TButtonHelp BrowseSourceHelp = {"请按此寻找要分割的源文件，最好小于35M！",
                                          "请按此寻找要分割的源文件！"};
constexpr TButtonHelp BrowseTargetHelp = {"请按此寻找存放分割后的文件！",
                                          "请按此寻找分割后的文件！"};
constexpr TButtonHelp DivideHelp = {"按此将进行分割！特别注意：一旦开始，将反应迟钝！",
                                    "按此则进行分割！"};
constexpr TButtonHelp StopHelp = {"按此或按Esc键停止分割！", "按此则停止分割！"};
constexpr TButtonHelp PreviewHelp = {"如很大，建议不要预览！", "请按此预览要分割的源文件！"};
constexpr TButtonHelp AboutHelp = {"查看说明！", "查看说明！"};
constexpr TButtonHelp CloseHelp = {"按此退出程序！", "退出程序！"};

} // namespace

// The hint is the field's own text, taken anew at every move, so it follows edits and shows whole
// a path longer than the field.
void TForm1::ShowFieldHelp(QLineEdit* field, const QString& helpLine) {
    field->setToolTip(field->text());
    SetHelpLine(helpLine);
}

void TForm1::ShowButtonHelp(QPushButton* button, const TButtonHelp& help) {
    SetHelpLine(QString::fromUtf8(help.HelpLine));
    button->setToolTip(QString::fromUtf8(help.Hint));
}

void TForm1::Edit2MouseMove() {
    ShowFieldHelp(Edit2, QStringLiteral("请在此输入源文件名！"));
}

void TForm1::Edit3MouseMove() {
    ShowFieldHelp(Edit3, QStringLiteral("请在此输入分割后的文件名！"));
}

void TForm1::Edit1MouseMove() {
    const TWayField field = WayField(way_);
    // An empty tooltip shows nothing, so an empty field shows the current way's hint instead of
    // its text.
    Edit1->setToolTip(Edit1->text().isEmpty() ? field.Hint : Edit1->text());
    SetHelpLine(field.Help);
}

void TForm1::BitBtn2MouseMove() {
    ShowButtonHelp(BitBtn2, BrowseSourceHelp);
}

void TForm1::BitBtn5MouseMove() {
    ShowButtonHelp(BitBtn5, BrowseTargetHelp);
}

void TForm1::BitBtn1MouseMove() {
    // OfferStop swaps this button between divide and stop, and its help follows the same dividing_
    // flag.
    ShowButtonHelp(BitBtn1, dividing_ ? StopHelp : DivideHelp);
}

void TForm1::BitBtn4MouseMove() {
    ShowButtonHelp(BitBtn4, PreviewHelp);
}

void TForm1::BitBtn6MouseMove() {
    ShowButtonHelp(BitBtn6, AboutHelp);
}

void TForm1::BitBtn3MouseMove() {
    ShowButtonHelp(BitBtn3, CloseHelp);
}

void TForm1::Panel1MouseMove() {
    SetHelpLine(QStringLiteral("文件分割器，由Mavrin设计！"));
}
