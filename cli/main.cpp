// tarnu-divide: divides a text file at its marker lines from the command line.

#include "CommandLine.h"
#include "DivideFile.h"
#include "Messages.h"
#include "ProgressLine.h"
#include "SourceEncoding.h"
#include "StandardInput.h"
#include "StopSignals.h"
#include "TarnuConfig.h"
#include "TerminalText.h"

#include <cerrno>
#include <cinttypes>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

using namespace tarnu;
using namespace tarnu::cli;

namespace {

constexpr int ExitCompleted = 0;
constexpr int ExitStopped = 1;
constexpr int ExitBadInput = 2;
constexpr int ExitSignalBase = 128;

constexpr const char* Usage = R"(Usage: tarnu-divide [OPTION]... SOURCE TARGET_BASE [MARKER]
Divide the text file SOURCE into pieces at the lines that begin with MARKER.

Every line that begins with MARKER (default: \E) starts a new piece, and the
marker line becomes the first line of its piece; the lines before the first
marker line form piece 1. With SOURCE -, read standard input: a pipe or a
redirected file, never a terminal.

Piece n is written to TARGET_BASE followed by n (TARGET_BASE1, TARGET_BASE2,
...). When anything exists at that numbered name already (a file, a folder, a
symbolic link), the piece goes to that name followed by "@" (TARGET_BASE1@),
and a file of the "@" name is replaced; a numbered name is never overwritten.
A symbolic link is never written through: one at the "@" name stops the
division, as does a folder there.

Lines end in LF or CR LF and may be of any length; every piece is written with
CR LF line ends. A 0x1A byte ends the text. A NUL byte ends a line's text: the
rest of that line is not written. All other bytes pass unchanged.

MARKER is text in the terminal's character set (the locale's: GB18030 in a GBK
or GB18030 locale, UTF-8 in a UTF-8 or the C locale), taken in the source's
encoding: UTF-8 when the source's first MiB is valid UTF-8 (a character cut at the end of that MiB
counts as valid), GB18030 (which holds GBK) otherwise. From standard input,
up to that first MiB is held before the first piece is written: less when an
early byte shows the input is not UTF-8, and none for an ASCII MARKER or with
--encoding. A MARKER that is no text in the terminal's character set is
refused; an ASCII marker is the same in either encoding. A MARKER that begins with '-'
needs '--' before the operands.

      --encoding=ENC  take the source to be in ENC (utf-8 or gb18030) instead
                        of telling it from the source
      --raw-marker    take MARKER as the bytes given, whatever the source holds
      --verbose       list each piece on standard error as it is closed: its
                        name and its size in bytes
      --progress      show on standard error how far the division has come:
                        the bytes read and, from a file, its size, the
                        percentage and the time left; the pieces so far and
                        the rate. On a terminal one line, updated in place up
                        to four times a second; elsewhere a line a second.
                        A final line follows however the division ends
      --help          show this help and exit
      --version       show the version and exit

Standard output gets the number of piece files the division left, on every
kind of stop as well: a piece is left and counted once it holds a whole line,
so a piece whose marker line a stop cut short is removed. A piece whose write
fails is cut back to its last whole line, and the message names the line that
could not be written.

Exit status:
  0        the division completed
  1        it stopped early, with a one-line reason on standard error: the
             source could not be read (no piece is made), a read of it failed
             midway (the pieces hold the whole lines before it), a piece could
             not be created or written (a missing folder, a full disk, a
             file-size limit, a symbolic link at the "@" name, ...), or a
             piece's name is the source itself (the source is left alone);
             or standard output could not be written
  2        bad arguments: an unknown option, a missing or extra operand, a
             SOURCE that is not an existing regular file, standard input that
             is a terminal or a folder, or a marker that can never begin a
             line (empty, holding an LF or a 0x1A byte, or longer than 299
             bytes once encoded), or a MARKER that is no text in the
             terminal's character set
  128+SIG  stopped by signal SIG (SIGHUP, SIGINT or SIGTERM) between two
             lines: the pieces hold the whole lines before it, and standard
             error says "interrupted at line N after P pieces"; a signal that
             was ignored when the division started stays ignored

A closed pipe on standard output ends tarnu-divide as it ends other filters
(SIGPIPE), unless SIGPIPE is ignored: then it exits 1 with the message.
)";

int Fail(int status, const std::string& reason) {
    Complain(reason);
    return status;
}

