// A shelf of books in the main window: several files dropped or chosen at
// once, divided one after another into the target's folder, each into pieces
// named after its own file, and reported in one box.

#include "ui/main/Unit1.h"

#include "ui/main/PieceNaming.h"
#include "ui/qt/WindowCaption.h"
#include "ui/text/DivisionReport.h"
#include "ui/text/TextBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <cerrno>
#include <unistd.h>

namespace {

// The source field's text for a shelf: each path in double quotes, as a file
// dialog lists several names.
QString ShelfText(const QByteArrayList& paths) {
    QStringList quoted;
    for (const QByteArray& path : paths)
        quoted << QLatin1Char('"') + PathText(path) + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
}

// What a book of the shelf is divided by, as the window said it when the
// shelf began.
struct TBookOrder {
    QByteArray Book;
    TPieceTarget Target;
    TDivisionChoice Choice;
    TDivisionOptions Options;
};

// Divides one book on the worker: its encoding told from its first bytes, as
// for a single source, the rule and the options as the shelf began.
tarnu::TDivisionResult DivideBook(const TBookOrder& order,
                                  const std::function<void(tarnu::TDivisionRequest&)>& hook) {
    const std::string path = order.Book.toStdString();
    const int fd = order.Book.contains('\0') ? -1 : tarnu::OpenRegularFile(path);
    if (fd < 0) {
        tarnu::TDivisionResult unreadable;
        unreadable.Status = tarnu::TDivisionStatus::SourceUnreadable;
        unreadable.ErrorCode = order.Book.contains('\0') ? ENOENT : errno;
        return unreadable;
    }
    // The book is read as it was opened to tell its encoding, once.
    const tarnu::TDescriptor opened(fd);
    const tarnu::TEncodingDetection detection = SourceDetection(fd, order.Options.SourceEncoding);
    if (detection.Refused()) {
        // A UTF-32 book is not read: its bytes are no text of the five.
        tarnu::TDivisionResult refused;
        refused.Status = tarnu::TDivisionStatus::SourceUnreadable;
        refused.ErrorCode = EILSEQ;
        return refused;
    }
    tarnu::TDivisionRequest request{.SourcePath = path,
                                    .OpenSource = {.Descriptor = fd},
                                    .TargetBase = order.Target.Base.toStdString(),
                                    .Rule = PieceRule(order.Choice, detection.Encoding),
                                    .Naming = order.Target.Naming,
                                    .SourceByteOrderMarkBytes = detection.ByteOrderMarkBytes};
    ApplyDivisionOptions(order.Options, request);
    hook(request);
    return tarnu::DivideFile(request);
}

} // namespace

void TForm1::TakeShelf(const QByteArrayList& paths) {
    if (paths.size() == 1) {
        TakeFile(paths.constFirst());
        return;
    }
    shelf_ = paths;
    shelfText_ = ShelfText(paths);
    Edit2->setText(shelfText_);
    const QByteArray& first = paths.constFirst();
    const qsizetype slash = first.lastIndexOf('/');
    Edit3->setText(PathText(slash < 0 ? QByteArray() : first.left(slash == 0 ? 1 : slash)));
    SetCaption(this, shelfText_);
}

QByteArray TForm1::ShelfFolder() const {
    // The target names a folder, or a name in one; empty: the working folder.
    const QString target = Edit3->text();
    if (!target.isEmpty() && QFileInfo(target).isDir())
        return PathBytes(QDir::cleanPath(QDir::current().absoluteFilePath(target)));
    return PathBytes(PieceFolder(PathBytes(target)));
}

void TForm1::DivideShelf(const QByteArrayList& books, const QByteArray& folder) {
    if (dividing_ || books.isEmpty())
        return;
    shelfRun_ = TShelfRun{.Books = books,
                          .Folder = folder,
                          .Choice = DivisionChoice(),
                          .Options = options_,
                          .NumberBeforeExtension = N10->isChecked()};
    DivideNextBook();
}

