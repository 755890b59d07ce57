// The command-line divider as a user runs it: arguments and exit statuses,
// standard input, the marker rule, one-line messages that name the file and
// the system's reason, and signals.

#include "engine/CharsetConverter.h"
#include "engine/DivideFile.h"
#include "engine/SourceEncoding.h"
#include "tests/support/SourceText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tarnu::testing;

namespace {

// Run in the child before the divider starts: where its standard input comes
// from, its limits, its folder.
using ChildSetup = std::function<void()>;

// A setup step that fails ends the child with status 126, which the divider
// never gives, so that the test fails instead of running without the step.
void SetupStep(int result) {
    if (result != 0)
        ::_exit(126);
}

// A pipe for a test's standard input, or the test ends with why it has none.
void OpenPipe(int ends[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
}

struct Outcome {
    int status = -1; // the exit status, or 1000 + the signal that ended the divider
    std::string out;
    std::string err;
};

// Starts the divider with standard input from /dev/null and standard output
// and error into files of the folder, then runs the setup.
pid_t StartDivider(const TempDir& dir, std::vector<std::string> args,
                   const ChildSetup& setup = {}) {
    args.insert(args.begin(), TARNU_DIVIDE_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string outPath = dir / ".stdout";
    const std::string errPath = dir / ".stderr";

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::signal(SIGPIPE, SIG_DFL); // as a shell starts it, whatever the test ignores
        // A UTF-8 terminal with the system's messages in English, unless the
        // setup says otherwise.
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::unsetenv("LANGUAGE");
        if (setup)
            setup();
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

int WaitFor(pid_t pid) {
    int waitStatus = 0;
    ::waitpid(pid, &waitStatus, 0);
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1000 + WTERMSIG(waitStatus);
}

Outcome Finish(const TempDir& dir, pid_t pid) {
    Outcome outcome;
    outcome.status = WaitFor(pid);
    outcome.out = ReadBytes(dir / ".stdout");
    outcome.err = ReadBytes(dir / ".stderr");
    return outcome;
}

Outcome RunDivider(const TempDir& dir, const std::vector<std::string>& args,
                   const ChildSetup& setup = {}) {
    return Finish(dir, StartDivider(dir, args, setup));
}

ChildSetup InputFrom(const std::string& path) {
    return [path] { ::dup2(::open(path.c_str(), O_RDONLY), 0); };
}

// A pipe that a thread of the test fills with the bytes, so that inputs
// larger than a pipe holds stream in while the divider reads; or with parts,
// each after a pause, for a division that takes its time.
class FedPipe {
public:
    explicit FedPipe(std::string bytes) : FedPipe({std::move(bytes)}, {}) {}
    FedPipe(std::vector<std::string> parts, std::chrono::milliseconds pause) {
        // A divider that stops reading early must fail the test, not end it.
        std::signal(SIGPIPE, SIG_IGN);
        OpenPipe(ends_);
        writer_ = std::thread([this, parts = std::move(parts), pause] {
            for (const std::string& part : parts) {
                std::this_thread::sleep_for(pause);
                if (!WriteWhole(part))
                    break;
            }
            ::close(ends_[1]);
        });
    }
    // Closing the test's read end first lets a writer whose divider left
    // early give up instead of waiting for ever.
    ~FedPipe() {
        ::close(ends_[0]);
        writer_.join();
    }
    ChildSetup AsInput() const {
        return [fd = ends_[0]] { ::dup2(fd, 0); };
    }

private:
    // False once the divider takes no more.
    bool WriteWhole(const std::string& bytes) const {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t written = ::write(ends_[1], bytes.data() + done, bytes.size() - done);
            if (written <= 0)
                return false;
            done += static_cast<std::size_t>(written);
        }
        return true;
    }

    int ends_[2] = {-1, -1};
    std::thread writer_;
};

// A new pseudo-terminal: the test's end, and the name of the other end for the
// divider to open.
struct PseudoTerminal {
    int fd = -1; // -1 where the system has none
    std::string name;
};

PseudoTerminal OpenPseudoTerminal() {
    PseudoTerminal terminal;
    terminal.fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.fd < 0)
        return terminal;
    const char* name = nullptr;
    if (::grantpt(terminal.fd) != 0 || ::unlockpt(terminal.fd) != 0 ||
        !(name = ::ptsname(terminal.fd))) {
        const int error = errno;
        ::close(terminal.fd);
        throw std::system_error(error, std::generic_category(), "pseudo-terminal");
    }
    terminal.name = name;
    return terminal;
}

// Standard input from a stream socket that delivers the bytes and then fails
// the next read ("Connection reset by peer"): a source whose read fails
// midway. The test's end goes once the divider has started.
class FailingInput {
public:
    explicit FailingInput(const std::string& bytes) {
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_);
        ::send(ends_[1], bytes.data(), bytes.size(), 0);
        // A byte left unread in the test's end makes its close reset the other.
        ::send(ends_[0], "!", 1, 0);
    }
    ~FailingInput() { Release(); }
    ChildSetup AsInput() const {
        return [fd = ends_[0]] { ::dup2(fd, 0); };
    }
    void Release() {
        for (int& end : ends_)
            if (end >= 0)
                ::close(std::exchange(end, -1));
    }

private:
    int ends_[2] = {-1, -1};
};

// The test folder with the source as in/source and an empty out/ for pieces.
struct Workspace {
    TempDir dir;
    std::string source = dir / "in/source";
    std::string out = dir / "out";
    std::string base = dir / "out/p";

