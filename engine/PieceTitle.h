#pragma once

// A piece's title, made out of the head of its first line with text: what
// --title-names puts into a piece's file name after its number.

#include "engine/SourceEncoding.h"
#include "engine/TextDecoder.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnu {

// The most of a line's text a title is made from, in bytes as the source
// holds them: a line whose first TitleHeadBytes are whitespace has no text.
inline constexpr std::size_t TitleHeadBytes = 1024;

// The longest title, in characters and in UTF-8 bytes.
inline constexpr std::size_t TitleMaxCharacters = 60;
inline constexpr std::size_t TitleMaxBytes = 180;

// Makes titles out of the lines of a source in one encoding, as names in
// another (the locale's). Allocates once, when made.
class TPieceTitle {
public:
    TPieceTitle(TSourceEncoding source, TSourceEncoding names);

    // The title of the line whose text begins with head (its first
    // TitleHeadBytes are looked at): the text decoded, whitespace at either
    // end dropped and every run of it inside made one space; every control
    // character, every byte that does not decode and each of \ / : * ? " < >
    // | made "_"; cut after a whole character to at most TitleMaxCharacters
    // characters and TitleMaxBytes bytes of UTF-8; then encoded as names are.
    // Empty when the line has no text but whitespace. Valid until the next
    // call.
    std::string_view Make(std::string_view head);

private:
    TTextDecoder decoder_;
    TSourceEncoding names_;
    std::string title_; // UTF-8; kept for its room
    std::string named_; // title_ as names are encoded, when not UTF-8
};

// Whether the Unicode character is whitespace in a title: the Unicode
// White_Space characters and the byte order mark, which shows nothing.
bool IsTitleWhitespace(char32_t character);

} // namespace tarnu
