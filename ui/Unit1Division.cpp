// The main window's divide command: its checks, the division with its stop
// and progress, and the report.

#include "Unit1.h"

#include "BusyCursor.h"
#include "DivisionProgress.h"
#include "DivisionRefusal.h"
#include "DivisionReport.h"
#include "MainWindowParts.h"
#include "MessageBox.h"
#include "PieceNaming.h"
#include "TextBytes.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <cerrno>
#include <unistd.h>

namespace {

// The help line shows a running division's progress at most this often; the
// division lets events through more often than that.
constexpr qint64 ProgressIntervalMs = 250;

// Runs the action as it goes, however the scope is left, by an exception too.
template <typename Action> class AtScopeExit {
public:
    explicit AtScopeExit(Action action) : action_(std::move(action)) {}
    ~AtScopeExit() { action_(); }
    AtScopeExit(const AtScopeExit&) = delete;
    AtScopeExit& operator=(const AtScopeExit&) = delete;

private:
    Action action_;
};

} // namespace

void TForm1::BitBtn1Click() {
    if (dividing_) {
        StopDivision(); // it is the stop button while a division runs
        return;
    }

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
    tarnu::TDivisionRequest stoppable = request;
    stopRequested_ = 0;
    stoppable.StopRequested = &stopRequested_;
    stoppable.Progress = [this, told = request.Progress](const tarnu::TDivisionProgress& now) {
        if (told)
            told(now);
        DivisionGoesOn(now);
    };
    divisionClock_.start();
    progressShownAt_ = -1;
    tarnu::TDivisionResult result;
    try {
        // All of these end with the division, also when it throws.
        dividing_ = true;
        OfferStop(true);
        const AtScopeExit ended([this] {
            dividing_ = false;
            OfferStop(false);
        });
        // The window stays usable while it divides: the busy, not the wait, cursor.
        const TBusyCursor busy(Qt::BusyCursor);
        result = tarnu::DivideFile(stoppable);
        // What came in since the division last let events through is taken
        // while it still counts as running: a close request is kept instead
        // of being refused under the result box, and the box opens where the
        // window is now, not where it was before a move.
        QCoreApplication::processEvents();
    } catch (...) {
        // The error box comes first; a close asked for meanwhile follows it.
        if (closeRequested_) {
            closeRequested_ = false;
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
        throw;
    }
    Report(result);
    if (closeRequested_) {
        closeRequested_ = false;
        close();
    }
}

void TForm1::DivisionGoesOn(const tarnu::TDivisionProgress& progress) {
    const qint64 now = divisionClock_.elapsed();
    if (progressShownAt_ < 0 || now - progressShownAt_ >= ProgressIntervalMs) {
        progressShownAt_ = now;
        SetHelpLine(DivisionProgressText(progress, static_cast<double>(now) / 1000));
    }
    QCoreApplication::processEvents();
}

void TForm1::StopDivision() {
    if (dividing_)
        stopRequested_ = 1;
}

void TForm1::OfferStop(bool offered) {
    BitBtn1->setText(offered ? StopCaption : DivideCaption);
    N2->setText(offered ? StopItemCaption : DivideItemCaption);
    stopKey_->setEnabled(offered);
}

void TForm1::Report(const tarnu::TDivisionResult& result) {
    const TMessageBox box = DivisionReportBox(result);
    SetHelpLine(box.Text);
    ShowOwnBox(box);
}