void TForm1::DivideNextBook() {
    const qsizetype index = shelfRun_->Done.size();
    const QByteArray& book = shelfRun_->Books.at(index);
    // Pieces named after the book's own file, in the shelf's folder.
    const QByteArray name = book.mid(book.lastIndexOf('/') + 1);
    const QByteArray base =
        shelfRun_->Folder.endsWith('/') ? shelfRun_->Folder + name : shelfRun_->Folder + '/' + name;
    const TBookOrder order{.Book = book,
                           .Target = PieceTarget(base, shelfRun_->NumberBeforeExtension),
                           .Choice = shelfRun_->Choice,
                           .Options = shelfRun_->Options};
    SetHelpLine(ShelfBookPrefix(index + 1, shelfRun_->Books.size()) +
                QStringLiteral("正在分割“%1”").arg(PathText(book)));
    RunDivision(
        [order](const TDivisionHooks& hooks) {
            return DivideBook(order, [&hooks](tarnu::TDivisionRequest& request) {
                request.StopRequested = hooks.Stop;
                request.Progress = hooks.Progress;
                request.PieceClosed = hooks.PieceClosed;
            });
        },
        order.Target.Naming.Suffix);
}

void TForm1::BookEnded(const tarnu::TDivisionResult& result, std::int64_t markedPieces,
                       const QString& failure) {
    TShelfRun& run = *shelfRun_;
    run.Done.append({.Name = PathText(run.Books.at(run.Done.size())),
                     .Result = result,
                     .MarkedPieces = markedPieces,
                     .Divided = true,
                     .Failure = failure});
    if (stopQuestionOpen_) {
        shelfWaits_ = true; // the answer decides whether the next book begins
        return;
    }
    if (!run.StopAll && run.Done.size() < run.Books.size()) {
        DivideNextBook();
        return;
    }
    while (run.Done.size() < run.Books.size())
        run.Done.append({.Name = PathText(run.Books.at(run.Done.size()))});
    const QList<TShelfBook> books = run.Done;
    const QString folder = PathText(run.Folder);
    shelfRun_.reset();
    dividing_ = false;
    OfferStop(false);
    busyCursor_.reset();
    targetFolder_ = folder;
    const TMessageBox box = ShelfReportBox(books, folder);
    SetHelpLine(HelpLineText(box));
    ShowOwnBox(box);
    if (closeRequested_) {
        closeRequested_ = false;
        close();
    }
    emit ShelfFinished(books);
}

void TForm1::AskHowToStopTheShelf() {
    if (stopQuestionOpen_)
        return;
    const qsizetype asked = shelfRun_->Done.size();
    stopQuestionOpen_ = true;
    const TMessageAnswer answer =
        ShowOwnBox({.Text = QStringLiteral("正在分割第%1/%2本书。只停止这本书，还是停止全部？")
                                .arg(asked + 1)
                                .arg(shelfRun_->Books.size()),
                    .Caption = QStringLiteral("停止分割"),
                    .Buttons = TMessageButtons::YesNoCancel,
                    .Icon = TMessageIcon::Question,
                    .YesText = QStringLiteral("只停这本"),
                    .NoText = QStringLiteral("全部停止")});
    stopQuestionOpen_ = false;
    if (answer == TMessageAnswer::No)
        shelfRun_->StopAll = true;
    // The book asked about may have ended while the question was open: then
    // there is nothing of it to stop.
    if (answer == TMessageAnswer::No ||
        (answer == TMessageAnswer::Yes && shelfRun_->Done.size() == asked && !shelfWaits_))
        division_.AskToStop();
    if (shelfWaits_) {
        shelfWaits_ = false;
        // The book's end was held for the answer: it goes on now.
        TShelfBook last = shelfRun_->Done.takeLast();
        BookEnded(last.Result, last.MarkedPieces, last.Failure);
    }
}
