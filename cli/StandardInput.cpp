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

void TStandardInput::DetectEncoding(TSourceEncoding& encoding, const TStopFlag* stopRequested,
                                    bool holdWhole) {
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
        const off_t position = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        encoding = DetectFileEncoding(STDIN_FILENO, position < 0 ? 0 : position);
        return;
    }
    if (!Hold(stopRequested, !holdWhole))
        encoding = TSourceEncoding::Gb18030;
    else
        encoding = tarnu::DetectEncoding({held_.get(), heldSize_});
}

void TStandardInput::HoldStart(const TStopFlag* stopRequested) {
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) == 0 && !S_ISREG(status.st_mode))
        static_cast<void>(Hold(stopRequested, false));
}

bool TStandardInput::Hold(const TStopFlag* stopRequested, bool untilNotUtf8) {
    // Not filled in advance: only the pages that bytes arrive in take memory.
    held_.reset(new char[EncodingSampleSize]);
    std::size_t& got = heldSize_;
    std::size_t checked = 0; // bytes known to be whole, valid UTF-8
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
        if (!untilNotUtf8)
            continue;
        // A byte that cannot be UTF-8 decides at once: no need to hold more.
        const TUtf8Prefix prefix = ValidUtf8Prefix({held_.get() + checked, got - checked});
        checked += prefix.Length;
        if (checked < got && !prefix.CutAtEnd)
            return false;
    }
    return true;
}

} // namespace tarnu::cli
