// Jobs: work on a thread of its own, a finish step on the owner's thread that
// runs exactly once, coalesced progress, cancel, failures, and the owner that
// never goes while a job still runs.
#include "foundation/Common.Jobs.h"
#include "support/DeadlockGuard.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace {

int LimitMs() { return qftest::ScaledMs(5000); }

// Turns the event loop until ADone holds or the limit passed.
template <class F>
bool LoopUntil(F ADone)
{
    QElapsedTimer timer;
    timer.start();
    while (!ADone()) {
        if (timer.elapsed() > LimitMs())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Receives a worker's queued signal on the main thread.
class TCounterTarget : public QObject {
    Q_OBJECT
public:
    QList<int> Seen;
    QList<QThread *> Threads;
public Q_SLOTS:
    void Note(int AValue)
    {
        Seen << AValue;
        Threads << QThread::currentThread();
    }
};

class TEmitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void noted(int AValue);
};

} // namespace

class TestJobs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qftest::StartTestLog(); }

    // Whichever comes first, the event loop or a Wait, runs the finish; the
    // other finds nothing left to do.
    void finishRunsOnceOnTheOwnersThread_data()
    {
        QTest::addColumn<bool>("byWait");
        QTest::newRow("event loop") << false;
        QTest::newRow("wait") << true;
    }
    void finishRunsOnceOnTheOwnersThread()
    {
        QFETCH(bool, byWait);
        TJobs jobs;
        QSignalSpy finished(&jobs, &TJobs::finished);
        std::atomic<QThread *> workedOn{nullptr};
        int finishes = 0;
        QThread *finishedOn = nullptr;
        TJobEnd end = TJobEnd::Failed;
        const quint64 id = jobs.Start(
            QStringLiteral("Test job"), [&](TJobControl &) { workedOn = QThread::currentThread(); },
            [&](TJobEnd AEnd) {
                ++finishes;
                finishedOn = QThread::currentThread();
                end = AEnd;
            });
        QVERIFY(id != 0);
        QVERIFY(jobs.IsRunning(id));
        if (byWait)
            QVERIFY(jobs.Wait(id, LimitMs()));
        else
            QVERIFY(LoopUntil([&] { return finishes > 0; }));
        QCoreApplication::processEvents();
        QCOMPARE(finishes, 1);
        QCOMPARE(end, TJobEnd::Finished);
        QCOMPARE(finishedOn, qApp->thread());
        QVERIFY(workedOn.load() != qApp->thread());
        QVERIFY(!jobs.IsRunning(id));
        QCOMPARE(jobs.Running(), 0);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<quint64>(), id);
        QVERIFY(jobs.Wait(id, 0)); // an ended job: nothing to wait for
    }

    // A job whose work has returned no longer counts as working, though its
    // finish step still waits for the owner: the owner can tell a busy
    // thread from one that only waits to be finished.
    void workEndsBeforeItsFinish()
    {
        TJobs jobs;
        QSemaphore gate;
        bool finished = false;
        jobs.Start(QStringLiteral("Gated job"), [&](TJobControl &) { gate.acquire(); },
                   [&](TJobEnd) { finished = true; });
        QCOMPARE(jobs.Working(), 1);
        gate.release();
        QElapsedTimer timer;
        timer.start();
        while (jobs.Working() > 0 && timer.elapsed() < LimitMs())
            QThread::msleep(1);
        QCOMPARE(jobs.Working(), 0);
        QCOMPARE(jobs.Running(), 1);
        QVERIFY(!finished);
        QVERIFY(LoopUntil([&] { return finished; }));
        QCOMPARE(jobs.Running(), 0);
    }

    // 10,000 reports while the main thread does not look: one event reaches
    // it, carrying the last value, before the job's end.
    void progressIsCoalesced()
    {
        TJobs jobs;
        QList<qint64> seen;
        QStringList order;
        connect(&jobs, &TJobs::progress, this, [&](quint64, const TJobProgress &AProgress) {
            seen << AProgress.Done;
            order << QStringLiteral("progress");
        });
        connect(&jobs, &TJobs::finished, this, [&] { order << QStringLiteral("finished"); });
        std::atomic<bool> returned{false};
        jobs.Start(QStringLiteral("Test job"), [&](TJobControl &AControl) {
            for (int i = 1; i <= 10000; ++i)
                AControl.ReportProgress(TJobProgress{i, 10000, QString()});
            returned = true;
        });
        QElapsedTimer timer;
        timer.start();
        while (!returned.load() && timer.elapsed() < LimitMs())
            QThread::msleep(1);
        QVERIFY(returned.load());
        QVERIFY(LoopUntil([&] { return order.contains(QStringLiteral("finished")); }));
        QCOMPARE(seen, QList<qint64>{10000});
        QCOMPARE(order, (QStringList{"progress", "finished"}));
    }

    void cancelEndsTheWork()
    {
        TJobs jobs;
        TJobEnd end = TJobEnd::Finished;
        QSemaphore started;
        const quint64 id = jobs.Start(
            QStringLiteral("Test job"),
            [&](TJobControl &AControl) {
                started.release();
                while (!AControl.IsCanceled())
                    QThread::msleep(1);
            },
            [&](TJobEnd AEnd) { end = AEnd; });
        QVERIFY(started.tryAcquire(1, LimitMs()));
        QVERIFY(!jobs.Wait(id, 20)); // still running: the wait gives up
        QVERIFY(jobs.IsRunning(id));
        jobs.Cancel(id);
        QVERIFY(jobs.Wait(id, LimitMs()));
        QCOMPARE(end, TJobEnd::Canceled);
    }

    void anExceptionEndsTheJobFailed()
    {
        qftest::TLogCapture log;
        log.Start(qftest::HomeDir() + QStringLiteral("/joblog/"));
        TJobs jobs;
        TJobEnd end = TJobEnd::Finished;
        const quint64 id = jobs.Start(
            QStringLiteral("Exporting"), [](TJobControl &) { throw std::runtime_error("disk on fire"); },
            [&](TJobEnd AEnd) { end = AEnd; });
        QVERIFY(jobs.Wait(id, LimitMs()));
        QCOMPARE(end, TJobEnd::Failed);
        QVERIFY2(log.Lines().join(QLatin1Char('\n')).contains(QStringLiteral("Exporting failed")),
                 qPrintable(log.Lines().join(QLatin1Char('\n'))));
    }

    // The owner's end waits for its jobs and runs their finishes: nothing
    // runs on after it, and no result is lost.
    void destructorJoinsAndFinishes()
    {
        qftest::TDeadlockGuard guard("jobs destroyed while one runs");
        std::atomic<bool> worked{false};
        bool finished = false;
        {
            TJobs jobs;
            jobs.Start(
                QStringLiteral("Test job"),
                [&](TJobControl &) {
                    QThread::msleep(100);
                    worked = true;
                },
                [&](TJobEnd) { finished = worked.load(); });
        }
        QVERIFY(worked.load());
        QVERIFY(finished);
    }

    // A finish that starts the next job: waiting for all waits for that one
    // too.
    void waitAllFollowsJobsStartedByFinishes()
    {
        TJobs jobs;
        QStringList ran;
        jobs.Start(
            QStringLiteral("First"), [](TJobControl &) {},
            [&](TJobEnd) {
                ran << QStringLiteral("first");
                jobs.Start(
                    QStringLiteral("Second"), [](TJobControl &) { QThread::msleep(20); },
                    [&](TJobEnd) { ran << QStringLiteral("second"); });
            });
        QVERIFY(jobs.WaitAll(LimitMs()));
        QCOMPARE(ran, (QStringList{"first", "second"}));
        QCOMPARE(jobs.Running(), 0);
    }

    // A worker that emits 1,000 queued signals while the main thread sleeps
    // without an event loop ends: it never waits for the main thread. The
    // signals arrive afterwards, in order, and before the job's finish.
    void queuedSignalsNeverHoldTheWorker()
    {
        TJobs jobs;
        TEmitter emitter;
        TCounterTarget target;
        connect(&emitter, &TEmitter::noted, &target, &TCounterTarget::Note, Qt::QueuedConnection);
        std::atomic<bool> returned{false};
        bool finishedAfterAll = false;
        jobs.Start(
            QStringLiteral("Test job"),
            [&](TJobControl &) {
                for (int i = 0; i < 1000; ++i)
                    Q_EMIT emitter.noted(i);
                returned = true;
            },
            [&](TJobEnd) { finishedAfterAll = target.Seen.size() == 1000; });
        QElapsedTimer timer;
        timer.start();
        while (!returned.load() && timer.elapsed() < LimitMs())
            QThread::msleep(1);
        QVERIFY(returned.load());
        QCOMPARE(target.Seen.size(), 0); // nothing was delivered meanwhile
        QVERIFY(LoopUntil([&] { return jobs.Running() == 0; }));
        QCOMPARE(target.Seen.size(), 1000);
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(target.Seen[i], i);
        QCOMPARE(target.Threads.first(), qApp->thread());
        QVERIFY(finishedAfterAll);
    }
};

QF_TEST_GUILESS_MAIN(TestJobs)
#include "tst_Jobs.moc"
