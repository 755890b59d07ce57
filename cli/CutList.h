#pragma once

// The list --dry-run prints: one line per piece the division would make,
// with its name, its first line's number, that line's text as UTF-8 and the
// piece's size in bytes, separated by tabs. With --verbose, by chapters, a
// line that looks like a heading but is prose is listed too, in its place
// after its piece: an empty name, its line number, its text and why it
// begins no piece.

#include "engine/DivideFile.h"
#include "engine/TextDecoder.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarnu::cli {

// UTF-8 with its control bytes, its backslashes and every byte that is not
// part of valid UTF-8 escaped (\t, \r, \\, \xNN), so that it stays on one
// line of the list and its tabs separate its fields.
void AppendEscaped(std::string& out, std::string_view utf8);

class TCutList {
public:
    // Lines of a source in the encoding, written to the stream.
    TCutList(TSourceEncoding encoding, std::FILE* stream)
        : decoder_(encoding), detailsAreUtf8_(CodeUnitBytes(encoding) == 2), stream_(stream) {}

    // Takes the piece's name and first line, to be printed when it closes.
    void Add(const TPieceFound& piece);

    // Prints the line of the piece taken last, which closes with `bytes`:
    // a piece is listed once it is closed, so that the piece a stop removes
    // (one whose first line was cut) is never listed. False once a write to
    // the stream has failed: the list is then cut short, and WriteError says
    // why.
    [[nodiscard]] bool Close(std::uint64_t bytes);

    // Takes a line that looks like a heading but is prose: it is printed
    // after the line of its piece, when that piece closes.
    void AddProse(const TProseHeading& line);

    // Why a write of the list failed (errno); 0 while none has.
    int WriteError() const { return writeError_; }

private:
    [[nodiscard]] bool Print(const std::string& line);

    TTextDecoder decoder_;
    const bool detailsAreUtf8_; // a UTF-16 book's prose details come as UTF-8
    std::FILE* stream_;
    std::string line_;  // the line of the piece taken last; kept for its room
    std::string prose_; // the prose lines within that piece, as they will print
    int writeError_ = 0;
};

} // namespace tarnu::cli
