#pragma once

// A line's text as UTF-8, decoded from the source's encoding into a buffer of
// a fixed size, so that a long line costs no more memory than a short one.

#include "engine/CharsetConverter.h"
#include "engine/SourceEncoding.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace tarnu {

// The most UTF-8 a decoder gives for one text: the rest is cut off.
inline constexpr std::size_t DecodedTextSize = 64 * 1024;

// How much of a UTF-16 text DecodeUtf16 took, and how much UTF-8 it gave.
struct TUtf16Decoded {
    std::size_t Taken = 0; // bytes of the text, whole code units
    std::size_t Given = 0; // bytes of UTF-8
};

// Decodes UTF-16 code units into UTF-8, at most `room` bytes of it, each
// character whole: a lone surrogate as U+FFFD. Stops before a surrogate pair
// cut at the text's end (a high surrogate last) unless `whole`, which makes
// it a U+FFFD; an odd last byte is never taken. Plain C++ rather than iconv:
// the chapter rule decodes every line's head.
TUtf16Decoded DecodeUtf16(const char* text, std::size_t length, bool bigEndian, char* out,
                          std::size_t room, bool whole);

class TTextDecoder {
public:
    explicit TTextDecoder(TSourceEncoding encoding);

    // Why the encoding cannot be decoded (errno of iconv_open: iconv does not
    // know it); 0 when it can. Decode then gives texts back as they are.
    int OpenError() const;

    // The text as UTF-8, at most DecodedTextSize bytes of it, cut after a
    // whole character; a UTF-8 source's text is given back as it is, up to
    // that cut. A byte that decodes to nothing stands for itself (so it is
    // not valid UTF-8) and what follows it is decoded. textGoesOn: the text
    // is the head of a longer one, so a character cut at its end is dropped;
    // in a whole text the bytes of such a character stand for themselves.
    // The view is valid until the next call.
    std::string_view Decode(std::string_view text, bool textGoesOn = false);

private:
    std::string_view DecodeWithIconv(std::string_view text, bool textGoesOn);
    std::string_view DecodeWide(std::string_view text, bool textGoesOn);

    TSourceEncoding encoding_;
    TCharsetConverter converter_;    // the encoding to UTF-8: GB18030 or Big5
    std::unique_ptr<char[]> buffer_; // DecodedTextSize bytes, unless UTF-8
};

} // namespace tarnu
