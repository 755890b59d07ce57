// The command-line divider as a user runs it: exit statuses, the piece count
// on standard output and one-line messages on standard error.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace tarnu::testing;

extern char** environ;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome RunDivider(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), TARNU_DIVIDE_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string outPath = dir / ".stdout";
    const std::string errPath = dir / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int waitStatus = 0;
        waitpid(pid, &waitStatus, 0);
        outcome.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = ReadBytes(outPath);
    outcome.err = ReadBytes(errPath);
    return outcome;
}

// Standard error holds exactly one line that contains the given words.
void ExpectOneLineMessage(const Outcome& outcome, const std::string& words) {
    EXPECT_NE(outcome.err.find(words), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
}

TEST(TarnuDivide, DividesAndPrintsThePieceCount) {
    TempDir dir;
    WriteBytes(dir / "book.txt", "preface\n\\E one\ntext\n\\E two\n");
    const Outcome outcome = RunDivider(dir, {dir / "book.txt", dir / "ch"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "3\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(ReadBytes(dir / "ch2"), "\\E one\r\ntext\r\n");
}

TEST(TarnuDivide, TakesTheMarkerAsGiven) {
    TempDir dir;
    WriteBytes(dir / "log", "a\n## b\n##c\n#d\n");
    const Outcome outcome = RunDivider(dir, {dir / "log", dir / "part", "##"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "3\n");
    EXPECT_EQ(ReadBytes(dir / "part3"), "##c\r\n#d\r\n");
}

struct BadInput {
    const char* name;
    std::vector<std::string> args; // "DIR/" at the start stands for the test folder
    const char* words;
};

void PrintTo(const BadInput& c, std::ostream* out) {
    *out << c.name;
}

class TarnuDivideBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(TarnuDivideBadInput, ExitsWithStatusTwo) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n");
    std::vector<std::string> args;
    for (std::string arg : GetParam().args)
        args.push_back(arg.starts_with("DIR/") ? dir / arg.substr(4) : arg);
    const Outcome outcome = RunDivider(dir, args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    ExpectOneLineMessage(outcome, GetParam().words);
    EXPECT_FALSE(Exists(dir / "p1"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TarnuDivideBadInput,
    ::testing::Values(
        BadInput{"NoArguments", {}, "SOURCE TARGET_BASE"},
        BadInput{"TooManyArguments", {"DIR/source", "DIR/p", "m", "x"}, "SOURCE TARGET_BASE"},
        BadInput{"MissingSource", {"DIR/missing", "DIR/p"}, "is not an existing file"},
        BadInput{"FolderAsSource", {"DIR/", "DIR/p"}, "is not an existing file"},
        BadInput{"DeviceAsSource", {"/dev/null", "DIR/p"}, "is not an existing file"},
        BadInput{"EmptyMarker", {"DIR/source", "DIR/p", ""}, "marker must not be empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TarnuDivide, LineTooLongExitsWithStatusOne) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n\\E\n" + std::string(300, 'x') + "\n");
    const Outcome outcome = RunDivider(dir, {dir / "source", dir / "p"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "2\n");
    ExpectOneLineMessage(outcome, "line 3 is longer than 299 bytes");
}

TEST(TarnuDivide, UnwritablePieceExitsWithStatusOne) {
    TempDir dir;
    WriteBytes(dir / "source", "a\n");
    const Outcome outcome = RunDivider(dir, {dir / "source", dir / "missing/p"});
    EXPECT_EQ(outcome.status, 1);
    ExpectOneLineMessage(outcome, "cannot write '" + dir / "missing/p1" + "'");
}

TEST(TarnuDivide, PieceThatIsTheSourceExitsWithStatusOne) {
    TempDir dir;
    WriteBytes(dir / "p1", "taken");
    WriteBytes(dir / "p1@", "the source\n");
    const Outcome outcome = RunDivider(dir, {dir / "p1@", dir / "p"});
    EXPECT_EQ(outcome.status, 1);
    ExpectOneLineMessage(outcome, "is the source file");
    EXPECT_EQ(ReadBytes(dir / "p1@"), "the source\n");
}

TEST(TarnuDivide, HelpAndVersion) {
    TempDir dir;
    const Outcome help = RunDivider(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: tarnu-divide SOURCE TARGET_BASE [MARKER]"), std::string::npos);
    const Outcome version = RunDivider(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("tarnu-divide ")) << version.out;
}

} // namespace
