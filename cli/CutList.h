#pragma once

// The list --dry-run prints: one line per piece the division would make,
// with its name, its first line's number and that line's text as UTF-8,
// separated by tabs.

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

    // Prints the piece's line.
    void Add(const TPieceFound& piece);

private:
    TTextDecoder decoder_;
    std::FILE* stream_;
    std::string line_; // kept for its room
};

} // namespace tarnu::cli
