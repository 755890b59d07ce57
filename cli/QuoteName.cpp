#include "cli/QuoteName.h"

#include "engine/SourceEncoding.h"

#include <cstdio>

namespace tarnu::cli {

namespace {

// The C escape of a byte that must not show as itself.
std::string Escape(unsigned char byte) {
    switch (byte) {
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\v':
        return "\\v";
    case '\f':
        return "\\f";
    case '\r':
        return "\\r";
    default:
        char octal[5];
        std::snprintf(octal, sizeof octal, "\\%03o", byte);
        return octal;
    }
}

// How many bytes at the start stand for themselves: a printable ASCII byte or
// a whole UTF-8 sequence of a character that is not a C1 control. 0 when the
// first byte needs escaping.
std::size_t PrintableLength(const unsigned char* bytes, std::size_t available) {
    if (bytes[0] < 0x80)
        return bytes[0] >= 0x20 && bytes[0] != 0x7F ? 1 : 0;
    const std::ptrdiff_t length = Utf8SequenceLength(bytes, available);
    if (length <= 0)
        return 0;
    const bool c1Control = bytes[0] == 0xC2 && bytes[1] < 0xA0;
    return c1Control ? 0 : static_cast<std::size_t>(length);
}

} // namespace

std::string QuoteName(std::string_view name) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    std::string quoted = "'";
    bool escaping = false; // inside a $'...' run
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = PrintableLength(bytes + i, name.size() - i);
        if (length == 0) {
            if (!escaping)
                quoted += "'$'";
            escaping = true;
            quoted += Escape(bytes[i]);
            ++i;
            continue;
        }
        if (escaping)
            quoted += "''";
        escaping = false;
        if (name[i] == '\'')
            quoted += "'\\''";
        else
            quoted.append(name.substr(i, length));
        i += length;
    }
    quoted += '\'';
    // A name that begins or ends with an escape needs no empty quotes there.
    if (quoted.starts_with("''$"))
        quoted.erase(0, 2);
    return quoted;
}

} // namespace tarnu::cli
