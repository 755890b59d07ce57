#include "SourceEncoding.h"

#include "DivideFile.h" // MaxMarkerLength
#include "PosixIO.h"

#include <cerrno>
#include <iconv.h>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace tarnu {

std::ptrdiff_t Utf8SequenceLength(const unsigned char* bytes, std::size_t available) {
    const unsigned char lead = bytes[0];
    std::size_t length;
    unsigned char low = 0x80;  // bounds of the second byte, which rule out
    unsigned char high = 0xBF; // overlong forms, surrogates and values past U+10FFFF
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == available)
            return -1;
        const unsigned char lowest = i == 1 ? low : 0x80;
        const unsigned char highest = i == 1 ? high : 0xBF;
        if (bytes[i] < lowest || bytes[i] > highest)
            return 0;
    }
    return static_cast<std::ptrdiff_t>(length);
}

TUtf8Prefix ValidUtf8Prefix(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::ptrdiff_t length = Utf8SequenceLength(data + i, bytes.size() - i);
        if (length <= 0)
            return {i, length < 0};
        i += static_cast<std::size_t>(length);
    }
    return {i, false};
}

bool IsValidUtf8(std::string_view bytes) {
    return ValidUtf8Prefix(bytes).Length == bytes.size();
}

TSourceEncoding DetectEncoding(std::string_view sample) {
    const TUtf8Prefix prefix = ValidUtf8Prefix(sample);
    return prefix.Length == sample.size() || prefix.CutAtEnd ? TSourceEncoding::Utf8
                                                             : TSourceEncoding::Gb18030;
}

TSourceEncoding DetectFileEncoding(int fd, off_t position) {
    std::unique_ptr<char[]> sample(new char[EncodingSampleSize]);
    const ssize_t got = ReadAt(fd, sample.get(), EncodingSampleSize, position);
    return DetectEncoding({sample.get(), got > 0 ? static_cast<std::size_t>(got) : 0});
}

std::optional<std::string> EncodeUtf8Text(std::string_view utf8, TSourceEncoding encoding) {
    if (!IsValidUtf8(utf8))
        return std::nullopt;
    if (encoding == TSourceEncoding::Utf8)
        return std::string(utf8);

    const iconv_t converter = ::iconv_open("GB18030", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // GB18030 takes at most 4 bytes for a character, and UTF-8 at least 1.
    std::string encoded(4 * utf8.size(), '\0');
    char* in = const_cast<char*>(utf8.data()); // iconv does not write through it
    std::size_t inLeft = utf8.size();
    char* out = encoded.data();
    std::size_t outLeft = encoded.size();
    const std::size_t converted = ::iconv(converter, &in, &inLeft, &out, &outLeft);
    ::iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1))
        return std::nullopt;
    encoded.resize(encoded.size() - outLeft);
    return encoded;
}

std::string MarkerBytes(std::string_view marker, TSourceEncoding encoding) {
    if (std::optional<std::string> encoded = EncodeUtf8Text(marker, encoding))
        return *std::move(encoded);
    return std::string(marker);
}

TMarkerFault MarkerFault(std::string_view markerBytes) {
    if (markerBytes.empty())
        return TMarkerFault::Empty;
    if (markerBytes.find('\n') != std::string_view::npos)
        return TMarkerFault::HoldsLineEnd;
    if (markerBytes.find('\x1A') != std::string_view::npos)
        return TMarkerFault::HoldsEndOfText;
    if (markerBytes.find('\0') != std::string_view::npos)
        return TMarkerFault::HoldsNul;
    if (markerBytes.size() > MaxMarkerLength)
        return TMarkerFault::TooLong;
    return TMarkerFault::None;
}

} // namespace tarnu
