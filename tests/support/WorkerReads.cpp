// Compiled without _FORTIFY_SOURCE, so that read and pread can be defined
// here; calls to them from the program and its libraries come here first.

#include "tests/support/WorkerReads.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Marks that no read has been seen. Any real offset is lower, so the first read replaces it.
constexpr std::int64_t NoneRead = std::numeric_limits<std::int64_t>::max();

std::atomic<bool> watching{false};
std::atomic<dev_t> watchedDevice{0};
std::atomic<ino_t> watchedInode{0};
std::thread::id testThread;
std::atomic<std::int64_t> failFrom{-1};
std::atomic<std::int64_t> lowestRead{NoneRead};

std::mutex holdMutex;
std::condition_variable holdChanged;
bool holding = false; // under holdMutex
// Reads now blocked in Admit; gaveUp counts those whose wait reached HoldLimitMs.
std::atomic<int> waiting{0};
std::atomic<int> gaveUp{0};

bool IsWatchedWorkerRead(int fd) {
    // Reads on the thread that called Watch go through untouched, so the test's own reads are
    // never held or failed.
    if (!watching.load() || std::this_thread::get_id() == testThread)
        return false;
    // Matches by device and inode, so the file is recognised whatever path opened it.
    struct stat status {};
    return ::fstat(fd, &status) == 0 && status.st_dev == watchedDevice.load() &&
           status.st_ino == watchedInode.load();
}

// Waits while reads are held; then how many of count bytes at the offset
// may be read: fewer before a failing offset, -1 (errno EIO) from it on.
std::int64_t Admit(std::int64_t offset, std::size_t count) {
    {
        std::unique_lock lock(holdMutex);
        if (holding) {
            ++waiting;
            // The predicate guards against spurious wakeups. wait_for returns false only when the
            // limit passed with holding still set, and the read then goes on anyway.
            if (!holdChanged.wait_for(lock, std::chrono::milliseconds(WorkerReads::HoldLimitMs),
                                      [] { return !holding; }))
                ++gaveUp;
            --waiting;
        }
    }
    std::int64_t lowest = lowestRead.load();
    // Lowers lowestRead to offset unless another thread stored something lower. A failed exchange
    // reloads lowest, and the loop tests again.
    while (offset < lowest && !lowestRead.compare_exchange_weak(lowest, offset)) {
    }
    const std::int64_t failing = failFrom.load();
    // With failFrom 100, a 50-byte read at 40 ends at 90 and gets all 50 bytes. At 80 it gets 20
    // bytes, those before 100. At 100 or beyond it fails.
    if (failing < 0 || offset + static_cast<std::int64_t>(count) <= failing)
        return static_cast<std::int64_t>(count);
    if (offset >= failing) {
        errno = EIO;
        return -1;
    }
    return failing - offset;
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    if (IsWatchedWorkerRead(fd)) {
        // read takes no offset, so the descriptor's current position is where this read starts.
        const std::int64_t admitted = Admit(::lseek(fd, 0, SEEK_CUR), count);
        if (admitted < 0)
            return -1;
        count = static_cast<size_t>(admitted);
    }
    // Goes to the kernel directly, because calling ::read here would come back into this function.
    return ::syscall(SYS_read, fd, buffer, count);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    if (IsWatchedWorkerRead(fd)) {
        const std::int64_t admitted = Admit(offset, count);
        if (admitted < 0)
            return -1;
        count = static_cast<size_t>(admitted);
    }
    return ::syscall(SYS_pread64, fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    // Forwards to pread, so reads under the 64-bit name are watched too.
    return pread(fd, buffer, count, offset);
}

namespace WorkerReads {

void Watch(const QString& path) {
    // Forget clears any earlier hold, failure and reads first. If stat fails, nothing is watched.
    Forget();
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return;
    testThread = std::this_thread::get_id();
    watchedDevice = status.st_dev;
    watchedInode = status.st_ino;
    watching = true;
}

void Forget() {
    watching = false;
    Release();
    failFrom = -1;
    gaveUp = 0;
    ForgetReads();
}

void Hold() {
    const std::lock_guard lock(holdMutex);
    holding = true;
}

void Release() {
    {
        const std::lock_guard lock(holdMutex);
        holding = false;
    }
    holdChanged.notify_all();
}

int Waiting() {
    return waiting.load();
}

int GaveUp() {
    return gaveUp.load();
}

void FailFrom(qint64 offset) {
    failFrom = offset;
}

qint64 LowestRead() {
    const std::int64_t lowest = lowestRead.load();
    return lowest == NoneRead ? -1 : lowest;
}

void ForgetReads() {
    lowestRead = NoneRead;
}

} // namespace WorkerReads
