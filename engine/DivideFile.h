#pragma once

// The division job: copies a source text file, line by line, into numbered
// piece files, starting a new piece at every line that begins one: a line that
// begins with the marker, a chapter heading, or a line a pattern matches.

#include "engine/PieceStarts.h"
#include "engine/PosixIO.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarnu {

// How piece names are made beyond TargetBase and the number.
struct TPieceNaming {
    int Digits = 0;       // the number padded with zeros to at least this many digits
    std::string Suffix{}; // after the number, and after the "@" of a taken name
    // A space and the piece's title after the number, before the "@": see
    // TPieceTitle, and TDivisionRequest for which line gives it.
    bool Titles = false;
    TSourceEncoding TitleEncoding = TSourceEncoding::Utf8; // the titles' in names: the locale's
};

// A piece as the division comes to its first line.
struct TPieceFound {
    std::int64_t Number = 0;
    const std::string& Name;           // empty when the request names no piece
    std::int64_t FirstLine = 0;        // from 1; 0 for the one empty piece of an empty source
    std::string_view Head;             // the first line's text, or its first HeadShownBytes
    bool LineGoesOn = false;           // the first line's text is longer than Head
    std::uint64_t FirstLineOffset = 0; // where the first line starts in the source, in bytes
};

// A line that begins with a heading form and is prose all the same, as the
// division by chapters comes to it.
struct TProseHeading {
    std::int64_t LineNumber = 0; // from 1
    std::string_view Head;       // the line's text, or its first HeadShownBytes
    bool LineGoesOn = false;     // the text is longer than Head
    TProseReason Reason = TProseReason::None;
    std::string_view Detail; // what the reason names (see TPieceStarts::LastProseDetail)
};

// The most of a piece's first line that TPieceFound shows.
inline constexpr std::size_t HeadShownBytes = PatternHeadBytes;

// How far a division has come, as its Progress callback is told.
struct TDivisionProgress {
    std::uint64_t BytesRead = 0;  // bytes of the source consumed so far
    std::uint64_t TotalBytes = 0; // the source's size when known (a regular file); 0 when not
    std::int64_t PieceCount = 0;  // pieces so far
};

// A source that is open already, with the bytes taken from it before the
// division came, which reads it instead of opening SourcePath.
struct TOpenSource {
    // The descriptor to read the source from (standard input, or a file the
    // caller opened to look at it first); read with read(2), so a pipe
    // serves. -1: none, the job opens SourcePath. The job does not close it.
    int Descriptor = -1;

    // The first bytes of the source, already taken from Descriptor (held to
    // tell the source's encoding, say): the job reads them before the
    // descriptor, as if they came from it. They stay valid until the job
    // returns.
    std::string_view Start{};
    // Why the read that followed Start failed (errno); 0 when none did. The
    // text then ends after Start as at any failing read, and the descriptor
    // is not read. EINTR: a stop was asked for while that read waited; the
    // job divides Start and ends as Interrupted.
    int StartReadError = 0;
    // Start is all of the text: the descriptor was read to its end. The
    // first look by chapters then knows it saw the whole book.
    bool StartIsWhole = false;
};

struct TDivisionRequest {
    // The file the job opens and reads, relative to the current directory;
    // not looked at when OpenSource gives a descriptor.
    std::string SourcePath{};
    TOpenSource OpenSource{};
    std::string TargetBase; // piece n is named TargetBase + n (see NumberedPieceName); may be empty
    // Where pieces begin: at the rule's marker (the default), at chapter
    // headings or where its pattern matches. By chapters the job looks the
    // book over first (SurveyBook).
    TPieceRule Rule{};
    // Told at every piece start and after ~100 ms of work without one, and
    // once as the job ends, however it ends, with the final figures. May be
    // empty; the time is looked at once a block, and not at all then.
    std::function<void(const TDivisionProgress&)> Progress{};

    // When set and nonzero (a signal handler or another thread sets it), the
    // job stops: between two lines, or inside a line of any length at the
    // next block it would read, or while a read waits (within StopLookMs).
    // The line it was in is taken back, and it closes the piece it is writing.
    const TStopFlag* StopRequested = nullptr;

    // Called as each piece is closed: its name and the bytes it now holds;
    // with DryRun, the bytes it would hold.
    std::function<void(const std::string& name, std::uint64_t bytes)> PieceClosed{};

    TPieceNaming Naming{};

    // Every GroupSize pieces in a row, as the Rule makes them, are written as one
    // (piece 1, the lines before the first that begins one, counts among
    // them): a group. 1 or more; the numbers count what is written.
    std::int64_t GroupSize = 1;
    // When not 0, a piece holds at most this many bytes of whole lines, as
    // they are written (CR LF counted as two): it is closed before a line
    // that would take it past, and a line longer than that is a piece of its
    // own. A line never is broken.
    std::uint64_t MaxPieceBytes = 0;
    // With MaxPieceBytes: the pieces cut from one group are its parts,
    // titled with its title and " (2)", " (3)" ... after the first. When
    // false, each is a piece of its own, titled by its own lines: a division
    // by size alone.
    bool SizeCutsAreParts = true;

    // When set, no piece is written: the job only reads the source and names
    // the pieces it would make, as PieceFound reports them. It stops where
    // the division would stop before writing, with the same result: at a
    // name that could not be created or opened (a missing folder, a link or
    // a folder at the "@" name, a file it may not write), or that is the
    // source. What it cannot see without writing (a full disk) it cannot tell.
    bool DryRun = false;
    // With DryRun, false names no piece and looks at no file name: the
    // pieces are only counted (TPieceFound::Name is empty). Ignored without
    // DryRun: pieces that are written have names.
    bool NamePieces = true;
    // Called as each piece comes to its first line, on the job's thread;
    // with Naming.Titles, once its name is known, at the line that gives its
    // title or at the end of its title's search.
    std::function<void(const TPieceFound&)> PieceFound{};

