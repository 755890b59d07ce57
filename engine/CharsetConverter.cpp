/*
 * Wraps one iconv handle so it is closed exactly once, and builds a one-shot conversion of a whole
 * text on it. A failed iconv_open leaves its errno in openError_. A move leaves the source closed,
 * so its destructor closes nothing. ConvertWholeText converts everything in one call, flushes any
 * shift state, then trims the unused buffer.
 */
#include "engine/CharsetConverter.h"

#include <cerrno>
#include <utility>

namespace tarnu {

TCharsetConverter::TCharsetConverter(const char* toCharset, const char* fromCharset)
    : handle_(::iconv_open(toCharset, fromCharset)), openError_(IsOpen() ? 0 : errno) {}

TCharsetConverter::~TCharsetConverter() {
    if (IsOpen())
        ::iconv_close(handle_);
}

TCharsetConverter::TCharsetConverter(TCharsetConverter&& other) noexcept
    : handle_(std::exchange(other.handle_, Closed())),
      openError_(std::exchange(other.openError_, 0)) {}

// Swapping means this object's old handle is closed when other is destroyed.
TCharsetConverter& TCharsetConverter::operator=(TCharsetConverter&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(openError_, other.openError_);
    return *this;
}

int ConversionError(const char* toCharset, const char* fromCharset) {
    return TCharsetConverter(toCharset, fromCharset).OpenError();
}

std::size_t TCharsetConverter::Convert(char** in, std::size_t* inLeft, char** out,
                                       std::size_t* outLeft) {
    return ::iconv(handle_, in, inLeft, out, outLeft);
}

std::optional<std::string> ConvertWholeText(std::string_view text, const char* toCharset,
                                            const char* fromCharset) {
    TCharsetConverter converter(toCharset, fromCharset);
    if (!converter.IsOpen())
        return std::nullopt;
    // No character takes more than 4 bytes in UTF-8 or GB18030, nor fewer
    // than 1 in any charset.
    std::string converted(4 * text.size(), '\0');
    char* in = const_cast<char*>(text.data()); // iconv does not write through it
    std::size_t inLeft = text.size();
    char* out = converted.data();
    std::size_t outLeft = converted.size();
    constexpr std::size_t failed = static_cast<std::size_t>(-1);
    if (converter.Convert(&in, &inLeft, &out, &outLeft) == failed || inLeft != 0)
        return std::nullopt;
    // Ends a shift state, for charsets that have them.
    if (converter.Convert(nullptr, nullptr, &out, &outLeft) == failed)
        return std::nullopt;
    // outLeft is the unused tail; "\r\n" into UTF-16LE fills 4 of 8 bytes, leaving 4.
    converted.resize(converted.size() - outLeft);
    return converted;
}

} // namespace tarnu
