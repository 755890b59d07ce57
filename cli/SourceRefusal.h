#pragma once

// What the divider says when its SOURCE cannot be opened, by the engine's
// class of the failure (TSourceOpenFault), as the window's words follow it too.

#include <string>

namespace tarnu::cli {

struct TSourceRefusal {
    // The name leads to no regular file (missing, a link loop, a name too
    // long, a folder, a FIFO or a device): a bad argument, status 2. When
    // false the file is there but cannot be read: a division that made no
    // piece, status 1.
    bool BadArgument = false;
    std::string Reason; // the one-line message
};

// Why the source named `quotedName` (as QuoteName gives it) could not be
// opened, by errno from OpenRegularFile.
[[nodiscard]] TSourceRefusal SourceRefusal(const std::string& quotedName, int errorCode);

} // namespace tarnu::cli
