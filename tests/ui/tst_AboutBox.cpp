// The about box as a user meets it: shown by the about command, hidden by a
// click on its background or in its notes, the mail link to the designer,
// and how it looks.

#include "TarnuConfig.h"
#include "app/Startup.h"
#include "tests/support/BoxRecorder.h"
#include "tests/support/WindowTestBase.h"
#include "ui/about/Unit3.h"
#include "ui/main/Unit1.h"
#include "ui/preview/Unit2.h"

#include <QAction>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// The exact colours that grabbed pixels are compared against: the box's background, the label
// texts and the memo text.
const QColor Silver(192, 192, 192);
const QColor Blue(0, 0, 255);
const QColor Fuchsia(255, 0, 255);
const QColor Lime(0, 255, 0);

// The box keeps a 1-pixel border around its controls; the design places
// them from the border's inner edge.
const QPoint BorderOffset(1, 1);

// The memo's text line by line. The empty QString is the blank line between the two notes, so
// joining with newlines gives the whole memo text.
const QStringList NoteLines = {
    QStringLiteral("注意事项："),
    QStringLiteral("      此软件仅用于以某个特征字符串为行开头的文件分割，"),
    QStringLiteral("      并以此为特征符分割文件。"),
    QString(),
    QStringLiteral("命名方式："),
    QStringLiteral("      在您给定的文件名的最后自动加递增的数字1，2，3等。"),
};

// The control of the box a test row names; the memo's clicks land on its viewport.
QWidget* Control(const QString& name) {
    // Built on each call because AboutBox and its controls are made afresh for every test
    // function. An unknown name gives null.
    const QHash<QString, QWidget*> controls{
        {QStringLiteral("AboutBox"), AboutBox},
        {QStringLiteral("Label1"), AboutBox->Label1},
        {QStringLiteral("Label2"), AboutBox->Label2},
        {QStringLiteral("Label3"), AboutBox->Label3},
        {QStringLiteral("Label4"), AboutBox->Label4},
        {QStringLiteral("Label5"), AboutBox->Label5},
        {QStringLiteral("Label6"), AboutBox->Label6},
        {QStringLiteral("Image1"), AboutBox->Image1},
        {QStringLiteral("Memo1"), AboutBox->Memo1->viewport()},
    };
    return controls.value(name);
}

// What the rest of the tool shows, which the about box must leave alone.
QStringList ToolState() {
    // Taken before and after an action, to show that the about box changes none of these texts or
    // visibilities.
    return {Form1->windowTitle(),
            Form1->HelpLine(),
            Form1->Edit1->text(),
            Form1->Edit2->text(),
            Form1->Edit3->text(),
            Form1->BitBtn4->text(),
            Form1->isVisible() ? QStringLiteral("main shown") : QStringLiteral("main hidden"),
            Form2->isVisible() ? QStringLiteral("preview shown")
                               : QStringLiteral("preview hidden")};
}

// Shows the box by the about command and waits until it is on the screen.
bool ShowBox() {
    // Calls BitBtn6's click handler directly. aboutCommandShowsTheBox covers the button and the N6
    // action themselves.
    Form1->BitBtn6Click();
    return QTest::qWaitForWindowExposed(AboutBox);
}

// Presses a mouse button at one point of the control and releases it at
// another, moving there in between when they differ.
void Click(QWidget* control, Qt::MouseButton button, QPoint from, QPoint to) {
    QTest::mousePress(control, button, {}, from);
    // A press and release at one point make a plain click; two different points make a drag that
    // ends elsewhere.
    if (to != from)
        QTest::mouseMove(control, to);
    QTest::mouseRelease(control, button, {}, to);
}

