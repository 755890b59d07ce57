#pragma once

// The divider's diagnostics on standard error: one line each, names quoted,
// the system's reasons in strerror's words.

#include "cli/QuoteName.h"

#include <cstdint>
#include <string>

namespace tarnu::cli {

// "tarnu-divide: " and the reason, as one line on standard error.
void Complain(const std::string& reason);

// The system's reason for an errno value, as strerror gives it.
std::string SystemReason(int errorCode);

// "1 piece", "2 pieces".
std::string Pieces(std::int64_t count);

} // namespace tarnu::cli
