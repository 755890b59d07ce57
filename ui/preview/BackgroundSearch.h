#pragma once

// A search of a file on a worker thread that never touches a widget: the
// result comes back as a signal on the thread that owns this object.

#include "ui/qt/BackgroundJobs.h"

#include <QByteArray>
#include <QObject>

#include <cstddef>
#include <functional>
#include <string>

namespace tarnu {
struct TByteMatch;
}

class TBackgroundSearch : public QObject {
    Q_OBJECT

public:
    explicit TBackgroundSearch(QObject* parent = nullptr);
    ~TBackgroundSearch() override; // stops the search without waiting for it

    // Starts a search of the open file for the bytes, in place of one that
    // runs: the next match from the offset on, or the one before it, going
    // round at the file's ends; only a match at a multiple of unitBytes
    // counts (see tarnu::FindForward). The thread reads a duplicate of the
    // descriptor, so the file may be closed meanwhile. 0, or the errno when
    // it could not start.
    int StartWrapping(int descriptor, const QByteArray& needle, qint64 from, bool forward,
                      std::size_t unitBytes);

    // As StartWrapping, for the first match that starts in [low, high).
    int StartInRange(int descriptor, const QByteArray& needle, qint64 low, qint64 high,
                     std::size_t unitBytes);

    // Stops a running search without waiting for it; no Finished comes of it.
    void Stop();

    bool IsRunning() const { return jobs_.IsRunning(); }

signals:
    // offset: where the match starts, -1 when there is none; error: the
    // errno of a read that failed, else 0.
    void Finished(qint64 offset, int error);

private:
    // The search, of a duplicate of the descriptor, for the needle's bytes.
    using TSearch =
        std::function<tarnu::TByteMatch(int copy, const std::string& needle, const TStopFlag&)>;
    int Start(int descriptor, const QByteArray& needle, TSearch search);

    TBackgroundJobs jobs_{this};
};