// The box's pixels inside a rectangle of its client area.
QImage Pixels(const QRect& area) {
    // grab paints the widget itself, so windows in front of it do not matter. RGB32 makes the
    // pixelColor comparisons with opaque colours exact.
    return AboutBox->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// Returns true at the first pixel that matches exactly, and false for an empty image.
bool HasPixelOf(const QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

} // namespace

// Takes the "mailto:" links the tool hands to the desktop, in place of the
// user's mail program.
class MailRecorder : public QObject {
    Q_OBJECT

public:
    // With this handler registered, QDesktopServices::openUrl hands mailto links to Open instead
    // of a mail program. The destructor unregisters it, so later tests reach the desktop again.
    MailRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "Open"); }
    ~MailRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }

    QList<QUrl> Urls; // every link handed over, in order

public slots:
    void Open(const QUrl& url) { Urls.append(url); }
};

class TestAboutBox : public TWindowTest {
    Q_OBJECT

private slots:
    void hiddenAtStartUp();
    void aboutCommandShowsTheBox_data();
    void aboutCommandShowsTheBox();
    void firstShownCentredOnTheScreen();
    void movedBoxComesBackWhereItWasLeft();
    void memoHasTheFocusWhenShown();

    void clicksThatHideTheBox_data();
    void clicksThatHideTheBox();
    void closeBoxOnlyHidesTheBox();
    void escapeHidesTheBox_data();
    void escapeHidesTheBox();
    void clicksThatDoNothing_data();
    void clicksThatDoNothing();
    void designerNameStartsAMail_data();
    void designerNameStartsAMail();

    void windowSettings();
    void labels_data();
    void labels();
    void pictureIsUnscaledInTheTopLeftCorner();
    void memoSettings();
    void memoLines_data();
    void memoLines();
    void memoTextFitsItsBox();
};

void TestAboutBox::hiddenAtStartUp() {
    QVERIFY(AboutBox);
    QVERIFY(!AboutBox->isVisible());
    // Lets any show queued during start-up happen before the second check.
    QCoreApplication::processEvents();
    QVERIFY(!AboutBox->isVisible());
    QVERIFY(Form1->isVisible());
}

void TestAboutBox::aboutCommandShowsTheBox_data() {
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("BitBtn6") << false;
    QTest::newRow("N6") << true;
}

void TestAboutBox::aboutCommandShowsTheBox() {
    QFETCH(bool, fromMenu);
    // The two ways to give the about command: the fromMenu row triggers N6, and the other row
    // clicks BitBtn6.
    auto about = [fromMenu] {
        if (fromMenu)
            Form1->N6->trigger();
        else
            Form1->BitBtn6->click();
    };
    const QStringList before = ToolState();
    about();
    QVERIFY(QTest::qWaitForWindowExposed(AboutBox));
    QCOMPARE(ToolState(), before);

    // Again while it is shown: it stays shown, where it is.
    const QPoint at = AboutBox->pos();
    about();
    QVERIFY(AboutBox->isVisible());
    QCOMPARE(AboutBox->pos(), at);
    QCOMPARE(ToolState(), before);
}

void TestAboutBox::firstShownCentredOnTheScreen() {
    QVERIFY(ShowBox());
    // availableGeometry leaves out screen areas that the desktop keeps for itself. frameGeometry
    // includes the window frame, so the whole window is what gets centred.
    const QPoint screenCentre = AboutBox->screen()->availableGeometry().center();
    const QPoint boxCentre = AboutBox->frameGeometry().center();
    // Rounding may put the two centres a pixel apart.
    QVERIFY2((boxCentre - screenCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box centre %1,%2, screen centre %3,%4")
                            .arg(boxCentre.x())
                            .arg(boxCentre.y())
                            .arg(screenCentre.x())
                            .arg(screenCentre.y())));
}

void TestAboutBox::movedBoxComesBackWhereItWasLeft() {
    QVERIFY(ShowBox());
    // An offset from wherever the box first appeared, so the expected place is not one the box
    // would pick by itself.
    const QPoint left = AboutBox->pos() + QPoint(60, 40);
    AboutBox->move(left);
    // A click on the background hides the box, as clicksThatHideTheBox checks. Showing it again
    // then shows whether the place was kept.
    QTest::mouseClick(AboutBox, Qt::LeftButton, {}, QPoint(300, 10));
    QVERIFY(!AboutBox->isVisible());
    QVERIFY(ShowBox());
    QCOMPARE(AboutBox->pos(), left);
}

