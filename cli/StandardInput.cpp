#include "cli/StandardInput.h"

#include "engine/PosixIO.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnu::cli {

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

TEncodingDetection TStandardInput::DetectEncoding(const TStopFlag* stopRequested) {
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
        const off_t position = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        return DetectFileSourceEncoding(STDIN_FILENO, position < 0 ? 0 : position);
    }
    Hold(stopRequested);
    return DetectSourceEncoding(Held());
}

std::string TStandardInput::Start(std::size_t count) const {
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
        const off_t position = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        std::string start(count, '\0');
        const ssize_t got = ReadAt(STDIN_FILENO, start.data(), count, position < 0 ? 0 : position);
        start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return start;
    }
    return std::string(Held().substr(0, count));
}

void TStandardInput::HoldStart(const TStopFlag* stopRequested) {
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) == 0 && !S_ISREG(status.st_mode) && !held_)
        Hold(stopRequested);
}

void TStandardInput::Hold(const TStopFlag* stopRequested) {
    // Not filled in advance: only the pages that bytes arrive in take memory.
    held_.reset(new char[EncodingSampleSize]);
    std::size_t& got = heldSize_;
    while (got < EncodingSampleSize) {
        const ssize_t count =
            ReadSome(STDIN_FILENO, held_.get() + got, EncodingSampleSize - got, stopRequested);
        if (count < 0) {
            // The division meets the failure, or the stop (EINTR), after the
            // bytes that came.
            heldReadError_ = errno;
            break;
        }
        if (count == 0) {
            heldWhole_ = true;
            break;
        }
        got += static_cast<std::size_t>(count);
    }
}

} // namespace tarnu::cli
