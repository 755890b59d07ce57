/*
 * Runs one current job at a time on its own std::thread and hands its results back on the owner's
 * thread through queued calls. Start stops the previous job and gives the new one a fresh number.
 * Post and PostEnd queue actions tagged with that number, and Deliver runs them only while the
 * number is still current, so a stopped job's late results are dropped. PostEnd also clears the
 * current job. Threads whose work has returned are joined in Deliver and Stop, and the destructor
 * stops and joins the rest.
 */
#include "BackgroundJobs.h"

#include <algorithm>
#include <utility>

void TJob::Post(std::function<void()> action) const {
    TBackgroundJobs* jobs = jobs_;
    QMetaObject::invokeMethod(
        jobs->owner_,
        [jobs, number = number_, action = std::move(action)] {
            jobs->Deliver(number, false, action);
        },
        Qt::QueuedConnection);
}

void TJob::PostEnd(std::function<void()> action) const {
    TBackgroundJobs* jobs = jobs_;
    QMetaObject::invokeMethod(
        jobs->owner_,
        [jobs, number = number_, action = std::move(action)] {
            jobs->Deliver(number, true, action);
        },
        Qt::QueuedConnection);
}

void TBackgroundJobs::Deliver(std::uint64_t number, bool ends,
                              const std::function<void()>& action) {
    // Calls queued to the owner are dropped with it, and this object goes
    // with the owner: here both still live.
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
    // Running threads are kept at the front; those whose work has ended are moved to the back,
    // joined and erased.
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
        // This release store pairs with the acquire load in JoinEnded.
        ended->store(true, std::memory_order_release);
    });
    threads_.push_back(std::move(thread));
}
