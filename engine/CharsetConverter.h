#pragma once

// One iconv conversion, owned: opened once, closed once, never copied.

#include <cstddef>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>

namespace tarnu {

class TCharsetConverter {
public:
    TCharsetConverter() = default; // converts nothing: IsOpen() is false
    TCharsetConverter(const char* toCharset, const char* fromCharset);
    ~TCharsetConverter();
    TCharsetConverter(TCharsetConverter&& other) noexcept;
    TCharsetConverter& operator=(TCharsetConverter&& other) noexcept;

    // False when iconv knows no conversion between the two charsets.
    bool IsOpen() const { return handle_ != Closed(); }

    // Why iconv_open failed (errno: EINVAL when iconv knows no such
    // conversion); 0 when the conversion is open or was never asked for.
    int OpenError() const { return openError_; }

    // iconv(3) on the open conversion: in and out move past what it took and
    // gave, and (size_t)-1 with errno set tells why it stopped early.
    std::size_t Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft);

private:
    static iconv_t Closed() { return reinterpret_cast<iconv_t>(-1); }

    iconv_t handle_ = Closed();
    int openError_ = 0;
};

// Why iconv cannot convert between the two charsets (errno of iconv_open);
// 0 when it can.
[[nodiscard]] int ConversionError(const char* toCharset, const char* fromCharset);

// The whole text converted between the charsets, in at most four bytes for
// each byte of it, which a conversion into UTF-8 or GB18030 never needs;
// nothing when the charsets are unknown, or when a byte of the text, or a
// character cut at its end, does not convert.
[[nodiscard]] std::optional<std::string>
ConvertWholeText(std::string_view text, const char* toCharset, const char* fromCharset);

} // namespace tarnu
