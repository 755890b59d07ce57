/*
 * Runs a byte search of an open file on a worker thread and reports the result through the
 * Finished signal. Each public start captures its own search arguments in a lambda and hands it to
 * Start. Start stops any search already running, duplicates the descriptor for the worker, and
 * queues the job on jobs_. The worker closes the duplicate, drops a cancelled result and posts the
 * rest back for Finished.
 */
#include "ui/preview/BackgroundSearch.h"

#include "engine/ByteSearch.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

TBackgroundSearch::TBackgroundSearch(QObject* parent) : QObject(parent) {}

TBackgroundSearch::~TBackgroundSearch() = default;

void TBackgroundSearch::Stop() {
    jobs_.Stop();
}

int TBackgroundSearch::StartWrapping(int descriptor, const QByteArray& needle, qint64 from,
                                     bool forward, std::size_t unitBytes) {
    return Start(
        descriptor, needle,
        [from, forward, unitBytes](int copy, const std::string& bytes, const TStopFlag& stop) {
            return tarnu::FindWrapping(copy, bytes, from, forward, stop, unitBytes);
        });
}

int TBackgroundSearch::StartInRange(int descriptor, const QByteArray& needle, qint64 low,
                                    qint64 high, std::size_t unitBytes) {
    return Start(descriptor, needle,
                 [low, high, unitBytes](int copy, const std::string& bytes, const TStopFlag& stop) {
                     return tarnu::FindForward(copy, bytes, low, high, stop, unitBytes);
                 });
}

int TBackgroundSearch::Start(int descriptor, const QByteArray& needle, TSearch search) {
    // Only one search runs at a time; the stopped one ends with ECANCELED and so posts nothing.
    Stop();
    // The worker gets its own descriptor, closed once its search is done, so the caller may close
    // the original meanwhile; close-on-exec keeps the copy out of child processes.
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return errno;
    jobs_.Start([this, copy, bytes = needle.toStdString(), search](const TJob& job) {
        const tarnu::TByteMatch match = search(copy, bytes, job.StopFlag());
        ::close(copy);
        if (match.Error == ECANCELED)
            return; // a search stopped counts no more
        job.PostEnd([this, match] { emit Finished(match.Offset, match.Error); });
    });
    return 0;
}
