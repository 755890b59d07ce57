/*
 * Finds the locale's character set and converts command-line text from it into UTF-8. Names are
 * folded so that spellings differing only in case, '-' or '_' match.
 */
#include "cli/TerminalText.h"

#include "engine/CharsetConverter.h"
#include "engine/SourceEncoding.h"

#include <cctype>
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
    // ASCII is a subset of UTF-8, so its locale names map to UTF-8. For example, "ANSI_X3.4-1968"
    // folds to ANSIX3.41968.
    if (folded == "UTF8" || folded == "ANSIX3.41968" || folded == "ASCII" || folded == "USASCII")
        return "UTF-8";
    if (folded == "GBK" || folded == "GB2312" || folded == "GB18030" || folded == "EUCCN" ||
        folded == "CP936")
        return "GB18030";
    // Any other set keeps the locale's own spelling, unfolded.
    return codeset;
}

std::optional<std::string> TerminalTextAsUtf8(std::string_view bytes) {
    const std::string charset = TerminalCharset();
    if (charset == "UTF-8") {
        // UTF-8 needs only a validity check, with no conversion. Other sets go through
        // ConvertWholeText, whose empty result means the bytes are no text in that set.
        if (!IsValidUtf8(bytes))
            return std::nullopt;
        return std::string(bytes);
    }
    return ConvertWholeText(bytes, "UTF-8", charset.c_str());
}

} // namespace tarnu::cli
