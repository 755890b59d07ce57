#include "engine/TextDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarnu {

namespace {

// The bytes at the end of the UTF-8 text that begin a character but end
// before it does: 0 when the text ends after a whole character, or with a
// byte that begins none.
std::size_t CutUtf8Character(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
        const std::size_t at = text.size() - back;
        if ((bytes[at] & 0xC0) != 0x80) // the last byte that can begin a character
            return Utf8SequenceLength(bytes + at, back) < 0 ? back : 0;
    }
    return 0;
}

// The UTF-8 of U+FFFD, for a UTF-16 code unit that begins no character.
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

} // namespace

TTextDecoder::TTextDecoder(TSourceEncoding encoding) : encoding_(encoding) {
    if (encoding_ != TSourceEncoding::Utf8) {
        converter_ = TCharsetConverter("UTF-8", IconvName(encoding_));
        buffer_.reset(new char[DecodedTextSize]);
    }
}

std::string_view TTextDecoder::Decode(std::string_view text, bool textGoesOn) {
    if (encoding_ != TSourceEncoding::Utf8 && converter_.IsOpen())
        return DecodeWithIconv(text, textGoesOn);
    if (text.size() > DecodedTextSize) {
        text = text.substr(0, DecodedTextSize);
        textGoesOn = true;
    }
    // Cut before the character that the end falls in, as a GB18030 text is.
    return textGoesOn ? text.substr(0, text.size() - CutUtf8Character(text)) : text;
}

std::string_view TTextDecoder::DecodeWithIconv(std::string_view text, bool textGoesOn) {
    const std::size_t unit = CodeUnitBytes(encoding_);
    text = text.substr(0, text.size() / unit * unit); // whole code units only
    char* in = const_cast<char*>(text.data());        // iconv does not write through it
    std::size_t inLeft = text.size();
    char* out = buffer_.get();
    std::size_t outLeft = DecodedTextSize;
    // None of the encodings has shift states, and iconv leaves a cut
    // character unread: nothing of one text is left in the converter for
    // the next.
    while (inLeft > 0) {
        if (converter_.Convert(&in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
            break;
        // E2BIG: the buffer is full, after a whole character.
        if ((errno != EILSEQ && errno != EINVAL) || outLeft == 0)
            break;
        // iconv says EINVAL for any lead byte with fewer than a character's
        // bytes after it, "\x81\x30A" as well: only a true start of a
        // character at a head's end is cut, and dropped.
        if (errno == EINVAL && textGoesOn &&
            CharacterLength(reinterpret_cast<const unsigned char*>(in), inLeft, encoding_) < 0)
            break;
        if (unit == 1) {
            // A byte that begins no character stands for itself.
            *out++ = *in++;
            --inLeft;
            --outLeft;
            continue;
        }
        // A UTF-16 code unit that begins none, a lone surrogate, is shown as
        // U+FFFD.
        if (outLeft < ReplacementCharacter.size())
            break;
        std::memcpy(out, ReplacementCharacter.data(), ReplacementCharacter.size());
        out += ReplacementCharacter.size();
        outLeft -= ReplacementCharacter.size();
        in += unit;
        inLeft -= unit;
    }
    return {buffer_.get(), DecodedTextSize - outLeft};
}

} // namespace tarnu
