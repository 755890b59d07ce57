#include "BackgroundSearch.h"

#include "ByteSearch.h"

#include <QMetaObject>
#include <limits>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

TBackgroundSearch::TBackgroundSearch(QObject* parent) : QObject(parent) {}

TBackgroundSearch::~TBackgroundSearch() {
    Stop();
}

void TBackgroundSearch::Stop() {
    ++generation_; // a result already on its way is dropped
    running_ = false;
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
    stop_ = false;
}

int TBackgroundSearch::Start(int descriptor, const QByteArray& needle, qint64 from, bool forward,
                             bool wrap) {
    Stop();
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return errno;
    running_ = true;
    const quint64 generation = generation_;
    worker_ =
        std::thread([this, copy, bytes = needle.toStdString(), from, forward, wrap, generation] {
            TByteMatch match;
            if (wrap) {
                match = FindWrapping(copy, bytes, from, forward, stop_);
            } else {
                constexpr qint64 Whole = std::numeric_limits<qint64>::max() / 2;
                match = forward ? FindForward(copy, bytes, from, Whole, stop_)
                                : FindBackward(copy, bytes, 0, from, stop_);
            }
            ::close(copy);
            if (match.Error == ECANCELED)
                return;
            // Queued to this object's thread; Stop joins before this object goes.
            QMetaObject::invokeMethod(
                this,
                [this, match, generation] {
                    if (generation != generation_)
                        return;
                    running_ = false;
                    emit Finished(match.Offset, match.Error);
                },
                Qt::QueuedConnection);
        });
    return 0;
}
