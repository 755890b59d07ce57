// tarnu-bench: times tarnu-divide against GNU csplit and dd on a generated
// source of a given size, all on the warm page cache, and checks that
// tarnu-divide's pieces put together give the source back.

#include "BenchError.h"
#include "ByteSize.h"
#include "Interruption.h"
#include "PieceCheck.h"
#include "PosixFile.h"
#include "ScratchFolder.h"
#include "SourceGenerator.h"
#include "TimedCommand.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using namespace tarnu::bench;

constexpr int ExitPassed = 0;
constexpr int ExitPiecesWrong = 1;
constexpr int ExitFailed = 2;

constexpr const char* Usage = R"(Usage: tarnu-bench [SIZE [RUNS]]

Generates a GBK-like text source of about SIZE bytes (default 1G; suffixes K,
M and G are powers of 1024) in a fresh temporary folder under $TMPDIR or /tmp,
then times tarnu-divide, GNU csplit and dd on it, taking turns, RUNS times each
(default 9 below 256 MiB, else 5), on the warm page cache. Prints each tool's
median wall time, throughput and peak resident memory, and checks that the
pieces of tarnu-divide put together equal the source. The folder is removed
at the end.

Exit status: 0 when the pieces equal the source; 1 when they do not; 2 when
the benchmark could not run.
)";

// The project's goals for tarnu-divide, printed next to the measured figures.
constexpr double GoalRatioToCsplit = 0.55;
constexpr double GoalRatioToDd = 1.70;
constexpr double GoalPeakRssMiB = 4.0;

constexpr std::uint64_t SmallSourceBytes = std::uint64_t{256} << 20;
constexpr int RunsForSmallSource = 9; // short runs are noisier, so take more
constexpr int RunsForLargeSource = 5;
constexpr int MaxRuns = 1000;
constexpr int MmapThresholdBytes = 64 << 10;

enum class TTool { Tarnu, Csplit, Dd };
constexpr std::array<TTool, 3> Tools = {TTool::Tarnu, TTool::Csplit, TTool::Dd};

const char* ToolName(TTool tool) {
    switch (tool) {
    case TTool::Tarnu:
        return "tarnu";
    case TTool::Csplit:
        return "csplit";
    case TTool::Dd:
        return "dd";
    }
    return "";
}

// The arguments that make the tool divide (or, for dd, copy) the source into
// the run folder. No shell is involved, so csplit's pattern /^\\E/ reaches it
// as written: a line beginning with a backslash and an E.
std::vector<std::string> ArgumentsFor(TTool tool, const std::string& source,
                                      const std::string& runFolder) {
    switch (tool) {
    case TTool::Tarnu:
        return {TARNU_DIVIDE_PATH, source, runFolder + "/p"};
    case TTool::Csplit:
        return {"csplit", "-s", "-z", "-f", runFolder + "/p", source, "/^\\\\E/", "{*}"};
    case TTool::Dd:
        return {"dd", "if=" + source, "of=" + runFolder + "/copy", "bs=4096", "status=none"};
    }
    return {};
}

struct TSettings {
    std::uint64_t SourceBytes = std::uint64_t{1} << 30;
    int Runs = 0;
};

struct TToolTimes {
    std::vector<double> Seconds;
    long PeakRssKiB = 0; // the most over all runs
};

// What the checks between the runs found out about the outputs.
struct TOutputChecks {
    std::int64_t ExpectedPieces = 0; // the source opens with text, so marker lines + 1
    std::int64_t TarnuPrinted = -1;  // the piece count tarnu-divide printed
    std::string TarnuCountProblem;   // a run printed another count; empty when none did
    std::int64_t CsplitPieces = 0;
    TPieceCheck Pieces;
};

// The settings from the command line; empty after printing the usage or a
// complaint, with exitStatus set.
std::optional<TSettings> ParseArguments(int argc, char** argv, int& exitStatus) {
    TSettings settings;
    exitStatus = ExitPassed;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Usage, stdout);
        return std::nullopt;
    }
    exitStatus = ExitFailed;
    if (argc > 3) {
        std::fputs(Usage, stderr);
        return std::nullopt;
    }
    if (argc >= 2) {
        const std::optional<std::uint64_t> size = ParseByteSize(argv[1]);
        if (!size) {
            std::fprintf(stderr, "tarnu-bench: '%s' is not a size such as 100M or 1G\n", argv[1]);
            return std::nullopt;
        }
        settings.SourceBytes = *size;
    }
    settings.Runs =
        settings.SourceBytes < SmallSourceBytes ? RunsForSmallSource : RunsForLargeSource;
    if (argc == 3) {
        const std::string_view text = argv[2];
        int runs = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), runs);
        if (error != std::errc() || end != text.data() + text.size() || runs < 1 ||
            runs > MaxRuns) {
            std::fprintf(stderr, "tarnu-bench: RUNS must be a number from 1 to %d\n", MaxRuns);
            return std::nullopt;
        }
        settings.Runs = runs;
    }
    exitStatus = ExitPassed;
    return settings;
}

