#pragma once

// The failures to open a source that the front ends put into words, each
// with the engine's class of it: the engine's test checks the class, and the
// divider's and the window's tests check their words by it, so that both
// tell the same failure alike.

#include "engine/PosixIO.h"

#include <cerrno>

namespace tarnu::testing {

struct TSourceOpenCase {
    const char* Name;
    int ErrorCode; // as OpenRegularFile gives it
    TSourceOpenFault Fault;
};

inline constexpr TSourceOpenCase SourceOpenCases[] = {
    {"missing", ENOENT, TSourceOpenFault::Missing},
    {"under a file", ENOTDIR, TSourceOpenFault::Missing},
    {"symbolic links in a loop", ELOOP, TSourceOpenFault::LinkLoop},
    {"name too long", ENAMETOOLONG, TSourceOpenFault::NameTooLong},
    {"folder", EISDIR, TSourceOpenFault::Folder},
    {"FIFO, device or socket", ENOTSUP, TSourceOpenFault::NotRegular},
    {"no permission", EACCES, TSourceOpenFault::NoPermission},
    {"operation not permitted", EPERM, TSourceOpenFault::NoPermission},
    {"I/O error", EIO, TSourceOpenFault::Unreadable},
    {"too many open files", EMFILE, TSourceOpenFault::Unreadable},
};

} // namespace tarnu::testing
