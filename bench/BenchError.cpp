/*
 * Turns the errno left by a failed call into a thrown TBenchError that names the action and the
 * path.
 */
#include "BenchError.h"

#include <cerrno>
#include <cstring>

namespace tarnu::bench {

void ThrowSystemError(const std::string& action, const std::string& path) {
    const int error = errno;
    throw TBenchError(action + " '" + path + "': " + std::strerror(error));
}

} // namespace tarnu::bench
