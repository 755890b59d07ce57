#pragma once

// The division job: copies a source text file, line by line, into numbered
// piece files, starting a new piece at every line that begins with the marker.

#include <cstdint>
#include <functional>
#include <string>

namespace tarnu {

struct TDivisionRequest {
    std::string SourcePath; // used as given; relative to the current directory
    std::string TargetBase; // piece n is named TargetBase + n (see PieceName); may be empty
    std::string Marker;     // bytes a marker line begins with; not empty, no NUL
    std::function<void()> PumpEvents; // called at every marker line; may be empty
};

// How a division ended.
enum class TDivisionStatus {
    Completed,        // every line of the source is in the pieces
    SourceUnreadable, // the source could not be opened; no piece was made
    LineTooLong,      // line LineNumber is over 299 bytes; the pieces hold the lines before it
    PieceNotWritten,  // piece PieceName could not be created, written or closed
    PieceIsSource,    // piece PieceName names the source file; it was left alone
};

struct TDivisionResult {
    std::int32_t PieceCount = 0; // pieces opened (or, on a stop, attempted)
    TDivisionStatus Status = TDivisionStatus::Completed;
    std::int64_t LineNumber = 0; // 1-based; with LineTooLong
    std::string
        PieceName; // the piece last named; the failing one with PieceNotWritten, PieceIsSource
};

// True when the name names something that exists and is not a directory.
bool FileExists(const std::string& name);

// The name under which piece n is opened: TargetBase followed by the decimal
// digits of n, with "@" appended when a file of that numbered name exists.
std::string PieceName(const std::string& targetBase, std::int32_t n);

// Divides the source. Piece 1 begins with the source's first line; every
// later piece begins with its marker line. Every line is written with CR LF.
// The job ends at the end of the source, or at the first failure, which the
// result names; nothing is written after a failure.
TDivisionResult DivideFile(const TDivisionRequest& request);

} // namespace tarnu
