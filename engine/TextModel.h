#pragma once

// A source text as the division reads it, open for random access by offset:
// where its lines begin and end, each line's text, its characters, and its
// bytes decoded. Only what is asked for is read (pread), so a file of any
// size costs no more than the part looked at.
//
// The rules work on code units (one byte, or two for UTF-16), at offsets
// that are multiples of the unit from the source's start:
// - an LF unit ends a line and belongs to none; a CR unit right before it
//   belongs to the line end; any other CR is a character of its line;
// - a line's text ends at its first NUL unit;
// - the text ends at the first 0x1A unit: nothing after it is in a piece.
// A code unit that begins no character of the encoding stands for itself: a
// character of its own, which decodes to U+FFFD.

#include "engine/CharsetConverter.h"
#include "engine/SourceEncoding.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnu {

// Where a line ends, seen from a place in it.
struct TTextLineEnd {
    std::int64_t End = -1;  // where its line end (or the file) begins; -1: not within reach
    std::int64_t Next = -1; // the start of the line after it; -1 when there is none
};

// The first bytes of a line's text, as the division sees them.
struct TTextLineHead {
    std::string Bytes;   // up to its line end, NUL or 0x1A, at most the bytes asked for
    bool GoesOn = false; // the text is longer than Bytes
};

// A stretch of text decoded into UTF-16, with where each of its units came from.
struct TDecodedText {
    std::int64_t Begin = 0; // offsets in the source: a character boundary
    std::int64_t End = 0;   // after the last character decoded
    std::u16string Text;
    // Offsets[i]: the offset from Begin of the character that Text[i]
    // belongs to; Offsets[Text.size()] is End - Begin.
    std::vector<std::int32_t> Offsets;
    // Where the text the pieces hold stops in it (TTextModel::Decode only):
    // the offset from Begin of its first NUL or 0x1A unit, -1 when none; and
    // whether it holds a 0x1A, which ends the whole text.
    std::int32_t FirstStop = -1;
    bool HoldsEndOfText = false;
};

// Bytes of a source's encoding decoded by iconv into UTF-16, each unit
// with the offset of the character it came from.
class TUtf16Decoder {
public:
    explicit TUtf16Decoder(TSourceEncoding encoding);

    // Decodes the bytes, which begin at a character boundary. When endsLine
    // is false the text stops after the last whole character, so that no
    // character is cut in two; otherwise the bytes of a cut character stand
    // for themselves. A unit that decodes to nothing becomes U+FFFD. End is
    // the count of bytes decoded.
    TDecodedText Decode(std::string_view bytes, bool endsLine) const;

private:
    // Decodes whole characters, appending them to the text: the count of
    // units they gave, or -1 when iconv takes one of them for no character.
    std::ptrdiff_t DecodeCharacters(const char* bytes, std::size_t size,
                                    std::u16string& text) const;

    TSourceEncoding encoding_;
    mutable TCharsetConverter converter_; // to UTF-16 in the host's order
};

// The answers depend only on the bytes of the file as they are now.
class TTextModel {
public:
    // The text of the open descriptor (which the model does not close), in
    // the encoding.
    TTextModel(int descriptor, TSourceEncoding encoding);

    TSourceEncoding Encoding() const { return encoding_; }
    // The open file, for a search that reads it on another thread through a
    // duplicate of it.
    int Descriptor() const { return descriptor_; }
    // The bytes of one code unit: 1, or 2 for UTF-16.
    std::int64_t UnitBytes() const { return unit_; }

    // The file's size now: it may change while it is looked at.
    std::int64_t Size() const;

    // Up to length bytes from the offset; fewer where the file ends, none
    // where it cannot be read.
    std::string Read(std::int64_t offset, std::int64_t length) const;

    // The bytes of the code unit that ends the text (0x1A), for a search of
    // the file that keeps only matches at a multiple of UnitBytes.
    std::string EndOfTextUnit() const;

    // Whether a line starts at the offset: the text's start, or right after an LF.
    bool IsLineStart(std::int64_t offset) const;

    // The bytes of the line end just before a line start: 0 at the text's
    // start or where no line starts, one unit for LF, two for CR LF.
    std::int64_t LineEndLengthBefore(std::int64_t lineStart) const;

    // The start of the line that holds the offset, looking back at most
    // reach bytes; -1 when it lies further back.
    std::int64_t LineStartWithin(std::int64_t offset, std::int64_t reach) const;

    // The end of the line that holds the offset, looking ahead at most reach bytes.
    TTextLineEnd LineEndWithin(std::int64_t offset, std::int64_t reach) const;

    // The end of the line that holds the offset, however far it lies.
    TTextLineEnd LineEndOf(std::int64_t offset) const;

    // The first bytes of the text of the line that starts at the offset, at
    // most headBytes of them.
    TTextLineHead LineHead(std::int64_t lineStart, std::size_t headBytes) const;

    // Calls take with the text (up to its NUL or 0x1A) of every line that
    // starts at or after from and ends before to, in order; a line cut by
    // from (it starts before it) is left out.
    void ForEachLineText(std::int64_t from, std::int64_t to,
                         const std::function<void(std::string_view text)>& take) const;

    // Whether a NUL ends the text of the line that holds the offset before
    // it, looking back at most reach bytes.
    bool NulEarlierInLine(std::int64_t offset, std::int64_t reach) const;

    // A character boundary at or before the offset and not before floor,
    // found without decoding from the line's start: exact for UTF-8 and
    // UTF-16; for GB18030 and Big5 exact where a byte below 0x80 that ends a
    // character lies within 64 KiB before it.
    std::int64_t CharacterBoundaryBefore(std::int64_t offset, std::int64_t floor) const;

    // Decodes the bytes from begin, a character boundary, up to end. When
    // endsLine is false the text stops after the last character that ends at
    // or before end, so that no character is cut in two; otherwise (or where
    // the file ends sooner) the bytes of a cut character stand for
    // themselves. A byte that decodes to nothing becomes U+FFFD.
    TDecodedText Decode(std::int64_t begin, std::int64_t end, bool endsLine) const;

    // The text from one character boundary to another, each line end (CR LF
    // or LF) as one LF; a lone CR, a NUL and a 0x1A stay as they are.
    std::u16string TextBetween(std::int64_t begin, std::int64_t end) const;

private:
    // The code unit at the bytes (at least UnitBytes of them).
    unsigned UnitAt(const char* bytes) const;
    // The first unit from at on that is the value, at a multiple of the
    // unit: its index, or size when there is none.
    std::size_t FindUnit(const char* bytes, std::size_t at, std::size_t size, unsigned value) const;
    // The last unit before end that is the value; npos when none.
    std::size_t FindUnitBackward(const char* bytes, std::size_t end, unsigned value) const;
    // The offset rounded down to a code unit.
    std::int64_t AlignDown(std::int64_t offset) const { return offset - offset % unit_; }
    // The length of the line's text in the bytes: up to the first LF, NUL or
    // 0x1A, a CR before the LF dropped; stop tells whether one was found.
    std::size_t TextLength(const char* bytes, std::size_t size, bool& stop) const;
    int descriptor_;
    TSourceEncoding encoding_;
    std::int64_t unit_;
    TUtf16Decoder decoder_;
};

} // namespace tarnu