// Reads the whole file and drops the bytes, so that every timed run finds
// the source in the page cache, the first one included.
void ReadThrough(const std::string& path) {
    TPosixFile file = TPosixFile::OpenForReading(path);
    std::vector<char> buffer(1 << 20);
    while (file.ReadFull(buffer.data(), buffer.size()) != 0) {
    }
}

// The whole of a small file, such as a child's standard output.
std::string ReadSmallFile(const std::string& path) {
    TPosixFile file = TPosixFile::OpenForReading(path);
    std::string text(4096, '\0');
    text.resize(file.ReadFull(text.data(), text.size()));
    return text;
}

// The number printed first in text, or -1 when it does not begin with one.
std::int64_t LeadingNumber(const std::string& text) {
    std::int64_t number = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end != text.data() ? number : -1;
}

// The number of entries in the folder.
std::int64_t CountEntries(const std::string& folder) {
    std::error_code error;
    std::int64_t count = 0;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        ++count;
    if (error)
        throw TBenchError("cannot list '" + folder + "': " + error.message());
    return count;
}

// The size of the file at path.
std::uint64_t FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        throw TBenchError("cannot get the size of '" + path + "': " + error.message());
    return size;
}

// Looks at what one run of the tool left in the run folder. A wrong piece
// count from tarnu-divide is recorded; csplit or dd going wrong would make
// their times meaningless, so that throws. The byte comparison, which reads
// everything again, is done on the first round only.
void CheckRun(TTool tool, int round, const std::string& source, std::uint64_t sourceBytes,
              const std::string& runFolder, const std::string& stdoutPath, TOutputChecks& checks) {
    switch (tool) {
    case TTool::Tarnu: {
        const std::int64_t printed = LeadingNumber(ReadSmallFile(stdoutPath));
        if (round == 0) {
            checks.TarnuPrinted = printed;
            checks.Pieces = ComparePiecesWithSource(source, runFolder + "/p");
        }
        if (printed != checks.ExpectedPieces && checks.TarnuCountProblem.empty())
            checks.TarnuCountProblem = "run " + std::to_string(round + 1) + " printed " +
                                       std::to_string(printed) + " pieces";
        break;
    }
    case TTool::Csplit:
        checks.CsplitPieces = CountEntries(runFolder);
        if (checks.CsplitPieces != checks.ExpectedPieces)
            throw TBenchError("csplit made " + std::to_string(checks.CsplitPieces) +
                              " pieces where " + std::to_string(checks.ExpectedPieces) +
                              " were expected");
        break;
    case TTool::Dd:
        if (FileSize(runFolder + "/copy") != sourceBytes)
            throw TBenchError("dd's copy of the source has the wrong size");
        break;
    }
}

