#include "TimedCommand.h"

#include "BenchError.h"
#include "PosixFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnu::bench {

namespace {

// Seconds on the monotonic clock, which wall-clock changes do not move.
double MonotonicSeconds() {
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        ThrowSystemError("cannot read the clock", "CLOCK_MONOTONIC");
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A close-on-exec pipe through which a child that fails to exec sends errno
// to its parent. When exec succeeds the write end closes and the parent
// reads nothing.
class TExecErrorPipe {
public:
    explicit TExecErrorPipe(const std::string& program) {
        if (::pipe2(ends_, O_CLOEXEC) != 0)
            ThrowSystemError("cannot create a pipe to start", program);
    }
    ~TExecErrorPipe() {
        CloseEnd(ends_[0]);
        CloseEnd(ends_[1]);
    }
    TExecErrorPipe(const TExecErrorPipe&) = delete;
    TExecErrorPipe& operator=(const TExecErrorPipe&) = delete;

    // In the child: sends errno; the parent reports it.
    [[noreturn]] void SendErrorAndExit(int error) {
        ssize_t written;
        do {
            written = ::write(ends_[1], &error, sizeof error);
        } while (written < 0 && errno == EINTR);
        ::_exit(127);
    }

    // In the parent: the child's exec errno, or 0 when exec succeeded.
    int ReceiveError() {
        CloseEnd(ends_[1]);
        int error = 0;
        ssize_t got;
        do {
            got = ::read(ends_[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        return got == static_cast<ssize_t>(sizeof error) ? error : 0;
    }

private:
    static void CloseEnd(int& end) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }

    int ends_[2] = {-1, -1};
};

} // namespace

TRunMeasure RunTimed(const TCommand& command) {
    const std::string& program = command.Arguments.at(0);
    // Everything the child needs is prepared before fork.
    std::vector<char*> argv;
    for (const std::string& argument : command.Arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    TPosixFile output = TPosixFile::Create(command.StdoutPath);
    std::optional<TPosixFile> nullDevice;
    if (command.SilenceStderr)
        nullDevice.emplace(TPosixFile::OpenForWriting("/dev/null"));
    TExecErrorPipe execError(program);

    // Linux starts a child's ru_maxrss from the memory it was made with. After
    // posix_spawn (a vfork) that is the parent's peak over its whole life;
    // after fork only the parent's pages resident right now, which main keeps
    // small. The benchmark has one thread, so the child may call anything
    // between fork and exec.
    const double start = MonotonicSeconds();
    const pid_t child = ::fork();
    if (child < 0)
        ThrowSystemError("cannot fork to start", program);
    if (child == 0) {
        if (::dup2(output.Descriptor(), STDOUT_FILENO) >= 0 &&
            (!nullDevice || ::dup2(nullDevice->Descriptor(), STDERR_FILENO) >= 0))
            ::execvp(argv[0], argv.data());
        execError.SendErrorAndExit(errno);
    }

    const int startError = execError.ReceiveError();
    rusage usage{};
    int status = 0;
    pid_t waited;
    do {
        waited = ::wait4(child, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    const double end = MonotonicSeconds();
    if (waited < 0)
        ThrowSystemError("cannot wait for", program);
    output.Close();

    if (startError != 0)
        throw TBenchError("cannot start '" + program + "': " + std::strerror(startError));
    if (WIFSIGNALED(status))
        throw TBenchError("'" + program + "' was ended by signal " +
                          std::to_string(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw TBenchError("'" + program + "' exited with status " +
                          std::to_string(WEXITSTATUS(status)));
    return {end - start, usage.ru_maxrss};
}

} // namespace tarnu::bench
