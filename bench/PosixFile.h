#pragma once

// A file descriptor owned by one object. Every failing call throws
// TBenchError naming the file.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace tarnu::bench {

class TPosixFile {
public:
    // Opens an existing file for reading.
    static TPosixFile OpenForReading(const std::string& path);

    // Like OpenForReading, but empty when nothing of that name exists.
    static std::optional<TPosixFile> OpenForReadingIfExists(const std::string& path);

    // Creates the file for writing, or empties it when it exists (mode 0644).
    static TPosixFile Create(const std::string& path);

    // Opens an existing file, such as /dev/null, for writing as it is.
    static TPosixFile OpenForWriting(const std::string& path);

    TPosixFile(TPosixFile&& other) noexcept;
    TPosixFile& operator=(TPosixFile&&) = delete;
    TPosixFile(const TPosixFile&) = delete;
    TPosixFile& operator=(const TPosixFile&) = delete;

    // Closes the descriptor if Close has not; a failure then goes unnoticed,
    // so call Close after writing.
    ~TPosixFile();

    // Reads count bytes, fewer only when the file ends first; 0 at its end.
    std::size_t ReadFull(char* buffer, std::size_t count);

    // Writes all count bytes, going on after short writes.
    void WriteAll(const char* bytes, std::size_t count);

    // Closes the descriptor; throws when close reports a failure, which can
    // be a write that did not reach the file.
    void Close();

    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }

private:
    TPosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    // open(2) with O_CLOEXEC, retried on EINTR; -1 on failure, errno set.
    static int OpenDescriptor(const std::string& path, int flags);

    int fd_;
    std::string path_;
};

} // namespace tarnu::bench
