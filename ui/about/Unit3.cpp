#include "ui/about/Unit3.h"

#include "TarnuConfig.h"
#include "ui/qt/MessageBox.h"
#include "ui/qt/WindowFonts.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QUrl>

#include <optional>

TAboutBox* AboutBox = nullptr;

namespace {

const QColor Silver(192, 192, 192);
const QColor Blue(0, 0, 255);
const QColor Fuchsia(255, 0, 255);
const QColor Lime(0, 255, 0);

// The memo's usage notes, line by line.
const QStringList NoteLines = {
    QStringLiteral("注意事项："),
    QStringLiteral("      此软件仅用于以某个特征字符串为行开头的文件分割，"),
    QStringLiteral("      并以此为特征符分割文件。"),
    QString(),
    QStringLiteral("命名方式："),
    QStringLiteral("      在您给定的文件名的最后自动加递增的数字1，2，3等。"),
};

// Whether the desktop has a program for "mailto:" links; unknown when the
// desktop's own query cannot be run. Without such a program the desktop's
// opener fails in silence, so the tool asks first.
std::optional<bool> HasMailProgram() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/mailto")});
    if (!query.waitForStarted())
        return std::nullopt;
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return std::nullopt;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

// The controls sit inside a border of this width, and their positions are
// measured from its inner edge.
constexpr int Border = 1;

QRect Place(int left, int top, int width, int height) {
    return {left + Border, top + Border, width, height};
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QColor& color,
                  const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A left-button release over the control that had the press: a click, as the
// control's own click would count it.
bool IsClick(QObject* control, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* release = static_cast<QMouseEvent*>(event);
    return release->button() == Qt::LeftButton &&
           static_cast<QWidget*>(control)->rect().contains(release->position().toPoint());
}

} // namespace

TAboutBox::TAboutBox(QWidget* owner) : QWidget(owner) {
    setAttribute(Qt::WA_QuitOnClose, false); // closing it only hides it
    BuildLayout();
    FormCreate();
    // Esc closes it as it closes a dialog, wherever the focus is in it.
    auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeKey, &QShortcut::activated, this, &TAboutBox::FormClick);
}

void TAboutBox::BuildLayout() {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("About"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Silver);
    setPalette(palette);
    setAutoFillBackground(true);
    QFont font = WindowFont();
    font.setPixelSize(16);
    font.setBold(true);
    setFont(font);

    // Made first, so that it leads the tab order and has the focus whenever
    // the box is shown.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(Place(0, 83, 461, 214));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, Qt::black);
    memoPalette.setColor(QPalette::Text, Lime);
    Memo1->setPalette(memoPalette);
    Memo1->setPlainText(NoteLines.join(QLatin1Char('\n')));
    Memo1->viewport()->installEventFilter(this);

    Label1 = MakeLabel(this, QStringLiteral("名    称："), Blue, Place(3, 1, 69, 20));
    Label2 = MakeLabel(this, QStringLiteral("Tarnu"), Fuchsia, Place(86, 0, 49, 20));
    Label3 = MakeLabel(this, QStringLiteral("设计者："), Blue, Place(2, 30, 65, 20));
    Label4 = MakeLabel(this, QStringLiteral("Mavrin"), Blue, Place(85, 29, 60, 20));
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->installEventFilter(this);
    Label5 = MakeLabel(this, QStringLiteral("功    能："), Blue, Place(4, 57, 69, 20));
    Label6 = MakeLabel(this, QStringLiteral("按字符串分割文件"), Blue, Place(87, 57, 169, 20));
    // These three are as wide as their texts.
    for (QLabel* label : {Label1, Label3, Label5})
        label->resize(label->sizeHint().width(), label->height());

    Image1 = new QLabel(this);
    Image1->setGeometry(Place(424, 25, 33, 33));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop); // unscaled, in the top-left corner
    Image1->setPixmap(QPixmap(QStringLiteral(":/antenna.xpm")));

    // The box encloses its controls and the border around them.
    QRect extent;
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        extent |= control->geometry();
    setFixedSize(extent.right() + 1 + Border, extent.bottom() + 1 + Border);
}

void TAboutBox::FormCreate() {
    close();
}

void TAboutBox::FormClick() {
    close();
}

void TAboutBox::Label4Click() {
    if (HasMailProgram().value_or(true) &&
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:" TARNU_DESIGNER_MAIL))))
        return;
    // The address to copy into whatever mail the user writes.
    ShowMessageBox({.Text = QStringLiteral("没有找到邮件程序。设计者的邮箱：%1")
                                .arg(QStringLiteral(TARNU_DESIGNER_MAIL)),
                    .Caption = QStringLiteral("给设计者写信"),
                    .Buttons = TMessageButtons::Ok,
                    .Owner = this});
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (IsClick(watched, event)) {
        // Also the end of a drag in the memo: its text is there to read, not to select.
        if (watched == Memo1->viewport())
            FormClick();
        else if (watched == Label4)
            Label4Click();
    }
    return QWidget::eventFilter(watched, event);
}

void TAboutBox::mousePressEvent(QMouseEvent* event) {
    // Presses on the labels and the picture come here as well, since they take
    // no clicks of their own; only the bare background counts.
    if (event->button() == Qt::LeftButton)
        backgroundPressed_ = childAt(event->position().toPoint()) == nullptr;
    QWidget::mousePressEvent(event);
}

void TAboutBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const bool click = backgroundPressed_ && rect().contains(event->position().toPoint());
        backgroundPressed_ = false;
        if (click)
            FormClick();
    }
    QWidget::mouseReleaseEvent(event);
}

void TAboutBox::showEvent(QShowEvent* event) {
    // Centred the first time; afterwards it comes back where it was left.
    if (!placed_) {
        placed_ = true;
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
    QWidget::showEvent(event);
}

void TAboutBox::hideEvent(QHideEvent* event) {
    // A drag in the memo may have marked some text; the notes come back unmarked.
    Memo1->moveCursor(QTextCursor::Start);
    QWidget::hideEvent(event);
}
