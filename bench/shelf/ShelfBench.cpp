// tarnu-shelf-bench: times a shelf of books divided in the main window
// against the same books divided by tarnu-divide, one run after another.
// Usage: tarnu-shelf-bench [BOOKS [MB]] (default ten books of 100 MB), with
// the books and pieces in TMPDIR. It is a measuring tool, not a test.

#include "app/Application.h"
#include "app/Startup.h"
#include "bench/SourceGenerator.h"
#include "ui/main/Unit1.h"
#include "ui/qt/MessageBox.h"
#include "ui/text/TextBytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

// CPU seconds (user and system) of this process, or of its ended children.
double CpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Seconds the window takes to divide the books as a shelf into the folder.
double ShelfSeconds(const QByteArrayList& books, const QString& folder) {
    SetMessageBoxResponder([](const TMessageBox&) { return TMessageAnswer::Ok; });
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QObject::connect(Form1, &TForm1::ShelfFinished, &loop, &QEventLoop::quit);
    Form1->DivideShelf(books, PathBytes(folder));
    loop.exec();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    SetMessageBoxResponder({});
    return seconds;
}

// Seconds tarnu-divide takes for the books, one run after another.
double CommandLineSeconds(const QByteArrayList& books, const QString& folder) {
    QElapsedTimer clock;
    clock.start();
    for (const QByteArray& book : books) {
        const QString name = QFileInfo(PathText(book)).fileName();
        QProcess divide;
        divide.start(QStringLiteral(TARNU_DIVIDE),
                     {PathText(book), folder + QLatin1Char('/') + name, QStringLiteral("\\E")});
        divide.waitForFinished(-1);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

void EmptyFolder(const QString& path) {
    QDir folder(path);
    for (const QString& name : folder.entryList(QDir::Files))
        folder.remove(name);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configuration; // the bench leaves the user's settings alone
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configuration.path());
    TApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10;
    const std::uint64_t megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100;
    QTemporaryDir work;
    const QString pieces = work.filePath(QStringLiteral("pieces"));
    QDir().mkpath(pieces);
    QByteArrayList books;
    for (int i = 0; i < count; ++i) {
        const QString book = work.filePath(QStringLiteral("book%1.txt").arg(i));
        tarnu::bench::GenerateShortLineSource(book.toStdString(), megabytes * 1000 * 1000);
        books << PathBytes(book);
    }
    CreateWindows();
    // In turns, seven times each, on the warm page cache; the medians last.
    std::vector<double> clis;
    std::vector<double> shelves;
    std::vector<double> cliCpus;
    std::vector<double> shelfCpus;
    for (int round = 0; round < 7; ++round) {
        const double cliCpuBefore = CpuSeconds(RUSAGE_CHILDREN);
        const double cli = CommandLineSeconds(books, pieces);
        const double cliCpu = CpuSeconds(RUSAGE_CHILDREN) - cliCpuBefore;
        EmptyFolder(pieces);
        const double shelfCpuBefore = CpuSeconds(RUSAGE_SELF);
        const double shelf = ShelfSeconds(books, pieces);
        const double shelfCpu = CpuSeconds(RUSAGE_SELF) - shelfCpuBefore;
        EmptyFolder(pieces);
        std::printf("  CPU: tarnu-divide %.2f s, shelf %.2f s, ratio %.3f\n", cliCpu, shelfCpu,
                    shelfCpu / cliCpu);
        cliCpus.push_back(cliCpu);
        shelfCpus.push_back(shelfCpu);
        std::printf("%d books of %llu MB: tarnu-divide %.2f s, shelf %.2f s, ratio %.3f\n", count,
                    static_cast<unsigned long long>(megabytes), cli, shelf, shelf / cli);
        clis.push_back(cli);
        shelves.push_back(shelf);
    }
    std::ranges::sort(clis);
    std::ranges::sort(shelves);
    const double cli = clis[clis.size() / 2];
    const double shelf = shelves[shelves.size() / 2];
    std::printf("medians: tarnu-divide %.2f s, shelf %.2f s, ratio %.3f\n", cli, shelf,
                shelf / cli);
    std::ranges::sort(cliCpus);
    std::ranges::sort(shelfCpus);
    std::printf("CPU medians: tarnu-divide %.2f s, shelf %.2f s, ratio %.3f\n",
                cliCpus[cliCpus.size() / 2], shelfCpus[shelfCpus.size() / 2],
                shelfCpus[shelfCpus.size() / 2] / cliCpus[cliCpus.size() / 2]);
    DestroyWindows();
    return 0;
}