void TestAboutBox::memoHasTheFocusWhenShown() {
    // Twice, because the memo must get the focus on every showing, not only the first.
    for (int showing = 1; showing <= 2; ++showing) {
        QVERIFY(ShowBox());
        QVERIFY(QTest::qWaitForWindowActive(AboutBox));
        QCOMPARE(QApplication::focusWidget(), AboutBox->Memo1);
        AboutBox->close();
        // Activating the main window in between makes the next showing a fresh activation of the
        // box.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
}

void TestAboutBox::clicksThatHideTheBox_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("from"); // where the left button goes down, in the control
    QTest::addColumn<QPoint>("to");   // where it comes up
    // Points are in the control's own coordinates. 300,10 lies right of the labels on the box
    // background, and 76,40 falls in the gap between the designer labels.
    QTest::newRow("background") << "AboutBox" << QPoint(300, 10) << QPoint(300, 10);
    QTest::newRow("background, between the labels")
        << "AboutBox" << QPoint(76, 40) << QPoint(76, 40);
    QTest::newRow("memo") << "Memo1" << QPoint(30, 30) << QPoint(30, 30);
    QTest::newRow("memo, below its text") << "Memo1" << QPoint(400, 200) << QPoint(400, 200);
    // A drag inside the memo, which would otherwise select text, still hides the box. The later
    // check shows that no selection was kept.
    QTest::newRow("memo, after a drag") << "Memo1" << QPoint(10, 10) << QPoint(300, 150);
}

void TestAboutBox::clicksThatHideTheBox() {
    QFETCH(QString, control);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QVERIFY(ShowBox());
    const QStringList before = ToolState();
    Click(Control(control), Qt::LeftButton, from, to);
    QVERIFY(!AboutBox->isVisible());
    QCOMPARE(ToolState(), before);

    // It shows the same again, with nothing in its notes marked.
    QVERIFY(ShowBox());
    QCOMPARE(AboutBox->Memo1->toPlainText(), NoteLines.join(QLatin1Char('\n')));
    QVERIFY(!AboutBox->Memo1->textCursor().hasSelection());
    AboutBox->close();
}

void TestAboutBox::closeBoxOnlyHidesTheBox() {
    QVERIFY(ShowBox());
    const QStringList before = ToolState();
    // Keeps the pointer to show that close() hides this same box rather than replacing it.
    TAboutBox* const box = AboutBox;
    QVERIFY(AboutBox->close());
    // Lets any events posted by closing run before the checks.
    QCoreApplication::processEvents();
    QVERIFY(!AboutBox->isVisible());
    QCOMPARE(AboutBox, box);
    QCOMPARE(ToolState(), before);
    QVERIFY(ShowBox());
    AboutBox->close();
}

void TestAboutBox::escapeHidesTheBox_data() {
    QTest::addColumn<QString>("focus"); // the control that has the focus as Esc is pressed
    QTest::newRow("the memo") << "Memo1";
    QTest::newRow("the box itself") << "AboutBox";
}

void TestAboutBox::escapeHidesTheBox() {
    QFETCH(QString, focus);
    QVERIFY(ShowBox());
    QVERIFY(QTest::qWaitForWindowActive(AboutBox));
    TAboutBox* const box = AboutBox;
    // Either the memo, which takes keys itself, or the box, so Esc is checked both with and
    // without a child control holding the focus.
    QWidget* control = focus == QLatin1String("Memo1") ? static_cast<QWidget*>(AboutBox->Memo1)
                                                       : static_cast<QWidget*>(AboutBox);
    QVERIFY(control);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Escape);
    // QTRY_VERIFY waits, because the hide may come after the key event instead of inside it.
    QTRY_VERIFY(!AboutBox->isVisible());
    QCOMPARE(AboutBox, box); // hidden, not destroyed
}