    explicit Workspace(const std::string& sourceBytes) {
        std::filesystem::create_directory(dir / "in");
        std::filesystem::create_directory(out);
        WriteBytes(source, sourceBytes);
    }
    // The arguments with SRC standing for the source and OUT for the target base.
    std::vector<std::string> Args(std::vector<std::string> args) const {
        for (std::string& arg : args) {
            if (arg == "SRC")
                arg = source;
            else if (arg == "OUT")
                arg = base;
        }
        return args;
    }
    std::map<std::string, std::string> Pieces() const { return FilesIn(out); }
};

// What a dry run writes on standard error after its first line, which says
// the source's encoding; a text without that line is given back marked.
std::string AfterEncodingLine(const std::string& err) {
    if (!err.starts_with("encoding: ") || err.find('\n') == std::string::npos)
        return "(no encoding line) " + err;
    return err.substr(err.find('\n') + 1);
}

// Standard error holds one line per message, so each message is one line.
void ExpectOneLine(const std::string& err, const std::string& words) {
    EXPECT_NE(err.find(words), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

// ---------------------------------------------------------------------------
// Arguments: what each command line does, and whether it wrote anything.

const std::string Book = "preface\n\\E one\ntext\n--verbose\n-- two\n";

// The divider's exit statuses, as --help lists them.
enum class Exit { Completed = 0, Stopped = 1, BadArguments = 2 };

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
    Exit status;
    std::string outStart{}; // what standard output begins with
    std::string errWords{}; // words on standard error; empty: nothing there
    int pieces = 0;         // piece files written
};

// The text `count` times over.
std::string Repeated(const std::string& text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

void PrintTo(const ArgumentCase& c, std::ostream* out) {
    *out << c.name;
}

class TarnuDivideArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(TarnuDivideArguments, ExitStatusAndWhatWasWritten) {
    const ArgumentCase& c = GetParam();
    Workspace space(Book);
    const Outcome outcome = RunDivider(space.dir, space.Args(c.args));
    EXPECT_EQ(outcome.status, static_cast<int>(c.status)) << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with(c.outStart)) << outcome.out;
    const bool dryRun = std::find(c.args.begin(), c.args.end(), "--dry-run") != c.args.end();
    if (c.errWords.empty()) {
        EXPECT_EQ(dryRun ? AfterEncodingLine(outcome.err) : outcome.err, "");
    } else {
        EXPECT_NE(outcome.err.find(c.errWords), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(space.Pieces().size(), static_cast<std::size_t>(c.pieces));
    EXPECT_EQ(ReadBytes(space.source), Book);
}

const std::string Try = "Try 'tarnu-divide --help' for more information.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, TarnuDivideArguments,
    ::testing::Values(
        ArgumentCase{.name = "SourceAndBase",
                     .args = {"SRC", "OUT"},
                     .status = Exit::Completed,
                     .outStart = "2\n",
                     .pieces = 2},
        ArgumentCase{.name = "MarkerGiven",
                     .args = {"SRC", "OUT", "te"},
                     .status = Exit::Completed,
                     .outStart = "2\n",
                     .pieces = 2},
        ArgumentCase{.name = "OptionAfterOperands",
                     .args = {"SRC", "OUT", "--raw-marker"},
                     .status = Exit::Completed,
                     .outStart = "2\n",
                     .pieces = 2},
        ArgumentCase{.name = "OptionBetweenOperands",
                     .args = {"SRC", "--raw-marker", "OUT"},
                     .status = Exit::Completed,
                     .outStart = "2\n",
                     .pieces = 2},
        ArgumentCase{.name = "DoubleDashEndsOptions",
                     .args = {"--", "SRC", "OUT", "--"},
                     .status = Exit::Completed,
                     .outStart = "3\n",
                     .pieces = 3},
        ArgumentCase{.name = "OptionAfterDoubleDashIsMarker",
                     .args = {"--", "SRC", "OUT", "--verbose"},
                     .status = Exit::Completed,
                     .outStart = "2\n",
                     .pieces = 2},
        ArgumentCase{.name = "GroupOfNone",
                     .args = {"--group=0", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "tarnu-divide: invalid number of pieces to a group '0'"},
        ArgumentCase{.name = "GroupPast2To63",
                     .args = {"-g", "9223372036854775808", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "invalid number of pieces to a group '9223372036854775808' "
                                 "(use a count from 1 below 2^63)\n" +
                                 Try},
        ArgumentCase{.name = "NoBytes",
                     .args = {"-C", "0", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "tarnu-divide: invalid number of bytes '0'"},
        ArgumentCase{.name = "BytesWithAnUnknownSuffix",
                     .args = {"-C", "12Q", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "tarnu-divide: invalid number of bytes '12Q'"},
        ArgumentCase{.name = "BytesOfTwoSuffixes",
                     .args = {"--line-bytes=1KK", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "tarnu-divide: invalid number of bytes '1KK'"},
        ArgumentCase{.name = "BytesPast2To63",
                     .args = {"--line-bytes=9223372036854775808", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "invalid number of bytes"},
        ArgumentCase{.name = "BytesPast2To63BySuffix",
                     .args = {"-C", "8E", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "invalid number of bytes '8E'"},
        ArgumentCase{
            .name = "BytesJustBelow2To63",
            .args = {"-C", "9223372036854775807", "-g", "9223372036854775807", "SRC", "OUT"},
            .status = Exit::Completed,
            .outStart = "1\n",
            .pieces = 1},
        ArgumentCase{.name = "Help",
                     .args = {"--help"},
                     .status = Exit::Completed,
                     .outStart = "Usage: tarnu-divide [OPTION]... SOURCE"},
        ArgumentCase{.name = "HelpBeforeOperand",
                     .args = {"--help", "SRC"},
                     .status = Exit::Completed,
                     .outStart = "Usage:"},
        ArgumentCase{.name = "HelpAfterOperands",
                     .args = {"SRC", "OUT", "--help"},
                     .status = Exit::Completed,
                     .outStart = "Usage:"},
        ArgumentCase{.name = "VersionAfterOperands",
                     .args = {"SRC", "OUT", "--version"},
                     .status = Exit::Completed,
                     .outStart = "tarnu-divide "},
        ArgumentCase{.name = "HelpAfterDoubleDashIsMarker",
                     .args = {"SRC", "OUT", "--", "--help"},
                     .status = Exit::Completed,
                     .outStart = "1\n",
                     .pieces = 1},
        ArgumentCase{.name = "UnknownOption",
                     .args = {"--bogus"},
                     .status = Exit::BadArguments,
                     .errWords = "tarnu-divide: unrecognized option '--bogus'\n" + Try},
        ArgumentCase{.name = "UnknownOptionAfterOperands",
                     .args = {"SRC", "OUT", "--bogus"},
                     .status = Exit::BadArguments,
                     .errWords = "unrecognized option '--bogus'"},
        ArgumentCase{.name = "UnknownOptionBeforeHelp",
                     .args = {"--bogus", "--help"},
                     .status = Exit::BadArguments,
                     .errWords = "unrecognized option"},
        ArgumentCase{.name = "MarkerLikeAnOption",
                     .args = {"SRC", "OUT", "-x"},
                     .status = Exit::BadArguments,
                     .errWords = "invalid option"},
        ArgumentCase{.name = "EncodingWithoutValue",
                     .args = {"SRC", "OUT", "--encoding"},
                     .status = Exit::BadArguments,
                     .errWords = "requires an argument"},
        ArgumentCase{.name = "UnknownEncoding",
                     .args = {"--encoding=latin1", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "invalid encoding 'latin1'"},
        // iconv takes an empty name for the locale's encoding: it names none here.
        ArgumentCase{.name = "EmptyEncoding",
                     .args = {"--encoding=", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "invalid encoding '' (no encoding named)"},
        ArgumentCase{.name = "EmptyOutputEncoding",
                     .args = {"--output-encoding=", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "invalid output encoding '' (no encoding named)"},
        ArgumentCase{.name = "RawMarkerWithEncoding",
                     .args = {"--raw-marker", "--encoding=gbk", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "exclude each other"},
        ArgumentCase{.name = "Regex",
                     .args = {"--regex=^t", "SRC", "OUT"},
                     .status = Exit::Completed,
                     .outStart = "2\n",
                     .pieces = 2},
        ArgumentCase{.name = "RegexOnBytes",
                     .args = {"--raw-marker", "--regex=^\\\\E", "SRC", "OUT"},
                     .status = Exit::Completed,
                     .outStart = "2\n",
                     .pieces = 2},
        ArgumentCase{.name = "ChaptersWithoutHeadings",
                     .args = {"--chapters", "SRC", "OUT"},
                     .status = Exit::Completed,
                     .outStart = "1\n",
                     .pieces = 1},
        ArgumentCase{.name = "DigitsAndSuffix",
                     .args = {"-n", "3", "--additional-suffix=.txt", "SRC", "OUT"},
                     .status = Exit::Completed,
                     .outStart = "2\n",
                     .pieces = 2},
        ArgumentCase{.name = "DryRunWritesNothing",
                     .args = {"--dry-run", "-n3", "SRC", "OUT"},
                     .status = Exit::Completed},
        ArgumentCase{
            .name = "InvalidRegex",
            .args = {"--regex=(a", "SRC", "OUT"},
            .status = Exit::BadArguments,
            .errWords =
                "tarnu-divide: invalid pattern '(a': missing closing parenthesis at offset 2\n" +
                Try},
        ArgumentCase{.name = "RegexNotUtf8",
                     .args = {"--regex=^\xB5\xDA", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "UTF-8 error"},
        ArgumentCase{.name = "ChaptersWithMarker",
                     .args = {"--chapters", "SRC", "OUT", "\\E"},
                     .status = Exit::BadArguments,
                     .errWords = "--chapters takes no MARKER operand"},
        ArgumentCase{.name = "RegexWithMarker",
                     .args = {"--regex=x", "SRC", "OUT", "m"},
                     .status = Exit::BadArguments,
                     .errWords = "--regex takes no MARKER"},
        ArgumentCase{.name = "ChaptersWithRegex",
                     .args = {"--chapters", "--regex=x", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "--chapters and --regex exclude each other"},
        ArgumentCase{.name = "ChaptersWithRawMarker",
                     .args = {"--chapters", "--raw-marker", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "--chapters and --raw-marker exclude each other"},
        ArgumentCase{.name = "DigitsZero",
                     .args = {"-n", "0", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "invalid number of digits '0'"},
        ArgumentCase{.name = "DigitsTen",
                     .args = {"--digits=10", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "digits '10' (use 1 to 9)"},
        ArgumentCase{.name = "DigitsNotANumber",
                     .args = {"--digits=3x", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "digits '3x'"},
        ArgumentCase{.name = "DigitsWithoutValue",
                     .args = {"SRC", "OUT", "-n"},
                     .status = Exit::BadArguments,
                     .errWords = "requires an argument"},
        ArgumentCase{.name = "SuffixWithSlash",
                     .args = {"--additional-suffix=.d/x", "SRC", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "the suffix '.d/x' holds a '/'"},
        ArgumentCase{.name = "NoOperands",
                     .args = {},
                     .status = Exit::BadArguments,
                     .errWords = "missing operands"},
        ArgumentCase{.name = "SourceAlone",
                     .args = {"SRC"},
                     .status = Exit::BadArguments,
                     .errWords = "missing operand TARGET_BASE"},
        ArgumentCase{.name = "ExtraOperand",
                     .args = {"SRC", "OUT", "m", "x"},
                     .status = Exit::BadArguments,
                     .errWords = "extra operand 'x'"},
        ArgumentCase{.name = "MissingSource",
                     .args = {"/nonexistent/book", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "cannot read '/nonexistent/book': No such file or directory"},
        ArgumentCase{.name = "FolderAsSource",
                     .args = {"/tmp", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "'/tmp' is a folder"},
        ArgumentCase{.name = "DeviceAsSource",
                     .args = {"/dev/null", "OUT"},
                     .status = Exit::BadArguments,
                     .errWords = "'/dev/null' is not a regular file"},
        ArgumentCase{.name = "EmptyMarker",
                     .args = {"SRC", "OUT", ""},
                     .status = Exit::BadArguments,
                     .errWords = "marker must not be empty"},
        ArgumentCase{.name = "MarkerWithLineFeed",
                     .args = {"SRC", "OUT", "a\nb"},
                     .status = Exit::BadArguments,
                     .errWords = "the marker 'a'$'\\n''b' holds a line feed"},
        ArgumentCase{.name = "MarkerWithEndOfText",
                     .args = {"SRC", "OUT", "\x1A"},
                     .status = Exit::BadArguments,
                     .errWords = "holds a 0x1A byte"},
        ArgumentCase{.name = "LongestMarker",
                     .args = {"SRC", "OUT", std::string(299, 'x')},
                     .status = Exit::Completed,
                     .outStart = "1\n",
                     .pieces = 1},
        ArgumentCase{.name = "MarkerTooLong",
                     .args = {"SRC", "OUT", std::string(300, 'x')},
                     .status = Exit::BadArguments,
                     .errWords = "the marker is 300 bytes long"},
        // 100 characters of three bytes each in UTF-8: too long in a UTF-8 source.
        ArgumentCase{.name = "MarkerTooLongOnceEncoded",
                     .args = {"SRC", "OUT", Repeated("\xE7\xAC\xAC", 100)},
                     .status = Exit::BadArguments,
                     .errWords = "the marker is 300 bytes long"},
        // The terminal's character set is UTF-8: the GBK bytes of 第 are no
        // text in it.
        ArgumentCase{
            .name = "MarkerNotTextOfTheTerminal",
            .args = {"SRC", "OUT", "\xB5\xDA"},
            .status = Exit::BadArguments,
            .errWords = "the marker $'\\265\\332' is not UTF-8 text, the terminal's character set"},
        ArgumentCase{.name = "RawMarkerNotTextOfTheTerminal",
                     .args = {"--raw-marker", "SRC", "OUT", "\xB5\xDA"},
                     .status = Exit::Completed,
                     .outStart = "1\n",
                     .pieces = 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TarnuDivide, FolderAsStandardInputIsRefused) {
    Workspace space("a\n");
    const Outcome outcome = RunDivider(space.dir, {"-", space.base}, InputFrom(space.out));
    EXPECT_EQ(outcome.status, 2);
    ExpectOneLine(outcome.err, "standard input is a folder");
    EXPECT_TRUE(space.Pieces().empty());
}

TEST(TarnuDivide, TerminalAsStandardInputIsRefused) {
    const PseudoTerminal terminal = OpenPseudoTerminal();
    if (terminal.fd < 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    Workspace space("a\n");
    const Outcome outcome = RunDivider(space.dir, {"-", space.base}, InputFrom(terminal.name));
    ::close(terminal.fd);
    EXPECT_EQ(outcome.status, 2);
    ExpectOneLine(outcome.err, "standard input is a terminal");
    EXPECT_TRUE(space.Pieces().empty());
}

// ---------------------------------------------------------------------------
// Dividing: the pieces, the count, and the --verbose listing.

TEST(TarnuDivide, DividesAndCountsThePieces) {
    Workspace space("preface\n\\E one\ntext\n\\E two\n");
    const Outcome outcome = RunDivider(space.dir, {space.source, space.base});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "3\n");
    EXPECT_EQ(outcome.err, "");
    const std::map<std::string, std::string> pieces = {
        {"p1", "preface\r\n"}, {"p2", "\\E one\r\ntext\r\n"}, {"p3", "\\E two\r\n"}};
    EXPECT_EQ(space.Pieces(), pieces);
}

TEST(TarnuDivide, VerboseListsEachPieceAsItIsClosed) {
    Workspace space("a\n\\E\nbc\n");
    const Outcome outcome = RunDivider(space.dir, {"--verbose", space.source, space.base});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "2\n");
    EXPECT_EQ(outcome.err, "'" + space.base + "1': 3 bytes\n'" + space.base + "2': 8 bytes\n");
}

// What --progress says from standard input, whose size is unknown: the bytes,
// the pieces and the rate.
const std::regex
    InputProgress(R"([0-9.]+ (B|KiB|MiB), [0-9]+ pieces?, ([0-9.]+ (B|KiB|MiB)|--)/s)");
// The line at the end, however the division ended.
const std::regex FinalProgress(
    R"([0-9]+ bytes \([0-9.]+ (B|KiB|MiB)\) read, [0-9]+ pieces?, [0-9.]+ s, [0-9.]+ (B|KiB|MiB)/s)");

TEST(TarnuDivide, ProgressIntoAFileIsPlainLinesAndAFinalLine) {
    TempDir dir;
    // Parts after pauses: a division long enough for an update in between.
    const FedPipe input({"a\n\\E\n", "b\n\\E\n", "c\n"}, std::chrono::milliseconds(1100));
    const Outcome outcome = RunDivider(dir, {"--progress", "-", dir / "p"}, input.AsInput());

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "3\n");
    EXPECT_EQ(outcome.err.find('\r'), std::string::npos) << outcome.err;
    std::vector<std::string> lines;
    std::istringstream err(outcome.err);
    for (std::string line; std::getline(err, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 2u) << "an update during the pauses, then the final line:\n"
                                << outcome.err;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], InputProgress)) << lines[i];
    EXPECT_TRUE(std::regex_match(lines.back(), FinalProgress)) << lines.back();
    EXPECT_NE(lines.back().find("12 bytes (12 B) read, 3 pieces"), std::string::npos)
        << lines.back();
}

TEST(TarnuDivide, ProgressOnATerminalIsOneLineWrittenOver) {
    const PseudoTerminal terminal = OpenPseudoTerminal();
    if (terminal.fd < 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    TempDir dir;
    std::string shown;
    {
        const FedPipe input({"a\n\\E\n", "b\n\\E\n", "c\n"}, std::chrono::milliseconds(400));
        const int slave = ::open(terminal.name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0);
        const ChildSetup setup = [&] {
            input.AsInput()();
            ::dup2(slave, 2);
        };
        const pid_t divider = StartDivider(dir, {"--progress", "-", dir / "p"}, setup);
        ::close(slave);
        // Read as the divider writes, so that the terminal never fills; the
        // reads end once the divider, the last holder of the terminal, is gone.
        std::thread reader([&] {
            char buffer[4096];
            for (ssize_t got; (got = ::read(terminal.fd, buffer, sizeof buffer)) > 0;)
                shown.append(buffer, static_cast<std::size_t>(got));
        });
        EXPECT_EQ(WaitFor(divider), 0);
        reader.join();
        ::close(terminal.fd);
    }
    // Each update goes back to the line's start; the final line ends it.
    ASSERT_EQ(shown.rfind("\r\n"), shown.size() - 2) << shown;
    std::vector<std::string> updates;
    std::size_t from = 0;
    for (std::size_t cr; (cr = shown.find('\r', from)) != std::string::npos; from = cr + 1)
        if (cr > from)
            updates.push_back(shown.substr(from, cr - from));
    ASSERT_GE(updates.size(), 2u) << "an update during the pauses, then the final line: " << shown;
    for (std::string& update : updates)
        update.erase(update.find_last_not_of(' ') + 1); // what covers a longer line before it
    for (std::size_t i = 0; i + 1 < updates.size(); ++i)
        EXPECT_TRUE(std::regex_match(updates[i], InputProgress)) << updates[i];
    EXPECT_TRUE(std::regex_match(updates.back(), FinalProgress)) << updates.back();
}

// ---------------------------------------------------------------------------
// Standard input: a pipe or a redirected file divides as the named file does.

std::string Chapters(const std::string& chapterMark, std::size_t bytes) {
    std::string text = "preface\n";
    for (int chapter = 1; text.size() < bytes; ++chapter) {
        text += chapterMark + " " + std::to_string(chapter) + "\n";
        for (int line = 0; line < 40; ++line)
            text += std::string(20 + (chapter * 7 + line * 13) % 900, 'a' + line % 26) + "\n";
    }
    return text;
}

const std::string Utf8Di = "\xE7\xAC\xAC"; // 第
const std::string Gb18030Di = "\xB5\xDA";  // 第 in a GB18030 source

struct InputCase {
    const char* name;
    bool pipe; // else a redirected file
    std::string source;
    std::string marker; // as given on the command line
};

void PrintTo(const InputCase& c, std::ostream* out) {
    *out << c.name;
}

class TarnuDivideStandardInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(TarnuDivideStandardInput, DividesAsTheNamedFile) {
    const InputCase& c = GetParam();
    Workspace space(c.source);
    std::filesystem::create_directory(space.dir / "named");
    const Outcome named = RunDivider(space.dir, {space.source, space.dir / "named/p", c.marker});
    ASSERT_EQ(named.status, 0) << named.err;
    ASSERT_GE(std::stoi(named.out), 2); // the marker matched

    Outcome outcome;
    if (c.pipe) {
        FedPipe input(c.source);
        outcome = RunDivider(space.dir, {"-", space.base, c.marker}, input.AsInput());
    } else {
        outcome = RunDivider(space.dir, {"-", space.base, c.marker}, InputFrom(space.source));
    }
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, named.out);
    EXPECT_EQ(space.Pieces(), FilesIn(space.dir / "named"));
}

const std::string LargeGb18030 = Chapters(Gb18030Di, 3 * 1024 * 1024);

INSTANTIATE_TEST_SUITE_P(
    Cases, TarnuDivideStandardInput,
    ::testing::Values(InputCase{"SmallPipe", true, "a\n\\E b\n", "\\E"},
                      InputCase{"LargePipe", true, Chapters("\\E", 3 * 1024 * 1024), "\\E"},
                      InputCase{"LargeFile", false, Chapters("\\E", 3 * 1024 * 1024), "\\E"},
                      // A marker in the source's encoding: the first MiB is held to tell it.
                      InputCase{"ChineseMarkerSmallPipe", true, Chapters(Gb18030Di, 5000), Utf8Di},
                      InputCase{"ChineseMarkerLargePipe", true, LargeGb18030, Utf8Di},
                      InputCase{"ChineseMarkerLargeFile", false, LargeGb18030, Utf8Di},
                      InputCase{"ChineseMarkerLargeUtf8Pipe", true,
                                Chapters(Utf8Di, 3 * 1024 * 1024), Utf8Di}),
    [](const auto& info) { return std::string(info.param.name); });

// A redirected file is still guarded against being written as a piece.
TEST(TarnuDivide, RedirectedSourceIsNotOverwrittenByAPiece) {
    Workspace space("");
    WriteBytes(space.base + "1", "taken\n");
    WriteBytes(space.base + "1@", "the source\n\\E\n");
    const Outcome outcome = RunDivider(space.dir, {"-", space.base}, InputFrom(space.base + "1@"));
    EXPECT_EQ(outcome.status, 1);
    ExpectOneLine(outcome.err, "piece '" + space.base + "1@' is the source file");
    EXPECT_EQ(ReadBytes(space.base + "1@"), "the source\n\\E\n");
}

// ---------------------------------------------------------------------------
// The marker rule: a UTF-8 marker matches in the source's own encoding.

const std::string Utf8Novel = "\xE5\x89\x8D\xE8\xA8\x80\n" + Utf8Di +
                              "\xE4\xB8\x80\xE7\xAB\xA0\n\xE6\xAD\xA3\xE6\x96\x87\n" + Utf8Di +
                              "\xE4\xBA\x8C\xE7\xAB\xA0\n";
const std::string Gb18030Novel = "\xC7\xB0\xD1\xD4\n" + Gb18030Di + "\xD2\xBB\xD5\xC2\n" +
                                 "\xD5\xFD\xCE\xC4\n" + Gb18030Di + "\xB6\xFE\xD5\xC2\n";

struct MarkerRuleCase {
    const char* name;
    std::string source;
    std::vector<std::string> args; // SRC and OUT as in Workspace::Args
    const char* input;             // "pipe", "file" for SRC given as -, else ""
    std::string count;             // the piece count printed
};

void PrintTo(const MarkerRuleCase& c, std::ostream* out) {
    *out << c.name;
}

class TarnuDivideMarkerRule : public ::testing::TestWithParam<MarkerRuleCase> {};

TEST_P(TarnuDivideMarkerRule, DividesAtTheLinesThatBeginWithIt) {
    const MarkerRuleCase& c = GetParam();
    Workspace space(c.source);
    Outcome outcome;
    if (std::string(c.input) == "pipe") {
        FedPipe input(c.source);
        outcome = RunDivider(space.dir, space.Args(c.args), input.AsInput());
    } else {
        outcome = RunDivider(space.dir, space.Args(c.args), InputFrom(space.source));
    }
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TarnuDivideMarkerRule,
    ::testing::Values(
        MarkerRuleCase{"Utf8Source", Utf8Novel, {"SRC", "OUT", Utf8Di}, "", "3\n"},
        MarkerRuleCase{"Gb18030Source", Gb18030Novel, {"SRC", "OUT", Utf8Di}, "", "3\n"},
        MarkerRuleCase{"Gb18030FromPipe", Gb18030Novel, {"-", "OUT", Utf8Di}, "pipe", "3\n"},
        MarkerRuleCase{"Gb18030FromFile", Gb18030Novel, {"-", "OUT", Utf8Di}, "file", "3\n"},
        MarkerRuleCase{
            "RawGb18030Marker", Gb18030Novel, {"--raw-marker", "SRC", "OUT", Gb18030Di}, "", "3\n"},
        MarkerRuleCase{
            "RawMarker", Gb18030Novel, {"--raw-marker", "SRC", "OUT", Utf8Di}, "", "1\n"},
        MarkerRuleCase{
            "RawMarkerInUtf8Source", Utf8Novel, {"--raw-marker", "SRC", "OUT", Utf8Di}, "", "3\n"},
        MarkerRuleCase{"EncodingUtf8Given",
                       Gb18030Novel,
                       {"--encoding=utf-8", "SRC", "OUT", Utf8Di},
                       "",
                       "1\n"},
        MarkerRuleCase{"EncodingGb18030Given",
                       Utf8Novel,
                       {"--encoding", "GB18030", "SRC", "OUT", Utf8Di},
                       "",
                       "1\n"},
        MarkerRuleCase{"EncodingGbkGivenForPipe",
                       Gb18030Novel,
                       {"--encoding=gbk", "-", "OUT", Utf8Di},
                       "pipe",
                       "3\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Stops: each names the file and the system's reason, on one line, exit 1.

struct StopSetup {
    std::vector<std::string> args;
    ChildSetup setup;
    std::function<void()> afterStart;
};

// How a stop case sets the divider up to fail.
enum class StopWay {
    MissingFolder,      // the pieces' folder is not there
    UnreadableSource,   // the source cannot be opened
    PieceIsTheSource,   // piece 1's "@" name is the source
    FileSizeLimit,      // a file-size limit stops the second piece
    FullStandardOutput, // standard output is /dev/full
    ReadFails,          // standard input delivers `input`, then fails
};

struct StopCase {
    const char* name;
    StopWay way;
    std::string source{}; // the source file's bytes
    std::string input{};  // ReadFails: what standard input delivers first
    std::string marker{}; // given after SRC and OUT when not empty
    std::string message;  // OUT stands for the pieces' folder, IN for the source's
    std::string count{};  // the piece count printed; empty: not looked at
    std::optional<std::map<std::string, std::string>> pieces{}; // all files of the folder
};

// Runs the divider as nobody when the test runs as root, who reads every file.
void DropRoot() {
    if (::geteuid() == 0) {
        SetupStep(::setgroups(0, nullptr));
        SetupStep(::setgid(65534));
        SetupStep(::setuid(65534));
    }
}

void LimitFileSize() {
    const rlimit limit{2048, 2048};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
}

void OutputToFullDevice() {
    ::dup2(::open("/dev/full", O_WRONLY), 1);
}

StopSetup Prepare(const StopCase& c, const Workspace& s) {
    switch (c.way) {
    case StopWay::MissingFolder:
        return {{s.source, s.dir / "out/none/p"}, {}, {}};
    case StopWay::UnreadableSource:
        ::chmod(s.source.c_str(), 0);
        return {{s.source, s.base}, DropRoot, {}};
    case StopWay::PieceIsTheSource:
        WriteBytes(s.base + "1", "taken\n");
        WriteBytes(s.base + "1@", "the source\n");
        return {{s.base + "1@", s.base}, {}, {}};
    case StopWay::FileSizeLimit:
        return {{s.source, s.base}, LimitFileSize, {}};
    case StopWay::FullStandardOutput:
        return {{s.source, s.base}, OutputToFullDevice, {}};
    case StopWay::ReadFails: {
        auto input = std::make_shared<FailingInput>(c.input);
        std::vector<std::string> args{"-", s.base};
        if (!c.marker.empty())
            args.push_back(c.marker);
        return {args, input->AsInput(), [input] { input->Release(); }};
    }
    }
    return {};
}

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class TarnuDivideStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(TarnuDivideStops, NameTheFileAndTheReason) {
    const StopCase& c = GetParam();
    Workspace space(c.source);
    const StopSetup setup = Prepare(c, space);
    const pid_t pid = StartDivider(space.dir, setup.args, setup.setup);
    if (setup.afterStart)
        setup.afterStart();
    const Outcome outcome = Finish(space.dir, pid);
    EXPECT_EQ(outcome.status, 1);
    std::string message = "tarnu-divide: " + c.message + "\n";
    if (const std::size_t at = message.find("OUT"); at != std::string::npos)
        message.replace(at, 3, space.out);
    if (const std::size_t at = message.find("IN"); at != std::string::npos)
        message.replace(at, 2, space.dir / "in");
    EXPECT_EQ(outcome.err, message);
    if (!c.count.empty()) {
        EXPECT_EQ(outcome.out, c.count);
    }
    if (c.pieces) {
        EXPECT_EQ(space.Pieces(), *c.pieces);
    }
}

const std::string Lines = "a\nb\n\\E c\nd\n";

using PieceFiles = std::map<std::string, std::string>;

INSTANTIATE_TEST_SUITE_P(
    Cases, TarnuDivideStops,
    ::testing::Values(
        StopCase{.name = "MissingFolder",
                 .way = StopWay::MissingFolder,
                 .source = Lines,
                 .message = "cannot write 'OUT/none/p1' at line 1: No such file or directory",
                 .count = "0\n",
                 .pieces = PieceFiles{}},
        StopCase{.name = "UnreadableSource",
                 .way = StopWay::UnreadableSource,
                 .source = Lines,
                 .message = "cannot read 'IN/source': Permission denied",
                 .count = "0\n",
                 .pieces = PieceFiles{}},
        StopCase{.name = "PieceIsTheSource",
                 .way = StopWay::PieceIsTheSource,
                 .source = Lines,
                 .message = "piece 'OUT/p1@' is the source file; stopped there, leaving it alone",
                 .count = "0\n",
                 .pieces = PieceFiles{{"p1", "taken\n"}, {"p1@", "the source\n"}}},
        // Cut back to its last whole line.
        StopCase{.name = "FileSizeLimit",
                 .way = StopWay::FileSizeLimit,
                 .source = "a\n\\E\n" + std::string(3000, 'x') + "\n",
                 .message = "cannot write 'OUT/p2' at line 3: File too large",
                 .count = "2\n",
                 .pieces = PieceFiles{{"p1", "a\r\n"}, {"p2", "\\E\r\n"}}},
        StopCase{.name = "FullStandardOutput",
                 .way = StopWay::FullStandardOutput,
                 .source = Lines,
                 .message = "write error: No space left on device",
                 .pieces = PieceFiles{{"p1", "a\r\nb\r\n"}, {"p2", "\\E c\r\nd\r\n"}}},
        StopCase{.name = "ReadFailsMidway",
                 .way = StopWay::ReadFails,
                 .input = "a\n\\E b\nc\ncut",
                 .message = "cannot read standard input after line 3: Connection reset by peer; "
                            "stopped there after 2 pieces",
                 .count = "2\n",
                 .pieces = PieceFiles{{"p1", "a\r\n"}, {"p2", "\\E b\r\nc\r\n"}}},
        StopCase{.name = "ReadFailsInTheFirstPiece",
                 .way = StopWay::ReadFails,
                 .input = "a\nb\n\\E cut",
                 .message = "cannot read standard input after line 2: Connection reset by peer; "
                            "stopped there after 1 piece",
                 .count = "1\n",
                 .pieces = PieceFiles{{"p1", "a\r\nb\r\n"}}},
        StopCase{.name = "ReadFailsWhileTheEncodingIsTold",
                 .way = StopWay::ReadFails,
                 .input = "a\n" + Utf8Di + "\ncut",
                 .marker = Utf8Di,
                 .message = "cannot read standard input after line 2: Connection reset by peer; "
                            "stopped there after 2 pieces",
                 .count = "2\n",
                 .pieces = PieceFiles{{"p1", "a\r\n"}, {"p2", Utf8Di + "\r\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Names in messages: quoted so that the message stays on one line and the
// name can be pasted back into a shell.

struct QuotingCase {
    const char* name;
    std::string fileName;
    std::string quoted;
};

void PrintTo(const QuotingCase& c, std::ostream* out) {
    *out << c.name;
}

class TarnuDivideQuoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(TarnuDivideQuoting, MessageNamesTheFileOnOneLine) {
    TempDir dir;
    const Outcome outcome = RunDivider(dir, {GetParam().fileName, "p"},
                                       [path = dir.Path()] { SetupStep(::chdir(path.c_str())); });
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "tarnu-divide: cannot read " + GetParam().quoted + ": No such file or directory\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, TarnuDivideQuoting,
    ::testing::Values(QuotingCase{"Plain", "book.txt", "'book.txt'"},
                      QuotingCase{"Blank", "my book", "'my book'"},
                      QuotingCase{"Chinese", "\xE5\xB0\x8F\xE8\xAF\xB4",
                                  "'\xE5\xB0\x8F\xE8\xAF\xB4'"},
                      QuotingCase{"LineFeed", "a\nb", "'a'$'\\n''b'"},
                      QuotingCase{"LeadingTab", "\tb", "$'\\t''b'"},
                      QuotingCase{"TrailingCarriageReturn", "a\r", "'a'$'\\r'"},
                      QuotingCase{"Escape", "a\x1B[31mb", "'a'$'\\033''[31mb'"},
                      QuotingCase{"Delete", "a\x7F", "'a'$'\\177'"},
                      QuotingCase{"RunOfControls", "a\x01\x02z", "'a'$'\\001\\002''z'"},
                      QuotingCase{"InvalidUtf8", "a\xFF\xB5\xDA", "'a'$'\\377\\265\\332'"},
                      QuotingCase{"C1Control", "a\xC2\x85z", "'a'$'\\302\\205''z'"},
                      QuotingCase{"SingleQuote", "it's", "'it'\\''s'"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Signals: a stop signal ends the division between two lines.

struct SignalCase {
    const char* name;
    int signal;
    bool ignoredBefore; // ignored when the divider starts (nohup, a background job)
    int status;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

// Reads the descriptor until the text ends with the ending, or to its end
// when the ending is empty.
std::string ReadUntil(int fd, const std::string& ending) {
    std::string text;
    char byte;
    while ((ending.empty() || !text.ends_with(ending)) && ::read(fd, &byte, 1) == 1)
        text += byte;
    return text;
}

// Cases that write to a divider which may be gone: a write to its closed
// pipe fails instead of ending the test program.
template <typename Case> class SigpipeIgnoredTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { savedPipeHandler_ = std::signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { std::signal(SIGPIPE, savedPipeHandler_); }

private:
    void (*savedPipeHandler_)(int) = nullptr;
};

class TarnuDivideSignals : public SigpipeIgnoredTest<SignalCase> {};

TEST_P(TarnuDivideSignals, StopBetweenLinesWithTheirStatus) {
    const SignalCase& c = GetParam();
    Workspace space("");
    int input[2];
    int errors[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
    const pid_t pid = StartDivider(space.dir, {"--verbose", "-", space.base}, [&] {
        ::dup2(input[0], 0);
        ::dup2(errors[1], 2);
        if (c.ignoredBefore)
            std::signal(c.signal, SIG_IGN);
    });
    ::close(input[0]);
    ::close(errors[1]);

    // Once piece 1 is listed, the divider is dividing with its handlers in place.
    std::string text = "\\E 1\nx\n\\E 2\n";
    ASSERT_EQ(::write(input[1], text.data(), text.size()), ssize_t(text.size()));
    std::string err = ReadUntil(errors[0], " bytes\n");
    ASSERT_TRUE(err.ends_with(" bytes\n")) << err;
    ::kill(pid, c.signal);

    // Lines keep coming after the signal; the divider takes no more than one.
    std::string more;
    for (int line = 0; line < 300000; ++line)
        more += "line " + std::to_string(line) + "\n";
    for (std::size_t done = 0; done < more.size();) {
        const ssize_t written = ::write(input[1], more.data() + done, more.size() - done);
        if (written <= 0)
            break; // the divider stopped reading
        done += static_cast<std::size_t>(written);
    }
    ::close(input[1]);
    err += ReadUntil(errors[0], ""); // all that comes before the divider ends
    ::close(errors[0]);
    const int status = WaitFor(pid);
    text += more;

    EXPECT_EQ(status, c.status) << err;
    const std::map<std::string, std::string> pieces = space.Pieces();
    const std::string written = pieces.at("p1") + pieces.at("p2");
    if (c.ignoredBefore) {
        EXPECT_EQ(err.find("interrupted"), std::string::npos) << err;
        EXPECT_EQ(written, WithCrLf(text));
        return;
    }
    std::smatch match;
    const std::regex interrupted("tarnu-divide: interrupted at line ([0-9]+) after 2 pieces\n$");
    ASSERT_TRUE(std::regex_search(err, match, interrupted)) << err;
    const long lines = std::stol(match[1]);
    EXPECT_GE(lines, 3);
    // Whole lines, the first ones of the text, and fewer than all of them.
    std::size_t end = 0;
    for (long line = 0; line < lines; ++line)
        end = text.find('\n', end) + 1;
    EXPECT_EQ(written, WithCrLf(text.substr(0, end)));
    EXPECT_LT(end, text.size());
    EXPECT_EQ(pieces.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Signals, TarnuDivideSignals,
                         ::testing::Values(SignalCase{"Terminate", SIGTERM, false, 128 + SIGTERM},
                                           SignalCase{"Interrupt", SIGINT, false, 128 + SIGINT},
                                           SignalCase{"HangUp", SIGHUP, false, 128 + SIGHUP},
                                           SignalCase{"InterruptIgnored", SIGINT, true, 0},
                                           SignalCase{"HangUpIgnored", SIGHUP, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A piece whose write fails is cut back to its last whole line; when even
// that cannot be done (a FIFO whose reader left), the message says so.
TEST(TarnuDivide, PieceThatCannotBeCutBackIsToldOf) {
    std::string source;
    while (source.size() < 4 * 1024 * 1024) // far more than a pipe holds
        source += std::string(90, 'x') + "\n";
    Workspace space(source);
    WriteBytes(space.base + "1", "taken");
    ASSERT_EQ(::mkfifo((space.base + "1@").c_str(), 0600), 0);
    const int readEnd = ::open((space.base + "1@").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    ASSERT_EQ(::fcntl(readEnd, F_SETFL, 0), 0);
    const pid_t pid =
        StartDivider(space.dir, space.Args({"SRC", "OUT"}), [] { std::signal(SIGPIPE, SIG_IGN); });
    // Until the divider opens its end, a read finds no writer and returns 0.
    char byte;
    ssize_t got = 0;
    for (int tries = 0; tries < 1000 && (got = ::read(readEnd, &byte, 1)) == 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(got, 1);
    ::close(readEnd); // the reader leaves after the first byte
    const Outcome outcome = Finish(space.dir, pid);

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "1\n");
    const std::regex message("tarnu-divide: cannot write '" + space.base +
                             "1@' at line [0-9]+: Broken pipe; it could not be cut back to its "
                             "last whole line: Invalid argument\n");
    EXPECT_TRUE(std::regex_match(outcome.err, message)) << outcome.err;
}

// ---------------------------------------------------------------------------
// Races and early signals, made to happen every time by a preloaded shim.

ChildSetup WithShim(std::function<void()> more) {
    return [more = std::move(more)] {
        ::setenv("LD_PRELOAD", TARNU_TEST_SHIM_PATH, 1);
        // Under AddressSanitizer the shim comes before its runtime.
        ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        more();
    };
}

// Another program creates piece 2's numbered name right after the divider
// found it free: that file is left alone and the piece goes to the @ name.
TEST(TarnuDivide, NameTakenAfterTheCheckIsNeverOverwritten) {
    Workspace space("a\n\\E 1\nb\n\\E 2\nc\n");
    const std::string taken = space.base + "2";
    const Outcome outcome =
        RunDivider(space.dir, space.Args({"SRC", "OUT"}),
                   WithShim([taken] { ::setenv("TARNU_SHIM_TAKE_NAME", taken.c_str(), 1); }));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "3\n");
    const std::map<std::string, std::string> expected = {{"p1", "a\r\n"},
                                                         {"p2", "someone else's\n"},
                                                         {"p2@", "\\E 1\r\nb\r\n"},
                                                         {"p3", "\\E 2\r\nc\r\n"}};
    EXPECT_EQ(space.Pieces(), expected);
}

// A stop signal that comes while the command line is still read is caught:
// the divider stops before it makes a piece, and says so.
TEST(TarnuDivide, SignalBeforeTheDivisionIsCaught) {
    Workspace space("a\n\\E\nb\n");
    const Outcome outcome =
        RunDivider(space.dir, space.Args({"SRC", "OUT"}), WithShim([] {
                       ::setenv("TARNU_SHIM_SIGNAL_AT_START", std::to_string(SIGTERM).c_str(), 1);
                   }));
    EXPECT_EQ(outcome.status, 128 + SIGTERM) << outcome.err;
    EXPECT_EQ(outcome.out, "0\n");
    EXPECT_EQ(outcome.err, "tarnu-divide: interrupted at line 0 after 0 pieces\n");
    EXPECT_TRUE(space.Pieces().empty());
}

// Without a GB18030 conversion in iconv nothing that needs one is divided,
// and the divider says why; what needs none is divided as ever.
TEST(TarnuDivide, MissingConversionIsAnErrorBeforeAnythingIsWritten) {
    struct ConversionCase {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const std::string gbSource = Gb18030("前言\n第一章 开始\n正文\n第二章\n");
    const std::string refusal = "tarnu-divide: the source is GB18030 text, which this system "
                                "cannot convert (iconv: Invalid argument); nothing was divided\n";
    const std::vector<ConversionCase> cases = {
        {"Chapters", {"--chapters", "SRC", "OUT"}, 1, "0\n"},
        {"Pattern", {"--regex=^第", "SRC", "OUT"}, 1, "0\n"},
        {"ChineseMarker", {"SRC", "OUT", "第"}, 1, "0\n"},
        {"DryRun", {"--dry-run", "SRC", "OUT", "x"}, 1, ""},
        {"AsciiMarker", {"SRC", "OUT", "x"}, 0, "1\n"},
    };
    for (const ConversionCase& c : cases) {
        Workspace space(gbSource);
        const Outcome outcome =
            RunDivider(space.dir, space.Args(c.args),
                       WithShim([] { ::setenv("TARNU_SHIM_NO_CHARSET", "GB18030", 1); }));
        EXPECT_EQ(outcome.status, c.status) << c.name << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << c.name;
        const bool dryRun = c.args.front() == "--dry-run";
        EXPECT_EQ(dryRun ? AfterEncodingLine(outcome.err) : outcome.err,
                  c.status == 0 ? "" : refusal)
            << c.name;
        EXPECT_EQ(space.Pieces().size(), c.status == 0 ? 1u : 0u) << c.name;
    }
}

// Every object a match needs is checked as it is made: one that cannot be
// made stops the division before its first piece.
TEST(TarnuDivide, PatternThatCannotBeSetUpIsAnError) {
    for (const char* create : {"pcre2_match_data_create_from_pattern_8",
                               "pcre2_match_context_create_8", "pcre2_jit_stack_create_8"}) {
        Workspace space("a\nb\n");
        const Outcome outcome =
            RunDivider(space.dir, space.Args({"--regex=^b", "SRC", "OUT"}),
                       WithShim([create] { ::setenv("TARNU_SHIM_FAIL_CREATE", create, 1); }));
        EXPECT_EQ(outcome.status, 1) << create;
        EXPECT_EQ(outcome.out, "0\n") << create;
        EXPECT_EQ(outcome.err, "tarnu-divide: the pattern failed on line 1: no more memory; "
                               "stopped there after 0 pieces\n")
            << create;
        EXPECT_TRUE(space.Pieces().empty()) << create;
    }
}

// A closed pipe on standard output ends the divider as it ends other
// filters; with SIGPIPE ignored it says so and exits 1.
TEST(TarnuDivide, ClosedPipeOnStandardOutput) {
    for (const bool ignored : {false, true}) {
        Workspace space("a\n\\E\nb\n");
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);
        const Outcome outcome =
            RunDivider(space.dir, space.Args({"SRC", "OUT"}), [fd = ends[1], ignored] {
                ::dup2(fd, 1);
                if (ignored)
                    std::signal(SIGPIPE, SIG_IGN);
            });
        ::close(ends[1]);
        EXPECT_EQ(outcome.status, ignored ? 1 : 1000 + SIGPIPE) << ignored;
        EXPECT_EQ(outcome.err, ignored ? "tarnu-divide: write error: Broken pipe\n" : "")
            << ignored;
        EXPECT_EQ(space.Pieces().size(), 2u) << ignored;
    }
}

// ---------------------------------------------------------------------------
// The marker as the terminal's character set gives it.

// A GB18030 locale, made for these tests in a folder of their own.
class TarnuDivideGb18030Terminal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        locales_ = std::make_unique<TempDir>();
        const std::string command =
            "localedef -i C -f GB18030 '" + (*locales_ / Locale) + "' >/dev/null 2>&1";
        made_ = std::system(command.c_str()) == 0 && std::filesystem::exists(*locales_ / Locale);
    }
    static void TearDownTestSuite() { locales_.reset(); }

    void SetUp() override {
        if (!made_)
            GTEST_SKIP() << "localedef could not make a GB18030 locale";
    }

    static ChildSetup InTheLocale() {
        return [path = locales_->Path()] {
            ::setenv("LOCPATH", path.c_str(), 1);
            ::setenv("LC_ALL", Locale, 1);
        };
    }

    static constexpr const char* Locale = "C.GB18030";
    static inline std::unique_ptr<TempDir> locales_;
    static inline bool made_ = false;
};

const std::string Gb18030Shan = "\xC9\xBD";  // 山 in GBK, and ɽ in UTF-8
const std::string Utf8Shan = "\xE5\xB1\xB1"; // 山 in UTF-8
const std::string Gb18030Mountains = "\xC7\xB0\xD1\xD4\n" + Gb18030Shan + "\xD2\xBB\n" +
                                     "\xD5\xFD\xCE\xC4\n" + Gb18030Shan + "\xB6\xFE\n";
const std::string Utf8Mountains =
    "\xE5\x89\x8D\n" + Utf8Shan + "\xE4\xB8\x80\n" + Utf8Shan + "\xE4\xBA\x8C\n";

TEST_F(TarnuDivideGb18030Terminal, MarkerIsTheTerminalsText) {
    struct TerminalCase {
        const char* name;
        std::string source;
        std::vector<std::string> args;
        std::string count;
    };
    const std::vector<TerminalCase> cases = {
        {"GbkMarkerThatIsAlsoUtf8", Gb18030Mountains, {"SRC", "OUT", Gb18030Shan}, "3\n"},
        {"InAUtf8Source", Utf8Mountains, {"SRC", "OUT", Gb18030Shan}, "3\n"},
        {"RawMarker", Utf8Mountains, {"--raw-marker", "SRC", "OUT", Gb18030Shan}, "1\n"},
    };
    for (const TerminalCase& c : cases) {
        Workspace space(c.source);
        const Outcome outcome = RunDivider(space.dir, space.Args(c.args), InTheLocale());
        EXPECT_EQ(outcome.status, 0) << c.name << outcome.err;
        EXPECT_EQ(outcome.out, c.count) << c.name;
    }
}

TEST_F(TarnuDivideGb18030Terminal, MarkerThatIsNoTextOfItIsRefused) {
    Workspace space(Gb18030Mountains);
    const Outcome outcome =
        RunDivider(space.dir, space.Args({"SRC", "OUT", "\xC9\xFF"}), InTheLocale());
    EXPECT_EQ(outcome.status, 2);
    ExpectOneLine(outcome.err, "is not GB18030 text, the terminal's character set");
    EXPECT_TRUE(space.Pieces().empty());
}

// A pattern is the terminal's text as a marker is: a GBK pattern finds its
// characters in a source of either encoding, or its bytes with --raw-marker.
TEST_F(TarnuDivideGb18030Terminal, PatternIsTheTerminalsText) {
    struct TerminalCase {
        const char* name;
        std::string source;
        std::vector<std::string> args;
        std::string count;
    };
    const std::vector<TerminalCase> cases = {
        {"InAGb18030Source", Gb18030Mountains, {"--regex=^" + Gb18030Shan, "SRC", "OUT"}, "3\n"},
        {"InAUtf8Source", Utf8Mountains, {"--regex=^" + Gb18030Shan + ".$", "SRC", "OUT"}, "3\n"},
        {"RawBytes",
         Gb18030Mountains,
         {"--raw-marker", "--regex=^" + Gb18030Shan, "SRC", "OUT"},
         "3\n"},
        {"RawBytesInAUtf8Source",
         Utf8Mountains,
         {"--raw-marker", "--regex=^" + Gb18030Shan, "SRC", "OUT"},
         "1\n"},
    };
    for (const TerminalCase& c : cases) {
        Workspace space(c.source);
        const Outcome outcome = RunDivider(space.dir, space.Args(c.args), InTheLocale());
        EXPECT_EQ(outcome.status, 0) << c.name << outcome.err;
        EXPECT_EQ(outcome.out, c.count) << c.name;
    }
}

TEST_F(TarnuDivideGb18030Terminal, PatternThatIsNoTextOfItIsRefused) {
    Workspace space(Gb18030Mountains);
    const Outcome outcome =
        RunDivider(space.dir, space.Args({"--regex=\xC9\xFF", "SRC", "OUT"}), InTheLocale());
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("is not GB18030 text, the terminal's character set"),
              std::string::npos)
        << outcome.err;
    EXPECT_TRUE(space.Pieces().empty());
}

// ---------------------------------------------------------------------------
// Where pieces begin: chapter headings and patterns, in UTF-8 and GB18030,
// from a named file and from standard input; names with digits and a suffix;
// dry runs.

// A novel with a title page, a table of contents, volumes, indented and
// bracketed headings, and prose that begins with 第.
const std::string ChapterNovel = "风起　某人　著\n"
                                 "\n"
                                 "目录\n"
                                 "第一章 开始\n"
                                 "第二章 再来\n"
                                 "\n"
                                 "第一卷 风起\n"
                                 "第一章 开始\n"
                                 "　　第二天，他走了。\n"
                                 "　　第一部手机是他的。\n"
                                 "　　【第二章】 再来\n"
                                 "\n"
                                 "　　他来了。\n"
                                 "第二卷 云涌\n"
                                 "\n"
                                 "第三章 结局\n"
                                 "　　她走了。\n"
                                 "后记\n"
                                 "　　完。";

struct WayCase {
    const char* name;
    std::vector<std::string> args;                 // SRC and OUT as in Workspace::Args
    std::map<std::string, std::string> firstLines; // piece name under out/ -> its first line
};

void PrintTo(const WayCase& c, std::ostream* out) {
    *out << c.name;
}

class TarnuDivideWays
    : public ::testing::TestWithParam<std::tuple<WayCase, bool /* GB18030 */, const char*>> {};

// The pieces put together are the source, and each begins where the way says.
TEST_P(TarnuDivideWays, PiecesBeginWhereTheWaySays) {
    const auto& [c, gb, input] = GetParam();
    const std::string source = gb ? Gb18030(ChapterNovel) : ChapterNovel;
    Workspace space(source);
    std::vector<std::string> args = space.Args(c.args);
    Outcome outcome;
    if (std::string(input) == "pipe") {
        std::replace(args.begin(), args.end(), space.source, std::string("-"));
        FedPipe pipe(source);
        outcome = RunDivider(space.dir, args, pipe.AsInput());
    } else {
        outcome = RunDivider(space.dir, args);
    }
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, std::to_string(c.firstLines.size()) + "\n");
    const std::map<std::string, std::string> pieces = space.Pieces();
    std::string together;
    std::map<std::string, std::string> firstLines;
    for (const auto& [name, bytes] : pieces) {
        together += bytes;
        firstLines[name] = bytes.substr(0, bytes.find("\r\n"));
    }
    std::map<std::string, std::string> expected;
    for (const auto& [name, line] : c.firstLines)
        expected[name] = gb ? Gb18030(line) : line;
    EXPECT_EQ(firstLines, expected);
    EXPECT_EQ(together, WithCrLf(source) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TarnuDivideWays,
    ::testing::Combine(
        ::testing::Values(
            WayCase{"Chapters",
                    {"--chapters", "--digits=3", "--additional-suffix=.txt", "SRC", "OUT"},
                    {{"p001.txt", "风起　某人　著"},
                     {"p002.txt", "第一章 开始"},
                     {"p003.txt", "　　【第二章】 再来"},
                     {"p004.txt", "第二卷 云涌"},
                     {"p005.txt", "后记"}}},
            WayCase{"RegexAnchored",
                    {"--regex=^第.+[章卷]", "SRC", "OUT"},
                    {{"p1", "风起　某人　著"},
                     {"p2", "第一章 开始"},
                     {"p3", "第二章 再来"},
                     {"p4", "第一卷 风起"},
                     {"p5", "第一章 开始"},
                     {"p6", "第二卷 云涌"},
                     {"p7", "第三章 结局"}}},
            WayCase{"RegexAnywhere",
                    {"-n", "2", "--regex", "【|后记", "SRC", "OUT"},
                    {{"p01", "风起　某人　著"}, {"p02", "　　【第二章】 再来"}, {"p03", "后记"}}}),
        ::testing::Bool(), ::testing::Values("file", "pipe")),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "Gb18030" : "Utf8") + std::get<2>(info.param);
    });

TEST(TarnuDivide, EncodingNamesTheSourcesEncodingForChapters) {
    Workspace space(ChapterNovel);
    // Read as GB18030, the UTF-8 text holds no heading.
    const Outcome outcome =
        RunDivider(space.dir, space.Args({"--chapters", "--encoding=gb18030", "SRC", "OUT"}));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "1\n");
}

// A GB18030 source, from a file and from a pipe: the same list, in UTF-8.
TEST(TarnuDivide, DryRunListsTheCutsAndWritesNothing) {
    const std::string source = Gb18030(ChapterNovel);
    Workspace space(source);
    const std::string base = space.base;
    const std::string expected = base + "01.txt\t1\t风起　某人　著\t24\n" + base +
                                 "02.txt\t4\t第一章 开始\t100\n" + base +
                                 "03.txt\t11\t　　【第二章】 再来\t37\n" + base +
                                 "04.txt\t14\t第二卷 云涌\t42\n" + base + "05.txt\t18\t后记\t16\n";
    const std::vector<std::string> args = {"--dry-run", "--chapters", "-n2",
                                           "--additional-suffix=.txt"};
    std::vector<std::string> named = args;
    named.insert(named.end(), {space.source, base});
    const Outcome fromFile = RunDivider(space.dir, named);
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, expected);
    EXPECT_EQ(AfterEncodingLine(fromFile.err), "");

    FedPipe pipe(source);
    std::vector<std::string> piped = args;
    piped.insert(piped.end(), {"-", base});
    const Outcome fromPipe = RunDivider(space.dir, piped, pipe.AsInput());
    EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, expected);
    EXPECT_TRUE(space.Pieces().empty());
    EXPECT_EQ(ReadBytes(space.source), source);
}

// With --verbose, a dry run by chapters also lists each heading-like line
// it takes for prose, in its place, with why; from a GB18030 file and from a
// pipe alike. Without --dry-run, --verbose lists the pieces as it did.
TEST(TarnuDivide, DryRunVerboseListsTheLinesTakenForProse) {
    const std::string book = "第一章 开始\n"
                             "第一章（二）\n"
                             "第六回合，他输了\n"
                             "第二章 他走了。\n"
                             "第二章 " +
                             std::string(41, 'x') +
                             "\n"
                             "第二章 再来\n"
                             "他想了想\n"
                             "第一部手机是他送的？\n"
                             "她没说\n"
                             "第三章\n";
    const std::string source = Gb18030(book);
    Workspace space(source);
    const std::string base = space.base;
    // Each piece's size, as written: its lines in GB18030, each with CR LF.
    const auto written = [](const std::string& lines) {
        return "\t" + std::to_string(Gb18030(lines).size() +
                                     static_cast<std::size_t>(std::ranges::count(lines, '\n')));
    };
    const std::string piece1 = book.substr(0, book.find("第二章 再来"));
    const std::string piece2 = book.substr(piece1.size(), book.find("第三章") - piece1.size());
    const std::string expected = base + "1\t1\t第一章 开始" + written(piece1) +
                                 "\n"
                                 "\t2\t第一章（二）\tcontinues 第一章\n"
                                 "\t3\t第六回合，他输了\tprose word 回合\n"
                                 "\t4\t第二章 他走了。\tends with 。\n"
                                 "\t5\t第二章 " +
                                 std::string(41, 'x') + "\tlonger than 40 characters\n" + base +
                                 "2\t6\t第二章 再来" + written(piece2) +
                                 "\n"
                                 "\t8\t第一部手机是他送的？\tunit 部 used once\n" +
                                 base + "3\t10\t第三章" + written("第三章\n") + "\n";
    const Outcome fromFile =
        RunDivider(space.dir, space.Args({"--dry-run", "--verbose", "--chapters", "SRC", "OUT"}));
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, expected);
    EXPECT_EQ(AfterEncodingLine(fromFile.err), "");

    FedPipe pipe(source);
    const Outcome fromPipe =
        RunDivider(space.dir, {"--dry-run", "--verbose", "--chapters", "-", base}, pipe.AsInput());
    EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
    // A pipe that ends within the first MiB is looked at whole.
    EXPECT_EQ(fromPipe.out, expected);
    EXPECT_TRUE(space.Pieces().empty());

    const Outcome divided =
        RunDivider(space.dir, space.Args({"--verbose", "--chapters", "SRC", "OUT"}));
    EXPECT_EQ(divided.status, 0) << divided.err;
    EXPECT_EQ(divided.out, "3\n");
    EXPECT_EQ(divided.err.find("continues"), std::string::npos) << divided.err;
    EXPECT_NE(divided.err.find(base + "1"), std::string::npos) << divided.err;
}

// Each piece is one line of the list: control bytes, backslashes and bytes
// that are not UTF-8 are escaped, and a taken name shows its "@". (Told to
// be UTF-8, as its bad byte would make it GB18030.)
TEST(TarnuDivide, DryRunEscapesTheFirstLines) {
    Workspace space("a\tb\\c\x01\n\\E \xFF\xE7\xAC\xAC\x7F\n");
    WriteBytes(space.base + "2", "");
    const Outcome outcome =
        RunDivider(space.dir, space.Args({"--dry-run", "--encoding=utf-8", "SRC", "OUT"}));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, space.base + "1\t1\ta\\tb\\\\c\\x01\t8\n" + space.base +
                               "2@\t2\t\\\\E \\xFF\xE7\xAC\xAC\\x7F\t10\n");
    EXPECT_EQ(space.Pieces().size(), 1u); // the one there before
}

TEST(TarnuDivide, RunawayPatternStopsAtItsLine) {
    Workspace space("aaa\nb\n" + std::string(40, 'a') + "b\nlast\n");
    const Outcome outcome = RunDivider(space.dir, space.Args({"--regex=^(a+)+$", "SRC", "OUT"}));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "1\n");
    ExpectOneLine(outcome.err, "the pattern backtracks too much on line 3");
    EXPECT_NE(outcome.err.find("stopped there after 1 piece\n"), std::string::npos) << outcome.err;
    EXPECT_EQ(space.Pieces(), (std::map<std::string, std::string>{{"p1", "aaa\r\nb\r\n"}}));
}

// Patterns mean what grep -P means in a UTF-8 locale: classes follow
// Unicode, and a pattern that runs in linear time completes on a long line.
TEST(TarnuDivide, PatternsMatchAsGrepPDoes) {
    struct PatternCase {
        const char* name;
        std::string pattern;
        std::string source;
        std::map<std::string, std::string> pieces;
    };
    const std::string longLine = Repeated("ab", 15'000);
    const std::vector<PatternCase> cases = {
        {"TheReadmesExample",
         "^\\s*第.{1,9}[章回]",
         "书名\n　　第一章　开始\n正文\n　　第二章　再来\n正文\n",
         {{"p1", "书名\r\n"},
          {"p2", "　　第一章　开始\r\n正文\r\n"},
          {"p3", "　　第二章　再来\r\n正文\r\n"}}},
        {"NonSpaceOnChinese",
         "^\\S+$",
         "一 二\n目录\n三 四\n",
         {{"p1", "一 二\r\n"}, {"p2", "目录\r\n三 四\r\n"}}},
        {"LinearPatternOnALongLine",
         "^(?:a|b)*$",
         "x\n" + longLine + "\ny\n",
         {{"p1", "x\r\n"}, {"p2", longLine + "\r\ny\r\n"}}},
        {"LinearPatternWithAGroupOnALongLine",
         "^(a|b)*$",
         "x\n" + longLine + "\ny\n",
         {{"p1", "x\r\n"}, {"p2", longLine + "\r\ny\r\n"}}},
    };
    for (const PatternCase& c : cases) {
        Workspace space(c.source);
        const Outcome outcome =
            RunDivider(space.dir, space.Args({"--regex=" + c.pattern, "SRC", "OUT"}));
        EXPECT_EQ(outcome.status, 0) << c.name << outcome.err;
        EXPECT_EQ(outcome.out, std::to_string(c.pieces.size()) + "\n") << c.name;
        EXPECT_EQ(space.Pieces(), c.pieces) << c.name;
    }
}

// GB18030 bytes that decode to nothing stand for themselves: the pattern
// sees what follows them, and the dry run shows them escaped.
TEST(TarnuDivide, PatternSeesPastBytesThatDecodeToNothing) {
    Workspace space(Gb18030("第一章\n") + "\xB0\xA1\x81\x30" + "A\n");
    const Outcome outcome =
        RunDivider(space.dir, space.Args({"--dry-run", "--regex=A$", "SRC", "OUT"}));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The fourth column is each piece's size: CR LF ends every line.
    EXPECT_EQ(outcome.out, space.base + "1\t1\t第一章\t8\n" + space.base + "2\t2\t啊\\x810A\t7\n");
}

// A dry run shows the head of a long line cut after a whole character.
TEST(TarnuDivide, DryRunShowsALongLinesHeadCutAfterAWholeCharacter) {
    const std::string line = std::string(tarnu::HeadShownBytes - 1, 'a') + "第b";
    Workspace space(line + "\n");
    const Outcome outcome = RunDivider(space.dir, space.Args({"--dry-run", "SRC", "OUT"}));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, space.base + "1\t1\t" + line.substr(0, line.size() - 4) + "\t" +
                               std::to_string(line.size() + 2) + "\n");
}

// Each way a match can fail has its own words; only the limits are told as
// backtracking.
TEST(TarnuDivide, PatternFailuresSayWhatWentWrong) {
    struct FailureCase {
        const char* name;
        std::vector<std::string> args;
        std::string source;
        std::string message;
    };
    const std::vector<FailureCase> cases = {
        {"Runaway",
         {"--regex=^(a+)+$", "SRC", "OUT"},
         "aaa\nb\n" + std::string(50'000, 'a') + "b\nlast\n",
         "tarnu-divide: the pattern backtracks too much on line 3 (it exceeds its match limits); "
         "stopped there after 1 piece\n"},
        {"NotUtf8UnderUtf",
         {"--raw-marker", "--regex=(*UTF)^c", "SRC", "OUT"},
         "aaa\nb\n\x80\nlast\n",
         "tarnu-divide: line 3 is not valid UTF-8, which the pattern's (*UTF) asks for: "
         "UTF-8 error: isolated byte with 0x80 bit set; stopped there after 1 piece\n"},
    };
    for (const FailureCase& c : cases) {
        Workspace space(c.source);
        const Outcome outcome = RunDivider(space.dir, space.Args(c.args));
        EXPECT_EQ(outcome.status, 1) << c.name;
        EXPECT_EQ(outcome.out, "1\n") << c.name;
        EXPECT_EQ(outcome.err, c.message) << c.name;
        EXPECT_EQ(space.Pieces(), (std::map<std::string, std::string>{{"p1", "aaa\r\nb\r\n"}}))
            << c.name;
    }
}

TEST(TarnuDivide, HelpTellsHowMuchOfALinePatternsSee) {
    Workspace space("");
    const Outcome outcome = RunDivider(space.dir, {"--help"});
    EXPECT_NE(outcome.out.find("at most the first 64 KiB of a line"), std::string::npos);
    EXPECT_NE(outcome.out.find("--chapters"), std::string::npos);
    EXPECT_NE(outcome.out.find("--dry-run"), std::string::npos);
}

// ---------------------------------------------------------------------------
// --help and the manual page: two texts of one contract, which must agree on
// every option, every exit status and the longest marker.

// The manual page's text with its escapes for '-' and its font changes gone.
std::string ManualText() {
    std::ifstream file(TARNU_DIVIDE_MANUAL_PATH);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::string text = bytes.str();
    for (const std::string escape : {"\\-", "\\fR", "\\fP", "\\fI", "\\fB"}) {
        const std::string by = escape == "\\-" ? "-" : "";
        for (std::size_t at; (at = text.find(escape)) != std::string::npos;)
            text.replace(at, escape.size(), by);
    }
    return text;
}

// The part of the text from the line `from` to the line that begins with `to`.
std::string Section(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    const std::size_t end = start == std::string::npos ? start : text.find(to, start + from.size());
    return start == std::string::npos ? std::string() : text.substr(start, end - start);
}

std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[1].str());
    return found;
}

TEST(TarnuDivide, HelpAndManualPageAgree) {
    Workspace space("");
    const std::string help = RunDivider(space.dir, {"--help"}).out;
    const std::string manual = ManualText();
    ASSERT_FALSE(manual.empty()) << TARNU_DIVIDE_MANUAL_PATH;

    // The options each lists: in --help the lines that begin with one, in
    // the manual page the tags of its OPTIONS section.
    const std::set<std::string> helpOptions =
        Matches(help, std::regex(R"((?:^|\n) {2,8}(?:-[a-zA-Z], )?(--[a-z][a-z-]*))"));
    const std::set<std::string> manualOptions =
        Matches(Section(manual, "\n.SH OPTIONS", "\n.SH "),
                std::regex(R"(\n\.TP\n\.B[IR]? (?:-[a-zA-Z] " [A-Z]+" ", )?(--[a-z][a-z-]*))"));
    EXPECT_GE(helpOptions.size(), 10u);
    EXPECT_EQ(helpOptions, manualOptions);

    const std::set<std::string> helpStatuses =
        Matches(Section(help, "\nExit status:", "\n\n"), std::regex(R"(\n  ([0-9]+(?:\+SIG)?) )"));
    std::string manualStatuses = Section(manual, "\n.SH EXIT STATUS", "\n.SH ");
    manualStatuses.erase(std::remove(manualStatuses.begin(), manualStatuses.end(), ' '),
                         manualStatuses.end());
    EXPECT_EQ(helpStatuses, (std::set<std::string>{"0", "1", "2", "128+SIG"}));
    EXPECT_EQ(Matches(manualStatuses, std::regex(R"(\n\.TP\n\.BR?([0-9]+(?:\+SIG)?)\n)")),
              helpStatuses);

    const std::string longest = "longer than " + std::to_string(tarnu::MaxMarkerLength);
    EXPECT_NE(help.find(longest + "\n"), std::string::npos);
    EXPECT_NE(manual.find(longest + " bytes"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Stops inside the work: while the first MiB of standard input is held, in a
// line that never ends, and when the dry run's list cannot be written.

// Waits for the divider to end, at most `seconds`; one that does not is
// killed, and the status says so (-2).
int WaitAtMost(pid_t pid, int seconds) {
    for (int tries = 0; tries < seconds * 100; ++tries) {
        int waitStatus = 0;
        if (::waitpid(pid, &waitStatus, WNOHANG) == pid)
            return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1000 + WTERMSIG(waitStatus);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    WaitFor(pid);
    return -2;
}

Outcome FinishWithin(const TempDir& dir, pid_t pid, int seconds) {
    Outcome outcome;
    outcome.status = WaitAtMost(pid, seconds);
    outcome.out = ReadBytes(dir / ".stdout");
    outcome.err = ReadBytes(dir / ".stderr");
    return outcome;
}

// A novel whose last line never gets its line end: the stop comes first.
const std::string HeldNovel = "风起　某人　著\n第一章 开始\n他来了。\n第二章 再来\n她走了。\n半行";

struct HeldCase {
    const char* name;
    std::vector<std::string> options;
    std::string marker; // after - and OUT when not empty
    bool gb18030;       // the novel in GB18030
};

void PrintTo(const HeldCase& c, std::ostream* out) {
    *out << c.name;
}

class TarnuDivideStopWhileHeld : public SigpipeIgnoredTest<HeldCase> {};

// Every whole line that came is divided, in the encoding the bytes that came
// tell, however much of the first MiB the divider held when the stop came.
TEST_P(TarnuDivideStopWhileHeld, DividesTheLinesThatCame) {
    const HeldCase& c = GetParam();
    Workspace space("");
    const std::string text = c.gb18030 ? Gb18030(HeldNovel) : HeldNovel;
    int input[2];
    OpenPipe(input);
    ASSERT_EQ(::write(input[1], text.data(), text.size()), ssize_t(text.size()));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--progress", "-", space.base});
    if (!c.marker.empty())
        args.push_back(c.marker);
    const bool dryRun = std::find(args.begin(), args.end(), "--dry-run") != args.end();
    const pid_t pid = StartDivider(space.dir, args, [&] { ::dup2(input[0], 0); });
    // Once the divider has taken the bytes, it waits for more: the stop comes then.
    int waiting = 1;
    for (int tries = 0; tries < 1000 && waiting > 0; ++tries) {
        ASSERT_EQ(::ioctl(input[0], FIONREAD, &waiting), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(waiting, 0) << "the divider took nothing";
    ::kill(pid, SIGINT);
    const Outcome outcome = FinishWithin(space.dir, pid, 20);
    ::close(input[0]);
    ::close(input[1]);

    EXPECT_EQ(outcome.status, 128 + SIGINT) << outcome.err;
    const std::string message = "tarnu-divide: interrupted at line 5 after 3 pieces\n";
    ASSERT_TRUE(outcome.err.ends_with(message)) << outcome.err;
    const std::string progress = outcome.err.substr(0, outcome.err.size() - message.size());
    const std::size_t lastLine = progress.rfind('\n', progress.size() - 2) + 1; // npos + 1 is 0
    EXPECT_NE(progress.find(", 3 pieces, ", lastLine), std::string::npos) << progress;
    const auto encoded = [&c](const std::string& utf8) { return c.gb18030 ? Gb18030(utf8) : utf8; };
    const std::map<std::string, std::string> expected = {
        {"p1", encoded("风起　某人　著\r\n")},
        {"p2", encoded("第一章 开始\r\n他来了。\r\n")},
        {"p3", encoded("第二章 再来\r\n她走了。\r\n")}};
    const std::map<std::string, std::string> none;
    EXPECT_EQ(space.Pieces(), dryRun ? none : expected);
    // The list gives each piece's size as the division writes it.
    const auto size = [&expected](const char* piece) {
        return "\t" + std::to_string(expected.at(piece).size()) + "\n";
    };
    EXPECT_EQ(outcome.out, dryRun ? space.base + "1\t1\t风起　某人　著" + size("p1") + space.base +
                                        "2\t2\t第一章 开始" + size("p2") + space.base +
                                        "3\t4\t第二章 再来" + size("p3")
                                  : "3\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TarnuDivideStopWhileHeld,
    ::testing::Values(HeldCase{"Chapters", {"--chapters"}, "", false},
                      HeldCase{"ChineseMarker", {}, "\xE7\xAC\xAC", false},
                      HeldCase{"DryRun", {"--dry-run", "--chapters"}, "", false},
                      // Told at the first byte, so nothing is held when the stop comes.
                      HeldCase{"ChaptersInGb18030", {"--chapters"}, "", true},
                      HeldCase{"EncodingGiven", {"--chapters", "--encoding=utf-8"}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard input whose last line never ends: a thread writes the start,
// then 'a' after 'a' for 20 seconds at most, so that a divider that never
// stops still ends. It counts what went into the pipe.
class EndlessLineInput {
public:
    explicit EndlessLineInput(std::string start) {
        std::signal(SIGPIPE, SIG_IGN); // the writer learns that the divider left
        OpenPipe(ends_);
        writer_ = std::thread([this, start = std::move(start)] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            std::string bytes = start;
            const std::string chunk(64 * 1024, 'a');
            while (std::chrono::steady_clock::now() < end) {
                const ssize_t n = ::write(ends_[1], bytes.data(), bytes.size());
                if (n <= 0)
                    break;
                written_ += static_cast<std::uint64_t>(n);
                bytes = chunk;
            }
            ::close(ends_[1]);
        });
    }
    ~EndlessLineInput() {
        CloseReadEnd();
        writer_.join();
    }
    ChildSetup AsInput() const {
        return [fd = ends_[0]] { ::dup2(fd, 0); };
    }
    // Once the divider holds its own, so that the writer ends with it.
    void CloseReadEnd() {
        if (ends_[0] >= 0)
            ::close(std::exchange(ends_[0], -1));
    }
    std::uint64_t Written() const { return written_; }

private:
    int ends_[2] = {-1, -1};
    std::thread writer_;
    std::atomic<std::uint64_t> written_ = 0;
};

void LimitFileSizeTo(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// SIGINT while the divider copies a line that never ends: it stops within
// a block, takes the line back, removes the piece it began, and the count,
// the message and the status agree with the files.
TEST(TarnuDivide, InterruptInsideALineThatNeverEnds) {
    for (const bool dryRun : {false, true}) {
        Workspace space("");
        EndlessLineInput input("a\n\\E b\nc\n\\E ");
        std::vector<std::string> args = {"-", space.base};
        if (dryRun)
            args.insert(args.begin(), "--dry-run");
        // Pieces never grow past 256 MiB, so a divider that never stops fails instead.
        const pid_t pid = StartDivider(space.dir, args, [&] {
            input.AsInput()();
            LimitFileSizeTo(256 << 20);
        });
        input.CloseReadEnd();
        // The pipe holds 64 KiB: the divider is deep in the endless line.
        for (int tries = 0; tries < 1000 && input.Written() < (8u << 20); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(input.Written(), 8u << 20) << dryRun;
        ::kill(pid, SIGINT);
        const Outcome outcome = FinishWithin(space.dir, pid, 10);

        EXPECT_EQ(outcome.status, 128 + SIGINT) << dryRun << outcome.err;
        EXPECT_EQ(dryRun ? AfterEncodingLine(outcome.err) : outcome.err,
                  "tarnu-divide: interrupted at line 3 after 2 pieces\n")
            << dryRun;
        if (dryRun) {
            EXPECT_EQ(outcome.out,
                      space.base + "1\t1\ta\t3\n" + space.base +
                          "2\t2\t\\\\E b\t9\n"); // no piece 3
            EXPECT_TRUE(space.Pieces().empty());
        } else {
            EXPECT_EQ(outcome.out, "2\n");
            const std::map<std::string, std::string> expected = {{"p1", "a\r\n"},
                                                                 {"p2", "\\E b\r\nc\r\n"}};
            EXPECT_EQ(space.Pieces(), expected);
        }
    }
}

// The dry run's list into a full device: the division stops at the first
// write that fails, not at the end of the source, and says why.
TEST(TarnuDivide, DryRunListThatCannotBeWrittenStopsTheDivision) {
    std::string source;
    for (int i = 0; i < 100000; ++i)
        source += "\\E " + std::to_string(i) + "\n";
    Workspace space(source);
    const Outcome outcome = RunDivider(
        space.dir, space.Args({"--dry-run", "--progress", "SRC", "OUT"}), OutputToFullDevice);
    EXPECT_EQ(outcome.status, 1);
    const std::string message = "tarnu-divide: write error: No space left on device\n";
    ASSERT_TRUE(outcome.err.ends_with(message)) << outcome.err;
    std::smatch pieces;
    ASSERT_TRUE(std::regex_search(outcome.err, pieces, std::regex(" read, ([0-9]+) pieces?, ")))
        << outcome.err;
    EXPECT_LT(std::stol(pieces[1]), 10000) << "the division went on after the list failed";
}

// A dry run stops where the division stops, with the same message and
// status, and names the pieces before as the division names them.
struct ObstacleCase {
    const char* name;
    std::function<std::string(const Workspace&)> obstacle; // gives the target base
    int status;
    std::string message; // OUT stands for the pieces' folder; empty: none
};

void PrintTo(const ObstacleCase& c, std::ostream* out) {
    *out << c.name;
}

class TarnuDivideDryRunObstacles : public ::testing::TestWithParam<ObstacleCase> {};

TEST_P(TarnuDivideDryRunObstacles, StopsWhereTheDivisionStops) {
    const ObstacleCase& c = GetParam();
    const std::string source = "a\n\\E b\nc\n\\E d\n";
    Outcome outcomes[2];
    std::set<std::string> listed;
    std::set<std::string> written;
    for (const bool dryRun : {true, false}) {
        Workspace space(source);
        const std::string base = c.obstacle(space);
        const auto files = [&space] { return FilesIn(space.out, {}, OtherEntries::Skip); };
        const std::map<std::string, std::string> before = files();
        std::vector<std::string> args = {space.source, base};
        if (dryRun)
            args.insert(args.begin(), "--dry-run");
        Outcome& outcome = outcomes[dryRun ? 0 : 1];
        outcome = RunDivider(space.dir, args);
        std::string message = c.message;
        if (const std::size_t at = message.find("OUT"); at != std::string::npos)
            message.replace(at, 3, space.out);
        EXPECT_EQ(outcome.status, c.status) << dryRun << outcome.err;
        EXPECT_EQ(dryRun ? AfterEncodingLine(outcome.err) : outcome.err,
                  message.empty() ? "" : "tarnu-divide: " + message + "\n")
            << dryRun;
        const std::string prefix = space.out + "/";
        if (dryRun) {
            EXPECT_EQ(files(), before);
            std::istringstream list(outcome.out);
            for (std::string line; std::getline(list, line);)
                listed.insert(line.substr(prefix.size(), line.find('\t') - prefix.size()));
        } else {
            for (const auto& [name, bytes] : files())
                if (!before.contains(name))
                    written.insert(name);
        }
    }
    EXPECT_EQ(listed, written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TarnuDivideDryRunObstacles,
    ::testing::Values(
        ObstacleCase{"TakenName",
                     [](const Workspace& s) {
                         WriteBytes(s.base + "2", "taken");
                         return s.base;
                     },
                     0, ""},
        ObstacleCase{"LinkAtMarkedName",
                     [](const Workspace& s) {
                         WriteBytes(s.base + "2", "taken");
                         WriteBytes(s.dir / "target", "untouched");
                         std::filesystem::create_symlink(s.dir / "target", s.base + "2@");
                         return s.base;
                     },
                     1, "cannot write 'OUT/p2@' at line 2: Too many levels of symbolic links"},
        ObstacleCase{"FolderAtMarkedName",
                     [](const Workspace& s) {
                         WriteBytes(s.base + "2", "taken");
                         std::filesystem::create_directory(s.base + "2@");
                         return s.base;
                     },
                     1, "cannot write 'OUT/p2@' at line 2: Is a directory"},
        ObstacleCase{"MissingFolder", [](const Workspace& s) { return s.out + "/none/p"; }, 1,
                     "cannot write 'OUT/none/p1' at line 1: No such file or directory"},
        ObstacleCase{"SourceAtMarkedName",
                     [](const Workspace& s) {
                         WriteBytes(s.base + "3", "taken");
                         std::filesystem::create_hard_link(s.source, s.base + "3@");
                         return s.base;
                     },
                     1, "piece 'OUT/p3@' is the source file; stopped there, leaving it alone"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Pieces named by their titles, in groups, of at most a size.

// The list's escapes (\xNN, \\, \t) taken back to the bytes they stand for.
std::string Unescaped(const std::string& listed) {
    std::string bytes;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (listed[i] != '\\' || i + 1 == listed.size()) {
            bytes += listed[i];
        } else if (listed[i + 1] == 'x') {
            bytes += static_cast<char>(std::stoi(listed.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += listed[i + 1] == 't' ? '\t' : listed[i + 1];
            ++i;
        }
    }
    return bytes;
}

// Runs the divider with the arguments on the source: the dry run first, then
// the division. The dry run's list must name the files made, with their
// sizes; gives the files made, by name under the pieces' folder.
std::map<std::string, std::string> DivideAsListed(const std::string& source,
                                                  const std::vector<std::string>& args,
                                                  const ChildSetup& setup = {}) {
    Workspace space(source);
    std::vector<std::string> dryArgs = space.Args(args);
    dryArgs.insert(dryArgs.begin(), "--dry-run");
    const Outcome dryRun = RunDivider(space.dir, dryArgs, setup);
    EXPECT_EQ(dryRun.status, 0) << dryRun.err;
    EXPECT_TRUE(space.Pieces().empty());
    const Outcome outcome = RunDivider(space.dir, space.Args(args), setup);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::map<std::string, std::string> pieces = space.Pieces();
    EXPECT_EQ(outcome.out, std::to_string(pieces.size()) + "\n");

    std::istringstream list(dryRun.out);
    std::map<std::string, std::size_t> listed;
    for (std::string line; std::getline(list, line);) {
        const std::string name = Unescaped(line.substr(0, line.find('\t')));
        EXPECT_TRUE(name.starts_with(space.out + "/")) << line;
        listed[name.substr(space.out.size() + 1)] = std::stoul(line.substr(line.rfind('\t') + 1));
    }
    std::map<std::string, std::size_t> made;
    for (const auto& [name, bytes] : pieces)
        made[name] = bytes.size();
    EXPECT_EQ(listed, made);
    return pieces;
}

// A GBK novel with eleven chapters; the titles of the tenth and eleventh hold
// a "/", which no file name holds.
std::string ElevenChapters() {
    const char* numbers[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一"};
    std::string novel;
    for (const char* number : numbers)
        novel += std::string("第") + number + "章 " + (number[0] == '\xE5' ? "风/起" : "风起") +
                 "\n\t他来了。\n";
    return Gb18030(novel);
}

TEST(TarnuDivide, NamesPiecesByTitleTenChaptersToAFile) {
    const std::map<std::string, std::string> pieces =
        DivideAsListed(ElevenChapters(), {"--chapters", "-g", "10", "--title-names", "-n", "3",
                                          "--additional-suffix=.txt", "SRC", "OUT"});
    std::vector<std::string> names;
    for (const auto& [name, bytes] : pieces)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"p001 第一章 风起.txt", "p002 第十一章 风_起.txt"}));
    EXPECT_EQ(pieces.at("p002 第十一章 风_起.txt"), Gb18030("第十一章 风/起\r\n\t他来了。\r\n"));
}

struct ListedCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const ListedCase& c, std::ostream* out) {
    *out << c.name;
}

class TarnuDividePieceShapes : public ::testing::TestWithParam<ListedCase> {};

TEST_P(TarnuDividePieceShapes, DryRunListsTheFilesMade) {
    const std::map<std::string, std::string> pieces =
        DivideAsListed(Gb18030(ChapterNovel), GetParam().args);
    std::string joined;
    for (const auto& [name, bytes] : pieces)
        joined += bytes;
    EXPECT_EQ(joined.size(), WithCrLf(Gb18030(ChapterNovel)).size() + 2); // the last line's end
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TarnuDividePieceShapes,
    ::testing::Values(
        ListedCase{"Titles", {"--chapters", "--title-names", "SRC", "OUT"}},
        ListedCase{"Groups", {"--chapters", "--group=2", "SRC", "OUT"}},
        ListedCase{"Sizes", {"--line-bytes=40", "-n", "2", "SRC", "OUT"}},
        ListedCase{"SizeAloneWithTitles", {"-C", "40", "--title-names", "SRC", "OUT"}},
        ListedCase{"AllThree",
                   {"--chapters", "-g", "2", "-C", "50", "--title-names", "SRC", "OUT"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A title of nothing but characters a name must not hold, and sizes by
// split's suffixes: 1K and 1KiB are 1024 bytes, 1KB is 1000.
TEST(TarnuDivide, SizesTakeSplitsSuffixes) {
    const std::string lines = std::string(500, 'a') + "\n" + std::string(500, 'b') + "\n";
    for (const auto& [size, count] : std::vector<std::pair<std::string, std::size_t>>{
             {"1K", 1}, {"1KiB", 1}, {"1KB", 2}, {"1004", 1}, {"1003", 2}}) {
        EXPECT_EQ(DivideAsListed(lines, {"-C", size, "SRC", "OUT"}).size(), count) << size;
    }
}

TEST(TarnuDivide, TitleOfReplacedCharactersStillNamesThePiece) {
    const std::map<std::string, std::string> pieces =
        DivideAsListed("\t/?*\n\\E /?*\n", {"--title-names", "-n", "3", "SRC", "OUT"});
    EXPECT_EQ(pieces, (std::map<std::string, std::string>{{"p001 ___", "\t/?*\r\n"},
                                                          {"p002 _E ___", "\\E /?*\r\n"}}));
}

TEST_F(TarnuDivideGb18030Terminal, TitlesAreNamedInTheTerminalsCharacterSet) {
    const std::map<std::string, std::string> pieces =
        DivideAsListed(ElevenChapters(),
                       {"--chapters", "--group=10", "--title-names", "SRC", "OUT"}, InTheLocale());
    std::vector<std::string> names;
    for (const auto& [name, bytes] : pieces)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"p1 " + Gb18030("第一章 风起"),
                                               "p2 " + Gb18030("第十一章 风_起")}));
}

} // namespace

// ---------------------------------------------------------------------------
// Sources in UTF-16, Big5 and with byte order marks.

namespace {

// The UTF-8 text in the encoding, as iconv writes it (no byte order mark).
std::string InEncoding(const std::string& utf8, const char* encoding) {
    return *tarnu::ConvertWholeText(utf8, encoding, "UTF-8");
}

const std::string TraditionalBook = "風起\n第一章 風起\n那一年，風很大。\n第二章 再來\n他來了。\n";

struct EncodedSourceCase {
    const char* name;
    std::string mark;     // the source's byte order mark, if any
    const char* encoding; // the rest of it, as iconv names it
    std::vector<std::string> args;
    std::string input; // "", "pipe" or "file": how standard input gets the source
    std::string said;  // what the dry run says of the encoding
};

void PrintTo(const EncodedSourceCase& c, std::ostream* out) {
    *out << c.name;
}

class TarnuDivideEncodedSource : public ::testing::TestWithParam<EncodedSourceCase> {};

// The source's encoding is told as the dry run says, and the pieces are the
// source, mark on each and CR LF in its encoding, cut at each chapter.
TEST_P(TarnuDivideEncodedSource, DividesInTheSourcesEncoding) {
    const EncodedSourceCase& c = GetParam();
    const std::string text = InEncoding(TraditionalBook, c.encoding);
    Workspace space(c.mark + text);
    const auto run = [&](std::vector<std::string> args) {
        args = space.Args(args);
        if (c.input == "pipe") {
            FedPipe input(c.mark + text);
            return RunDivider(space.dir, args, input.AsInput());
        }
        if (c.input == "file")
            return RunDivider(space.dir, args, InputFrom(space.source));
        return RunDivider(space.dir, args);
    };
    std::vector<std::string> dryArgs = c.args;
    dryArgs.insert(dryArgs.begin(), "--dry-run");
    const Outcome dry = run(dryArgs);
    EXPECT_EQ(dry.status, 0) << dry.err;
    ExpectOneLine(dry.err, "encoding: " + c.said);
    const Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "3\n");
    EXPECT_EQ(space.Pieces(),
              (std::map<std::string, std::string>{
                  {"p1", c.mark + InEncoding("風起\r\n", c.encoding)},
                  {"p2", c.mark + InEncoding("第一章 風起\r\n那一年，風很大。\r\n", c.encoding)},
                  {"p3", c.mark + InEncoding("第二章 再來\r\n他來了。\r\n", c.encoding)}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TarnuDivideEncodedSource,
    ::testing::Values(
        // Notepad's "Unicode": once cut at every 0A byte, and its 00 taken
        // for the end of the text.
        EncodedSourceCase{"Utf16LeMarkByChapters",
                          "\xFF\xFE",
                          "UTF-16LE",
                          {"--chapters", "SRC", "OUT"},
                          "",
                          "UTF-16LE (byte order mark)"},
        EncodedSourceCase{"Utf16LeMarkByMarker",
                          "\xFF\xFE",
                          "UTF-16LE",
                          {"SRC", "OUT", "第"},
                          "",
                          "UTF-16LE (byte order mark)"},
        EncodedSourceCase{"Utf16BeByPattern",
                          "",
                          "UTF-16BE",
                          {"--regex=^第.章", "SRC", "OUT"},
                          "",
                          "UTF-16BE (UTF-16 line ends)"},
        EncodedSourceCase{"Utf16LeFromPipe",
                          "\xFF\xFE",
                          "UTF-16LE",
                          {"--chapters", "-", "OUT"},
                          "pipe",
                          "UTF-16LE (byte order mark)"},
        EncodedSourceCase{"Utf16BeFromFileInput",
                          "\xFE\xFF",
                          "UTF-16BE",
                          {"-", "OUT", "第"},
                          "file",
                          "UTF-16BE (byte order mark)"},
        EncodedSourceCase{"Utf16Named",
                          "\xFF\xFE",
                          "UTF-16LE",
                          {"--encoding=UTF-16", "--chapters", "SRC", "OUT"},
                          "",
                          "UTF-16LE (--encoding)"},
        EncodedSourceCase{"Big5ByChapters",
                          "",
                          "BIG5-HKSCS",
                          {"--chapters", "SRC", "OUT"},
                          "",
                          "BIG5-HKSCS (uchardet)"},
        EncodedSourceCase{
            "Big5FromPipe", "", "BIG5-HKSCS", {"-", "OUT", "第"}, "pipe", "BIG5-HKSCS (uchardet)"},
        EncodedSourceCase{"Utf8MarkByMarker",
                          "\xEF\xBB\xBF",
                          "UTF-8",
                          {"SRC", "OUT", "第"},
                          "",
                          "UTF-8 (byte order mark)"}),
    [](const auto& info) { return std::string(info.param.name); });

// What no division reads right is refused before any piece is made.
TEST(TarnuDivideEncodedSource, RefusesUtf32) {
    Workspace space(std::string("\xFF\xFE\0\0a\0\0\0\n\0\0\0", 12));
    const Outcome outcome = RunDivider(space.dir, space.Args({"SRC", "OUT"}));
    EXPECT_EQ(outcome.status, 2);
    ExpectOneLine(outcome.err, "is UTF-32 text");
    EXPECT_TRUE(space.Pieces().empty());
}

// An odd last byte of a UTF-16 source stays, after the last line, and is told.
TEST(TarnuDivideEncodedSource, KeepsAndTellsAnOddFinalByte) {
    Workspace space("\xFF\xFE" + InEncoding("a\n第b\n", "UTF-16LE") + "Z");
    const Outcome outcome = RunDivider(space.dir, space.Args({"SRC", "OUT", "第"}));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    ExpectOneLine(outcome.err, "ends with an odd byte");
    EXPECT_EQ(space.Pieces(), (std::map<std::string, std::string>{
                                  {"p1", "\xFF\xFE" + InEncoding("a\r\n", "UTF-16LE")},
                                  {"p2", "\xFF\xFE" + InEncoding("第b\r\n", "UTF-16LE") + "Z"}}));
}

// --output-encoding: the pieces in another encoding, and a character that
// does not fit stops the division at its line, naming it, exit 1.
TEST(TarnuDivideOutputEncoding, WritesThePiecesInItOrStopsAtACharacter) {
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::string> args;
        int status;
        std::string err;
        std::map<std::string, std::string> pieces;
    };
    const std::string gbBook = Gb18030("序\n第一章 风起\n");
    const std::vector<Case> cases = {
        {"Gb18030ToUtf8",
         gbBook,
         {"--output-encoding=UTF-8", "SRC", "OUT", "第"},
         0,
         "",
         {{"p1", "序\r\n"}, {"p2", "第一章 风起\r\n"}}},
        {"Utf8ToUtf16",
         "序\n第\n",
         {"--output-encoding=utf-16le", "SRC", "OUT", "第"},
         0,
         "",
         {{"p1", "\xFF\xFE" + InEncoding("序\r\n", "UTF-16LE")},
          {"p2", "\xFF\xFE" + InEncoding("第\r\n", "UTF-16LE")}}},
        {"CharacterBig5CannotHold",
         gbBook,
         {"--output-encoding=BIG5", "SRC", "OUT", "第"},
         1,
         "tarnu-divide: line 2: the character U+98CE cannot be written in BIG5; stopped there "
         "after 1 piece\n",
         {{"p1", InEncoding("序\r\n", "BIG5")}}},
        {"BytesThatDoNotDecode",
         Gb18030("序\n") + "\xFF\n",
         {"--encoding=gbk", "--output-encoding=UTF-8", "SRC", "OUT", "第"},
         1,
         "tarnu-divide: line 2: the bytes 0xFF are no GB18030 character; stopped there after 1 "
         "piece\n",
         {{"p1", "序\r\n"}}},
        {"LineEndsNotAscii",
         gbBook,
         {"--output-encoding=UTF-32", "SRC", "OUT"},
         2,
         "tarnu-divide: invalid output encoding 'UTF-32' (its line ends are not ASCII's CR LF; "
         "use UTF-8, GB18030, BIG5, UTF-16LE, UTF-16BE or another that keeps ASCII)\n"
         "Try 'tarnu-divide --help' for more information.\n",
         {}},
    };
    for (const Case& c : cases) {
        Workspace space(c.source);
        const Outcome outcome = RunDivider(space.dir, space.Args(c.args));
        EXPECT_EQ(outcome.status, c.status) << c.name << outcome.err;
        EXPECT_EQ(outcome.err, c.err) << c.name;
        EXPECT_EQ(space.Pieces(), c.pieces) << c.name;
    }
}

} // namespace
