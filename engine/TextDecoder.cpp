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

} // namespace

namespace {

template <bool BigEndian>
TUtf16Decoded DecodeUtf16In(const char* text, std::size_t length, char* out, std::size_t room,
                            bool whole) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const auto unitAt = [in](std::size_t at) -> char32_t {
        return BigEndian ? in[at] << 8 | in[at + 1] : in[at + 1] << 8 | in[at];
    };
    std::size_t at = 0, given = 0;
    const std::size_t units = length & ~std::size_t{1};
    while (at < units) {
        char32_t code = unitAt(at);
        // Most characters of a Chinese text: three bytes, no surrogate.
        if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) {
            if (given + 3 > room)
                break;
            out[given] = static_cast<char>(0xE0 | code >> 12);
            out[given + 1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out[given + 2] = static_cast<char>(0x80 | (code & 0x3F));
            given += 3;
            at += 2;
            continue;
        }
        if (code < 0x80) {
            if (given + 1 > room)
                break;
            out[given++] = static_cast<char>(code);
            at += 2;
            continue;
        }
        std::size_t taken = 2;
        if (code >= 0xD800 && code <= 0xDFFF) {
            const bool high = code < 0xDC00;
            if (high && at + 4 > units && !whole)
                break; // the pair may go on in more bytes
            const char32_t low = high && at + 4 <= units ? unitAt(at + 2) : 0;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                taken = 4;
            } else {
                code = 0xFFFD;
            }
        }
        const std::size_t bytes = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (given + bytes > room)
            break;
        char* const o = out + given;
        if (bytes == 2) {
            o[0] = static_cast<char>(0xC0 | code >> 6);
            o[1] = static_cast<char>(0x80 | (code & 0x3F));
        } else if (bytes == 3) {
            o[0] = static_cast<char>(0xE0 | code >> 12);
            o[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            o[2] = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            o[0] = static_cast<char>(0xF0 | code >> 18);
            o[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
            o[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            o[3] = static_cast<char>(0x80 | (code & 0x3F));
        }
        given += bytes;
        at += taken;
    }
    return {at, given};
}

} // namespace

TUtf16Decoded DecodeUtf16(const char* text, std::size_t length, bool bigEndian, char* out,
                          std::size_t room, bool whole) {
    return bigEndian ? DecodeUtf16In<true>(text, length, out, room, whole)
                     : DecodeUtf16In<false>(text, length, out, room, whole);
}

TTextDecoder::TTextDecoder(TSourceEncoding encoding) : encoding_(encoding) {
    if (encoding_ != TSourceEncoding::Utf8)
        buffer_.reset(new char[DecodedTextSize]);
    if (encoding_ != TSourceEncoding::Utf8 && CodeUnitBytes(encoding_) == 1)
        converter_ = TCharsetConverter("UTF-8", IconvName(encoding_));
}

int TTextDecoder::OpenError() const {
    return CodeUnitBytes(encoding_) == 2 ? 0 : converter_.OpenError();
}

std::string_view TTextDecoder::DecodeWide(std::string_view text, bool textGoesOn) {
    const TUtf16Decoded decoded =
        DecodeUtf16(text.data(), text.size(), encoding_ == TSourceEncoding::Utf16Be, buffer_.get(),
                    DecodedTextSize, !textGoesOn);
    return {buffer_.get(), decoded.Given};
}

std::string_view TTextDecoder::Decode(std::string_view text, bool textGoesOn) {
    if (CodeUnitBytes(encoding_) == 2)
        return DecodeWide(text, textGoesOn);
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
    char* in = const_cast<char*>(text.data()); // iconv does not write through it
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
        // A byte that begins no character stands for itself.
        *out++ = *in++;
        --inLeft;
        --outLeft;
    }
    return {buffer_.get(), DecodedTextSize - outLeft};
}

} // namespace tarnu
