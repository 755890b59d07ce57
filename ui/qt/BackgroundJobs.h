#pragma once

// Work that runs on threads of its own while the window stays with the user:
// the division, the preview's cut list and its searches. A job started takes
// the place of the one before, which is asked to stop (its stop token is an
// atomic the work looks at once a block) and is left to end on its own. Each
// job has a number; its results come back to the owner's thread by a queued
// signal, and only while the job still counts. The GUI thread never waits
// for a job, not even as the owner goes: only the program's end waits for
// the jobs that still run.

#include "engine/PosixIO.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

// Set (nonzero) when the job is to stop. The engine takes the same flag as
// TDivisionRequest::StopRequested.
using tarnu::TStopFlag;

class TBackgroundJobs;
struct TJobsState;

// Where a job's posts wait for the owner's thread. They are handed over under
// a std::mutex and fetched on a queued signal, so that nothing made on the
// job's thread is read on the owner's thread without that lock: the order stays
// plain C++ (and visible to ThreadSanitizer, which cannot see Qt's own locks).
class TJobMailbox : public QObject {
    Q_OBJECT

public:
    // A child of the owner, on its thread; the jobs delete it first.
    TJobMailbox(TBackgroundJobs& jobs, QObject* owner);

signals:
    // From a job's thread: posts wait. Queued to DeliverPosts.
    void PostsWaiting();

private:
    // Hands every waiting post to the jobs, in the order they came.
    void DeliverPosts();

    TBackgroundJobs& jobs_;
};

// What a job's work is given: its stop token, and the way back to the owner.
class TJob {
public:
    const TStopFlag& StopFlag() const { return *stop_; }
    bool StopRequested() const { return stop_->load(std::memory_order_relaxed) != 0; }

    // Runs the action on the owner's thread, unless by then the job no
    // longer counts (it was stopped, or another took its place), or the
    // owner is gone.
    void Post(std::function<void()> action) const;

    // As Post, and the job is over: IsRunning is false as the action runs.
    void PostEnd(std::function<void()> action) const;

private:
    friend class TBackgroundJobs;
    TJob(TJobsState* state, std::uint64_t number, const TStopFlag* stop)
        : state_(state), number_(number), stop_(stop) {}

    TJobsState* state_; // kept alive by the job's thread while it runs
    std::uint64_t number_;
    const TStopFlag* stop_;
};

class TBackgroundJobs {
public:
    // Results go to the owner's thread, which this object is made on; it
    // lives no longer than the owner.
    explicit TBackgroundJobs(QObject* owner);
    // Asks the job that counts to stop, without waiting: its thread ends
    // once its work has, and nothing of it arrives.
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
    friend class TJobMailbox;

    // Delivers the posts that wait, each to its job if it still counts.
    void DeliverPosts();

    std::shared_ptr<TJobsState> state_;
    std::unique_ptr<TJobMailbox> mailbox_; // a child of the owner
    std::uint64_t lastNumber_ = 0;
    std::uint64_t current_ = 0;              // the job that counts; 0: none
    std::shared_ptr<TStopFlag> currentStop_; // its stop token
};
