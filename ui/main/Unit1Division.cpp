// The main window's divide command: its checks, the division with its stop
// and progress, and the report.

#include "ui/main/Unit1.h"

#include "ui/main/MainWindowParts.h"
#include "ui/qt/BusyCursor.h"
#include "ui/qt/MessageBox.h"
#include "ui/text/DivisionProgress.h"
#include "ui/text/DivisionRefusal.h"
#include "ui/text/DivisionReport.h"
#include "ui/text/EncodingText.h"
#include "ui/text/TextBytes.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>

#include <cerrno>
#include <chrono>
#include <memory>
#include <utility>

namespace {

// The help line shows a running division's progress at most this often.
constexpr auto ProgressInterval = std::chrono::milliseconds(250);

// The help line while a close waits for the division's end.
const QString CloseWaitsText = QStringLiteral("分割结束后将关闭窗口");

// Whether the piece took the "@" name: its numbered name was taken.
bool IsMarkedName(const std::string& name, const std::string& suffix) {
    return name.size() > suffix.size() && name.ends_with(suffix) &&
           name[name.size() - suffix.size() - 1] == '@';
}

// The question before a division starts.
TMessageBox ConfirmationBox() {
    return {.Text = QStringLiteral("请再仔细检查一下！"),
            .Caption = QStringLiteral("注意一定的保证无误！"),
            .Buttons = TMessageButtons::OkCancel};
}

} // namespace

void TForm1::BitBtn1Click() {
    if (dividing_) {
        StopDivision(); // it is the stop button while a division runs
        return;
    }
    // Its checks and boxes ask once at a time: the command that comes again
    // from under one of its boxes is refused, so that no second division
    // is asked for, confirmed and started meanwhile.
    if (askingToDivide_)
        return;
    askingToDivide_ = true;
    const auto asked = qScopeGuard([this] { askingToDivide_ = false; });

    if (!shelf_.isEmpty()) {
        // A shelf is checked as its books are divided: one that cannot be
        // read is told in the shelf's result box, among the others.
        const TDivisionChoice choice = DivisionChoice();
        if (!CheckChoice(choice, PieceRule(choice, tarnu::TSourceEncoding::Utf8)))
            return;
        if (ShowOwnBox(ConfirmationBox()) == TMessageAnswer::Ok)
            DivideShelf(shelf_, ShelfFolder());
        return;
    }

    const QByteArray sourcePath = PathBytes(Edit2->text());
    tarnu::TDescriptor source; // the division reads the source as the checks opened it
    const std::optional<tarnu::TEncodingDetection> detection = CheckSource(sourcePath, source);
    if (!detection)
        return;
    const TDivisionChoice choice = DivisionChoice();
    const tarnu::TPieceRule rule = PieceRule(choice, detection->Encoding);
    if (!CheckChoice(choice, rule))
        return;
    if (ShowOwnBox(ConfirmationBox()) != TMessageAnswer::Ok)
        return;

    tarnu::TDivisionRequest request{.SourcePath = sourcePath.toStdString(),
                                    .TargetBase = {},
                                    .Rule = rule,
                                    // Every piece begins with the source's mark.
                                    .SourceByteOrderMarkBytes = detection->ByteOrderMarkBytes};
    ApplyPieceNames(PieceNames(), request);
    DivideAndReport(request, std::move(source));
}

bool TForm1::CheckChoice(const TDivisionChoice& choice, const tarnu::TPieceRule& rule) {
    std::optional<TMessageBox> refusal;
    switch (choice.Way) {
    case tarnu::TPieceWay::Marker:
        // In UTF-16 a marker's NUL bytes are halves of its code units.
        if (const tarnu::TMarkerFault fault = tarnu::MarkerFault(rule.Marker, rule.Encoding);
            fault != tarnu::TMarkerFault::None)
            refusal = MarkerRefusalBox(fault, rule.Marker.size());
        break;
    case tarnu::TPieceWay::Chapters:
        break;
    case tarnu::TPieceWay::Pattern:
        refusal = PatternRefusalBox(choice.Text);
        break;
    }
    if (refusal)
        ShowOwnBox(*refusal);
    return !refusal;
}

