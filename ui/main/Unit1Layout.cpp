// The main window's parts: its controls, menu, status bar, tab order,
// commands and shortcuts.

#include "ui/main/Unit1.h"

#include "ui/main/MainWindowParts.h"
#include "ui/qt/WindowFonts.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

#include <utility>

namespace {

QPushButton* MakeButton(QWidget* parent, const QString& caption, const char* picture,
                        const QRect& geometry) {
    // The picture is a resource path given as Latin-1. Controls are placed by absolute geometry,
    // with no layout.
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
    // Drops are refused on each field made here, so files dropped on Edit1, Edit2 or Edit3 all
    // reach the window's drop handling.
    return edit;
}

// The status bar's first panel, "说明："; the help line takes the rest.
constexpr int StatusPanel0Width = 50;

} // namespace

void TForm1::BuildLayout() {
    // There is no maximise hint, and the window stays above the others.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    // The fixed size equals Panel1's geometry, so the panel fills the window exactly.
    setFixedSize(376, 124);
    move(228, 155);
    setFont(WindowFont());

    // Order matters. The controls must exist before the menu (BuildWayItems sets Edit1's
    // placeholder), the status bar (parented to Panel1), the tab order, the connections and the
    // mouse watching use them. NameComponents comes last because it names every component, N7 to
    // N17 and StatusBar1 among them.
    BuildOpenDialog();
    BuildControls();
    BuildPopupMenu();
    BuildStatusBar();
    OrderTabs();
    OfferContextMenuEverywhere();
    ConnectCommands();
    WatchMouseMoves();
    WatchMenuHovers();
    BuildShortcuts();
    NameComponents();
}

void TForm1::BuildControls() {
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(0, 0, 376, 124);

    Label1 = MakeLabel(Panel1, QStringLiteral("特征字符"), {6, 81, 57, 13});
    Label2 = MakeLabel(Panel1, QStringLiteral("源始文件"), {5, 12, 54, 17});
    Edit1 = MakeEdit(Panel1, {64, 77, 121, 21});
    Edit1->setText(QStringLiteral("\\E"));
    // DivideCaption is the idle text. OfferStop replaces it with the stop caption while a division
    // runs.
    BitBtn1 = MakeButton(Panel1, DivideCaption, ":/divide.xpm", {192, 75, 75, 25});
    BitBtn2 = MakeButton(Panel1, QStringLiteral("浏览&O"), ":/arrow-up.xpm", {192, 7, 75, 25});
    Edit2 = MakeEdit(Panel1, {65, 9, 121, 21});
    BitBtn3 = MakeButton(Panel1, QStringLiteral("关闭&C"), ":/arrow-down.xpm", {288, 75, 75, 25});
    BitBtn4 = MakeButton(Panel1, PreviewClosedCaption, ":/bulb.xpm", {288, 7, 75, 25});
    Label3 = MakeLabel(Panel1, QStringLiteral("存放路径"), {6, 47, 56, 13});
    Edit3 = MakeEdit(Panel1, {64, 44, 121, 21});
    BitBtn5 = MakeButton(Panel1, QStringLiteral("浏览&S"), ":/arrow-up.xpm", {192, 42, 75, 25});
    BitBtn6 = MakeButton(Panel1, QStringLiteral("关于&A"), ":/moon.xpm", {288, 42, 75, 25});
}

void TForm1::BuildPopupMenu() {
    // The six command items come first. BuildWayItems and BuildOptionItems append their sections
    // below them.
    PopupMenu1 = new QMenu(this);
    N1 = new QAction(QStringLiteral("源文件&O"), this);
    N2 = new QAction(DivideItemCaption, this);
    N3 = new QAction(QStringLiteral("预    览&V"), this);
    N4 = new QAction(QStringLiteral("关    闭&C"), this);
    N5 = new QAction(QStringLiteral("存    放&S"), this);
    N6 = new QAction(QStringLiteral("关    于&A"), this);
    PopupMenu1->addActions({N1, N5, N2, N3, N4, N6});
    BuildWayItems();
    BuildOptionItems();
}

void TForm1::BuildStatusBar() {
    // Inside Panel1 at x 1, width 374, y 104, height 19, the bar ends at 375 by 123. That keeps it
    // within the panel's one-pixel raised frame in the 376 by 124 window.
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
    // Plain text, so a file name holding "<" or "&" is shown as written, not read as markup.
    helpLine_->setTextFormat(Qt::PlainText);
    // The help line is 374 minus 50, so 324 pixels wide, starting where the first panel ends.
    helpLine_->setGeometry(StatusPanel0Width, 0, StatusBar1->width() - StatusPanel0Width,
                           StatusBar1->height());
}

