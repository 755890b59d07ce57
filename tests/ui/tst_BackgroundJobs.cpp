// The background jobs behind the division, the cut list and the searches:
// the newest job in place of the one before, which is asked to stop and is
// not waited for; results that come back to the owner's thread only while
// their job counts; and an owner that never waits for a job, even as it goes.

#include "ui/qt/BackgroundJobs.h"

#include <QCoreApplication>
#include <QList>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// How long a job that waits for the test waits at most, so that a test
// that fails does not hang.
constexpr auto WaitLimit = std::chrono::seconds(10);

// Waits on the worker until the flag is set, or for WaitLimit; whether it was.
bool WaitFor(const std::atomic<bool>& flag) {
    const auto until = std::chrono::steady_clock::now() + WaitLimit;
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// As WaitFor, until the job is asked to stop.
bool WaitForStop(const TJob& job) {
    const auto until = std::chrono::steady_clock::now() + WaitLimit;
    while (!job.StopRequested()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

class TestBackgroundJobs : public QObject {
    Q_OBJECT

private slots:
    void newJobStopsTheOneBeforeAndDropsWhatItPosts();
    void newJobDoesNotWaitForTheOneItReplaces();
    void askToStopKeepsTheJobCountingUntilItsEnd();
    void postsArriveOnTheOwnersThreadFromItsEventLoop();
    void ownerGoesWithoutWaitingForTheRunningJob();
};

void TestBackgroundJobs::newJobStopsTheOneBeforeAndDropsWhatItPosts() {
    TBackgroundJobs jobs(this);
    std::atomic<bool> firstBegan = false;
    std::atomic<bool> firstStopped = false;
    std::atomic<bool> firstEnded = false;
    QStringList delivered;
    jobs.Start([&](const TJob& job) {
        firstBegan = true;
        firstStopped = WaitForStop(job);
        job.Post([&delivered] { delivered << QStringLiteral("first"); });
        job.PostEnd([&delivered] { delivered << QStringLiteral("first's end"); });
        firstEnded = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return firstBegan.load(); }));
    jobs.Start([&delivered](const TJob& job) {
        job.PostEnd([&delivered] { delivered << QStringLiteral("second's end"); });
    });
    QVERIFY(QTest::qWaitFor([&] { return !jobs.IsRunning(); }));
    QVERIFY(QTest::qWaitFor([&] { return firstEnded.load(); }));
    QVERIFY(firstStopped);
    QTest::qWait(20); // what the first posted is queued: it would arrive now
    QCOMPARE(delivered, QStringList{QStringLiteral("second's end")});
}

// The job before is deaf to its stop until the test releases it: the new
// one runs and ends meanwhile.
void TestBackgroundJobs::newJobDoesNotWaitForTheOneItReplaces() {
    TBackgroundJobs jobs(this);
    std::atomic<bool> firstBegan = false;
    std::atomic<bool> release = false;
    std::atomic<bool> firstEnded = false;
    jobs.Start([&](const TJob&) {
        firstBegan = true;
        WaitFor(release);
        firstEnded = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return firstBegan.load(); }));
    bool secondEnded = false;
    jobs.Start(
        [&secondEnded](const TJob& job) { job.PostEnd([&secondEnded] { secondEnded = true; }); });
    QVERIFY(QTest::qWaitFor([&] { return secondEnded; }));
    QVERIFY(!firstEnded);
    release = true;
    QVERIFY(QTest::qWaitFor([&] { return firstEnded.load(); }));
}

void TestBackgroundJobs::askToStopKeepsTheJobCountingUntilItsEnd() {
    TBackgroundJobs jobs(this);
    std::atomic<bool> began = false;
    int ends = 0;
    bool stopSeen = false;
    jobs.Start([&](const TJob& job) {
        began = true;
        const bool stopped = WaitForStop(job);
        job.PostEnd([&, stopped] {
            ++ends;
            stopSeen = stopped;
        });
    });
    QVERIFY(QTest::qWaitFor([&] { return began.load(); }));
    jobs.AskToStop();
    QVERIFY(jobs.IsRunning()); // its end is still to arrive
    QVERIFY(QTest::qWaitFor([&] { return !jobs.IsRunning(); }));
    QCOMPARE(ends, 1);
    QVERIFY(stopSeen);
}

void TestBackgroundJobs::postsArriveOnTheOwnersThreadFromItsEventLoop() {
    TBackgroundJobs jobs(this);
    std::atomic<bool> posted = false;
    QList<Qt::HANDLE> deliveredOn;
    jobs.Start([&](const TJob& job) {
        job.Post([&deliveredOn] { deliveredOn.append(QThread::currentThreadId()); });
        job.PostEnd([&deliveredOn] { deliveredOn.append(QThread::currentThreadId()); });
        posted = true;
    });
    // Without the owner's event loop nothing arrives, however long it waits.
    const auto until = std::chrono::steady_clock::now() + WaitLimit;
    while (!posted.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QVERIFY(posted);
    QVERIFY(deliveredOn.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return deliveredOn.size() == 2; }));
    QCOMPARE(deliveredOn[0], QThread::currentThreadId());
    QCOMPARE(deliveredOn[1], QThread::currentThreadId());
}

// The owner goes while its job runs on, deaf to the stop: the owner does not
// wait for it (the job sees the test's release, given only after the owner
// went), and what the job posts afterwards goes nowhere.
void TestBackgroundJobs::ownerGoesWithoutWaitingForTheRunningJob() {
    auto owner = std::make_unique<QObject>();
    auto jobs = std::make_unique<TBackgroundJobs>(owner.get());
    std::atomic<bool> began = false;
    std::atomic<bool> release = false;
    std::atomic<bool> released = false;
    std::atomic<bool> stopAsked = false;
    std::atomic<bool> ended = false;
    bool delivered = false;
    jobs->Start([&](const TJob& job) {
        began = true;
        released = WaitFor(release);
        stopAsked = job.StopRequested();
        job.PostEnd([&delivered] { delivered = true; });
        ended = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return began.load(); }));
    jobs.reset();
    owner.reset();
    release = true;
    QVERIFY(QTest::qWaitFor([&] { return ended.load(); }, 15000));
    QVERIFY(released);
    QVERIFY(stopAsked);
    QCoreApplication::processEvents();
    QVERIFY(!delivered);
}

QTEST_GUILESS_MAIN(TestBackgroundJobs)

#include "tst_BackgroundJobs.moc"