void TestAboutBox::clicksThatDoNothing_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("from"); // where the button goes down, in the control
    QTest::addColumn<QPoint>("to");   // where it comes up
    // A point near the left of each label, inside its 20-pixel height.
    const QPoint onText(6, 10);
    // Label4 gets no left-button row, because a left click on it starts a mail.
    for (const char* label : {"Label1", "Label2", "Label3", "Label5", "Label6"})
        QTest::newRow(label) << label << Qt::LeftButton << onText << onText;
    QTest::newRow("Image1") << "Image1" << Qt::LeftButton << QPoint(16, 16) << QPoint(16, 16);
    // 32,32 is the one column and row of Image1 outside its 32-by-32 picture, since the control is
    // 33 by 33.
    QTest::newRow("Image1, beside the picture")
        << "Image1" << Qt::LeftButton << QPoint(32, 32) << QPoint(32, 32);
    QTest::newRow("Label4, right button") << "Label4" << Qt::RightButton << onText << onText;
    QTest::newRow("background, right button")
        << "AboutBox" << Qt::RightButton << QPoint(300, 10) << QPoint(300, 10);
    QTest::newRow("label, released over the background")
        << "Label6" << Qt::LeftButton << onText << QPoint(200, 10);
    // A click counts where the button comes up over the control it went down on.
    QTest::newRow("memo, dragged out of it")
        << "Memo1" << Qt::LeftButton << QPoint(30, 30) << QPoint(30, -40);
}

void TestAboutBox::clicksThatDoNothing() {
    QFETCH(QString, control);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    // Made before the box shows, so any mail link a stray click started is caught and fails the
    // comparison.
    MailRecorder mail;
    QVERIFY(ShowBox());
    const QStringList before = ToolState();
    Click(Control(control), button, from, to);
    QVERIFY(AboutBox->isVisible());
    QCOMPARE(mail.Urls, QList<QUrl>());
    QCOMPARE(ToolState(), before);
    AboutBox->close();
}

void TestAboutBox::designerNameStartsAMail_data() {
    QTest::addColumn<bool>("mailProgram"); // the desktop has a program for mail links
    QTest::newRow("mail program set up") << true;
    QTest::newRow("no mail program: the address in a box") << false;
}

