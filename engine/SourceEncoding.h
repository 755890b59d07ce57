#pragma once

// Which encoding a source text is in, and how a marker typed as UTF-8 becomes
// the bytes that begin a marker line of that source. The window and the
// command line take a marker by this one rule.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tarnu {

// The encodings a source is read in.
enum class TSourceEncoding {
    Utf8,    // its first MiB is valid UTF-8
    Gb18030, // anything else: GB18030, the superset of GBK
    Big5,    // Big5 with the HKSCS additions
    Utf16Le, // UTF-16, little-endian: each code unit two bytes, low byte first
    Utf16Be, // UTF-16, big-endian
};

// The bytes of one code unit: 2 for UTF-16, 1 for the others. Line ends,
// NUL and 0x1A are code units of this size, at offsets that are multiples
// of it from the text's start.
std::size_t CodeUnitBytes(TSourceEncoding encoding);

// The encoding's name as iconv knows it.
const char* IconvName(TSourceEncoding encoding);

// The length of the character at the start of the bytes, by the encoding's
// structure: its byte count; 0 when the bytes begin no character (such a
// code unit stands for itself); -1 when they end inside one that more bytes
// may complete. `available` is at least one code unit.
std::ptrdiff_t CharacterLength(const unsigned char* bytes, std::size_t available,
                               TSourceEncoding encoding);

// The bytes looked at to tell a source's encoding.
inline constexpr std::size_t EncodingSampleSize = 1024 * 1024;

// The length of the valid UTF-8 sequence at the start of the bytes: 0 when
// they do not begin with one (an overlong form, a surrogate, a value past
// U+10FFFF, a stray or missing continuation byte), -1 when they end inside
// one that is valid so far. `available` is at least 1.
std::ptrdiff_t Utf8SequenceLength(const unsigned char* bytes, std::size_t available);

// How far bytes are valid UTF-8: the length of their longest valid prefix,
// and whether what follows it is a sequence that is valid so far but cut at
// the end of the bytes (so more bytes may make it whole).
struct TUtf8Prefix {
    std::size_t Length = 0;
    bool CutAtEnd = false;
};

TUtf8Prefix ValidUtf8Prefix(std::string_view bytes);

// True when every byte belongs to a whole, valid UTF-8 sequence.
bool IsValidUtf8(std::string_view bytes);

// Why a source was taken to be in its encoding.
enum class TEncodingReason {
    ByteOrderMark, // it begins with the encoding's byte order mark
    ValidUtf8,     // its first MiB is valid UTF-8 (an empty text is)
    Utf16LineEnds, // its line ends are UTF-16's, all at one alignment, and it decodes
    Detector,      // the charset detector (uchardet) named Big5 or a GB encoding
    Doubt,         // nothing else told: GB18030, the encoding of most Chinese texts
    Named,         // the user named it
    Utf32,         // a UTF-32 byte order mark: such a text is not divided
};

// What detection found: the encoding, why, and the byte order mark the text
// begins with (which is no part of its first line).
struct TEncodingDetection {
    TSourceEncoding Encoding = TSourceEncoding::Utf8;
    TEncodingReason Reason = TEncodingReason::ValidUtf8;
    std::size_t ByteOrderMarkBytes = 0; // 0: none; 3 for UTF-8's, 2 for UTF-16's
    // With Utf32: a UTF-32 text, which no division reads; Encoding is then
    // meaningless.
    bool Refused() const { return Reason == TEncodingReason::Utf32; }
};

// Tells the encoding of a source from its first bytes, in this order: a byte
// order mark (UTF-8, UTF-16 LE or BE; UTF-32's is refused); valid UTF-8, a
// character cut at the sample's end counting as valid; UTF-16 without a mark,
// when its line ends (0A 00, or 00 0A) all stand at code-unit offsets and the
// sample decodes; then Big5 or GB18030 as uchardet names them, GB18030 when
// in doubt.
TEncodingDetection DetectSourceEncoding(std::string_view sample);

// The byte order mark of the encoding as its text holds it.
std::string_view ByteOrderMark(TSourceEncoding encoding);

// DetectSourceEncoding's encoding.
TSourceEncoding DetectEncoding(std::string_view sample);

// What stands for detection when the user names the encoding, for a text
// that begins with `start`: the encoding named, and its byte order mark
// when the text begins with it.
TEncodingDetection NamedEncodingDetection(TSourceEncoding encoding, std::string_view start);

// DetectSourceEncoding on the first MiB of the open file, read from
// `position` on without moving the descriptor's offset; an empty sample
// when nothing can be read.
TEncodingDetection DetectFileSourceEncoding(int fd, off_t position = 0);

// The encoding an iconv name stands for, when the division reads it as one
// of its own: the names of the five and their aliases (GBK, GB2312, CP936
// read as GB18030, which holds them; BIG5, CP950 as Big5-HKSCS; UTF-16 as
// UTF-16BE, its byte order without a mark). Nothing for any other name.
std::optional<TSourceEncoding> SourceEncodingNamed(std::string_view name);

// UTF-8 text as the bytes a text in the encoding holds; nothing when the
// text is not valid UTF-8 or cannot be encoded.
[[nodiscard]] std::optional<std::string> EncodeUtf8Text(std::string_view utf8,
                                                        TSourceEncoding encoding);

// The bytes a marker stands for in a source of the encoding: a marker that is
// valid UTF-8 text is encoded, any other marker is taken as the bytes given.
std::string MarkerBytes(std::string_view marker, TSourceEncoding encoding);

// The longest marker a division takes, in bytes as the source holds them. A
// longer one is refused before a division (see MarkerFault) and matches no
// line. The build sets it (CMakeLists.txt), so that the manual page gives the
// same number.
inline constexpr std::size_t MaxMarkerLength = TARNU_MAX_MARKER_LENGTH;

// Why a marker can never begin a line, if it cannot.
enum class TMarkerFault {
    None,
    Empty,          // every line would begin with it; not a marker
    HoldsLineEnd,   // an LF: lines never hold one
    HoldsEndOfText, // a 0x1A: the text ends at the first one
    HoldsNul,       // a line's text ends at its first NUL
    TooLong,        // longer than MaxMarkerLength
};

// The fault of the marker's bytes as they are compared with lines.
[[nodiscard]] TMarkerFault MarkerFault(std::string_view markerBytes);

// The same in a source of the encoding: in UTF-16 the LF, 0x1A and NUL are
// code units, and a marker of an odd count of bytes begins no line.
[[nodiscard]] TMarkerFault MarkerFault(std::string_view markerBytes, TSourceEncoding encoding);

} // namespace tarnu
