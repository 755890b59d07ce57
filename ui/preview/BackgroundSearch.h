#pragma once

// A search of a file on a worker thread that never touches a widget: the
// result comes back as a signal on the thread that owns this object.

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <thread>

class TBackgroundSearch : public QObject {
    Q_OBJECT

public:
    explicit TBackgroundSearch(QObject* parent = nullptr);
    ~TBackgroundSearch() override; // stops the search and waits for its thread

    // Starts a search of the open file for the bytes, from the offset on or
    // back from it, wrapping at the file's ends or not, in place of one that
    // runs. The thread reads a duplicate of the descriptor, so the file may
    // be closed meanwhile. 0, or the errno when it could not start.
    int Start(int descriptor, const QByteArray& needle, qint64 from, bool forward, bool wrap);

    // Stops a running search; no Finished comes of it.
    void Stop();

    bool IsRunning() const { return running_; }

signals:
    // offset: where the match starts, -1 when there is none; error: the
    // errno of a read that failed, else 0.
    void Finished(qint64 offset, int error);

private:
    std::thread worker_;
    std::atomic<bool> stop_{false};
    quint64 generation_ = 0; // of the search whose result counts
    bool running_ = false;
};
