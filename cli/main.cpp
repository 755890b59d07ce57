// tarnu-divide: divides a text file at its marker lines from the command line.

#include "DivideFile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int ExitCompleted = 0;
constexpr int ExitStopped = 1;
constexpr int ExitBadInput = 2;

constexpr const char* Usage = R"(Usage: tarnu-divide SOURCE TARGET_BASE [MARKER]

Divides the text file SOURCE into pieces. Every line that begins with MARKER
(default: \E, taken as the bytes given) starts a new piece, and the marker line
becomes the first line of its piece; the lines before the first marker line
form piece 1. Piece n is written to TARGET_BASE followed by n (TARGET_BASE1,
TARGET_BASE2, ...), or to that name followed by "@" when a file of the numbered
name exists already. Lines may end in CR LF or LF; every piece is written with
CR LF line ends. A 0x1A byte ends the text, and a line may hold at most 299
bytes.

Prints the number of pieces on standard output.

Exit status: 0 when the division completed; 1 when it stopped early (a line
over 299 bytes, a piece that could not be written, an unreadable source), with
standard error naming the line number or the piece; 2 on bad arguments.

  --help     show this help and exit
  --version  show the version and exit
)";

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "tarnu-divide: %s\n", message.c_str());
    return status;
}

bool IsRegularFile(const char* path) {
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// The one-line reason for a division that stopped early.
std::string StopReason(const tarnu::TDivisionResult& result, const std::string& source) {
    using tarnu::TDivisionStatus;
    switch (result.Status) {
    case TDivisionStatus::Completed:
        break;
    case TDivisionStatus::SourceUnreadable:
        return "cannot read '" + source + "'";
    case TDivisionStatus::LineTooLong:
        return "line " + std::to_string(result.LineNumber) +
               " is longer than 299 bytes; stopped there after " +
               std::to_string(result.PieceCount) + " piece(s)";
    case TDivisionStatus::PieceNotWritten:
        return "cannot write '" + result.PieceName + "'; stopped there";
    case TDivisionStatus::PieceIsSource:
        return "piece '" + result.PieceName + "' is the source file; stopped there";
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Usage, stdout);
        return ExitCompleted;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tarnu-divide %s\n", TARNU_VERSION);
        return ExitCompleted;
    }
    if (argc < 3 || argc > 4)
        return Fail(ExitBadInput, "expected SOURCE TARGET_BASE [MARKER]; see --help");

    tarnu::TDivisionRequest request;
    request.SourcePath = argv[1];
    request.TargetBase = argv[2];
    request.Marker = argc == 4 ? argv[3] : "\\E";

    if (!IsRegularFile(argv[1]))
        return Fail(ExitBadInput, "'" + request.SourcePath + "' is not an existing file");
    if (request.Marker.empty())
        return Fail(ExitBadInput, "the marker must not be empty");

    const tarnu::TDivisionResult result = tarnu::DivideFile(request);
    std::printf("%d\n", result.PieceCount);
    if (result.Status != tarnu::TDivisionStatus::Completed)
        return Fail(ExitStopped, StopReason(result, request.SourcePath));
    if (std::fflush(stdout) != 0)
        return Fail(ExitStopped, "cannot write to standard output");
    return ExitCompleted;
}
