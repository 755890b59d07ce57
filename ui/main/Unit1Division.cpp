// The main window's divide command: its checks, the division with its stop
// and progress, and the report.

#include "ui/main/Unit1.h"

#include "ui/main/MainWindowParts.h"
#include "ui/main/PieceNaming.h"
#include "ui/qt/BusyCursor.h"
#include "ui/qt/MessageBox.h"
#include "ui/text/DivisionProgress.h"
#include "ui/text/DivisionRefusal.h"
#include "ui/text/DivisionReport.h"
#include "ui/text/TextBytes.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>

#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace {

// The help line shows a running division's progress at most this often.
constexpr auto ProgressInterval = std::chrono::milliseconds(250);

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

    const QByteArray sourcePath = PathBytes(Edit2->text());
    const std::optional<tarnu::TSourceEncoding> encoding = CheckSource(sourcePath);
    if (!encoding)
        return;
    const TDivisionChoice choice = DivisionChoice();
    const tarnu::TPieceRule rule = PieceRule(choice, *encoding);
    if (!CheckChoice(choice, rule))
        return;
    if (ShowOwnBox({.Text = QStringLiteral("请再仔细检查一下！"),
                    .Caption = QStringLiteral("注意一定的保证无误！"),
                    .Buttons = TMessageButtons::OkCancel}) != TMessageAnswer::Ok)
        return;

    const TPieceTarget target = PieceTarget(PathBytes(Edit3->text()), N10->isChecked());
    DivideAndReport({.SourcePath = sourcePath.toStdString(),
                     .TargetBase = target.Base.toStdString(),
                     .Marker = rule.Marker,
                     .Way = rule.Way,
                     .Pattern = rule.Pattern,
                     .Encoding = rule.Encoding,
                     .Naming = target.Naming});
}

bool TForm1::CheckChoice(const TDivisionChoice& choice, const tarnu::TPieceRule& rule) {
    std::optional<TMessageBox> refusal;
    switch (choice.Way) {
    case tarnu::TPieceWay::Marker:
        if (const tarnu::TMarkerFault fault = tarnu::MarkerFault(rule.Marker);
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

std::optional<tarnu::TSourceEncoding> TForm1::CheckSource(const QByteArray& sourcePath) {
    // Opened as the division opens it, so that what the division would
    // refuse is said before anything is asked or written. A name cut at a
    // NUL would name another file.
    const bool cutAtNul = sourcePath.contains('\0');
    const int fd = cutAtNul ? -1 : tarnu::OpenRegularFile(sourcePath.toStdString());
    const int reason = cutAtNul ? ENOENT : errno;
    if (fd < 0) {
        ShowOwnBox(SourceRefusalBox(sourcePath, reason));
        return std::nullopt;
    }
    const tarnu::TSourceEncoding encoding = tarnu::DetectFileEncoding(fd);
    ::close(fd);
    return encoding;
}

TMessageAnswer TForm1::ShowOwnBox(TMessageBox box) {
    box.Owner = this;
    return ShowMessageBox(box);
}

void TForm1::DivideAndReport(const tarnu::TDivisionRequest& request) {
    if (dividing_)
        return;
    dividing_ = true;
    OfferStop(true);
    // The window stays usable while it divides: the busy, not the wait, cursor.
    busyCursor_ = std::make_unique<TBusyCursor>(Qt::BusyCursor);
    divisionClock_.start();
    division_.Start([this, request](const TJob& job) {
        tarnu::TDivisionRequest stoppable = request;
        stoppable.StopRequested = &job.StopFlag();
        // The first report goes at once, later ones a quarter second apart:
        // a division of many small pieces posts no flood of them.
        std::chrono::steady_clock::time_point postedAt{};
        bool posted = false;
        stoppable.Progress = [&](const tarnu::TDivisionProgress& now) {
            if (request.Progress)
                request.Progress(now);
            const auto time = std::chrono::steady_clock::now();
            if (posted && time - postedAt < ProgressInterval)
                return;
            posted = true;
            postedAt = time;
            job.Post([this, now] { DivisionGoesOn(now); });
        };
        tarnu::TDivisionResult result;
        std::exception_ptr failure;
        try {
            result = tarnu::DivideFile(stoppable);
        } catch (...) {
            failure = std::current_exception(); // the GUI thread throws it again
        }
        job.PostEnd([this, result, failure] { DivisionEnded(result, failure); });
    });
}

void TForm1::DivisionEnded(const tarnu::TDivisionResult& result,
                           const std::exception_ptr& failure) {
    dividing_ = false;
    OfferStop(false);
    busyCursor_.reset();
    if (failure) {
        // The error box comes first; a close asked for meanwhile follows it.
        if (closeRequested_) {
            closeRequested_ = false;
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
        std::rethrow_exception(failure);
    }
    Report(result);
    if (closeRequested_) {
        closeRequested_ = false;
        close();
    }
    emit DivisionFinished(result);
}

void TForm1::DivisionGoesOn(const tarnu::TDivisionProgress& progress) {
    const double seconds = static_cast<double>(divisionClock_.elapsed()) / 1000;
    SetHelpLine(DivisionProgressText(progress, seconds));
}

void TForm1::StopDivision() {
    if (dividing_)
        division_.AskToStop();
}

void TForm1::OfferStop(bool offered) {
    BitBtn1->setText(offered ? StopCaption : DivideCaption);
    N2->setText(offered ? StopItemCaption : DivideItemCaption);
    stopKey_->setEnabled(offered);
    // What would change the division's inputs, or open a dialog meanwhile.
    for (QPushButton* button : {BitBtn2, BitBtn5, BitBtn4})
        button->setEnabled(!offered);
    for (QAction* item : {N1, N5, N3, N7, N8, N9, N10})
        item->setEnabled(!offered);
    for (QLineEdit* field : {Edit1, Edit2, Edit3})
        field->setReadOnly(offered);
}

void TForm1::Report(const tarnu::TDivisionResult& result) {
    const TMessageBox box = DivisionReportBox(result);
    SetHelpLine(box.Text);
    ShowOwnBox(box);
}
