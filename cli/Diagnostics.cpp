/*
 * Writes one prefixed line to standard error, turns errno values into strerror's words and words a
 * piece count with its plural.
 */
#include "cli/Diagnostics.h"

#include <cstdio>
#include <cstring>

namespace tarnu::cli {

void Complain(const std::string& reason) {
    std::fprintf(stderr, "tarnu-divide: %s\n", reason.c_str());
}

std::string SystemReason(int errorCode) {
    return std::strerror(errorCode);
}

std::string Pieces(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " piece" : " pieces");
}

} // namespace tarnu::cli
