#include "StandardInput.h"

#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarnu::cli {

namespace {

constexpr std::size_t FeedBlockSize = 16 * 1024;

bool SendAll(int socket, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t sent = ::send(socket, bytes, count, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        count -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Hands the held bytes and then the rest of standard input to the division.
// A failing read of standard input becomes a failing read of the division:
// a stream socket closed with unread bytes in its own queue resets its peer,
// so the division reads what was handed on and then meets the failure.
void Feed(std::unique_ptr<char[]> held, std::size_t heldSize, bool heldAll, int feedEnd,
          int divisionEnd, std::shared_ptr<std::atomic<int>> feedError) {
    bool sending = SendAll(feedEnd, held.get(), heldSize);
    held.reset();
    std::unique_ptr<char[]> block(new char[FeedBlockSize]);
    while (sending && !heldAll) {
        const ssize_t got = ::read(STDIN_FILENO, block.get(), FeedBlockSize);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            break;
        if (got < 0) {
            feedError->store(errno);
            break;
        }
        sending = SendAll(feedEnd, block.get(), static_cast<std::size_t>(got));
    }
    if (feedError->load() != 0) {
        const char unread = 0;
        ::send(divisionEnd, &unread, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(feedEnd);
}

} // namespace

std::string TStandardInput::Refusal() {
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) != 0)
        return "cannot read standard input: " + std::string(std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        return "standard input is a folder, not a text file";
    if (::isatty(STDIN_FILENO))
        return "standard input is a terminal; give a file, or pipe or redirect the text in";
    return {};
}

bool TStandardInput::DetectEncoding(TSourceEncoding& encoding,
                                    const volatile std::sig_atomic_t* stopRequested) {
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
        const off_t position = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        encoding = DetectFileEncoding(STDIN_FILENO, position < 0 ? 0 : position);
        return true;
    }
    holding_ = true;
    // Not filled in advance: only the pages that bytes arrive in take memory.
    held_.reset(new char[EncodingSampleSize]);
    const auto* bytes = reinterpret_cast<const unsigned char*>(held_.get());
    std::size_t& got = heldSize_;
    std::size_t checked = 0; // bytes known to be whole, valid UTF-8
    while (got < EncodingSampleSize) {
        const ssize_t count = ::read(STDIN_FILENO, held_.get() + got, EncodingSampleSize - got);
        if (count < 0 && errno == EINTR) {
            if (*stopRequested)
                return false;
            continue;
        }
        if (count < 0) {
            // The division meets the failure after the bytes that came.
            feedError_->store(errno);
            heldAll_ = true;
            break;
        }
        if (count == 0) {
            heldAll_ = true;
            break;
        }
        got += static_cast<std::size_t>(count);
        // A byte that cannot be UTF-8 decides at once: no need to hold more.
        std::ptrdiff_t length = 1;
        while (checked < got && (length = Utf8SequenceLength(bytes + checked, got - checked)) > 0)
            checked += static_cast<std::size_t>(length);
        if (checked < got && length == 0) {
            encoding = TSourceEncoding::Gb18030;
            return true;
        }
    }
    encoding = tarnu::DetectEncoding({held_.get(), got});
    return true;
}

int TStandardInput::Descriptor() {
    if (!holding_)
        return STDIN_FILENO;
    if (divisionEnd_ >= 0)
        return divisionEnd_;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        ErrorCode = errno;
        return -1;
    }
    divisionEnd_ = ends[0];
    // The stop signals are for the division's thread: the feeding thread
    // starts with every signal blocked.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread(Feed, std::move(held_), heldSize_, heldAll_, ends[1], ends[0], feedError_).detach();
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return divisionEnd_;
}

} // namespace tarnu::cli