    // Chapters: called at each line that begins with a heading form and is
    // prose all the same, after the piece it goes into was reported.
    std::function<void(const TProseHeading&)> ProseHeadingFound{};

    // The byte order mark the source begins with, in bytes (see
    // TEncodingDetection): no part of its first line, and the start of every
    // piece. 0 when it has none.
    std::size_t SourceByteOrderMarkBytes = 0;

    // The pieces' encoding, as iconv names it: every line is converted into
    // it, and ended by CR LF in it; a UTF-16 one (UTF-16LE, UTF-16BE) puts
    // its byte order mark at the start of every piece. Empty: the pieces
    // hold the source's bytes. A character it cannot hold, or source bytes
    // that do not decode, stop the job (CharacterNotConverted). A dry run
    // does not convert: its sizes are those of the source's bytes.
    std::string OutputEncoding{};
};

// How a division ended.
enum class TDivisionStatus {
    Completed,        // every line of the source is in the pieces
    SourceUnreadable, // the source could not be opened; no piece was made
    SourceReadFailed, // a read of the source failed; the pieces hold the whole lines before it
    PieceNotWritten,  // piece PieceName could not be created, written or closed
    PieceIsSource,    // piece PieceName names the source file; it was left alone
    Interrupted,      // a stop was asked for; the pieces hold the whole lines before it
    PatternInvalid,   // the pattern does not compile (see CheckPattern); no piece was made
    PatternFailed,    // the pattern failed on line LineNumber + 1 (ErrorCode: PCRE2's code,
                      // see PatternFailureOf); the pieces hold the whole lines before it
    // iconv cannot convert the source's encoding for the chapter rule, the
    // pattern or a marker beyond ASCII (ErrorCode: errno of iconv_open); no
    // piece was made.
    EncodingUnavailable,
    // A character of line LineNumber + 1 cannot be written in the
    // OutputEncoding, or its bytes do not decode (UnconvertedBytes); the
    // pieces hold the whole lines before it.
    CharacterNotConverted,
};

struct TDivisionResult {
    // The piece files the job left, however it ended. A job that stops
    // early leaves no piece without a whole line: one it began is removed.
    std::int64_t PieceCount = 0;
    TDivisionStatus Status = TDivisionStatus::Completed;
    // The whole lines the pieces hold when the job stopped early. A piece
    // whose write failed was cut back to its last whole line.
    std::int64_t LineNumber = 0;
    // The piece last named; the failing one with PieceNotWritten and PieceIsSource.
    std::string PieceName;
    // The system's reason (errno) with SourceUnreadable, SourceReadFailed, PieceNotWritten
    // and EncodingUnavailable; PCRE2's error code with PatternFailed.
    int ErrorCode = 0;
    // With PieceNotWritten, SourceReadFailed and Interrupted: why the piece
    // being written could not be cut back to its last whole line (errno), so
    // that it ends inside a line; 0 when it was.
    int CutErrorCode = 0;
    // A UTF-16 source ended with an odd byte, no code unit: the last piece
    // ends with it as it is, after its last line end.
    bool OddFinalByte = false;
    // With CharacterNotConverted: the source's bytes there, at most four,
    // the character that did not convert at their start.
    std::string UnconvertedBytes;
};

// With Naming.Titles, a piece's title is made out of its first line with
// text (TPieceTitle): a group's first piece's, and its parts' (" (2)" ...).
// Its lines are held, unwritten, until that line comes; a piece whose blank
// lines before it fill more than TitleSearchBytes, or that has none, gets no
// title and its parts no " (2)".
inline constexpr std::size_t TitleSearchBytes = 64 * 1024;

// A line that crosses a block of the source is measured against
// MaxPieceBytes from the first LongLineMeasuredBytes bytes at most: with
// a MaxPieceBytes above that, a longer line always begins a piece, whether
// it would fit or not.
inline constexpr std::size_t LongLineMeasuredBytes = 1024 * 1024;

// Whether the suffix can end a piece's file name: it holds no "/" and no NUL.
bool SuffixFitsName(std::string_view suffix);

// TargetBase, the decimal digits of n (padded with zeros to naming.Digits),
// a space and the title unless it is empty, and naming.Suffix.
std::string NumberedPieceName(const std::string& targetBase, std::int64_t n,
                              const TPieceNaming& naming = {}, std::string_view title = {});

// Divides the source. Piece 1 begins with the source's first line; every
// later piece begins with a line that begins a piece (see TPieceStarts). By
// chapters the job first looks the book over once (SurveyBook), so a regular
// file is read twice; it is opened once all the same.
// Piece n is opened under its numbered name (NumberedPieceName), or when that
// name is taken (by a file, a folder, or a symbolic link, even one that leads
// nowhere), under the numbered name with "@" between the number and the
// suffix. The job only ever creates a numbered name: one taken by the time it
// is opened counts as taken too. A file at the "@" name is replaced; a link
// there is never followed, and a folder there stops the job.
// Every line is written with CR LF. A line of any length is copied whole.
// A last line without line end is a line even when its text is empty (it
// begins with a NUL); an empty text makes one empty piece. The job ends at
// the end of the source, at the first failure or when a stop is requested,
// and the result says which; nothing is written after a failure.
[[nodiscard]] TDivisionResult DivideFile(const TDivisionRequest& request);

} // namespace tarnu