void TForm1::OrderTabs() {
    // Source row, target row, marker row, then the right column.
    QWidget* const order[] = {Edit2,   BitBtn2, Edit3,   BitBtn5, Edit1,
                              BitBtn1, BitBtn4, BitBtn6, BitBtn3};
    // Tab order is set pair by pair along the list: nine widgets give eight links, each after the
    // one before it.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TForm1::ConnectCommands() {
    // Each command, with its button and its menu item.
    struct TCommand {
        QPushButton* Button;
        QAction* MenuItem;
        void (TForm1::*Handler)();
    };
    const TCommand commands[] = {
        {BitBtn2, N1, &TForm1::BitBtn2Click}, {BitBtn5, N5, &TForm1::BitBtn5Click},
        {BitBtn1, N2, &TForm1::BitBtn1Click}, {BitBtn4, N3, &TForm1::BitBtn4Click},
        {BitBtn3, N4, &TForm1::BitBtn3Click}, {BitBtn6, N6, &TForm1::BitBtn6Click}};
    // A button and its menu item run the same handler. OfferStop must disable both of a pair to
    // block a command while dividing.
    for (const TCommand& command : commands) {
        connect(command.Button, &QPushButton::clicked, this, command.Handler);
        connect(command.MenuItem, &QAction::triggered, this, command.Handler);
    }
    connect(Edit2, &QLineEdit::textChanged, this, &TForm1::Edit2Change);
    // Each edit of Edit1 or Edit3 emits the choice or names rebuilt from the current fields, not
    // the raw text.
    connect(Edit1, &QLineEdit::textChanged, this,
            [this] { emit DivisionChoiceChanged(DivisionChoice()); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { emit PieceNamesChanged(PieceNames()); });
}

void TForm1::NameComponents() {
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
                                                      {N7, "N7"},
                                                      {N8, "N8"},
                                                      {N9, "N9"},
                                                      {N10, "N10"},
                                                      {N11, "N11"},
                                                      {N12, "N12"},
                                                      {N13, "N13"},
                                                      {N14, "N14"},
                                                      {N15, "N15"},
                                                      {N16, "N16"},
                                                      {N17, "N17"},
                                                      {StatusBar1, "StatusBar1"}};
    // Every entry must already be built here: a null pointer would be dereferenced.
    for (const auto& [component, name] : names)
        component->setObjectName(QLatin1String(name));
}

void TForm1::BuildShortcuts() {
    stopKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape starts disabled; OfferStop enables it only while a division runs, and it calls
    // StopDivision.
    stopKey_->setEnabled(false);
    connect(stopKey_, &QShortcut::activated, this, &TForm1::StopDivision);
    // While the preview is shown its button has no mnemonic: Alt+V closes
    // the preview from either window, and never types a "v" into a field.
    closePreviewKey_ = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_V), this);
    // An application-wide context lets the key fire while the preview window has focus, not only
    // the main window.
    closePreviewKey_->setContext(Qt::ApplicationShortcut);
    closePreviewKey_->setEnabled(false);
    connect(closePreviewKey_, &QShortcut::activated, this, &TForm1::BitBtn4Click);
    // The context menu from the keyboard, as on other desktops' windows.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto* menuKey = new QShortcut(keys, this);
        // Each key gets its own shortcut in the window's context, and both open the same menu.
        connect(menuKey, &QShortcut::activated, this, &TForm1::OpenMenuFromKeyboard);
    }
}

void TForm1::BuildWayItems() {
    PopupMenu1->addSeparator();
    // The group is exclusive, so checking one way unchecks the other two.
    auto* ways = new QActionGroup(this); // radio items: one way at a time
    const std::pair<QAction**, tarnu::TPieceWay> items[] = {{&N7, tarnu::TPieceWay::Marker},
                                                            {&N8, tarnu::TPieceWay::Chapters},
                                                            {&N9, tarnu::TPieceWay::Pattern}};
    const QString captions[] = {QStringLiteral("按特征字符分割(&M)"),
                                QStringLiteral("按章节标题分割(&T)"),
                                QStringLiteral("按正则表达式分割(&R)")};
    // The table holds addresses of N7, N8 and N9, so the loop fills those members in place. The
    // captions line up with them by index.
    for (std::size_t i = 0; i < std::size(items); ++i) {
        QAction* item = new QAction(captions[i], ways);
        item->setCheckable(true);
        const tarnu::TPieceWay way = items[i].second;
        // The way is captured by value, so each item sets its own way, not the loop's last one.
        connect(item, &QAction::triggered, this, [this, way] { SetWay(way); });
        *items[i].first = item;
    }
    // The menu starts with the marker way checked. The placeholder below comes from way_ itself.
    N7->setChecked(true);
    PopupMenu1->addActions(ways->actions());
    PopupMenu1->addSeparator();
    N10 = new QAction(QStringLiteral("序号放在扩展名前(&E)"), this);
    N10->setCheckable(true);
    PopupMenu1->addAction(N10);
    // The hint for the field comes from the current way, the same source Edit1MouseMove uses for
    // its tooltip.
    Edit1->setPlaceholderText(WayField(way_).Hint);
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
        // With the custom policy, a right-click sends the click's local position. It is mapped to
        // screen coordinates of the widget that was clicked, and popup shows the menu without
        // blocking.
        place->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(place, &QWidget::customContextMenuRequested, this,
                [this, place](const QPoint& at) { PopupMenu1->popup(place->mapToGlobal(at)); });
    }
}
