#pragma once

// Names in messages, quoted as GNU tools quote them, so that a message stays
// on one line and a name can be pasted back into a shell.

#include <string>
#include <string_view>

namespace tarnu::cli {

// The bytes in single quotes. A control byte or a byte that is not part of
// valid UTF-8 shows as a $'...' escape outside the quotes ('a'$'\n''b'), and
// a single quote as '\''.
std::string QuoteName(std::string_view bytes);

} // namespace tarnu::cli
