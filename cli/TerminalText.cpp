#include "TerminalText.h"

#include "SourceEncoding.h"

#include <cctype>
#include <iconv.h>
#include <langinfo.h>

namespace tarnu::cli {

namespace {

// The name in capitals without '-' and '_', so that "utf8" and "UTF-8" match.
std::string Folded(const char* name) {
    std::string folded;
    for (; *name != '\0'; ++name)
        if (*name != '-' && *name != '_')
            folded += static_cast<char>(std::toupper(static_cast<unsigned char>(*name)));
    return folded;
}

} // namespace

std::string TerminalCharset() {
    const char* const codeset = ::nl_langinfo(CODESET);
    const std::string folded = Folded(codeset);
    if (folded == "UTF8" || folded == "ANSIX3.41968" || folded == "ASCII" || folded == "USASCII")
        return "UTF-8";
    if (folded == "GBK" || folded == "GB2312" || folded == "GB18030" || folded == "EUCCN" ||
        folded == "CP936")
        return "GB18030";
    return codeset;
}

std::optional<std::string> TerminalTextAsUtf8(std::string_view bytes) {
    const std::string charset = TerminalCharset();
    if (charset == "UTF-8") {
        if (!IsValidUtf8(bytes))
            return std::nullopt;
        return std::string(bytes);
    }
    const iconv_t converter = ::iconv_open("UTF-8", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // No character of any charset takes more than 4 bytes in UTF-8, nor
    // fewer than 1 byte in the charset.
    std::string text(4 * bytes.size(), '\0');
    char* in = const_cast<char*>(bytes.data()); // iconv does not write through it
    std::size_t inLeft = bytes.size();
    char* out = text.data();
    std::size_t outLeft = text.size();
    std::size_t converted = ::iconv(converter, &in, &inLeft, &out, &outLeft);
    // A character cut at the end is no text either.
    if (converted != static_cast<std::size_t>(-1))
        converted = ::iconv(converter, nullptr, nullptr, &out, &outLeft);
    ::iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    text.resize(text.size() - outLeft);
    return text;
}

} // namespace tarnu::cli
