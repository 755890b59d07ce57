#include "TextDecoder.h"

#include <cerrno>

namespace tarnu {

TTextDecoder::TTextDecoder(TSourceEncoding encoding) : encoding_(encoding) {
    if (encoding_ == TSourceEncoding::Gb18030) {
        converter_ = TCharsetConverter("UTF-8", "GB18030");
        buffer_.reset(new char[DecodedTextSize]);
    }
}

std::string_view TTextDecoder::Decode(std::string_view text) {
    if (encoding_ == TSourceEncoding::Utf8 || !converter_.IsOpen()) {
        if (text.size() <= DecodedTextSize)
            return text;
        // Cut before the character that the limit falls in, as a GB18030 text is.
        std::size_t cut = DecodedTextSize;
        for (int back = 0; back < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
             ++back)
            --cut;
        return text.substr(0, cut);
    }
    return DecodeGb18030(text);
}

std::string_view TTextDecoder::DecodeGb18030(std::string_view text) {
    char* in = const_cast<char*>(text.data()); // iconv does not write through it
    std::size_t inLeft = text.size();
    char* out = buffer_.get();
    std::size_t outLeft = DecodedTextSize;
    // GB18030 has no shift states, and iconv leaves a cut character unread:
    // nothing of one text is left in the converter for the next.
    while (inLeft > 0) {
        if (converter_.Convert(&in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
            break;
        // A byte that begins no character is kept as it is; a character cut
        // at the end of the text, or one that does not fit, ends it.
        if (errno != EILSEQ || outLeft == 0)
            break;
        *out++ = *in++;
        --inLeft;
        --outLeft;
    }
    return {buffer_.get(), DecodedTextSize - outLeft};
}

} // namespace tarnu