// Runs the tools in turns, runs times each, every run into a fresh folder
// that is removed afterwards, so no run finds another's output. Taking turns
// spreads any slow spell of the machine over all of them.
std::array<TToolTimes, Tools.size()> TimeInTurns(const TScratchFolder& scratch,
                                                 const std::string& source,
                                                 std::uint64_t sourceBytes, int runs,
                                                 TOutputChecks& checks) {
    std::array<TToolTimes, Tools.size()> times;
    const std::string runFolder = scratch.PathOf("run");
    const std::string stdoutPath = scratch.PathOf("stdout.txt");
    std::printf("Timing %d runs per tool, taking turns, on the warm page cache:", runs);
    for (int round = 0; round < runs; ++round) {
        std::printf(" %d", round + 1);
        std::fflush(stdout);
        for (std::size_t i = 0; i < Tools.size(); ++i) {
            MakeFolder(runFolder);
            const TRunMeasure measure = RunTimed(
                {ArgumentsFor(Tools[i], source, runFolder), stdoutPath, Tools[i] == TTool::Dd});
            times[i].Seconds.push_back(measure.WallSeconds);
            times[i].PeakRssKiB = std::max(times[i].PeakRssKiB, measure.PeakRssKiB);
            CheckRun(Tools[i], round, source, sourceBytes, runFolder, stdoutPath, checks);
            RemoveTree(runFolder);
            ThrowIfInterrupted();
        }
    }
    std::printf("\n\n");
    return times;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double KiBToMiB(long kib) {
    return static_cast<double>(kib) / 1024;
}

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

// Prints the commands once, with SOURCE and DIR for the paths.
void PrintCommands() {
    std::printf("Commands (DIR: a fresh folder for each run, removed after it):\n");
    for (const TTool tool : Tools) {
        std::string line;
        for (const std::string& argument : ArgumentsFor(tool, "SOURCE", "DIR"))
            line += (line.empty() ? "" : " ") + argument;
        std::printf("  %-8s %s\n", ToolName(tool), line.c_str());
    }
    std::printf("\n");
}

// Prints the table of times and memory, tarnu's ratios to the others with the
// goals, and the outcome of the output checks.
void PrintResults(const std::array<TToolTimes, Tools.size()>& times, std::uint64_t sourceBytes,
                  const TOutputChecks& checks) {
    std::array<double, Tools.size()> medians{};
    std::printf("%-8s %9s %8s %8s %9s %13s\n", "tool", "median s", "min s", "max s", "MB/s",
                "peak RSS MiB");
    for (std::size_t i = 0; i < Tools.size(); ++i) {
        const std::vector<double>& seconds = times[i].Seconds;
        medians[i] = Median(seconds);
        std::printf("%-8s %9.3f %8.3f %8.3f %9.1f %13.2f\n", ToolName(Tools[i]), medians[i],
                    *std::min_element(seconds.begin(), seconds.end()),
                    *std::max_element(seconds.begin(), seconds.end()),
                    static_cast<double>(sourceBytes) / 1e6 / medians[i],
                    KiBToMiB(times[i].PeakRssKiB));
    }

    const double toCsplit = medians[0] / medians[1];
    const double toDd = medians[0] / medians[2];
    const double tarnuRssMiB = KiBToMiB(times[0].PeakRssKiB);
    std::printf("\n");
    std::printf("tarnu / csplit  %6.2f      goal <= %.2f    %s\n", toCsplit, GoalRatioToCsplit,
                Verdict(toCsplit <= GoalRatioToCsplit));
    std::printf("tarnu / dd      %6.2f      goal <= %.2f    %s\n", toDd, GoalRatioToDd,
                Verdict(toDd <= GoalRatioToDd));
    std::printf("tarnu peak RSS  %6.2f MiB  goal <  %.2f    %s\n", tarnuRssMiB, GoalPeakRssMiB,
                Verdict(tarnuRssMiB < GoalPeakRssMiB));

    std::printf("\nPieces: tarnu-divide printed %lld, csplit made %lld, expected %lld "
                "(marker lines + 1)%s%s\n",
                static_cast<long long>(checks.TarnuPrinted),
                static_cast<long long>(checks.CsplitPieces),
                static_cast<long long>(checks.ExpectedPieces),
                checks.TarnuCountProblem.empty() ? "" : "; tarnu-divide ",
                checks.TarnuCountProblem.c_str());
    if (checks.Pieces.Equal)
        std::printf("tarnu pieces p1..p%d put together equal the source (%llu bytes): OK\n",
                    checks.Pieces.PiecesRead,
                    static_cast<unsigned long long>(checks.Pieces.BytesCompared));
    else
        std::printf("tarnu pieces put together equal the source: FAILED, %s\n",
                    checks.Pieces.Difference.c_str());
}

// The whole benchmark; the scratch folder goes when this returns or throws.
int RunBenchmark(const TSettings& settings) {
    TScratchFolder scratch("tarnu-bench.");
    const std::string source = scratch.PathOf("source.txt");

    std::printf("Generating %s of GBK-like text in %s ...",
                FormatByteSize(settings.SourceBytes).c_str(), scratch.Path().c_str());
    std::fflush(stdout);
    const TSourceStats stats = GenerateSource(source, settings.SourceBytes);
    std::printf(" done\nSource: %llu bytes, %llu lines, %llu marker lines\n\n",
                static_cast<unsigned long long>(stats.Bytes),
                static_cast<unsigned long long>(stats.Lines),
                static_cast<unsigned long long>(stats.MarkerLines));
    PrintCommands();

    ReadThrough(source);
    TOutputChecks checks;
    checks.ExpectedPieces = static_cast<std::int64_t>(stats.MarkerLines) + 1;
    const auto times = TimeInTurns(scratch, source, stats.Bytes, settings.Runs, checks);
    PrintResults(times, stats.Bytes, checks);
    return checks.Pieces.Equal && checks.TarnuCountProblem.empty() ? ExitPassed : ExitPiecesWrong;
}

} // namespace

int main(int argc, char** argv) {
    // A forked child's ru_maxrss starts from the parent's resident pages, so
    // freed buffers that glibc kept in the heap would be charged to the tool
    // being measured. With a fixed threshold every big buffer gets its own
    // mapping, which goes back to the system when it is freed.
    if (::mallopt(M_MMAP_THRESHOLD, MmapThresholdBytes) != 1) {
        std::fputs("tarnu-bench: cannot set the allocator's mmap threshold\n", stderr);
        return ExitFailed;
    }
    int exitStatus = ExitPassed;
    const std::optional<TSettings> settings = ParseArguments(argc, argv, exitStatus);
    if (!settings)
        return exitStatus;
    try {
        NoteInterruptions();
        return RunBenchmark(*settings);
    } catch (const TBenchError& error) {
        std::printf("\n");
        std::fflush(stdout);
        std::fprintf(stderr, "tarnu-bench: %s\n", error.what());
        return ExitFailed;
    }
}
