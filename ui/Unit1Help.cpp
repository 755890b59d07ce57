// The main window's help: on the help line and in hints, as the mouse moves
// over a control.

#include "Unit1.h"

#include "MainWindowParts.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

// Each watched control is paired with the handler that fills in its help. WatchMouseMoves and
// eventFilter both walk this table, so a control added here gets tracking and dispatch together;
// the array size must match the number of entries.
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

// Mouse tracking lets moves arrive with no button held, and the installed filter routes each
// control's moves to eventFilter.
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

// The handler is found by comparing the watched object with each table entry; the first match runs
// and the search stops.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        for (const TMouseMoveHelp& help : MouseMoveHelp()) {
            if (help.Control == watched) {
                (this->*help.Handler)();
                break;
            }
        }
    }
    // The event is passed on, not eaten, so the control still gets its own mouse move.
    return QWidget::eventFilter(watched, event);
}

void TForm1::Edit2MouseMove() {
    // The tooltip is refreshed on each move, so it shows the current text, even a path too long
    // for the box.
    Edit2->setToolTip(Edit2->text());
    SetHelpLine(QStringLiteral("请在此输入源文件名！"));
}

void TForm1::Edit3MouseMove() {
    Edit3->setToolTip(Edit3->text());
    SetHelpLine(QStringLiteral("请在此输入分割后的文件名！"));
}

void TForm1::Edit1MouseMove() {
    const TWayField field = WayField(way_);
    // With the field empty, the tooltip gives the hint for the current way, way_, rather than
    // showing nothing.
    Edit1->setToolTip(Edit1->text().isEmpty() ? field.Hint : Edit1->text());
    SetHelpLine(field.Help);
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
    // BitBtn1 is the stop button while dividing_ is set, so its help is chosen anew on each move.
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

// Panel1 gets only a help line, no tooltip.
void TForm1::Panel1MouseMove() {
    SetHelpLine(QStringLiteral("文件分割器，由Mavrin设计！"));
}