std::optional<tarnu::TEncodingDetection> TForm1::CheckSource(const QByteArray& sourcePath,
                                                             tarnu::TDescriptor& opened) {
    // Opened once, as the command line opens it: what cannot be divided is
    // said before anything is asked or written, and the division reads the
    // file that was checked. A name cut at a NUL would name another file.
    const bool cutAtNul = sourcePath.contains('\0');
    const int fd = cutAtNul ? -1 : tarnu::OpenRegularFile(sourcePath.toStdString());
    const int reason = cutAtNul ? ENOENT : errno;
    if (fd < 0) {
        ShowOwnBox(SourceRefusalBox(sourcePath, reason));
        return std::nullopt;
    }
    opened = tarnu::TDescriptor(fd);
    const tarnu::TEncodingDetection detection = SourceDetection(fd, options_.SourceEncoding);
    if (detection.Refused()) {
        ShowOwnBox(Utf32RefusalBox(sourcePath));
        return std::nullopt;
    }
    return detection;
}

TMessageAnswer TForm1::ShowOwnBox(TMessageBox box) {
    box.Owner = this;
    return ShowMessageBox(box);
}

void TForm1::DivideAndReport(const tarnu::TDivisionRequest& request, tarnu::TDescriptor source) {
    if (dividing_)
        return;
    // Held by the job, which closes it once the division is done with it.
    auto opened = std::make_shared<tarnu::TDescriptor>(std::move(source));
    running_ =
        TRunningDivision{.Way = request.Rule.Way,
                         .GroupSize = request.GroupSize,
                         .MaxPieceBytes = request.MaxPieceBytes,
                         .Folder = PieceFolder(QByteArray::fromStdString(request.TargetBase)),
                         .Encoding = request.Rule.Encoding,
                         .OutputEncoding = OutputEncodingName(request.OutputEncoding)};
    RunDivision(
        [request, opened](const TDivisionHooks& hooks) {
            tarnu::TDivisionRequest hooked = request;
            hooked.StopRequested = hooks.Stop;
            if (opened->Get() >= 0)
                hooked.OpenSource = {.Descriptor = opened->Get()};
            hooked.Progress = [&](const tarnu::TDivisionProgress& now) {
                if (request.Progress)
                    request.Progress(now);
                hooks.Progress(now);
            };
            hooked.PieceClosed = [&](const std::string& name, std::uint64_t bytes) {
                if (request.PieceClosed)
                    request.PieceClosed(name, bytes);
                hooks.PieceClosed(name, bytes);
            };
            const tarnu::TDivisionResult result = tarnu::DivideFile(hooked);
            opened->Close();
            return result;
        },
        request.Naming.Suffix);
}

void TForm1::RunDivision(TDivisionWork work, std::string suffix) {
    if (!dividing_) {
        dividing_ = true;
        OfferStop(true);
        // The window stays usable while it divides: the busy, not the wait, cursor.
        busyCursor_ = std::make_unique<TBusyCursor>(Qt::BusyCursor);
        KeepMemory();
    }
    divisionClock_.start();
    division_.Start([this, work = std::move(work), suffix = std::move(suffix)](const TJob& job) {
        // The first report goes at once, later ones a quarter second apart:
        // a division of many small pieces posts no flood of them.
        std::chrono::steady_clock::time_point postedAt{};
        bool posted = false;
        std::int64_t marked = 0;
        const TDivisionHooks hooks{
            .Stop = &job.StopFlag(),
            .Progress =
                [&](const tarnu::TDivisionProgress& now) {
                    const auto time = std::chrono::steady_clock::now();
                    if (posted && time - postedAt < ProgressInterval)
                        return;
                    posted = true;
                    postedAt = time;
                    job.Post([this, now] { DivisionGoesOn(now); });
                },
            .PieceClosed = [&](const std::string& name,
                               std::uint64_t) { marked += IsMarkedName(name, suffix); },
        };
        tarnu::TDivisionResult result;
        std::exception_ptr failure;
        try {
            result = work(hooks);
        } catch (...) {
            failure = std::current_exception(); // the GUI thread throws it again
        }
        job.PostEnd([this, result, marked, failure] { DivisionEnded(result, marked, failure); });
    });
}

