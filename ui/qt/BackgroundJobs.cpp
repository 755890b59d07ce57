#include "ui/qt/BackgroundJobs.h"

#include <algorithm>
#include <utility>

void TJobMailbox::Post(std::uint64_t number, bool ends, std::function<void()> action) {
    bool ask = false;
    {
        const std::lock_guard lock(mutex_);
        posts_.push_back({number, ends, std::move(action)});
        ask = !std::exchange(deliveryAsked_, true);
    }
    if (ask)
        QMetaObject::invokeMethod(this, "DeliverPosts", Qt::QueuedConnection);
}

void TJobMailbox::DeliverPosts() {
    // One post at a time, taken out before it is acted on: an action may
    // start or stop jobs, or open a box whose event loop comes back here.
    for (;;) {
        TPost post;
        {
            const std::lock_guard lock(mutex_);
            if (posts_.empty()) {
                deliveryAsked_ = false;
                return;
            }
            post = std::move(posts_.front());
            posts_.pop_front();
        }
        try {
            jobs_.Deliver(post.Number, post.Ends, post.Action);
        } catch (...) {
            // The posts after one whose action threw still arrive.
            QMetaObject::invokeMethod(this, "DeliverPosts", Qt::QueuedConnection);
            throw;
        }
    }
}

void TJob::Post(std::function<void()> action) const {
    jobs_->mailbox_->Post(number_, false, std::move(action));
}

void TJob::PostEnd(std::function<void()> action) const {
    jobs_->mailbox_->Post(number_, true, std::move(action));
}

TBackgroundJobs::TBackgroundJobs(QObject* owner)
    : mailbox_(std::make_unique<TJobMailbox>(*this, owner)) {}

void TBackgroundJobs::Deliver(std::uint64_t number, bool ends,
                              const std::function<void()>& action) {
    // The mailbox, and the calls queued to it, go with this object: here it
    // still lives.
    if (number != current_)
        return;
    if (ends) {
        current_ = 0;
        currentStop_ = nullptr;
    }
    JoinEnded();
    action();
}

TBackgroundJobs::~TBackgroundJobs() {
    for (TThread& thread : threads_)
        thread.Stop->store(1);
    for (TThread& thread : threads_)
        thread.Thread.join();
}

void TBackgroundJobs::JoinEnded() {
    const auto ended = std::partition(threads_.begin(), threads_.end(), [](const TThread& thread) {
        return !thread.Ended->load(std::memory_order_acquire);
    });
    for (auto it = ended; it != threads_.end(); ++it)
        it->Thread.join(); // its work has returned: the thread only exits
    threads_.erase(ended, threads_.end());
}

void TBackgroundJobs::Stop() {
    AskToStop();
    current_ = 0;
    currentStop_ = nullptr;
    JoinEnded();
}

void TBackgroundJobs::AskToStop() {
    if (currentStop_)
        currentStop_->store(1);
}

void TBackgroundJobs::Start(std::function<void(const TJob& job)> work) {
    Stop();
    TThread thread{.Thread = {},
                   .Stop = std::make_unique<TStopFlag>(0),
                   .Ended = std::make_unique<std::atomic<bool>>(false)};
    current_ = ++lastNumber_;
    currentStop_ = thread.Stop.get();
    const TJob job(this, current_, thread.Stop.get());
    thread.Thread = std::thread([job, work = std::move(work), ended = thread.Ended.get()] {
        work(job);
        ended->store(true, std::memory_order_release);
    });
    threads_.push_back(std::move(thread));
}
