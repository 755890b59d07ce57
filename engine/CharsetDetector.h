#pragma once

// The charset a detector library (uchardet) names for a text, kept apart so
// that only this file knows the library.

#include <string>
#include <string_view>

namespace tarnu {

// The charset uchardet names for the bytes, in upper case ("GB18030",
// "BIG5", "UTF-16", ...); empty when it names none.
std::string DetectorCharsetName(std::string_view bytes);

} // namespace tarnu
