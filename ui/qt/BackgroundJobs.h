#pragma once

// Work that runs on threads of its own while the window stays with the user:
// the division, the preview's cut list and its searches. The GUI thread never
// waits for a job that runs: a job asked to stop is left to end on its own,
// and only a thread whose work has ended is joined. A job's results come back
// as queued calls on the owner's thread, and only while the job still counts.

#include "engine/PosixIO.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Set (nonzero) when the job is to stop; each job has its own. The engine
// takes the same flag as TDivisionRequest::StopRequested.
using tarnu::TStopFlag;

class TBackgroundJobs;

// Where a job's posts wait for the owner's thread. They are handed over under
// a std::mutex and fetched by a queued call by name, so that nothing made on
// a worker is read on the owner's thread without that lock: the order stays
// plain C++ (and visible to ThreadSanitizer, which cannot see Qt's own locks).
class TJobMailbox : public QObject {
    Q_OBJECT

public:
    // A child of the owner, on its thread; the jobs delete it first.
    TJobMailbox(TBackgroundJobs& jobs, QObject* owner) : QObject(owner), jobs_(jobs) {}

    // From any thread: the action is delivered on this object's thread.
    void Post(std::uint64_t number, bool ends, std::function<void()> action);

private:
    struct TPost {
        std::uint64_t Number = 0;
        bool Ends = false;
        std::function<void()> Action{};
    };

    // Hands every waiting post to the jobs, in the order they came.
    Q_INVOKABLE void DeliverPosts();

    TBackgroundJobs& jobs_;
    std::mutex mutex_;
    std::deque<TPost> posts_;    // under mutex_
    bool deliveryAsked_ = false; // under mutex_: a DeliverPosts call is queued
};

// What a job's work is given: its stop flag, and the way back to the owner.
class TJob {
public:
    const TStopFlag& StopFlag() const { return *stop_; }
    bool StopRequested() const { return stop_->load(std::memory_order_relaxed) != 0; }

    // Runs the action on the owner's thread, unless by then the job no
    // longer counts (it was stopped, or another took its place).
    void Post(std::function<void()> action) const;

    // As Post, and the job is over: IsRunning is false as the action runs.
    void PostEnd(std::function<void()> action) const;

private:
    friend class TBackgroundJobs;
    TJob(TBackgroundJobs* jobs, std::uint64_t number, const TStopFlag* stop)
        : jobs_(jobs), number_(number), stop_(stop) {}

    TBackgroundJobs* jobs_;
    std::uint64_t number_;
    const TStopFlag* stop_;
};

class TBackgroundJobs {
public:
    // Results go to the owner's thread, which this object is made on; it
    // lives no longer than the owner.
    explicit TBackgroundJobs(QObject* owner);
    // Asks every job to stop and waits for each: the work obeys a stop quickly.
    ~TBackgroundJobs();
    TBackgroundJobs(const TBackgroundJobs&) = delete;
    TBackgroundJobs& operator=(const TBackgroundJobs&) = delete;

    // Runs the work on a thread of its own; it becomes the job that counts.
    // The job that counted until now is asked to stop and forgotten: nothing
    // more of it arrives. Never waits for a job that runs.
    void Start(std::function<void(const TJob& job)> work);

    // Asks the job that counts to stop and forgets it, without waiting.
    void Stop();

    // Asks the job that counts to stop, without waiting; it still counts,
    // so that what it posts as it ends arrives.
    void AskToStop();

    // A job counts and has not posted its end yet.
    bool IsRunning() const { return current_ != 0; }

private:
    friend class TJob;
    friend class TJobMailbox;
    struct TThread {
        std::thread Thread;
        std::unique_ptr<TStopFlag> Stop;
        std::unique_ptr<std::atomic<bool>> Ended; // its work has returned
    };

    // Joins the threads whose work has returned.
    void JoinEnded();
    void Deliver(std::uint64_t number, bool ends, const std::function<void()>& action);

    std::unique_ptr<TJobMailbox> mailbox_; // a child of the owner
    std::vector<TThread> threads_;
    std::uint64_t lastNumber_ = 0;
    std::uint64_t current_ = 0; // the job that counts; 0: none
    TStopFlag* currentStop_ = nullptr;
};
