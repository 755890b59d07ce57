#pragma once

// Work that runs on threads of its own while the window stays with the user:
// the division, the preview's cut list and its searches. The GUI thread never
// waits for a job that runs: a job asked to stop is left to end on its own,
// and only a thread whose work has ended is joined. A job's results come back
// as queued calls on the owner's thread, and only while the job still counts.

#include "PosixIO.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Set (nonzero) when the job is to stop; each job has its own. The engine
// takes the same flag as TDivisionRequest::StopRequested.
using tarnu::TStopFlag;

class TBackgroundJobs;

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
    // Results go to the owner's thread; this object lives no longer than the owner.
    explicit TBackgroundJobs(QObject* owner) : owner_(owner) {}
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
    struct TThread {
        std::thread Thread;
        std::unique_ptr<TStopFlag> Stop;
        std::unique_ptr<std::atomic<bool>> Ended; // its work has returned
    };

    // Joins the threads whose work has returned.
    void JoinEnded();
    void Deliver(std::uint64_t number, bool ends, const std::function<void()>& action);

    QObject* owner_;
    std::vector<TThread> threads_;
    std::uint64_t lastNumber_ = 0;
    std::uint64_t current_ = 0; // the job that counts; 0: none
    TStopFlag* currentStop_ = nullptr;
};
