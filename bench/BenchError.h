#pragma once

// The one error type of the benchmark: main reports it and exits, and the
// scratch folder is removed on the way out.

#include <stdexcept>
#include <string>

namespace tarnu::bench {

struct TBenchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws TBenchError "<action> '<path>': <reason from errno>". Call it right
// after the failing call, before anything else can change errno.
[[noreturn]] void ThrowSystemError(const std::string& action, const std::string& path);

} // namespace tarnu::bench