void TForm1::DivisionEnded(const tarnu::TDivisionResult& result, std::int64_t markedPieces,
                           const std::exception_ptr& failure) {
    if (shelfRun_) {
        QString why;
        if (failure) {
            // A book that throws is one book that failed; the shelf goes on.
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                why = QString::fromUtf8(error.what());
            } catch (...) {
                why = QStringLiteral("未知错误");
            }
        }
        BookEnded(result, markedPieces, why);
        return;
    }
    dividing_ = false;
    OfferStop(false);
    busyCursor_.reset();
    if (failure) {
        running_.reset();
        // The error box comes first; a close asked for meanwhile follows it.
        if (closeRequested_) {
            closeRequested_ = false;
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
        std::rethrow_exception(failure);
    }
    ReportDivision(result, markedPieces);
    if (closeRequested_) {
        closeRequested_ = false;
        close();
    }
    emit DivisionFinished(result);
}

void TForm1::DivisionGoesOn(const tarnu::TDivisionProgress& progress) {
    const double seconds = static_cast<double>(divisionClock_.elapsed()) / 1000;
    QString text = DivisionProgressText(progress, seconds);
    if (shelfRun_)
        text = ShelfBookPrefix(shelfRun_->Done.size() + 1, shelfRun_->Books.size()) + text;
    if (closeRequested_)
        text = CloseWaitsText + QStringLiteral("。") + text;
    SetHelpLine(text);
}

void TForm1::StopDivision() {
    if (!dividing_)
        return;
    if (shelfRun_ && shelfRun_->Done.size() + 1 < shelfRun_->Books.size()) {
        AskHowToStopTheShelf();
        return;
    }
    if (shelfRun_)
        shelfRun_->StopAll = true;
    division_.AskToStop();
}

void TForm1::OfferStop(bool offered) {
    BitBtn1->setText(offered ? StopCaption : DivideCaption);
    N2->setText(offered ? StopItemCaption : DivideItemCaption);
    stopKey_->setEnabled(offered);
    // What would change the division's inputs, or open a dialog meanwhile.
    for (QPushButton* button : {BitBtn2, BitBtn5, BitBtn4})
        button->setEnabled(!offered);
    for (QAction* item :
         {N1, N5, N3, N7, N8, N9, N10, N12, N13, N14, N15, N16->menuAction(), N17->menuAction()})
        item->setEnabled(!offered);
    for (QLineEdit* field : {Edit1, Edit2, Edit3})
        field->setReadOnly(offered);
}

void TForm1::Report(const tarnu::TDivisionResult& result, const TDivisionFacts& facts) {
    const TMessageBox box = DivisionReportBox(result, facts);
    SetHelpLine(HelpLineText(box));
    ShowOwnBox(box);
}

void TForm1::ReportDivision(const tarnu::TDivisionResult& result, std::int64_t markedPieces) {
    const TRunningDivision division = running_.value_or(TRunningDivision{});
    running_.reset();
    if (result.Status == tarnu::TDivisionStatus::Completed && !division.Folder.isEmpty())
        targetFolder_ = division.Folder;
    // One piece by chapters, as the way makes them, is a book without a
    // heading that begins one: the list of the pieces shows what the rule saw.
    const bool noHeading = division.Way == tarnu::TPieceWay::Chapters &&
                           result.Status == tarnu::TDivisionStatus::Completed &&
                           result.PieceCount == 1 && division.GroupSize == 1 &&
                           division.MaxPieceBytes == 0;
    const TMessageBox box = DivisionReportBox(result, {.Folder = division.Folder,
                                                       .MarkedPieces = markedPieces,
                                                       .NoHeadingFound = noHeading,
                                                       .Encoding = division.Encoding,
                                                       .OutputEncoding = division.OutputEncoding});
    SetHelpLine(HelpLineText(box));
    if (ShowOwnBox(box) == TMessageAnswer::Ok && noHeading && showCutList_) {
        if (!previewShown_)
            BitBtn4Click();
        if (previewShown_)
            showCutList_();
    }
}

QString TForm1::PieceFolder(const QByteArray& targetBase) {
    // A base of "/", or one that ends in "/", names pieces inside that folder.
    const qsizetype slash = targetBase.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : targetBase.left(slash + 1);
    return QDir::cleanPath(QDir::current().absoluteFilePath(PathText(folder)));
}
