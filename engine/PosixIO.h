#pragma once

// The engine's POSIX helpers: opening a source, whole reads and writes that
// go on after a signal interrupts them, and which file a name refers to.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace tarnu {

// Bytes asked of the source per read; bytes the writer sends per full block.
// Large enough that the calls into the kernel cost little next to the copy,
// small enough that a block and its line-feed index stay in the cache.
inline constexpr std::size_t FileBlockSize = 256 * 1024;

// Which file an open descriptor or a name refers to.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Opens path for reading when it names a regular file, without blocking on a
// FIFO or taking a terminal. The descriptor (close-on-exec, blocking), or -1
// with errno saying why: EISDIR for a folder, ENOTSUP for a FIFO, a device or
// a socket, or the reason open(2) gave.
[[nodiscard]] int OpenRegularFile(const std::string& path);

// Why a source could not be opened for reading, as every front end tells it:
// the classes of the errno values OpenRegularFile gives.
enum class TSourceOpenFault {
    Missing,      // nothing is at the name (ENOENT), or a part of its path is no folder (ENOTDIR)
    LinkLoop,     // the name leads through symbolic links in a loop, or too many (ELOOP)
    NameTooLong,  // the name, or a part of it, is longer than the system takes (ENAMETOOLONG)
    Folder,       // a folder (EISDIR)
    NotRegular,   // a FIFO, a device or a socket (ENOTSUP)
    NoPermission, // the file is there, but may not be read (EACCES, EPERM)
    Unreadable,   // the file is there, but cannot be read for another reason (errno says)
};

// The class of an errno value from OpenRegularFile (not 0).
[[nodiscard]] TSourceOpenFault SourceOpenFaultOf(int errorCode);

// An open descriptor, closed when its owner goes (or at Close); -1 for none.
class TDescriptor {
public:
    TDescriptor() = default;
    explicit TDescriptor(int fd) : fd_(fd) {}
    ~TDescriptor() { Close(); }
    TDescriptor(TDescriptor&& other) noexcept : fd_(other.Release()) {}
    TDescriptor& operator=(TDescriptor&& other) noexcept;
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

    int Get() const { return fd_; }
    // Gives the descriptor up to the caller, who closes it.
    int Release();
    // Closes the descriptor, if there is one; a failing close is not told.
    void Close();

private:
    int fd_ = -1;
};

// pread(2) until count bytes are read or the file ends, going on after short
// reads and interruptions: the count read, or -1 when a read fails before
// any byte came.
[[nodiscard]] ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t position);

// A stop request: nonzero once a stop is asked for. A signal handler may set
// it, as may another thread: a lock-free atomic is safe for both.
using TStopFlag = std::atomic<int>;
static_assert(TStopFlag::is_always_lock_free, "a signal handler stores to the stop flag");

// read(2): the count of bytes read, 0 at the end of the file, -1 on failure.
// A read that a signal interrupts is made again. With a stop flag, a read
// that would wait (a pipe gone quiet) waits at most StopLookMs at a time
// between looks at the flag, and once it is set gives -1 with errno EINTR.
[[nodiscard]] ssize_t ReadSome(int fd, void* buffer, std::size_t count,
                               const TStopFlag* stop = nullptr);

// How long a read that waits goes without looking at its stop flag, in
// milliseconds; a signal that sets the flag cuts the wait short.
inline constexpr int StopLookMs = 50;

// A monotonic clock in milliseconds that costs next to nothing to read, so
// that it can be looked at once a block or once a piece; its steps of a few
// milliseconds are fine enough for progress.
std::int64_t CoarseMilliseconds();

// Writes all bytes, going on after short writes. 0, or the reason (errno)
// the bytes could not all be written; *written (when given) gets the count
// of bytes that were.
[[nodiscard]] int WriteAll(int fd, const char* bytes, std::size_t count,
                           std::size_t* written = nullptr);

} // namespace tarnu