void TestAboutBox::designerNameStartsAMail() {
    QFETCH(bool, mailProgram);
    // A desktop of its own, with or without a program for mail links.
    QTemporaryDir desktop;
    QVERIFY(desktop.isValid());
    const QDir home(desktop.path());
    QVERIFY(home.mkpath(QStringLiteral("applications")));
    if (mailProgram) {
        QFile list(home.filePath(QStringLiteral("mimeapps.list")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // Names a desktop entry as the handler for mailto links. The entry's Exec runs true, which
        // does nothing.
        list.write("[Default Applications]\nx-scheme-handler/mailto=test-mail.desktop\n");
        list.close();
        QFile entry(home.filePath(QStringLiteral("applications/test-mail.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Mail\nExec=true %u\n"
                    "MimeType=x-scheme-handler/mailto;\n");
        entry.close();
    }
    // The XDG variables point the desktop's lookup at this folder. Their old values are put back
    // right after the click, before any check can fail and leave early.
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(desktop.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(desktop.path()));

    MailRecorder mail;
    BoxRecorder boxes;
    QVERIFY(ShowBox());
    const QStringList before = ToolState();
    // A pointing-hand cursor marks the designer name as a link.
    QCOMPARE(AboutBox->Label4->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(AboutBox->Label4, Qt::LeftButton, {}, QPoint(6, 10));
    qputenv("XDG_CONFIG_HOME", configHome);
    qputenv("XDG_DATA_HOME", dataHome);

    if (mailProgram) {
        // With a handler set up, the link reaches the recorder as exactly one mailto URL, and no
        // box appears.
        QCOMPARE(mail.Urls, QList{QUrl(QStringLiteral("mailto:" TARNU_DESIGNER_MAIL))});
        QVERIFY(boxes.Boxes().isEmpty());
    } else {
        QCOMPARE(mail.Urls, QList<QUrl>());
        // Without a handler, no link is handed over. Exactly one box shows the address, and the
        // about box is its owner.
        QCOMPARE(boxes.Boxes().size(), 1);
        QVERIFY(boxes.Boxes().constFirst().Text.contains(QStringLiteral(TARNU_DESIGNER_MAIL)));
        QCOMPARE(boxes.Boxes().constFirst().Owner, AboutBox);
    }
    QVERIFY(AboutBox->isVisible());
    QCOMPARE(ToolState(), before);
    AboutBox->close();
}

void TestAboutBox::windowSettings() {
    QCOMPARE(AboutBox->windowTitle(), QStringLiteral("About"));
    const Qt::WindowFlags flags = AboutBox->windowFlags();
    // A tool window that stays on top and has a close button but no minimize or maximize button.
    QCOMPARE(AboutBox->windowType(), Qt::Tool);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    // It encloses the memo, its lowest and widest control, and the border.
    const QRect memo(QPoint(0, 83) + BorderOffset, QSize(461, 214));
    // The memo spans x 1 to 461 and y 84 to 297. right()+2 and bottom()+2 give 463 by 299, which
    // is one pixel past each of those edges for the border.
    QCOMPARE(AboutBox->size(), QSize(memo.right() + 2, memo.bottom() + 2));
    // Equal minimum and maximum sizes keep the box from being resized.
    QCOMPARE(AboutBox->minimumSize(), AboutBox->maximumSize());
    // The client area less the 1-pixel border; every direct child must lie within it.
    const QRect inside = AboutBox->rect().adjusted(1, 1, -1, -1);
    for (QWidget* control : AboutBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QVERIFY2(inside.contains(control->geometry()), control->metaObject()->className());

    QVERIFY(ShowBox());
    // A background point and the bottom-right corner, which is border, must both paint silver.
    QCOMPARE(Pixels({300, 10, 1, 1}).pixelColor(0, 0), Silver);
    QCOMPARE(Pixels({AboutBox->width() - 1, AboutBox->height() - 1, 1, 1}).pixelColor(0, 0),
             Silver);
    AboutBox->close();
}

void TestAboutBox::labels_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QRect>("designed");   // left, top, width, height
    QTest::addColumn<bool>("fitsItsText"); // its width is its text's, not the designed one
    // Rectangles are the design's, before BorderOffset. Labels that fit their text keep only the
    // designed position and height.
    QTest::newRow("Label1") << "Label1" << QStringLiteral("名    称：") << Blue
                            << QRect(3, 1, 69, 20) << true;
    QTest::newRow("Label2") << "Label2" << QStringLiteral("Tarnu") << Fuchsia
                            << QRect(86, 0, 49, 20) << false;
    QTest::newRow("Label3") << "Label3" << QStringLiteral("设计者：") << Blue
                            << QRect(2, 30, 65, 20) << true;
    QTest::newRow("Label4") << "Label4" << QStringLiteral("Mavrin") << Blue << QRect(85, 29, 60, 20)
                            << false;
    QTest::newRow("Label5") << "Label5" << QStringLiteral("功    能：") << Blue
                            << QRect(4, 57, 69, 20) << true;
    QTest::newRow("Label6") << "Label6" << QStringLiteral("按字符串分割文件") << Blue
                            << QRect(87, 57, 169, 20) << false;
}

void TestAboutBox::labels() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(QRect, designed);
    QFETCH(bool, fitsItsText);
    auto* label = qobject_cast<QLabel*>(Control(control));
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // Position is the design's plus the border offset; height is always the designed one.
    QCOMPARE(label->pos(), designed.topLeft() + BorderOffset);
    QCOMPARE(label->height(), designed.height());
    if (fitsItsText)
        QCOMPARE(label->width(), label->sizeHint().width());
    else
        QCOMPARE(label->width(), designed.width());

    // The whole text shows, in a bold 16-pixel face that has every character.
    QCOMPARE(label->font().pixelSize(), 16);
    QVERIFY(label->font().bold());
    const QFontMetrics metrics(label->font());
    // The width of the whole text must fit, so nothing is cut off. inFont then checks that the
    // font itself has each character.
    QVERIFY(metrics.horizontalAdvance(text) <= label->width());
    QVERIFY(metrics.height() <= label->height());
    for (QChar character : text)
        QVERIFY2(metrics.inFont(character), qPrintable(QString(character)));

    // Its text in its colour, on the box's silver.
    QVERIFY(ShowBox());
    const QImage shown = Pixels(label->geometry());
    QVERIFY(HasPixelOf(shown, colour));
    // The label's top-right pixel is the box's silver, so the label paints no other background
    // there.
    QCOMPARE(shown.pixelColor(shown.width() - 1, 0), Silver);
    AboutBox->close();
}

void TestAboutBox::pictureIsUnscaledInTheTopLeftCorner() {
    // Image1 sits at 425,26 inside the box and is 33 by 33. That is one pixel larger each way than
    // the 32-by-32 picture, leaving a column and a row without picture at its right and bottom.
    QCOMPARE(AboutBox->Image1->geometry(), QRect(QPoint(424, 25) + BorderOffset, QSize(33, 33)));
    const QPixmap picture(QStringLiteral(":/antenna.xpm"));
    QCOMPARE(picture.size(), QSize(32, 32));

    // The expected image is silver, with the picture drawn unscaled at 0,0. An exact match shows
    // the picture is neither stretched nor moved.
    QImage expected(AboutBox->Image1->size(), QImage::Format_RGB32);
    expected.fill(Silver);
    QPainter(&expected).drawPixmap(0, 0, picture);
    QVERIFY(ShowBox());
    QCOMPARE(Pixels(AboutBox->Image1->geometry()), expected);
    AboutBox->close();
}

void TestAboutBox::memoSettings() {
    QPlainTextEdit* memo = AboutBox->Memo1;
    // The same rectangle that windowSettings sizes the box from.
    QCOMPARE(memo->geometry(), QRect(QPoint(0, 83) + BorderOffset, QSize(461, 214)));
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->frameShape(), QFrame::NoFrame);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // With both scroll bars off, memoTextFitsItsBox must show that all the text fits.
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->font().pixelSize(), 16);
    QVERIFY(memo->font().bold());
    const QFontMetrics metrics(memo->font());
    for (QChar character : NoteLines.join(QString()))
        QVERIFY2(metrics.inFont(character), qPrintable(QString(character)));

    // Lime text on black.
    QVERIFY(ShowBox());
    const QImage shown = Pixels(memo->geometry());
    // The bottom-right pixel lies below the text and shows the black background.
    QCOMPARE(shown.pixelColor(shown.width() - 1, shown.height() - 1), QColor(Qt::black));
    QVERIFY(HasPixelOf(shown, Lime));
    AboutBox->close();
}

void TestAboutBox::memoLines_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("line");
    // One row per line, numbered from 1, so a failure names the line that differs.
    for (int index = 0; index < NoteLines.size(); ++index)
        QTest::addRow("line %d", index + 1) << index << NoteLines[index];
}

void TestAboutBox::memoLines() {
    QFETCH(int, index);
    QFETCH(QString, line);
    const QStringList lines = AboutBox->Memo1->toPlainText().split(QLatin1Char('\n'));
    // Every row checks the line count, so a missing or extra line fails every row.
    QCOMPARE(lines.size(), NoteLines.size());
    QCOMPARE(lines[index], line);
}

void TestAboutBox::memoTextFitsItsBox() {
    QVERIFY(ShowBox());
    QPlainTextEdit* memo = AboutBox->Memo1;
    // Without scroll bars, text below the memo's edge could never be read.
    QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
    QTextCursor end = memo->textCursor();
    end.movePosition(QTextCursor::End);
    // The end of the text must lie above the viewport's bottom edge; cursorRect is in viewport
    // coordinates.
    QVERIFY(memo->cursorRect(end).bottom() < memo->viewport()->height());
    AboutBox->close();
}

// main() runs this class in the tool's application object through RunWindowTest.
TARNU_WINDOW_TEST_MAIN(TestAboutBox)

#include "tst_AboutBox.moc"
