// tarnu-divide: divides a text file at its marker lines from the command line.

#include "TarnuConfig.h"
#include "cli/CommandLine.h"
#include "cli/CutList.h"
#include "cli/Diagnostics.h"
#include "cli/ProgressLine.h"
#include "cli/SourceRefusal.h"
#include "cli/StandardInput.h"
#include "cli/StopSignals.h"
#include "cli/TerminalText.h"
#include "engine/CharsetConverter.h"
#include "engine/DivideFile.h"
#include "engine/LinePattern.h"
#include "engine/SourceEncoding.h"

#include <cerrno>
#include <cinttypes>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace tarnu;
using namespace tarnu::cli;

namespace {

constexpr int ExitCompleted = 0;
constexpr int ExitStopped = 1;
constexpr int ExitBadInput = 2;
constexpr int ExitSignalBase = 128;

// The --help text; @MAX@ stands for MaxMarkerLength.
constexpr std::string_view UsageTemplate =
    R"help(Usage: tarnu-divide [OPTION]... SOURCE TARGET_BASE [MARKER]
  or:  tarnu-divide [OPTION]... --chapters SOURCE TARGET_BASE
  or:  tarnu-divide [OPTION]... --regex=PATTERN SOURCE TARGET_BASE
Divide the text file SOURCE into pieces at the lines that begin one: the
lines that begin with MARKER, the chapter headings, or the lines PATTERN
matches.

Each such line starts a new piece and becomes its first line; the lines before
the first one form piece 1. With SOURCE -, read standard input: a pipe or a
redirected file, never a terminal.

Where pieces begin, one way per division:
  MARKER (default: \E)  a line that begins with MARKER, byte for byte
  --chapters            a chapter heading that opens a new chapter: after
                          spaces, tabs and U+3000, a line that begins (after
                          at most one of 【〖[［「『 or ●○◆◇■□★☆※◎) with 第,
                          a number and one of 章回节卷集部篇 (第12章,
                          第一百零八回, 第壹卷), with 卷 and a number (卷一,
                          卷之三), with one of the words 序章 序言 序 楔子 引子
                          前言 正文 终章 尾声 后记 番外, or with Chapter or
                          CHAPTER and a number; of at most 40 characters, not
                          ending in 。，；or 、; a unit that makes a word with
                          the next character (第六回合, 第一部分) is prose. A
                          first look over the book learns the mark its
                          headings carry (a prefix of up to 8 characters:
                          《》目录 第一回 …), and takes a heading of a unit
                          used nowhere else, standing alone, for prose. A
                          heading with the unit and number of the open
                          chapter (a page 第一章（二）, a repeat; 第01回 is
                          第一回) begins no piece, nor does one whose last
                          non-blank line before it is a heading too (a
                          volume and its first chapter, a table of contents
                          and chapter 1). Only the first 1024 bytes of a
                          line are looked at.
  --regex=PATTERN       a line whose text PATTERN matches, as grep -P does
                          in a UTF-8 locale: PCRE2 syntax in UTF mode, with
                          \d \s \w \b following Unicode (U+3000 is a space,
                          a Chinese character a word character), not
                          anchored unless it says ^. It sees
                          at most the first 64 KiB of a line, decoded to
                          UTF-8 (bytes that decode to nothing stand for
                          themselves).
                          A pattern that runs in linear time finishes on any
                          line; one that backtracks without end stops the
                          division with status 1 at that line, as does a
                          line that is not UTF-8 under (*UTF) with
                          --raw-marker. PATTERN is text in the terminal's
                          character set, as MARKER is.

Piece n is written to TARGET_BASE followed by n (TARGET_BASE1, TARGET_BASE2,
...) and the suffix, if any. When anything exists at that numbered name
already (a file, a folder, a symbolic link), the piece goes to the name with
"@" after the number (TARGET_BASE1@), and a file of the "@" name is replaced;
a numbered name is never overwritten. A symbolic link is never written
through: one at the "@" name stops the division, as does a folder there.

Lines end in LF or CR LF and may be of any length; every piece is written with
CR LF line ends. A 0x1A byte ends the text. A NUL byte ends a line's text: the
rest of that line is not written. All other bytes pass unchanged. A last line
without line end gets one, even when its text is empty (it begins with a NUL);
an empty text (an empty source, or one that begins with 0x1A) makes one empty
piece.

MARKER is text in the terminal's character set (the locale's: GB18030 in a GBK
or GB18030 locale, UTF-8 in a UTF-8 or the C locale). The chapter rule and
PATTERN see a line's text decoded from the source's encoding, and MARKER is
taken in that encoding. The encoding is told from the source's first MiB, in
this order: a byte order mark (UTF-8, UTF-16LE, UTF-16BE; UTF-32's is refused),
valid UTF-8 (a character cut at the end of that MiB counts as valid), UTF-16
without a mark when its line ends all stand at even offsets, then Big5 or
GB18030 (which holds GBK) as uchardet names them, GB18030 when in doubt;
--encoding names it instead. A UTF-16 source is divided on its code units, and
a source with a byte order mark gives every piece that mark. From standard
input, the first MiB (or all of a shorter input) is held before the first
piece is written; for an ASCII MARKER only until the first line end. A stop
signal while it is held divides the whole lines held so far before it stops.
A MARKER that is no text in the terminal's character set is refused; an ASCII
marker is the same in either encoding. A MARKER that begins with '-' needs
'--' before the operands.

      --chapters      begin pieces at chapter headings (see above)
      --regex=PATTERN begin pieces at the lines PATTERN matches (see above)
      --dry-run       write no file; list the pieces the division would make
                        on standard output, one line each: its name, the
                        number of its first line, that line as UTF-8
                        (control bytes and backslashes escaped as \t, \xNN,
                        \\) and the piece's size in bytes as it would be
                        written, separated by tabs. It stops where the division
                        would stop before writing, with the same message
                        and status (a name it could not create or open, or
                        the source's), and at the first write of the list
                        that fails
  -n, --digits=N      pad the piece number with zeros to N digits (1 to 9)
      --additional-suffix=SUFFIX
                      end each piece name with SUFFIX, after the number and
                        after the "@" (--digits=3 --additional-suffix=.txt:
                        ch001.txt, or ch001@.txt when that is taken)
      --title-names   put a space and the piece's title after the number,
                        before the "@" (001 第一章 风起.txt): its first line
                        with text (a heading; for piece 1 the book's first
                        line) decoded from the source, whitespace at either
                        end dropped and each run of it made one space;
                        control characters and \ / : * ? " < > | become _;
                        cut to at most 60 characters and 180 bytes of UTF-8;
                        written in the terminal's character set. Only the
                        first 1024 bytes of a line are looked at. A piece
                        with no line with text, or whose blank lines before
                        one fill more than 64 KiB, gets no title
  -g, --group=N       write every N pieces in a row, as the way of dividing
                        makes them, as one (piece 1, the lines before the
                        first cut, counts as one of them); a group is titled
                        by its first piece
  -C, --line-bytes=SIZE
                      put at most SIZE bytes of whole lines into a piece, as
                        written (CR LF counted): a piece is closed before a
                        line that would take it past SIZE, and a line longer
                        than SIZE is a piece of its own; lines are never
                        broken. With MARKER, --chapters or --regex, a piece
                        (or group) longer than SIZE is cut into parts, titled
                        with " (2)", " (3)", ... after the first; with none of
                        them the text is cut by size alone. SIZE may end in
                        K, M, G, T, P, E (powers of 1024) or KB, MB, GB, ...
                        (powers of 1000). With SIZE over 1 MiB, a line longer
                        than 1 MiB always begins a piece
      --encoding=ENC  take the source to be in ENC (UTF-8, GB18030 or GBK,
                        BIG5, UTF-16LE, UTF-16BE, UTF-16) instead of telling
                        it from the source
      --output-encoding=ENC  write the pieces in ENC (any that iconv knows and
                        that keeps ASCII's line ends; UTF-16 ones with a byte
                        order mark); a character ENC cannot hold, or source
                        bytes that do not decode, stop the division there
      --raw-marker    take MARKER as the bytes given, whatever the source
                        holds; with --regex, match PATTERN against a line's
                        bytes, undecoded and not in UTF mode
      --verbose       list each piece on standard error as it is closed: its
                        name and its size in bytes; with --dry-run and
                        --chapters, list in its place each line that begins
                        as a heading but is prose, with an empty name and
                        why (continues 第一章, prose word 回合, ends with 。,
                        longer than 40 characters, unit 部 used once)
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
could not be written. With --dry-run it gets the list instead, which leaves out
a piece that a stop removes.

Example: cut a GB18030 novel into ch001.txt, ch002.txt, ... after checking
the cuts:
  tarnu-divide --dry-run --chapters book.txt ch | less
  tarnu-divide --chapters -n 3 --additional-suffix=.txt book.txt ch
Cut it into "001 第一章 风起.txt", ... ten chapters to a file, and a book
without headings into pieces of at most 2 MB:
  tarnu-divide --chapters -g 10 --title-names -n 3 --additional-suffix=.txt \
      book.txt ''
  tarnu-divide -C 2MB -n 3 --additional-suffix=.txt book.txt part

Exit status:
  0        the division completed
  1        it stopped early, with a one-line reason on standard error: the
             source could not be read (no piece is made), a read of it failed
             midway (the pieces hold the whole lines before it), a piece could
             not be created or written (a missing folder, a full disk, a
             file-size limit, a symbolic link at the "@" name, ...), or a
             piece's name is the source itself (the source is left alone),
             PATTERN failed on a line (named): it backtracks too much,
             the line is not UTF-8 under (*UTF), or PCRE2's own reason;
             the source is GB18030 and iconv cannot convert it (nothing is
             divided); or standard output (the count, or the list of
             --dry-run) could not be written: "write error: " and the reason
  2        bad arguments: an unknown option, a missing or extra operand, a
             SOURCE that is not an existing regular file, standard input that
             is a terminal or a folder, a marker that can never begin a
             line (empty, holding an LF or a 0x1A byte, or longer than @MAX@
             bytes once encoded), a MARKER that is no text in the terminal's
             character set, a PATTERN that is no text in it or does not
             compile, --chapters with --regex or a MARKER, --digits not 1 to
             9, a SUFFIX that holds a '/', or a --group or --line-bytes that
             is not a count from 1 below 2^63 (0, 12Q); no file is written
  128+SIG  stopped by signal SIG (SIGHUP, SIGINT or SIGTERM) at once, also
             inside a line of any length, which is taken back: the pieces hold
             the whole lines before it, and standard error says "interrupted
             at line N after P pieces"; a signal that was ignored when the
             division started stays ignored

A closed pipe on standard output ends tarnu-divide as it ends other filters
(SIGPIPE), unless SIGPIPE is ignored: then it exits 1 with the message.
)help";

std::string Usage() {
    std::string usage(UsageTemplate);
    const std::string_view max = "@MAX@";
    usage.replace(usage.find(max), max.size(), std::to_string(MaxMarkerLength));
    return usage;
}

int Fail(int status, const std::string& reason) {
    Complain(reason);
    return status;
}

// How a step of the command ended, or how the command ended.
struct TOutcome {
    int Status = ExitCompleted;
    std::string Reason{}; // the one-line message on standard error; empty for none
    // The pieces the division left, printed on standard output (a dry run
    // prints its list instead); none when the command was refused.
    std::optional<std::int64_t> PieceCount{};
    bool OddFinalByte = false; // a UTF-16 source ended with an odd byte
};

// A refusal of the arguments: nothing is divided, and no count is printed.
TOutcome Refuse(const std::string& reason) {
    return {.Status = ExitBadInput, .Reason = reason};
}

std::string MarkerRefusal(const std::string& markerBytes, const std::string& marker,
                          TSourceEncoding encoding = TSourceEncoding::Utf8) {
    switch (MarkerFault(markerBytes, encoding)) {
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

// Whether the division depends on the source's encoding beyond its code
// units: the marker's bytes, the text the chapter rule or a pattern sees,
// the first lines a dry run shows. Without that, an ASCII marker has the
// same bytes in every encoding read byte for byte.
bool NeedsEncoding(const TCommandLine& line, const std::string& marker) {
    if (line.DryRun || line.Naming.Titles || line.Way == TPieceWay::Chapters)
        return true;
    if (line.Way == TPieceWay::Pattern)
        return !line.RawMarker;
    if (line.RawMarker)
        return false;
    for (const char byte : marker)
        if (static_cast<unsigned char>(byte) >= 0x80)
            return true;
    return false;
}

void ListPiece(const std::string& name, std::uint64_t bytes) {
    std::fprintf(stderr, "%s: %" PRIu64 " bytes\n", QuoteName(name).c_str(), bytes);
}

std::string Interruption(const TDivisionResult& result) {
    return "interrupted at line " + std::to_string(result.LineNumber) + " after " +
           Pieces(result.PieceCount);
}

// What a stop adds when the piece being written could not be cut back to
// its last whole line.
std::string CutBackFailure(const TDivisionResult& result) {
    return result.CutErrorCode == 0 ? std::string()
                                    : "; it could not be cut back to its last whole line: " +
                                          SystemReason(result.CutErrorCode);
}

// Why the pattern failed on a line, by PCRE2's error code: only its limits
// are told as backtracking.
std::string PatternFailure(const TDivisionResult& result) {
    const std::string line = std::to_string(result.LineNumber + 1);
    switch (PatternFailureOf(result.ErrorCode)) {
    case TPatternFailure::Limit:
        return "the pattern backtracks too much on line " + line + " (it exceeds its match limits)";
    case TPatternFailure::InvalidUtf8:
        return "line " + line + " is not valid UTF-8, which the pattern's (*UTF) asks for: " +
               PatternErrorMessage(result.ErrorCode);
    case TPatternFailure::Other:
        break;
    }
    return "the pattern failed on line " + line + ": " + PatternErrorMessage(result.ErrorCode);
}

// The character that did not convert into the output encoding, by its
// code point when it decodes, by its bytes when it does not.
std::string UnconvertedWords(const TDivisionResult& result, TSourceEncoding encoding,
                             const std::string& output) {
    const std::string& bytes = result.UnconvertedBytes;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::ptrdiff_t length = bytes.empty() ? 0 : CharacterLength(data, bytes.size(), encoding);
    if (length > 0) {
        const std::string character = bytes.substr(0, static_cast<std::size_t>(length));
        if (const std::optional<std::string> utf8 =
                ConvertWholeText(character, "UTF-8", IconvName(encoding))) {
            const auto* u = reinterpret_cast<const unsigned char*>(utf8->data());
            char32_t code = u[0];
            if (utf8->size() > 1)
                code = u[0] & (0xFF >> (utf8->size() + 1));
            for (std::size_t i = 1; i < utf8->size(); ++i)
                code = code << 6 | (u[i] & 0x3F);
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
            return "the character " + std::string(name) + " cannot be written in " + output;
        }
    }
    std::string hex;
    const std::size_t shown =
        length > 0 ? static_cast<std::size_t>(length) : std::min<std::size_t>(bytes.size(), 1);
    for (std::size_t i = 0; i < shown; ++i) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "%s0x%02X", i == 0 ? "" : " ", data[i]);
        hex += byte;
    }
    return "the bytes " + hex + " are no " + IconvName(encoding) + " character";
}

// The one-line reason for a division that stopped early.
[[nodiscard]] std::string StopReason(const TDivisionResult& result, const std::string& sourceName,
                                     TSourceEncoding encoding, const std::string& output) {
    const std::string piece = QuoteName(result.PieceName);
    switch (result.Status) {
    case TDivisionStatus::SourceUnreadable:
        return "cannot read " + sourceName + ": " + SystemReason(result.ErrorCode);
    case TDivisionStatus::SourceReadFailed:
        return "cannot read " + sourceName + " after line " + std::to_string(result.LineNumber) +
               ": " + SystemReason(result.ErrorCode) + "; stopped there after " +
               Pieces(result.PieceCount) + CutBackFailure(result);
    case TDivisionStatus::PieceNotWritten:
        // The pieces hold the whole lines before the one that failed.
        return "cannot write " + piece + " at line " + std::to_string(result.LineNumber + 1) +
               ": " + SystemReason(result.ErrorCode) + CutBackFailure(result);
    case TDivisionStatus::PieceIsSource:
        return "piece " + piece + " is the source file; stopped there, leaving it alone";
    case TDivisionStatus::Interrupted:
        return Interruption(result) + CutBackFailure(result);
    case TDivisionStatus::PatternFailed:
        return PatternFailure(result) + "; stopped there after " + Pieces(result.PieceCount);
    case TDivisionStatus::PatternInvalid:
        return "the pattern does not compile";
    case TDivisionStatus::EncodingUnavailable:
        return "the source is " + std::string(IconvName(encoding)) +
               " text, which this system cannot convert (iconv: " + SystemReason(result.ErrorCode) +
               "); nothing was divided";
    case TDivisionStatus::CharacterNotConverted:
        return "line " + std::to_string(result.LineNumber + 1) + ": " +
               UnconvertedWords(result, encoding, output) + "; stopped there after " +
               Pieces(result.PieceCount) + CutBackFailure(result);
    case TDivisionStatus::Completed:
        return {};
    }
    return {};
}

// Why a source's encoding was taken, in a few words.
const char* EncodingReasonWords(TEncodingReason reason) {
    switch (reason) {
    case TEncodingReason::ByteOrderMark:
        return "byte order mark";
    case TEncodingReason::ValidUtf8:
        return "valid UTF-8";
    case TEncodingReason::Utf16LineEnds:
        return "UTF-16 line ends";
    case TEncodingReason::Detector:
        return "uchardet";
    case TEncodingReason::Doubt:
        return "not UTF-8; GB18030 when in doubt";
    case TEncodingReason::Named:
        return "--encoding";
    case TEncodingReason::Utf32:
        return "UTF-32 byte order mark";
    }
    return "";
}

// Writes out what standard output holds; false (with errno) when it could not.
[[nodiscard]] bool FlushStandardOutput() {
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// One run of the divider on a checked command line: each step either lets
// the next one go on or ends the command with an outcome.
class TDivideCommand {
public:
    explicit TDivideCommand(const TCommandLine& line)
        : line_(line), fromStandardInput_(line.Source == "-"),
          sourceName_(fromStandardInput_ ? "standard input" : QuoteName(line.Source)),
          byMarker_(line.Way == TPieceWay::Marker), markerBytes_(line.Marker),
          encoding_(line.Encoding.value_or(TSourceEncoding::Utf8)) {}

    [[nodiscard]] TOutcome Run() {
        if (std::optional<TOutcome> end = OpenSource())
            return *end;
        if (std::optional<TOutcome> end = TakeMarkerAsText())
            return *end;
        if (std::optional<TOutcome> end = DetectEncoding())
            return *end;
        if (const std::string why = MarkerRefusal(markerBytes_, line_.Marker, encoding_);
            byMarker_ && !why.empty())
            return Refuse(why);
        return Report(RunDivision());
    }

private:
    // The source opened for reading: standard input as it stands, or the
    // named file, which must be an existing regular file (status 2) that can
    // be read (status 1, as a division that made no piece).
    [[nodiscard]] std::optional<TOutcome> OpenSource() {
        if (fromStandardInput_) {
            if (std::string refusal = TStandardInput::Refusal(); !refusal.empty())
                return Refuse(refusal);
            return std::nullopt;
        }
        sourceDescriptor_ = OpenRegularFile(line_.Source);
        if (sourceDescriptor_ >= 0)
            return std::nullopt;
        const TSourceRefusal refusal = SourceRefusal(QuoteName(line_.Source), errno);
        if (refusal.BadArgument)
            return Refuse(refusal.Reason);
        return TOutcome{.Status = ExitStopped, .Reason = refusal.Reason, .PieceCount = 0};
    }

    // The marker as typed: text in the terminal's character set, or bytes.
    // Faults that no encoding changes are told before the source is read.
    [[nodiscard]] std::optional<TOutcome> TakeMarkerAsText() {
        if (!byMarker_)
            return std::nullopt;
        if (const TMarkerFault fault = MarkerFault(line_.Marker);
            fault != TMarkerFault::None && fault != TMarkerFault::TooLong)
            return Refuse(MarkerRefusal(line_.Marker, line_.Marker));
        if (line_.RawMarker)
            return std::nullopt;
        const std::optional<std::string> text = TerminalTextAsUtf8(line_.Marker);
        if (!text)
            return Refuse("the marker " + QuoteName(line_.Marker) + " is not " + TerminalCharset() +
                          " text, the terminal's character set (--raw-marker takes its bytes as "
                          "given)");
        markerBytes_ = *text;
        return std::nullopt;
    }

    // The source's encoding and the marker's bytes in it. A UTF-32 source
    // is refused; a dry run says which encoding it took and why.
    [[nodiscard]] std::optional<TOutcome> DetectEncoding() {
        if (line_.Encoding)
            TakeNamedEncoding();
        else if (!fromStandardInput_)
            detection_ = DetectFileSourceEncoding(sourceDescriptor_);
        else
            // From a pipe, only as much is held as the division needs to
            // know, so that a text the encoding does not matter to streams.
            detection_ =
                standardInput_.DetectEncoding(StopSignal(), !NeedsEncoding(line_, markerBytes_));
        if (detection_.Refused())
            return Refuse(sourceName_ +
                          " is UTF-32 text (it begins with UTF-32's byte order mark), which "
                          "tarnu-divide does not divide; convert it first, e.g. with iconv -f "
                          "UTF-32 -t UTF-8");
        encoding_ = detection_.Encoding;
        if (line_.DryRun)
            std::fprintf(stderr, "encoding: %s (%s)\n", IconvName(encoding_),
                         EncodingReasonWords(detection_.Reason));
        if (std::optional<TOutcome> end = CheckConversion())
            return end;
        if (byMarker_ && !line_.RawMarker)
            markerBytes_ = MarkerBytes(markerBytes_, encoding_);
        return std::nullopt;
    }

    // The encoding --encoding names, and the byte order mark the source
    // begins with in it; plain UTF-16 takes its byte order from the mark.
    void TakeNamedEncoding() {
        // From a pipe, the first MiB is held to look at its mark, and for
        // the book's first look by chapters.
        if (fromStandardInput_)
            standardInput_.HoldStart(StopSignal());
        std::string start(4, '\0');
        if (fromStandardInput_) {
            start = standardInput_.Start(start.size());
        } else {
            const ssize_t got = ReadAt(sourceDescriptor_, start.data(), start.size(), 0);
            start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        }
        TSourceEncoding named = *line_.Encoding;
        const bool plainUtf16 = ::strcasecmp(line_.EncodingName.c_str(), "UTF-16") == 0 ||
                                ::strcasecmp(line_.EncodingName.c_str(), "UTF16") == 0;
        if (plainUtf16 && start.starts_with(ByteOrderMark(TSourceEncoding::Utf16Le)))
            named = TSourceEncoding::Utf16Le;
        detection_ = NamedEncodingDetection(named, start);
    }

    // The conversion the command makes itself, beyond the division's own: a
    // dry run's first lines out of a GB18030 source. Without it nothing is
    // divided, as without the division's (see EncodingUnavailable).
    [[nodiscard]] std::optional<TOutcome> CheckConversion() const {
        if (encoding_ == TSourceEncoding::Utf8 || !line_.DryRun)
            return std::nullopt;
        const int error = ConversionError("UTF-8", IconvName(encoding_));
        if (error == 0)
            return std::nullopt;
        TDivisionResult result;
        result.Status = TDivisionStatus::EncodingUnavailable;
        result.ErrorCode = error;
        return Report(result);
    }

    [[nodiscard]] TDivisionResult RunDivision() {
        // The progress line is taken off the terminal while a piece is listed.
        std::optional<TProgressLine> progress;
        if (line_.Progress)
            progress.emplace(STDERR_FILENO);
        const auto listPiece = [&progress](const std::string& name, std::uint64_t bytes) {
            if (progress)
                progress->Clear();
            ListPiece(name, bytes);
        };
        TCutList cutList(encoding_, stdout);
        TPieceNaming naming = line_.Naming;
        naming.TitleEncoding =
            TerminalCharset() == "GB18030" ? TSourceEncoding::Gb18030 : TSourceEncoding::Utf8;
        // The list is the dry run's output: once it cannot be written, the
        // division stops.
        std::function<void(const std::string&, std::uint64_t)> pieceClosed;
        if (line_.DryRun)
            pieceClosed = [&cutList](const std::string&, std::uint64_t bytes) {
                if (!cutList.Close(bytes))
                    RequestStop();
            };
        else if (line_.Verbose)
            pieceClosed = listPiece;
        const TDivisionResult result = DivideFile({
            .SourcePath = line_.Source,
            .OpenSource = {.Descriptor = sourceDescriptor_,
                           // Bytes held to tell the encoding are the start of the source.
                           .Start = standardInput_.Held(),
                           .StartReadError = standardInput_.HeldReadError(),
                           .StartIsWhole = standardInput_.HeldWhole()},
            .TargetBase = line_.TargetBase,
            .Rule = {.Way = line_.Way,
                     .Marker = markerBytes_,
                     .Pattern = line_.Pattern,
                     .Encoding = encoding_,
                     .PatternOnBytes = line_.RawMarker},
            .Progress = progress
                            ? [&progress](const TDivisionProgress& now) { progress->Update(now); }
                            : std::function<void(const TDivisionProgress&)>{},
            // A stop that came while the bytes were held is told by their
            // read error: the lines they hold are divided first.
            .StopRequested = standardInput_.HeldReadError() == EINTR ? nullptr : StopSignal(),
            .PieceClosed = pieceClosed,
            .Naming = naming,
            .GroupSize = line_.GroupSize,
            .MaxPieceBytes = line_.MaxPieceBytes,
            // With no way given, the pieces are cut by size alone.
            .SizeCutsAreParts = line_.MarkerGiven || !byMarker_,
            .DryRun = line_.DryRun,
            .PieceFound = line_.DryRun
                              ? [&cutList](const TPieceFound& piece) { cutList.Add(piece); }
                              : std::function<void(const TPieceFound&)>{},
            // With --dry-run, --verbose also lists the heading-like lines
            // taken as prose, and why.
            .ProseHeadingFound =
                line_.DryRun && line_.Verbose
                    ? [&cutList](const TProseHeading& prose) { cutList.AddProse(prose); }
                    : std::function<void(const TProseHeading&)>{},
            .SourceByteOrderMarkBytes = detection_.ByteOrderMarkBytes,
            .OutputEncoding = line_.OutputEncoding,
        });
        listWriteError_ = cutList.WriteError();
        if (progress)
            progress->Finish();
        return result;
    }

    [[nodiscard]] TOutcome Report(const TDivisionResult& result) const {
        TOutcome outcome{.Reason = StopReason(result, sourceName_, encoding_, line_.OutputEncoding),
                         .PieceCount = result.PieceCount,
                         .OddFinalByte = result.OddFinalByte};
        const int stop = StopSignal()->load();
        if (listWriteError_ != 0 &&
            (result.Status == TDivisionStatus::Completed ||
             (result.Status == TDivisionStatus::Interrupted && stop == OwnStop))) {
            // The dry run's list could not be written, as other filters say it.
            outcome.Status = ExitStopped;
            outcome.Reason = "write error: " + SystemReason(listWriteError_);
            return outcome;
        }
        switch (result.Status) {
        case TDivisionStatus::Completed:
            outcome.Status = ExitCompleted;
            break;
        case TDivisionStatus::Interrupted:
            outcome.Status = ExitSignalBase + stop;
            break;
        case TDivisionStatus::SourceUnreadable:
        case TDivisionStatus::SourceReadFailed:
        case TDivisionStatus::PieceNotWritten:
        case TDivisionStatus::PieceIsSource:
        case TDivisionStatus::PatternInvalid:
        case TDivisionStatus::PatternFailed:
        case TDivisionStatus::EncodingUnavailable:
        case TDivisionStatus::CharacterNotConverted:
            outcome.Status = ExitStopped;
            break;
        }
        return outcome;
    }

    const TCommandLine& line_;
    const bool fromStandardInput_;
    const std::string sourceName_; // as messages name it
    const bool byMarker_;
    int sourceDescriptor_ = STDIN_FILENO;
    std::string markerBytes_;      // as typed, then as the source holds it
    TStandardInput standardInput_; // holds what was read to tell the encoding
    TSourceEncoding encoding_;
    TEncodingDetection detection_; // how encoding_ was found
    int listWriteError_ = 0;       // why the dry run's list could not be written (errno)
};

// The single exit of a division: the count (a dry run has printed its list
// instead), then the reason, then whether standard output took it all.
int Divide(const TCommandLine& line) {
    const TOutcome outcome = TDivideCommand(line).Run();
    if (outcome.PieceCount && !line.DryRun)
        std::printf("%" PRId64 "\n", *outcome.PieceCount);
    if (!outcome.Reason.empty())
        Complain(outcome.Reason);
    if (outcome.OddFinalByte)
        Complain("the source ends with an odd byte, which is no UTF-16 code unit; the last piece "
                 "ends with it as it is");
    if (outcome.Status == ExitCompleted && !FlushStandardOutput())
        return Fail(ExitStopped, "write error: " + SystemReason(errno));
    return outcome.Status;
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
        std::fputs(Usage().c_str(), stdout);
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
