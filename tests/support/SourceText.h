#pragma once

// Texts for the sources and pieces of the engine and divider tests.

#include "engine/SourceEncoding.h"

#include <string>

namespace tarnu::testing {

// The UTF-8 text in GB18030, as a GBK novel holds it.
inline std::string Gb18030(const std::string& utf8) {
    return *EncodeUtf8Text(utf8, TSourceEncoding::Gb18030);
}

// The text with every LF as CR LF: how the pieces hold a source's lines.
inline std::string WithCrLf(const std::string& text) {
    std::string converted;
    for (const char byte : text) {
        if (byte == '\n')
            converted += '\r';
        converted += byte;
    }
    return converted;
}

} // namespace tarnu::testing
