/*
 * Turns the errno from opening a named source into the divider's message, classed by the engine's
 * TSourceOpenFault. A name that reaches no regular file is a bad argument. A file that exists but
 * cannot be read is not.
 */
#include "cli/SourceRefusal.h"

#include "cli/Diagnostics.h"
#include "engine/PosixIO.h"

namespace tarnu::cli {

TSourceRefusal SourceRefusal(const std::string& quotedName, int errorCode) {
    const std::string cannotRead = "cannot read " + quotedName + ": " + SystemReason(errorCode);
    switch (SourceOpenFaultOf(errorCode)) {
    case TSourceOpenFault::Folder:
        return {.BadArgument = true, .Reason = quotedName + " is a folder, not a text file"};
    case TSourceOpenFault::NotRegular:
        return {.BadArgument = true,
                .Reason = quotedName + " is not a regular file (to read a pipe or a device, "
                                       "give - and the text on standard input)"};
    case TSourceOpenFault::Missing:
    case TSourceOpenFault::LinkLoop:
    case TSourceOpenFault::NameTooLong:
        return {.BadArgument = true, .Reason = cannotRead};
    // Permission and other read faults fall through to the status-1 refusal that carries the
    // system's reason.
    case TSourceOpenFault::NoPermission:
    case TSourceOpenFault::Unreadable:
        break;
    }
    return {.BadArgument = false, .Reason = cannotRead};
}

} // namespace tarnu::cli
