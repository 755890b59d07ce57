#include "Unit1.h"

#include "MessageBox.h"
#include "TextEncoding.h"
#include "Unit2.h"
#include "Unit3.h"
#include "WindowFonts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

#include <sys/stat.h>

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
    return edit;
}

bool IsRegularFile(const QByteArray& path) {
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// Shows the busy cursor for as long as it lives.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

TForm1::TForm1(QWidget* owner) : QWidget(owner) {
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
    setWindowIcon(QIcon(QStringLiteral(":/tarnu.xpm")));

    OpenDialog1 = new QFileDialog(this);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(0, 0, 376, 124);

    Label1 = MakeLabel(Panel1, QStringLiteral("特征字符"), {6, 81, 57, 13});
    Label2 = MakeLabel(Panel1, QStringLiteral("源始文件"), {5, 12, 54, 17});
    Edit1 = MakeEdit(Panel1, {64, 77, 121, 21});
    Edit1->setText(QStringLiteral("\\E"));
    BitBtn1 = MakeButton(Panel1, QStringLiteral("分割&G"), ":/divide.xpm", {192, 75, 75, 25});
    BitBtn2 = MakeButton(Panel1, QStringLiteral("浏览&O"), ":/arrow-up.xpm", {192, 7, 75, 25});
    Edit2 = MakeEdit(Panel1, {65, 9, 121, 21});
    BitBtn3 = MakeButton(Panel1, QStringLiteral("关闭&C"), ":/arrow-down.xpm", {288, 75, 75, 25});
    BitBtn4 = MakeButton(Panel1, QStringLiteral("预览&V"), ":/bulb.xpm", {288, 7, 75, 25});

    PopupMenu1 = new QMenu(this);
    N1 = new QAction(QStringLiteral("源文件&O"), this);
    N2 = new QAction(QStringLiteral("分    割&G"), this);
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
    auto* panel0 = new QLabel(QStringLiteral("说明："), StatusBar1);
    panel0->setFixedWidth(50);
    helpLine_ = new QLabel(StatusBar1);
    helpLine_->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(panel0);
    StatusBar1->addWidget(helpLine_, 1);

    // Tab order: source row, target row, marker row, then the right column.
    setTabOrder(Edit2, BitBtn2);
    setTabOrder(BitBtn2, Edit3);
    setTabOrder(Edit3, BitBtn5);
    setTabOrder(BitBtn5, Edit1);
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn4);
    setTabOrder(BitBtn4, BitBtn6);
    setTabOrder(BitBtn6, BitBtn3);

    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel1)}) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, widget](const QPoint& at) { PopupMenu1->popup(widget->mapToGlobal(at)); });
    }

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
}

void TForm1::FormCreate() {
    SetHelpLine(QStringLiteral("文件分割器，由Mavrin设计，欢迎测试！"));
    setWindowTitle(QStringLiteral("Tarnu      按字符串进行文件分割"));
    setAcceptDrops(true);
}

void TForm1::FormShow() { Edit1->setFocus(); }

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

QString TForm1::HelpLine() const { return helpLine_->text(); }

void TForm1::SetHelpLine(const QString& text) { helpLine_->setText(text); }

void TForm1::Edit2Change(const QString& text) {
    setWindowTitle(QStringLiteral("Tarnu    ") + text);
}

void TForm1::BitBtn3Click() { close(); }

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
    if (dividing_)
        return; // a division runs already; this command came through its PumpEvents

    const QByteArray sourcePath = PathBytes(Edit2->text());
    if (sourcePath.isEmpty() || !IsRegularFile(sourcePath)) {
        ShowMessageBox({QStringLiteral("没源文件，叫我怎么分啊？"),
                        QStringLiteral("请输入源文件名！"), TMessageButtons::Ok});
        return;
    }
    if (Edit1->text().isEmpty()) {
        ShowMessageBox({QStringLiteral("请输入特征字符串！"),
                        QStringLiteral("没有条件,你叫我怎么办？"), TMessageButtons::OkCancel});
        return;
    }
    if (ShowMessageBox({QStringLiteral("请再仔细检查一下！"), QStringLiteral("注意一定的保证无误！"),
                        TMessageButtons::OkCancel}) != TMessageAnswer::Ok)
        return;

    const QByteArray targetBase = PathBytes(Edit3->text());
    const QByteArray marker = EncodeText(Edit1->text(), DetectFileEncoding(sourcePath));
    DivideAndReport({sourcePath.toStdString(), targetBase.toStdString(), marker.toStdString(),
                     [] { QCoreApplication::processEvents(); }});
}

void TForm1::DivideAndReport(const tarnu::TDivisionRequest& request) {
    tarnu::TDivisionResult result;
    dividing_ = true;
    {
        BusyCursor busy;
        result = tarnu::DivideFile(request);
    }
    dividing_ = false;
    Report(result);
    if (closeRequested_) {
        closeRequested_ = false;
        close();
    }
}

void TForm1::Report(const tarnu::TDivisionResult& result) {
    using tarnu::TDivisionStatus;
    const QString pieces = QString::number(result.PieceCount);
    const QString pieceName = PathText(QByteArrayView(result.PieceName));
    QString text;
    switch (result.Status) {
    case TDivisionStatus::Completed:
        SetHelpLine(QStringLiteral("总共分割成%1个文件！").arg(pieces));
        ShowMessageBox({HelpLine(), QStringLiteral("分割成功！"), TMessageButtons::Ok});
        return;
    case TDivisionStatus::SourceUnreadable:
        text = QStringLiteral("无法读取源文件！");
        break;
    case TDivisionStatus::LineTooLong:
        text = QStringLiteral("第%1行超过299个字节，分割在此停止，已分割成%2个文件！")
                   .arg(result.LineNumber)
                   .arg(pieces);
        break;
    case TDivisionStatus::PieceNotWritten:
        text = QStringLiteral("无法写入文件“%1”，分割在此停止！").arg(pieceName);
        break;
    case TDivisionStatus::PieceIsSource:
        text = QStringLiteral("文件“%1”是源文件，分割在此停止！").arg(pieceName);
        break;
    }
    SetHelpLine(text);
    ShowMessageBox({text, QStringLiteral("分割未完成！"), TMessageButtons::Ok, TMessageIcon::Warning});
}

void TForm1::BitBtn2Click() {}

void TForm1::BitBtn5Click() {}

void TForm1::BitBtn4Click() {}

void TForm1::BitBtn6Click() {}
