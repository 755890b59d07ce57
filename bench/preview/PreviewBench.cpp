// tarnu-preview-bench: times the main window's preview command on large
// generated sources, from the command to the shown and painted preview, then
// Ctrl+End, closing the preview and quitting, and the peak memory it takes.
// Each source is opened in a fresh child process of this program, so that
// each peak is that source's own.

#include "bench/SourceGenerator.h"

#include "app/Application.h"
#include "app/Startup.h"
#include "ui/main/Unit1.h"
#include "ui/preview/Unit2.h"
#include "ui/text/TextBytes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWindow>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using tarnu::bench::GenerateHeadingNovelSource;
using tarnu::bench::GenerateLongLineSource;
using tarnu::bench::GenerateNovelSource;
using tarnu::bench::TLongLineText;

constexpr int ExitGoalsMet = 0;
constexpr int ExitGoalMissed = 1;
constexpr int ExitFailed = 2;

constexpr const char* Usage = R"(Usage: tarnu-preview-bench

Generates four sources in a fresh temporary folder: GBK novels of 1 GiB and
of 35 MiB with lines of 20 to 200 bytes, and two of 35 MiB in 4 MiB lines,
of letters (no point to break a line at) and of Chinese characters only. For
each it starts itself anew with --open FILE, which creates the windows as the
tool does at start-up, puts the file in the source field and times the
preview command until the preview window is shown and its text painted; then
Ctrl+End until painted, the preview command that closes the window, and the
destruction of the windows and the application. It checks that the first and
the last screen show the file's decoded start and end, and times paging
down and turning the wheel up in between. Prints each source's
figures, its process's peak resident memory above its start, and the goals.
In between it also times a find across the whole file: a word that is not
in it, typed into the find bar, until the bar says it was not found.

The preview shows the chapter marks from the start. Also timed: each
keystroke of a marker typed into the main window's field, until the marks
are painted, and the list of the pieces by chapter headings (Ctrl+L) until
it is full, against `tarnu-divide --dry-run --chapters` on the same source.
A fifth source, a GB18030 novel of 1 GiB with real headings, gives the list
its length.

The windows use the offscreen platform unless QT_QPA_PLATFORM says otherwise.

Exit status: 0 when every goal is met; 1 when one is missed; 2 when the
benchmark could not run.
)";

constexpr qint64 MiB = qint64{1} << 20;
constexpr qint64 LongLineBytes = 4 * MiB;
constexpr int ScrollSteps = 20;
constexpr int ChildTimeoutSeconds = 300; // a view that freezes is cut off and reported

// The goals every source shares.
constexpr double GoalToEndSeconds = 0.3;
constexpr double GoalCloseSeconds = 0.2;
constexpr double GoalQuitSeconds = 0.2;
constexpr double GoalFindSeconds = 1.0;
constexpr double GoalKeystrokeSeconds = 0.020;
constexpr double GoalListRatio = 2.0; // the list's time over the command line's dry run

// What is typed into the marker field, a keystroke at a time.
const QStringList TypedMarker = {QStringLiteral("第"),     QStringLiteral("第一"),
                                 QStringLiteral("第一百"), QStringLiteral("第一百章"),
                                 QStringLiteral("第一百"), QStringLiteral("第一"),
                                 QStringLiteral("第")};

struct TCase {
    const char* Description;
    qint64 (*Write)(const QString& path);
    double GoalOpenSeconds;
    double GoalGrowthMB; // peak resident memory above the start; 0: no goal
    bool GoalListRatio;  // the list's time is held to the dry run's: a 1 GiB source, where
                         // the scan and not the panel's first showing takes the time
};

qint64 Novel(const QString& path, qint64 bytes) {
    return static_cast<qint64>(GenerateNovelSource(path.toStdString(), bytes).Bytes);
}

qint64 LongLines(const QString& path, TLongLineText text) {
    return static_cast<qint64>(
        GenerateLongLineSource(path.toStdString(), 35 * MiB, LongLineBytes, text).Bytes);
}

qint64 HeadingNovel(const QString& path, qint64 bytes) {
    return static_cast<qint64>(GenerateHeadingNovelSource(path.toStdString(), bytes).Bytes);
}

