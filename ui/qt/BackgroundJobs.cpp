#include "ui/qt/BackgroundJobs.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// What the owner's side and its jobs' threads share. It lives as long as any
// of them: a job that ends after its owner went has it to itself.
struct TJobsState {
    struct TPost {
        std::uint64_t Number = 0;
        bool Ends = false;
        std::function<void()> Action{};
    };

    std::mutex Mutex;
    // Under Mutex:
    TJobMailbox* Mailbox = nullptr; // null once the owner went
    std::deque<TPost> Posts;
    bool DeliveryAsked = false; // PostsWaiting was sent and not yet answered
};

namespace {

// The jobs' threads that still run, so that the program's end can wait for
// them: the GUI thread never does, and a job may outlive its owner.
class TLiveThreads {
public:
    void Started() {
        const std::lock_guard lock(mutex_);
        ++count_;
    }
    void Ended() {
        const std::lock_guard lock(mutex_);
        if (--count_ == 0)
            none_.notify_all();
    }
    // As the program ends: each job was asked to stop, and obeys within a block.
    ~TLiveThreads() {
        std::unique_lock lock(mutex_);
        none_.wait(lock, [this] { return count_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable none_;
    int count_ = 0;
};

TLiveThreads& LiveThreads() {
    static TLiveThreads threads;
    return threads;
}

// Hands the action to the owner's thread, unless the owner went.
void PostToOwner(TJobsState& state, std::uint64_t number, bool ends, std::function<void()> action) {
    const std::lock_guard lock(state.Mutex);
    if (!state.Mailbox)
        return;
    state.Posts.push_back({number, ends, std::move(action)});
    // Under the lock: the owner nulls Mailbox under it before deleting it.
    if (!std::exchange(state.DeliveryAsked, true))
        emit state.Mailbox->PostsWaiting();
}

} // namespace

TJobMailbox::TJobMailbox(TBackgroundJobs& jobs, QObject* owner) : QObject(owner), jobs_(jobs) {
    connect(this, &TJobMailbox::PostsWaiting, this, &TJobMailbox::DeliverPosts,
            Qt::QueuedConnection);
}

void TJobMailbox::DeliverPosts() {
    jobs_.DeliverPosts();
}

void TJob::Post(std::function<void()> action) const {
    PostToOwner(*state_, number_, false, std::move(action));
}

void TJob::PostEnd(std::function<void()> action) const {
    PostToOwner(*state_, number_, true, std::move(action));
}

TBackgroundJobs::TBackgroundJobs(QObject* owner)
    : state_(std::make_shared<TJobsState>()),
      mailbox_(std::make_unique<TJobMailbox>(*this, owner)) {
    state_->Mailbox = mailbox_.get();
}

TBackgroundJobs::~TBackgroundJobs() {
    AskToStop();
    std::deque<TJobsState::TPost> undelivered; // dropped here, outside the lock
    {
        const std::lock_guard lock(state_->Mutex);
        state_->Mailbox = nullptr;
        undelivered.swap(state_->Posts);
    }
}

void TBackgroundJobs::DeliverPosts() {
    // One post at a time, taken out before it is acted on: an action may
    // start or stop jobs, or open a box whose event loop comes back here.
    for (;;) {
        TJobsState::TPost post;
        {
            const std::lock_guard lock(state_->Mutex);
            if (state_->Posts.empty()) {
                state_->DeliveryAsked = false;
                return;
            }
            post = std::move(state_->Posts.front());
            state_->Posts.pop_front();
        }
        if (post.Number != current_)
            continue; // of a job that no longer counts
        if (post.Ends) {
            current_ = 0;
            currentStop_.reset();
        }
        try {
            post.Action();
        } catch (...) {
            // The posts after one whose action threw still arrive.
            QMetaObject::invokeMethod(
                mailbox_.get(), [this] { DeliverPosts(); }, Qt::QueuedConnection);
            throw;
        }
    }
}

void TBackgroundJobs::Stop() {
    AskToStop();
    current_ = 0;
    currentStop_.reset();
}

void TBackgroundJobs::AskToStop() {
    if (currentStop_)
        currentStop_->store(1);
}

void TBackgroundJobs::Start(std::function<void(const TJob& job)> work) {
    Stop();
    current_ = ++lastNumber_;
    currentStop_ = std::make_shared<TStopFlag>(0);
    LiveThreads().Started();
    // The thread holds what its job needs, so that the job may outlive the
    // owner; nobody joins it.
    std::thread([state = state_, stop = currentStop_, number = current_,
                 work = std::move(work)]() mutable {
        work(TJob(state.get(), number, stop.get()));
        work = nullptr; // what the work holds goes while the thread still counts
        state.reset();
        stop.reset();
        LiveThreads().Ended();
    }).detach();
}
