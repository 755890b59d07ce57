#pragma once

// A line's text as UTF-8, decoded from the source's encoding into a buffer of
// a fixed size, so that a long line costs no more memory than a short one.

#include "CharsetConverter.h"
#include "SourceEncoding.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace tarnu {

// The most UTF-8 a decoder gives for one text: the rest is cut off.
inline constexpr std::size_t DecodedTextSize = 64 * 1024;

class TTextDecoder {
public:
    explicit TTextDecoder(TSourceEncoding encoding);

    // The text as UTF-8, at most DecodedTextSize bytes of it, cut after a
    // whole character. A UTF-8 source's text is given back as it is. Bytes
    // that do not decode are kept as they are (so they are not valid UTF-8),
    // and a character cut at the text's end is dropped. The view is valid
    // until the next call.
    std::string_view Decode(std::string_view text);

private:
    std::string_view DecodeGb18030(std::string_view text);

    TSourceEncoding encoding_;
    TCharsetConverter converter_;    // GB18030 to UTF-8, for GB18030 only
    std::unique_ptr<char[]> buffer_; // DecodedTextSize bytes, for GB18030 only
};

} // namespace tarnu