const std::array<TCase, 5> Cases = {{
    {"GB18030 novel 1 GiB, lines of 40-3000 B",
     [](const QString& path) { return Novel(path, 1024 * MiB); }, 0.5, 100, true},
    {"GB18030 novel 35 MiB, lines of 40-3000 B",
     [](const QString& path) { return Novel(path, 35 * MiB); }, 0.3, 100, false},
    {"4 MiB lines of letters",
     [](const QString& path) { return LongLines(path, TLongLineText::Letters); }, 0.5, 0, false},
    {"4 MiB lines of Chinese, no spaces",
     [](const QString& path) { return LongLines(path, TLongLineText::DoubleByteChars); }, 0.5, 0,
     false},
    {"GB18030 novel 1 GiB, real headings",
     [](const QString& path) { return HeadingNovel(path, 1024 * MiB); }, 0.5, 100, true},
}};

// What one child measured.
struct TOpening {
    double OpenSeconds = 0;
    double PeakMB = 0;
    double StartMB = 0;              // resident before the command
    double SlowestScrollSeconds = 0; // of Page Down and wheel turns up, each painted
    double ToEndSeconds = 0;
    double CloseSeconds = 0;
    double QuitSeconds = 0;
    double FindSeconds = 0;             // a word not in the file, over all of it
    double SlowestKeystrokeSeconds = 0; // of the marker typed, each painted with its marks
    double ListSeconds = 0;             // the list of the pieces by chapter headings, full
    int ListedPieces = 0;
    double DryRunSeconds = 0; // tarnu-divide --dry-run --chapters, measured by the parent
};

double MegaBytes(double bytes) {
    return bytes / 1e6;
}

double PeakResidentMB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return MegaBytes(static_cast<double>(usage.ru_maxrss) * 1024);
}

double ResidentMB() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return MegaBytes(static_cast<double>(resident) * static_cast<double>(::getpagesize()));
}

