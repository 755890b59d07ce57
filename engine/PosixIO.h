#pragma once

// Thin wrappers over POSIX calls that retry when a signal interrupts them.

#include <cstddef>
#include <sys/types.h>

namespace tarnu {

// pread(2): the count of bytes read, 0 at the end of the file, -1 on failure.
ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t position);

// Writes all bytes, going on after short writes. False when a write fails or
// writes nothing.
bool WriteAll(int fd, const char* bytes, std::size_t count);

} // namespace tarnu
