#pragma once

// The reads that worker threads make of one file, as a test wants them: held
// until the test lets them go, failing from an offset on as at a bad sector,
// and watched for where they start. It stands in for read(2) and pread(2) in
// a test program that links it; reads of other files, and every read on the
// test's own thread (the windows'), go on as ever.

#include <QString>

namespace WorkerReads {

// Watches the file named by the path from now on, with nothing held, no
// failure and no read seen; the calling thread is the test's own.
void Watch(const QString& path);
// Stops watching: every read goes on as ever, and a held one goes on now.
void Forget();

// Worker reads of the file wait from now on until Release, or at most
// HoldLimitMs each, so that a test that fails does not hang.
inline constexpr int HoldLimitMs = 5000;
void Hold();
void Release();
// How many worker reads of the file wait now, and how many gave up waiting
// at the time limit since the file was watched.
int Waiting();
int GaveUp();

// Reads of the file that reach the offset give the bytes before it, then
// fail with EIO.
void FailFrom(qint64 offset);

// The lowest offset at which a worker read of the file started since the
// file was watched, or since the last ForgetReads; -1 when none did.
qint64 LowestRead();
void ForgetReads();

} // namespace WorkerReads
