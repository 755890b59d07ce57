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

namespace {

// Whether the first bytes of a text tell how it is read, byte for byte or in
// UTF-16 code units: a byte order mark, a UTF-16 line end (0A 00 or 00 0A at
// an even offset), or an LF with no NUL before it, which no UTF-16 text has.
bool TellsItsCodeUnits(std::string_view bytes) {
    for (const std::string_view mark :
         {ByteOrderMark(TSourceEncoding::Utf8), ByteOrderMark(TSourceEncoding::Utf16Le),
          ByteOrderMark(TSourceEncoding::Utf16Be)})
        if (bytes.starts_with(mark))
            return true;
    const std::size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos)
        return false;
    if (bytes.substr(0, lf).find('\0') == std::string_view::npos)
        return true;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2)
        if ((bytes[at] == '\n' && bytes[at + 1] == '\0') ||
            (bytes[at] == '\0' && bytes[at + 1] == '\n'))
            return true;
    return false;
}

} // namespace

TEncodingDetection TStandardInput::DetectEncoding(const TStopFlag* stopRequested, bool onlyUnits) {
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
        const off_t position = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        return DetectFileSourceEncoding(STDIN_FILENO, position < 0 ? 0 : position);
    }
    Hold(stopRequested, onlyUnits);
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

void TStandardInput::Hold(const TStopFlag* stopRequested, bool onlyUnits) {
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
        if (onlyUnits && TellsItsCodeUnits(Held()))
            break;
    }
}

} // namespace tarnu::cli