// Lets events run until the window system shows the window.
bool WaitUntilExposed(QWidget* window) {
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!window->windowHandle() || !window->windowHandle()->isExposed()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Paints what the view shows now.
void PaintView() {
    Form2->RichEdit1->viewport()->grab();
    QCoreApplication::processEvents();
}

double Seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The file's text at its start and at its end, as the window decodes it,
// every line end as LF; the end from a line start, so no character is cut.
struct TEnds {
    QString Start;
    QString End;
};

// Lines end at LF or CR LF; a lone CR is a character of its line.
QString WithLfLineEnds(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::optional<TEnds> ReadEnds(const QByteArray& path) {
    // The bench names its own sources, in ASCII.
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    constexpr qint64 Look = 8 * MiB; // more than a screen shows of a 4 MiB line's end
    const QByteArray head = file.read(qMax(Look, EncodingSampleSize));
    const TSourceEncoding encoding =
        DetectEncoding(QByteArrayView(head).first(qMin(head.size(), EncodingSampleSize)));
    if (!file.seek(qMax<qint64>(file.size() - Look, 0)))
        return std::nullopt;
    QByteArray tail = file.read(Look);
    if (file.size() > Look)
        tail.remove(0, tail.indexOf('\n') + 1);
    return TEnds{WithLfLineEnds(DecodeText(head, encoding)),
                 WithLfLineEnds(DecodeText(tail, encoding))};
}

// Finds a word that is in no source, over the whole file, as a user does:
// Ctrl+F, the word, Enter; false when the bar does not say it is not there.
bool FindAWordNotThere(double& seconds) {
    const QString word = QStringLiteral("查无此词");
    QKeyEvent find(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::sendEvent(Form2->RichEdit1, &find);
    QCoreApplication::processEvents();
    Form2->FindBar1->Edit1->setText(word);
    QElapsedTimer timer;
    timer.start();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(Form2->FindBar1->Edit1, &enter);
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    while (Form2->FindBar1->IsSearching() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    seconds = Seconds(timer);
    if (Form2->FindBar1->Label2->text() != QStringLiteral("找不到“%1”").arg(word)) {
        std::fprintf(stderr, "tarnu-preview-bench: the find ended with \"%s\"\n",
                     qPrintable(Form2->FindBar1->Label2->text()));
        return false;
    }
    Form2->FindBar1->Close();
    return true;
}

// Types the marker into the main window's field a keystroke at a time, each
// with the painting it brings about; the slowest keystroke's time.
double TypeAMarker() {
    double slowest = 0;
    for (const QString& text : TypedMarker) {
        QElapsedTimer timer;
        timer.start();
        Form1->Edit1->setText(text);
        PaintView();
        slowest = qMax(slowest, Seconds(timer));
    }
    return slowest;
}

// Lists the pieces by chapter headings as Ctrl+L does, until the list is full.
bool ListThePieces(TOpening& opening) {
    Form2->SetDivisionChoice({.Way = tarnu::TPieceWay::Chapters, .Text = {}});
    QElapsedTimer timer;
    timer.start();
    QKeyEvent list(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
    QCoreApplication::sendEvent(Form2->RichEdit1, &list);
    const QDeadlineTimer deadline(std::chrono::seconds(120));
    while (Form2->Panel1->IsListing() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    opening.ListSeconds = Seconds(timer);
    opening.ListedPieces = Form2->Panel1->EntryCount();
    if (Form2->Panel1->IsListing() || !Form2->Panel1->isVisible() || opening.ListedPieces < 1) {
        std::fputs("tarnu-preview-bench: the list of the pieces did not fill\n", stderr);
        return false;
    }
    return true;
}

// The child: opens the file in the preview as a user would and prints what
// it measured on one line.
int OpenInPreview(int argc, char** argv, const QByteArray& path) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::optional<TApplication> application(std::in_place, argc, argv);
    CreateWindows();
    if (!WaitUntilExposed(Form1)) {
        std::fputs("tarnu-preview-bench: the main window was never shown\n", stderr);
        return ExitFailed;
    }
    Form1->Edit2->setText(PathText(path));
    Form2->SetDivisionChoice({.Way = tarnu::TPieceWay::Chapters, .Text = {}}); // the marks shown

    TOpening opening;
    opening.StartMB = ResidentMB();
    QElapsedTimer timer;
    timer.start();
    try {
        Form1->BitBtn4Click();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarnu-preview-bench: the preview failed: %s\n", error.what());
        return ExitFailed;
    }
    if (!WaitUntilExposed(Form2)) {
        std::fputs("tarnu-preview-bench: the preview window was never shown\n", stderr);
        return ExitFailed;
    }
    PaintView();
    opening.OpenSeconds = Seconds(timer);
    const QString firstScreen = Form2->RichEdit1->ShownText();

    for (int i = 0; i < 2 * ScrollSteps; ++i) {
        timer.restart();
        if (i < ScrollSteps) {
            QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QCoreApplication::sendEvent(Form2->RichEdit1, &pageDown);
        } else {
            QWidget* viewport = Form2->RichEdit1->viewport();
            QWheelEvent up(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                           QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &up);
        }
        PaintView();
        opening.SlowestScrollSeconds = qMax(opening.SlowestScrollSeconds, Seconds(timer));
    }

    if (!FindAWordNotThere(opening.FindSeconds))
        return ExitFailed;
    opening.SlowestKeystrokeSeconds = TypeAMarker();
    if (!ListThePieces(opening))
        return ExitFailed;

    timer.restart();
    QKeyEvent toEnd(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::sendEvent(Form2->RichEdit1, &toEnd);
    PaintView();
    opening.ToEndSeconds = Seconds(timer);
    const QString lastScreen = Form2->RichEdit1->ShownText();

    timer.restart();
    Form1->BitBtn4Click();
    opening.CloseSeconds = Seconds(timer);
    opening.PeakMB = PeakResidentMB();
    if (Form2->isVisible()) {
        std::fputs("tarnu-preview-bench: the preview did not close\n", stderr);
        return ExitFailed;
    }
    // Read after the measuring, whose peak this would raise.
    const std::optional<TEnds> ends = ReadEnds(path);
    if (!ends) {
        std::fputs("tarnu-preview-bench: cannot read the source\n", stderr);
        return ExitFailed;
    }
    if (firstScreen.size() < 100 || !ends->Start.startsWith(firstScreen)) {
        std::fputs("tarnu-preview-bench: the first screen is not the file's start\n", stderr);
        return ExitFailed;
    }
    if (lastScreen.size() < 100 || !ends->End.endsWith(lastScreen)) {
        std::fputs("tarnu-preview-bench: the last screen is not the file's end\n", stderr);
        return ExitFailed;
    }

    timer.restart();
    DestroyWindows();
    application.reset();
    opening.QuitSeconds = Seconds(timer);
    std::printf("%.3f %.1f %.1f %.4f %.3f %.3f %.3f %.3f %.4f %.3f %d\n", opening.OpenSeconds,
                opening.PeakMB, opening.StartMB, opening.SlowestScrollSeconds, opening.ToEndSeconds,
                opening.CloseSeconds, opening.QuitSeconds, opening.FindSeconds,
                opening.SlowestKeystrokeSeconds, opening.ListSeconds, opening.ListedPieces);
    return 0;
}

// Runs the child for the file; empty, with what went wrong in failure, when
// it failed or took too long.
std::optional<TOpening> MeasureOpening(const QString& path, QByteArray& failure) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
    if (!child.waitForFinished(ChildTimeoutSeconds * 1000)) {
        child.kill();
        child.waitForFinished();
        failure = "no answer within " + QByteArray::number(ChildTimeoutSeconds) + " s";
        return std::nullopt;
    }
    TOpening opening;
    const QByteArray line = child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
        std::sscanf(line.constData(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %d",
                    &opening.OpenSeconds, &opening.PeakMB, &opening.StartMB,
                    &opening.SlowestScrollSeconds, &opening.ToEndSeconds, &opening.CloseSeconds,
                    &opening.QuitSeconds, &opening.FindSeconds, &opening.SlowestKeystrokeSeconds,
                    &opening.ListSeconds, &opening.ListedPieces) != 11) {
        // Only a failed child's messages are worth showing.
        failure = child.readAllStandardError().trimmed();
        if (failure.isEmpty())
            failure = "the child ended without its figures";
        return std::nullopt;
    }
    return opening;
}

// Times the command line's dry run by chapter headings on the source, its
// list thrown away; -1 when it failed.
double TimeDryRun(const QString& path) {
    QProcess divide;
    divide.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    divide.start(QStringLiteral(TARNU_DIVIDE),
                 {QStringLiteral("--dry-run"), QStringLiteral("--chapters"), path,
                  QDir::temp().filePath(QStringLiteral("tarnu-preview-bench-piece"))});
    if (!divide.waitForFinished(ChildTimeoutSeconds * 1000) ||
        divide.exitStatus() != QProcess::NormalExit || divide.exitCode() != 0)
        return -1;
    return Seconds(timer);
}

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

int RunBenchmark() {
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fputs("tarnu-preview-bench: cannot create a temporary folder\n", stderr);
        return ExitFailed;
    }
    std::array<QString, Cases.size()> paths;
    std::array<qint64, Cases.size()> sizes{};
    std::printf("Generating the sources in %s ...", qPrintable(folder.path()));
    std::fflush(stdout);
    for (std::size_t i = 0; i < Cases.size(); ++i) {
        paths[i] = folder.filePath(QStringLiteral("source%1.txt").arg(i + 1));
        sizes[i] = Cases[i].Write(paths[i]);
    }
    std::printf(" done\n\n");

    std::printf("%-36s %7s %7s %7s %7s %7s %8s %7s %7s %7s %7s  %s\n", "source", "MB", "open s",
                "goal s", "+peak", "goal MB", "scroll s", "end s", "close s", "quit s", "find s",
                "goals");
    bool allMet = true;
    QList<QByteArray> failures;
    std::array<std::optional<TOpening>, Cases.size()> openings;
    for (std::size_t i = 0; i < Cases.size(); ++i) {
        const TCase& source = Cases[i];
        std::printf("%-36s %7.1f ", source.Description, MegaBytes(static_cast<double>(sizes[i])));
        std::fflush(stdout);
        QByteArray failure;
        std::optional<TOpening> opening = MeasureOpening(paths[i], failure);
        if (!opening) {
            std::printf("%7s  see below\n", "failed");
            failures << source.Description + QByteArray(": ") + failure;
            continue;
        }
        opening->DryRunSeconds = TimeDryRun(paths[i]);
        if (opening->DryRunSeconds < 0)
            failures << source.Description + QByteArray(": tarnu-divide --dry-run failed");
        openings[i] = opening;
        const double growth = opening->PeakMB - opening->StartMB;
        const bool met = opening->OpenSeconds <= source.GoalOpenSeconds &&
                         (source.GoalGrowthMB == 0 || growth <= source.GoalGrowthMB) &&
                         opening->ToEndSeconds <= GoalToEndSeconds &&
                         opening->CloseSeconds <= GoalCloseSeconds &&
                         opening->QuitSeconds <= GoalQuitSeconds &&
                         opening->FindSeconds <= GoalFindSeconds;
        allMet = allMet && met;
        char goalGrowth[16] = "-";
        if (source.GoalGrowthMB != 0)
            std::snprintf(goalGrowth, sizeof goalGrowth, "<= %.0f", source.GoalGrowthMB);
        std::printf("%7.3f %7.1f %7.1f %7s %8.4f %7.3f %7.3f %7.3f %7.3f  %s\n",
                    opening->OpenSeconds, source.GoalOpenSeconds, growth, goalGrowth,
                    opening->SlowestScrollSeconds, opening->ToEndSeconds, opening->CloseSeconds,
                    opening->QuitSeconds, opening->FindSeconds, Verdict(met));
    }

    std::printf("\n%-36s %7s %7s %7s %7s %7s  %s\n", "source", "key ms", "pieces", "list s",
                "dry s", "ratio", "goals");
    for (std::size_t i = 0; i < Cases.size(); ++i) {
        if (!openings[i] || openings[i]->DryRunSeconds < 0)
            continue;
        const TOpening& opening = *openings[i];
        const double ratio = opening.ListSeconds / qMax(opening.DryRunSeconds, 1e-3);
        const bool met = opening.SlowestKeystrokeSeconds <= GoalKeystrokeSeconds &&
                         (!Cases[i].GoalListRatio || ratio <= GoalListRatio);
        allMet = allMet && met;
        std::printf("%-36s %7.1f %7d %7.3f %7.3f %7.2f  %s\n", Cases[i].Description,
                    opening.SlowestKeystrokeSeconds * 1000, opening.ListedPieces,
                    opening.ListSeconds, opening.DryRunSeconds, ratio, Verdict(met));
    }
    for (const QByteArray& failure : failures)
        std::printf("\nFailed: %s\n", failure.constData());
    std::printf("\nopen: from the command to the preview shown and painted; +peak: the child\n"
                "process's peak resident memory above its resident memory before the command;\n"
                "scroll: the slowest of %d Page Down and %d wheel turns up, each painted;\n"
                "end: Ctrl+End until painted (goal <= %.1f s); close: the command that closes\n"
                "the preview (goal <= %.1f s); quit: destroying the windows and the application\n"
                "(goal <= %.1f s); find: a word not in the file, over all of it, from Enter in\n"
                "the find bar until it says so (goal <= %.1f s). Each first and last screen was\n"
                "checked against the file. The chapter marks are shown throughout.\n"
                "key: the slowest keystroke of a marker typed into the main window's field,\n"
                "painted with its marks (goal <= %.0f ms); list: Ctrl+L until the list of the\n"
                "pieces by chapter headings is full; dry: tarnu-divide --dry-run --chapters on\n"
                "the same source; ratio: list over dry (goal <= %.1f on 1 GiB, where the\n"
                "scan takes the time and not the panel's first showing).\n",
                ScrollSteps, ScrollSteps, GoalToEndSeconds, GoalCloseSeconds, GoalQuitSeconds,
                GoalFindSeconds, GoalKeystrokeSeconds * 1000, GoalListRatio);
    if (!failures.isEmpty())
        return ExitFailed;
    return allMet ? ExitGoalsMet : ExitGoalMissed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0)
        return OpenInPreview(argc, argv, argv[2]);
    if (argc != 1) {
        std::fputs(Usage, std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return std::strcmp(argv[1], "--help") == 0 ? ExitGoalsMet : ExitFailed;
    }
    QCoreApplication application(argc, argv);
    try {
        return RunBenchmark();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "\ntarnu-preview-bench: %s\n", error.what());
        return ExitFailed;
    }
}
