#pragma once

// The list --dry-run prints: one line per piece the division would make,
// with its name, its first line's number and that line's text as UTF-8,
// separated by tabs. With --verbose, by chapters, a line that looks like a
// heading but is prose is listed too, in its place: an empty name, its line
// number, its text and why it begins no piece.

#include "DivideFile.h"
#include "TextDecoder.h"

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
    TCutList(TSourceEncoding encoding, std::FILE* stream) : decoder_(encoding), stream_(stream) {}

    // Takes the piece's line, and prints the one taken before: a piece is
    // listed once the next one is found, or at Finish, so that the piece a
    // stop removes (one whose first line was cut) is never listed. False
    // once a write to the stream has failed: the list is then cut short,
    // and WriteError says why.
    [[nodiscard]] bool Add(const TPieceFound& piece);

    // Takes a line that looks like a heading but is prose, as Add takes a
    // piece: it is printed once the next entry comes, or at Finish.
    [[nodiscard]] bool AddProse(const TProseHeading& line);

    // Prints the entry taken last when its piece is among the `pieceCount`
    // the division left, or its prose line among the `lineCount` whole
    // lines it read. False when a write failed.
    [[nodiscard]] bool Finish(std::int64_t pieceCount, std::int64_t lineCount);

    // Why a write of the list failed (errno); 0 while none has.
    int WriteError() const { return writeError_; }

private:
    [[nodiscard]] bool Print(const std::string& line);
    [[nodiscard]] bool PrintWaiting();

    TTextDecoder decoder_;
    std::FILE* stream_;
    std::string line_;            // the line taken last; kept for its room
    std::string shown_;           // the line printed last; kept for its room
    std::int64_t lineNumber_ = 0; // the piece of line_; 0 when none waits
    std::int64_t proseLine_ = 0;  // the source line of line_ when it is prose; 0 when not
    int writeError_ = 0;
};

} // namespace tarnu::cli
