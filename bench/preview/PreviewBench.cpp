// tarnu-preview-bench: times the main window's preview command on large
// generated sources, from the command to the shown and painted preview, and
// the peak memory it takes. Each source is opened in a fresh child process
// of this program, so that each peak is that source's own.

#include "PreviewSources.h"

#include "Application.h"
#include "Startup.h"
#include "TextEncoding.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/resource.h>

namespace {

constexpr int ExitGoalsMet = 0;
constexpr int ExitGoalMissed = 1;
constexpr int ExitFailed = 2;

constexpr const char* Usage = R"(Usage: tarnu-preview-bench

Generates three sources of 35 MiB in a fresh temporary folder: a GBK novel
with lines of 20 to 200 bytes, a file of 4 MiB lines of letters (no point to
break a line at) and one of 4 MiB lines of Chinese characters only. For each
it starts itself anew with --open FILE, which creates the windows as the tool
does at start-up, puts the file in the source field and times the preview
command until the preview window is shown and its text painted. Prints each
source's time, its process's peak resident memory, and the goals.

The windows use the offscreen platform unless QT_QPA_PLATFORM says otherwise.

Exit status: 0 when every goal is met; 1 when one is missed; 2 when the
benchmark could not run.
)";

constexpr qint64 SourceBytes = qint64{35} << 20;
constexpr qint64 LongLineBytes = qint64{4} << 20;
constexpr int ChildTimeoutSeconds = 300; // a view that freezes is cut off and reported

struct TCase {
    const char* Description;
    qint64 (*Write)(const QString& path);
    double GoalSeconds;
    double GoalPeakMB; // 0: no goal
};

const std::array<TCase, 3> Cases = {{
    {"GBK novel, lines of 20-200 bytes",
     [](const QString& path) { return WriteGbkNovel(path, SourceBytes); }, 1.5, 400},
    {"4 MiB lines of letters",
     [](const QString& path) { return WriteLongLetterLines(path, SourceBytes, LongLineBytes); },
     5.0, 0},
    {"4 MiB lines of Chinese, no spaces",
     [](const QString& path) { return WriteLongChineseLines(path, SourceBytes, LongLineBytes); },
     5.0, 0},
}};

// What one child measured.
struct TOpening {
    double OpenSeconds = 0;
    double PeakMB = 0;
    double StartMB = 0;      // resident before the command
    double ToEndSeconds = 0; // Ctrl+End in the view and its painting
    double CloseSeconds = 0;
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

// Paints what the view shows now, laying out the lines it needs for that.
void PaintView() {
    Form2->RichEdit1->viewport()->grab();
    QCoreApplication::processEvents();
}

// Whether the preview holds the whole file: what a user copies from it is
// the file's text with every line end as LF.
bool ShowsWholeFile(const QByteArray& path) {
    QFile file;
    if (!OpenForReading(file, path))
        return false;
    const QByteArray bytes = file.readAll();
    const qsizetype sampleSize = qMin(bytes.size(), EncodingSampleSize);
    QString expected = DecodeText(bytes, DetectEncoding(QByteArrayView(bytes).first(sampleSize)));
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    Form2->RichEdit1->selectAll();
    Form2->RichEdit1->copy();
    return QGuiApplication::clipboard()->text() == expected;
}

double Seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The child: opens the file in the preview as a user would and prints what
// it measured on one line.
int OpenInPreview(int argc, char** argv, const QByteArray& path) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    CreateWindows();
    if (!WaitUntilExposed(Form1)) {
        std::fputs("tarnu-preview-bench: the main window was never shown\n", stderr);
        return ExitFailed;
    }
    Form1->Edit2->setText(PathText(path));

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
    opening.PeakMB = PeakResidentMB();

    timer.restart();
    QKeyEvent toEnd(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::sendEvent(Form2->RichEdit1, &toEnd);
    PaintView();
    opening.ToEndSeconds = Seconds(timer);

    timer.restart();
    Form1->BitBtn4Click();
    opening.CloseSeconds = Seconds(timer);
    if (Form2->isVisible()) {
        std::fputs("tarnu-preview-bench: the preview did not close\n", stderr);
        return ExitFailed;
    }
    // Checked after the measuring, whose peak this would raise.
    if (!ShowsWholeFile(path)) {
        std::fputs("tarnu-preview-bench: the preview does not show the file's text\n", stderr);
        return ExitFailed;
    }
    DestroyWindows();
    std::printf("%.3f %.1f %.1f %.3f %.3f\n", opening.OpenSeconds, opening.PeakMB, opening.StartMB,
                opening.ToEndSeconds, opening.CloseSeconds);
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
        std::sscanf(line.constData(), "%lf %lf %lf %lf %lf", &opening.OpenSeconds, &opening.PeakMB,
                    &opening.StartMB, &opening.ToEndSeconds, &opening.CloseSeconds) != 5) {
        // Only a failed child's messages are worth showing.
        failure = child.readAllStandardError().trimmed();
        if (failure.isEmpty())
            failure = "the child ended without its figures";
        return std::nullopt;
    }
    return opening;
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

    std::printf("%-34s %7s %8s %7s %8s %7s %8s %8s %8s  %s\n", "source", "MB", "open s", "goal s",
                "peak MB", "goal MB", "start MB", "to end s", "close s", "goals");
    bool allMet = true;
    QList<QByteArray> failures;
    for (std::size_t i = 0; i < Cases.size(); ++i) {
        const TCase& source = Cases[i];
        std::printf("%-34s %7.1f ", source.Description, MegaBytes(static_cast<double>(sizes[i])));
        std::fflush(stdout);
        QByteArray failure;
        const std::optional<TOpening> opening = MeasureOpening(paths[i], failure);
        if (!opening) {
            std::printf("%8s %7s  see below\n", "failed", "");
            failures << source.Description + QByteArray(": ") + failure;
            continue;
        }
        const bool met = opening->OpenSeconds < source.GoalSeconds &&
                         (source.GoalPeakMB == 0 || opening->PeakMB < source.GoalPeakMB);
        allMet = allMet && met;
        char goalPeak[16] = "-";
        if (source.GoalPeakMB != 0)
            std::snprintf(goalPeak, sizeof goalPeak, "< %.0f", source.GoalPeakMB);
        std::printf("%8.2f   < %.1f %8.0f %7s %8.0f %8.2f %8.2f  %s\n", opening->OpenSeconds,
                    source.GoalSeconds, opening->PeakMB, goalPeak, opening->StartMB,
                    opening->ToEndSeconds, opening->CloseSeconds, Verdict(met));
    }
    for (const QByteArray& failure : failures)
        std::printf("\nFailed: %s\n", failure.constData());
    std::printf("\nopen: from the command to the preview shown and painted; peak: the child\n"
                "process's peak resident memory; start: its resident memory before the command;\n"
                "to end: Ctrl+End in the preview until painted. Each preview was checked to\n"
                "hold the whole file.\n");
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