// The named source opened for reading, or -1 with a refusal and its exit
// status: 2 when it is not an existing regular file, 1 when it cannot be read.
int OpenSource(const std::string& path, std::string& refusal, int& status) {
    const int fd = OpenRegularFile(path);
    if (fd >= 0)
        return fd;
    const int reason = errno;
    status = ExitBadInput;
    if (reason == EISDIR)
        refusal = QuoteName(path) + " is a folder, not a text file";
    else if (reason == ENOTSUP)
        refusal = QuoteName(path) + " is not a regular file (to read a pipe or a device, "
                                    "give - and the text on standard input)";
    else
        refusal = "cannot read " + QuoteName(path) + ": " + SystemReason(reason);
    if (reason != ENOENT && reason != ENOTDIR && reason != EISDIR && reason != ENOTSUP &&
        reason != ELOOP && reason != ENAMETOOLONG)
        status = ExitStopped; // it is there, but cannot be read
    return -1;
}

std::string MarkerRefusal(const std::string& markerBytes, const std::string& marker) {
    switch (MarkerFault(markerBytes)) {
    case TMarkerFault::None:
        return {};
    case TMarkerFault::Empty:
        return "the marker must not be empty";
    case TMarkerFault::HoldsLineEnd:
        return "the marker " + QuoteName(marker) + " holds a line feed, which no line holds";
    case TMarkerFault::HoldsEndOfText:
        return "the marker " + QuoteName(marker) + " holds a 0x1A byte, which ends the text";
    case TMarkerFault::HoldsNul:
        return "the marker holds a NUL byte, which ends a line's text";
    case TMarkerFault::TooLong:
        return "the marker is " + std::to_string(markerBytes.size()) +
               " bytes long; a marker over " + std::to_string(MaxMarkerLength) +
               " bytes matches no line";
    }
    return {};
}

// Whether the marker's bytes depend on the source's encoding.
bool NeedsEncoding(const TCommandLine& line, const std::string& marker) {
    if (line.RawMarker)
        return false;
    for (const char byte : marker)
        if (static_cast<unsigned char>(byte) >= 0x80)
            return true;
    return false; // ASCII: the same bytes in either encoding
}

// "1 piece", "2 pieces".
std::string Pieces(std::int32_t count) {
    return std::to_string(count) + (count == 1 ? " piece" : " pieces");
}

void ListPiece(const std::string& name, std::uint64_t bytes) {
    std::fprintf(stderr, "%s: %" PRIu64 " bytes\n", QuoteName(name).c_str(), bytes);
}

std::string Interruption(const TDivisionResult& result) {
    return "interrupted at line " + std::to_string(result.LineNumber) + " after " +
           Pieces(result.PieceCount);
}

// The one-line reason for a division that stopped early.
std::string StopReason(const TDivisionResult& result, const std::string& sourceName) {
    const std::string piece = QuoteName(result.PieceName);
    switch (result.Status) {
    case TDivisionStatus::SourceUnreadable:
        return "cannot read " + sourceName + ": " + SystemReason(result.ErrorCode);
    case TDivisionStatus::SourceReadFailed:
        return "cannot read " + sourceName + " after line " + std::to_string(result.LineNumber) +
               ": " + SystemReason(result.ErrorCode) + "; stopped there after " +
               Pieces(result.PieceCount);
    case TDivisionStatus::PieceNotWritten:
        // The pieces hold the whole lines before the one that failed.
        return "cannot write " + piece + " at line " + std::to_string(result.LineNumber + 1) +
               ": " + SystemReason(result.ErrorCode) +
               (result.CutErrorCode == 0 ? std::string()
                                         : "; it could not be cut back to its last whole line: " +
                                               SystemReason(result.CutErrorCode));
    case TDivisionStatus::PieceIsSource:
        return "piece " + piece + " is the source file; stopped there, leaving it alone";
    case TDivisionStatus::Interrupted:
        return Interruption(result);
    default: // completed
        return {};
    }
}

// The exit status of the result, once its piece count is printed.
int Report(const TDivisionResult& result, const std::string& sourceName) {
    if (result.Status == TDivisionStatus::Completed)
        return ExitCompleted;
    Complain(StopReason(result, sourceName));
    if (result.Status == TDivisionStatus::Interrupted)
        return ExitSignalBase + *StopSignal();
    return ExitStopped;
}

