// Another program takes a piece's numbered name after the division looked at
// it and before the division opened it: the division must leave what that
// program put there alone and write the piece under the "@" name instead.
//
// The moment is made exact without hooking any call of the division: the
// division runs in a child process that this test traces, and at the system
// call that creates the piece (an open with O_CREAT of its numbered name) the
// test puts its own entry there first, as the other program would.

#include "engine/DivideFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarnu;
using namespace tarnu::testing;

namespace {

// What the division in the child ended with, as it comes back over a pipe.
struct TChildResult {
    TDivisionStatus Status = TDivisionStatus::Completed;
    int ErrorCode = 0;
    std::int64_t PieceCount = 0;
    char PieceName[256] = {};
};

// The child's exit status when it cannot be traced (ptrace refused).
constexpr int NotTraceable = 77;

// The NUL-ended string at `address` in the stopped child, read a word at a
// time; at most 4096 bytes.
std::string StringInChild(pid_t child, std::uint64_t address) {
    std::string text;
    while (text.size() < 4096) {
        errno = 0;
        const long word = ::ptrace(PTRACE_PEEKDATA, child, address + text.size(), nullptr);
        if (errno != 0)
            break;
        const char* const bytes = reinterpret_cast<const char*>(&word);
        for (std::size_t i = 0; i < sizeof word; ++i) {
            if (bytes[i] == '\0')
                return text;
            text += bytes[i];
        }
    }
    return text;
}

// The path and flags of an open that the stopped child is entering; an empty
// path for any other system call.
std::pair<std::string, std::uint64_t> OpenEntered(pid_t child, const __ptrace_syscall_info& call) {
    if (call.op != PTRACE_SYSCALL_INFO_ENTRY)
        return {};
    if (call.entry.nr == SYS_openat)
        return {StringInChild(child, call.entry.args[1]), call.entry.args[2]};
#ifdef SYS_open
    if (call.entry.nr == SYS_open)
        return {StringInChild(child, call.entry.args[0]), call.entry.args[1]};
#endif
    return {};
}

// Runs the division in a traced child and calls `takeName` once, right
// before the child's first open with O_CREAT of `numberedName`. False when
// this system does not let a process be traced.
bool DivideWithNameTakenAtOpen(const TDivisionRequest& request, const std::string& numberedName,
                               const std::function<void()>& takeName, TChildResult& result,
                               bool& nameTaken) {
    int results[2];
    if (::pipe(results) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return true;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(results[0]);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(NotTraceable);
        ::raise(SIGSTOP); // waits for the tracer
        const TDivisionResult divided = DivideFile(request);
        TChildResult told{.Status = divided.Status,
                          .ErrorCode = divided.ErrorCode,
                          .PieceCount = divided.PieceCount};
        divided.PieceName.copy(told.PieceName, sizeof told.PieceName - 1);
        const bool sent = ::write(results[1], &told, sizeof told) == sizeof told;
        ::_exit(sent ? 0 : 1);
    }
    ::close(results[1]);
    if (child < 0) {
        ::close(results[0]);
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return true;
    }

    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == NotTraceable) {
        ::close(results[0]);
        return false;
    }
    EXPECT_TRUE(WIFSTOPPED(status));
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    nameTaken = false;
    int signalPassed = 0;
    while (::ptrace(PTRACE_SYSCALL, child, nullptr, signalPassed) == 0) {
        signalPassed = 0;
        if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
            break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signalPassed = WSTOPSIG(status); // the child's own signal goes on to it
            continue;
        }
        __ptrace_syscall_info call{};
        if (nameTaken || ::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) <= 0)
            continue;
        const auto [path, flags] = OpenEntered(child, call);
        if (path == numberedName && (flags & O_CREAT) != 0) {
            takeName();
            nameTaken = true;
        }
    }
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended badly";
    EXPECT_EQ(::read(results[0], &result, sizeof result), static_cast<ssize_t>(sizeof result));
    ::close(results[0]);
    return true;
}

struct TakenNameCase {
    const char* name;
    // Puts another program's entry at the name; `dir` is the test's folder.
    std::function<void(const TempDir& dir, const std::string& name)> take;
};

void PrintTo(const TakenNameCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<TakenNameCase> TakenNameCases = {
    {"File", [](const TempDir&, const std::string& name) { WriteBytes(name, "someone else's\n"); }},
    {"LinkToAFile",
     [](const TempDir& dir, const std::string& name) {
         std::filesystem::create_symlink(dir / "target", name);
     }},
    {"LinkToNowhere",
     [](const TempDir& dir, const std::string& name) {
         std::filesystem::create_symlink(dir / "nowhere", name);
     }},
    {"Fifo", [](const TempDir&, const std::string& name) { ::mkfifo(name.c_str(), 0600); }},
};

class PieceOpenRaceTest : public ::testing::TestWithParam<TakenNameCase> {};

TEST_P(PieceOpenRaceTest, NameTakenBeforeTheOpenGoesToTheMarkedName) {
    const TakenNameCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "source", "a\n\\E b\nc\n");
    WriteBytes(dir / "target", "untouched");
    const std::string taken = dir / "p2";

    TChildResult result;
    bool nameTaken = false;
    std::filesystem::file_type planted = std::filesystem::file_type::none;
    const bool traced = DivideWithNameTakenAtOpen(
        {.SourcePath = dir / "source", .TargetBase = dir / "p", .Rule = {.Marker = "\\E"}}, taken,
        [&] {
            c.take(dir, taken);
            planted = std::filesystem::symlink_status(taken).type();
        },
        result, nameTaken);
    if (!traced)
        GTEST_SKIP() << "this system lets no process be traced";

    ASSERT_TRUE(nameTaken) << "the division never opened " << taken << " to create it";
    EXPECT_EQ(result.Status, TDivisionStatus::Completed) << std::strerror(result.ErrorCode);
    EXPECT_EQ(result.PieceCount, 2);
    EXPECT_EQ(std::string(result.PieceName), dir / "p2@");
    EXPECT_EQ(ReadBytes(dir / "p1"), "a\r\n");
    EXPECT_EQ(ReadBytes(dir / "p2@"), "\\E b\r\nc\r\n");
    // What the other program put there is as it left it.
    EXPECT_EQ(std::filesystem::symlink_status(taken).type(), planted);
    if (planted == std::filesystem::file_type::regular) {
        EXPECT_EQ(ReadBytes(taken), "someone else's\n");
    }
    EXPECT_EQ(ReadBytes(dir / "target"), "untouched");
    EXPECT_FALSE(Exists(dir / "nowhere"));
}

INSTANTIATE_TEST_SUITE_P(TakenNames, PieceOpenRaceTest, ::testing::ValuesIn(TakenNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
