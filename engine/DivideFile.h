#pragma once

// The division job: copies a source text file, line by line, into numbered
// piece files, starting a new piece at every line that begins with the marker.

#include "PosixIO.h" // FileExists, OpenRegularFile, IsRegularFile: callers check names with these

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarnu {

// How far a division has come, as its Progress callback is told.
struct TDivisionProgress {
    std::uint64_t BytesRead = 0;  // bytes of the source consumed so far
    std::uint64_t TotalBytes = 0; // the source's size when known (a regular file); 0 when not
    std::int32_t PieceCount = 0;  // pieces so far
};

struct TDivisionRequest {
    std::string SourcePath; // used as given; relative to the current directory
    std::string TargetBase; // piece n is named TargetBase + n (see PieceName); may be empty
    std::string Marker;     // bytes a marker line begins with; not empty, no NUL
    // Progress is also called once as the job ends, however it ends, with
    // the final figures. The time is looked at once a block, and not at all
    // when Progress is empty.
    std::function<void(const TDivisionProgress&)>
        Progress{}; // at every piece start and after ~100 ms of work without one; may be empty

    // An open descriptor to read the source from instead of opening
    // SourcePath (standard input, say); read with read(2), so a pipe serves.
    // SourcePath then only names the source. The job does not close it.
    int SourceDescriptor = -1;

    // The first bytes of the source, already taken from SourceDescriptor
    // (held to tell the source's encoding, say): the job reads them before
    // the descriptor, as if they came from it. They stay valid until the job
    // returns.
    std::string_view SourceStart{};
    // Why the read that followed SourceStart failed (errno); 0 when none
    // did. The text then ends after SourceStart as at any failing read, and
    // the descriptor is not read.
    int SourceStartReadError = 0;

    // When set and nonzero (a signal handler sets it), the job stops between
    // two lines and closes the piece it is writing.
    const volatile std::sig_atomic_t* StopRequested = nullptr;

    // Called as each piece is closed: its name and the bytes it now holds.
    std::function<void(const std::string& name, std::uint64_t bytes)> PieceClosed{};
};

// How a division ended.
enum class TDivisionStatus {
    Completed,        // every line of the source is in the pieces
    SourceUnreadable, // the source could not be opened; no piece was made
    SourceReadFailed, // a read of the source failed; the pieces hold the whole lines before it
    PieceNotWritten,  // piece PieceName could not be created, written or closed
    PieceIsSource,    // piece PieceName names the source file; it was left alone
    Interrupted,      // StopRequested was set; the pieces hold the whole lines before it
};

struct TDivisionResult {
    // The piece files the job left, however it ended. A job that stops
    // early leaves no piece without a whole line: one it began is removed.
    std::int32_t PieceCount = 0;
    TDivisionStatus Status = TDivisionStatus::Completed;
    // The whole lines the pieces hold when the job stopped early. A piece
    // whose write failed was cut back to its last whole line.
    std::int64_t LineNumber = 0;
    // The piece last named; the failing one with PieceNotWritten and PieceIsSource.
    std::string PieceName;
    // The system's reason (errno) with SourceUnreadable, SourceReadFailed and PieceNotWritten.
    int ErrorCode = 0;
    // With PieceNotWritten: why the failing piece could not be cut back to
    // its last whole line (errno), so it may end inside a line; 0 when it was.
    int CutErrorCode = 0;
};

// The name under which piece n is opened: TargetBase followed by the decimal
// digits of n, with "@" appended when that numbered name is taken: by a file,
// a folder, or a symbolic link, even one that leads nowhere. The job only
// ever creates a numbered name: one taken by the time it is opened counts as
// taken too. A file at the "@" name is replaced; a link there is never
// followed, and a folder there stops the job.
std::string PieceName(const std::string& targetBase, std::int32_t n);

// Divides the source. Piece 1 begins with the source's first line; every
// later piece begins with its marker line. Every line is written with CR LF.
// A line of any length is copied whole. The job ends at the end of the
// source, at the first failure or when a stop is requested, and the result
// says which; nothing is written after a failure.
TDivisionResult DivideFile(const TDivisionRequest& request);

} // namespace tarnu