// Writes out what standard output holds; false (with errno) when it could not.
bool FlushStandardOutput() {
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int Divide(const TCommandLine& line) {
    const bool fromStandardInput = line.Source == "-";
    const std::string sourceName = fromStandardInput ? "standard input" : QuoteName(line.Source);

    int sourceDescriptor = STDIN_FILENO;
    if (fromStandardInput) {
        if (const std::string refusal = TStandardInput::Refusal(); !refusal.empty())
            return Fail(ExitBadInput, refusal);
    } else {
        std::string refusal;
        int status = ExitBadInput;
        sourceDescriptor = OpenSource(line.Source, refusal, status);
        if (sourceDescriptor < 0 && status == ExitStopped)
            std::printf("0\n"); // a division that made no piece
        if (sourceDescriptor < 0)
            return Fail(status, refusal);
    }
    // Faults that no encoding changes are told before the source is read.
    if (const TMarkerFault fault = MarkerFault(line.Marker);
        fault != TMarkerFault::None && fault != TMarkerFault::TooLong)
        return Fail(ExitBadInput, MarkerRefusal(line.Marker, line.Marker));

    // The marker as typed: text in the terminal's character set, or bytes.
    std::string markerBytes = line.Marker;
    if (!line.RawMarker) {
        const std::optional<std::string> text = TerminalTextAsUtf8(line.Marker);
        if (!text)
            return Fail(ExitBadInput, "the marker " + QuoteName(line.Marker) + " is not " +
                                          TerminalCharset() +
                                          " text, the terminal's character set (--raw-marker "
                                          "takes its bytes as given)");
        markerBytes = *text;
    }
    TStandardInput standardInput;
    if (NeedsEncoding(line, markerBytes)) {
        TSourceEncoding encoding = TSourceEncoding::Utf8;
        if (line.Encoding) {
            encoding = *line.Encoding;
        } else if (!fromStandardInput) {
            encoding = DetectFileEncoding(sourceDescriptor);
        } else if (!standardInput.DetectEncoding(encoding, StopSignal())) {
            std::printf("0\n"); // stopped before any piece was made
            return Fail(ExitSignalBase + *StopSignal(), Interruption({}));
        }
        markerBytes = MarkerBytes(markerBytes, encoding);
    }
    if (const std::string why = MarkerRefusal(markerBytes, line.Marker); !why.empty())
        return Fail(ExitBadInput, why);

    // The progress line is taken off the terminal while a piece is listed.
    std::optional<TProgressLine> progress;
    if (line.Progress)
        progress.emplace(STDERR_FILENO);
    const auto listPiece = [&progress](const std::string& name, std::uint64_t bytes) {
        if (progress)
            progress->Clear();
        ListPiece(name, bytes);
    };
    const TDivisionResult result = DivideFile({
        .SourcePath = line.Source,
        .TargetBase = line.TargetBase,
        .Marker = markerBytes,
        .Progress = progress ? [&progress](const TDivisionProgress& now) { progress->Update(now); }
                             : std::function<void(const TDivisionProgress&)>{},
        .SourceDescriptor = sourceDescriptor,
        // Bytes held to tell the encoding are the start of the source.
        .SourceStart = standardInput.Held(),
        .SourceStartReadError = standardInput.HeldReadError(),
        .StopRequested = StopSignal(),
        .PieceClosed =
            line.Verbose ? listPiece : std::function<void(const std::string&, std::uint64_t)>{},
    });
    if (progress)
        progress->Finish();
    std::printf("%d\n", result.PieceCount);
    const int status = Report(result, sourceName);
    if (!FlushStandardOutput() && status == ExitCompleted)
        return Fail(ExitStopped, "write error: " + SystemReason(errno));
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // First of all, so that a stop signal never ends the program before it
    // can stop cleanly.
    CatchStopSignals();
    std::setlocale(LC_ALL, ""); // the terminal's character set, for the marker
    // Every message, getopt's among them, names the program the same way.
    if (argc > 0)
        argv[0] = const_cast<char*>("tarnu-divide");
    const TParsedCommandLine parsed = ParseCommandLine(argc, argv);
    switch (parsed.Action) {
    case TCommandLineAction::Refuse:
        return ExitBadInput;
    case TCommandLineAction::ShowHelp:
        std::fputs(Usage, stdout);
        break;
    case TCommandLineAction::ShowVersion:
        std::printf("tarnu-divide %s\n", TARNU_VERSION);
        break;
    case TCommandLineAction::Divide:
        return Divide(parsed.CommandLine);
    }
    if (!FlushStandardOutput())
        return Fail(ExitStopped, "write error: " + SystemReason(errno));
    return ExitCompleted;
}
