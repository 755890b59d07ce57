#include "Unit2.h"

#include "TextEncoding.h"
#include "Unit1.h"
#include "WindowFonts.h"

#include <QCloseEvent>
#include <QFile>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

TForm2* Form2 = nullptr;

namespace {

// The user state of a block that goes on with the line of the block before.
constexpr int ContinuesLine = 1;

// Turns each line end, CR LF, LF or a lone CR, into one line separator.
void MarkLineEnds(QString& text) {
    QChar* const chars = text.data();
    const qsizetype size = text.size();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < size; ++i) {
        QChar c = chars[i];
        if (c == u'\r') {
            if (i + 1 < size && chars[i + 1] == u'\n')
                ++i;
            c = QChar::LineSeparator;
        } else if (c == u'\n') {
            c = QChar::LineSeparator;
        }
        chars[kept++] = c;
    }
    text.truncate(kept);
}

// Fills the empty document with the text, whose lines end in line
// separators: whole lines gathered into blocks of at most BlockChars
// characters, each longer line cut into blocks of BlockChars characters, all
// but the first of which are marked as going on with the line.
void Fill(QTextDocument& document, const QString& text) {
    constexpr qsizetype BlockChars = TPreviewView::BlockChars;
    QTextCursor cursor(&document);
    cursor.beginEditBlock(); // one change for the layout to take in, not one per block
    qsizetype blockStart = 0;
    bool continuesLine = false; // the block being gathered goes on with a cut line
    const auto endBlock = [&](qsizetype end, qsizetype nextStart, bool nextContinuesLine) {
        cursor.insertText(text.sliced(blockStart, end - blockStart));
        if (continuesLine)
            cursor.block().setUserState(ContinuesLine);
        cursor.insertBlock();
        blockStart = nextStart;
        continuesLine = nextContinuesLine;
    };
    const qsizetype size = text.size();
    for (qsizetype lineStart = 0; lineStart <= size;) {
        qsizetype lineEnd = text.indexOf(QChar::LineSeparator, lineStart);
        if (lineEnd < 0)
            lineEnd = size;
        if (lineEnd - blockStart > BlockChars && lineStart > blockStart)
            endBlock(lineStart - 1, lineStart, false); // the line's separator becomes the break
        while (lineEnd - blockStart > BlockChars) {
            qsizetype cut = blockStart + BlockChars;
            if (text[cut - 1].isHighSurrogate())
                --cut; // the two halves of a character stay together
            endBlock(cut, cut, true);
        }
        lineStart = lineEnd + 1;
    }
    cursor.insertText(text.sliced(blockStart));
    if (continuesLine)
        cursor.block().setUserState(ContinuesLine);
    cursor.endEditBlock();
}

// Why a file could not be opened, from the error number.
QString OpenFailure(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    default:
        return QStringLiteral("系统错误（%1）").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

[[noreturn]] void ThrowCannotOpen(const QByteArray& path, const QString& reason) {
    throw std::runtime_error(
        QStringLiteral("无法打开文件“%1”：%2").arg(PathText(path), reason).toStdString());
}

// The whole content of the regular file named by the bytes; throws with a
// message for the user when there is no such file or it cannot be read.
QByteArray ReadWholeFile(const QByteArray& path) {
    if (path.contains('\0'))
        ThrowCannotOpen(path, QStringLiteral("文件名无效"));
    // Looked at before opening: opening a FIFO would wait for a writer.
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        ThrowCannotOpen(path, OpenFailure(errno));
    if (S_ISDIR(status.st_mode))
        ThrowCannotOpen(path, QStringLiteral("这是文件夹，不是文件"));
    if (!S_ISREG(status.st_mode))
        ThrowCannotOpen(path, QStringLiteral("这不是普通文件"));
    QFile file;
    if (!OpenForReading(file, path))
        ThrowCannotOpen(path, OpenFailure(errno));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("无法读取文件“%1”：读取出错").arg(PathText(path)).toStdString());
    return bytes;
}

} // namespace

TPreviewView::TPreviewView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Read-only alone lets only the mouse select; the caret moves by keys too.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    // Lines break at the width, at a word boundary where the line has one.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAcceptDrops(false); // only the main window takes drops
}

void TPreviewView::SetText(QString text) {
    MarkLineEnds(text);
    // Filled before the view sees it, the document sends no signal per block.
    auto next = std::make_unique<QTextDocument>();
    next->setUndoRedoEnabled(false);
    next->setDefaultFont(font());
    next->setDefaultTextOption(document()->defaultTextOption());
    auto* layout = new QPlainTextDocumentLayout(next.get());
    layout->setPaintDevice(viewport());
    next->setDocumentLayout(layout);
    Fill(*next, text);

    QTextDocument* previous = document();
    const bool previousIsOurs = previous->parent() == this; // else setDocument deletes it
    next->setParent(this);
    setDocument(next.release());
    if (previousIsOurs)
        delete previous;
}

QMimeData* TPreviewView::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(TextBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

QString TPreviewView::TextBetween(int from, int to) const {
    QString text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from && block.userState() != ContinuesLine)
            text += u'\n';
        const int start = qMax(from - block.position(), 0);
        const int end = qMin(to - block.position(), block.length() - 1);
        text += QStringView(block.text()).sliced(start, end - start);
    }
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

TForm2::TForm2(QWidget* owner) : QWidget(owner) {
    setAttribute(Qt::WA_QuitOnClose, false); // closing it only hides it
    // An ordinary window: the main window, which stays on top, stays in front of it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("预览"));
    setFont(WindowFont());
    resize(688, 453);

    RichEdit1 = new TPreviewView(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RichEdit1);
}

void TForm2::LoadFile(const QByteArray& path) {
    QString text;
    {
        const QByteArray bytes = ReadWholeFile(path);
        const qsizetype sampleSize = qMin(bytes.size(), EncodingSampleSize);
        text = DecodeText(bytes, DetectEncoding(QByteArrayView(bytes).first(sampleSize)));
    } // the bytes go before the document is built
    RichEdit1->SetText(std::move(text));
}

void TForm2::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept(); // hides the window, which lives on with its text and caption
}

void TForm2::FormClose() {
    Form1->BitBtn4->setText(QStringLiteral("预览&V"));
}
