// Handing work to the main thread and waiting there without deadlocking with
// the workers that wait for it; the tracked worker threads.
#include "foundation/Common.MainThread.h"
#include "foundation/Common.MessageBus.h"
#include "foundation/Common.WorkerThreads.h"
#include "support/DeadlockGuard.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace {

class TNote : public TValueMessage<int> {
public:
    using TValueMessage::TValueMessage;
};

} // namespace

class TestMainThread : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qftest::StartTestLog(); }

    // The main thread waits without an event loop; the worker's calls (and
    // the bus deliveries, which go the same way) run inside the wait, in
    // order, on the main thread, and the worker goes on after each.
    void workerCallsRunInsideTheWait()
    {
        qftest::TDeadlockGuard guard("worker calls inside a wait");
        QStringList ran;
        QList<QThread *> threads;
        const auto id = TMessageManager::DefaultManager().Subscribe<TNote>([&](const TNote &ANote) {
            ran << QStringLiteral("message %1").arg(ANote.Value);
            threads << QThread::currentThread();
        });
        TWorkerThreads workers;
        workers.Start([&] {
            for (int i = 1; i <= 3; ++i)
                RunOnMainThread([&, i] {
                    ran << QStringLiteral("call %1").arg(i);
                    threads << QThread::currentThread();
                });
            TMessageManager::DefaultManager().SendMessage(TNote(4));
        });
        QVERIFY(workers.WaitAll(qftest::ScaledMs(5000)));
        TMessageManager::DefaultManager().Unsubscribe(id);
        QCOMPARE(ran, QStringList({"call 1", "call 2", "call 3", "message 4"}));
        for (QThread *t : std::as_const(threads))
            QCOMPARE(t, qApp->thread());
        QCOMPARE(workers.Running(), 0);
    }

    // Outside any wait the event loop runs the calls.
    void workerCallsRunFromTheEventLoop()
    {
        qftest::TDeadlockGuard guard("worker calls from the event loop");
        std::atomic<bool> returned{false};
        QThread *ranOn = nullptr;
        TWorkerThreads workers;
        workers.Start([&] {
            RunOnMainThread([&] { ranOn = QThread::currentThread(); });
            returned = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 5000);
        QCOMPARE(ranOn, qApp->thread());
        QVERIFY(workers.WaitAll(5000));
    }

    void callsOnTheMainThreadRunAtOnce()
    {
        bool ran = false;
        RunOnMainThread([&] { ran = true; });
        QVERIFY(ran);
    }

    // Calls a worker queues run later on the main thread, in their order,
    // before a call it then waits for (from the event loop); a call queued
    // on the main thread itself is not run at once either.
    void queuedCallsKeepTheirOrder()
    {
        qftest::TDeadlockGuard guard("queued calls");
        QStringList order;
        std::atomic<bool> returned{false};
        TWorkerThreads workers;
        workers.Start([&] {
            PostToMainThread([&] { order << QStringLiteral("first"); });
            PostToMainThread([&] { order << QStringLiteral("second"); });
            RunOnMainThread([&] { order << QStringLiteral("waited"); });
            returned = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 5000);
        QVERIFY(workers.WaitAll(5000));
        QCOMPARE(order, QStringList({"first", "second", "waited"}));

        bool later = false;
        PostToMainThread([&] { later = true; });
        QVERIFY(!later);
        QTRY_VERIFY(later);
    }

    // A call queued for an object is dropped when the object is destroyed
    // before the call's turn; the calls around it still run.
    void callsOfADestroyedContextAreDropped()
    {
        qftest::TDeadlockGuard guard("calls for an object");
        QStringList ran;
        QObject kept;
        auto *gone = new QObject;
        TWorkerThreads workers;
        workers.Start([&] {
            PostToMainThread(&kept, [&] { ran << QStringLiteral("before"); });
            PostToMainThread(gone, [&] { ran << QStringLiteral("gone"); });
            PostToMainThread(&kept, [&] { ran << QStringLiteral("after"); });
        });
        QVERIFY(workers.WaitAll(5000));
        delete gone;
        QTRY_COMPARE(ran.size(), 2);
        QCOMPARE(ran, QStringList({"before", "after"}));
    }

    // A failing call fails in the worker that asked for it.
    void exceptionsReachTheCaller()
    {
        qftest::TDeadlockGuard guard("exception of a call");
        QString caught;
        TWorkerThreads workers;
        workers.Start([&] {
            try {
                RunOnMainThread([] { throw std::runtime_error("disk gone"); });
            } catch (const std::runtime_error &e) {
                caught = QString::fromUtf8(e.what());
            }
        });
        QVERIFY(workers.WaitAll(5000));
        QCOMPARE(caught, QStringLiteral("disk gone"));
    }

    // A wait ends with its condition, or with false when the time is up; a
    // thread still running stays tracked until it has ended.
    void waitsEndByConditionOrTime()
    {
        qftest::TDeadlockGuard guard("waits with a time limit");
        QVERIFY(WaitOnMainThread([] { return true; }, 0));
        QVERIFY(!WaitOnMainThread([] { return false; }, 30));

        QSemaphore gate;
        TWorkerThreads workers;
        workers.Start([&] { gate.acquire(); });
        workers.Start([] {});
        QVERIFY(!workers.WaitAll(50));
        QCOMPARE(workers.Running(), 1);
        gate.release();
        QVERIFY(workers.WaitAll(5000));
        QCOMPARE(workers.Running(), 0);
    }

    // A thread's exception is logged and the thread counts as ended.
    void failingThreadIsLoggedAndEnds()
    {
        qftest::TDeadlockGuard guard("failing thread");
        TWorkerThreads workers;
        workers.Start([] { throw std::runtime_error("worker broke"); });
        QVERIFY(workers.WaitAll(5000));
        QVERIFY(qftest::LogText().contains(QStringLiteral("Worker thread failed\nworker broke")));
    }

    // The destructor waits for every thread: nothing outlives the owner.
    void destroyedSetWaitsForItsThreads()
    {
        qftest::TDeadlockGuard guard("destroyed thread set");
        auto shared = std::make_shared<int>(0);
        std::weak_ptr<int> watch = shared;
        {
            TWorkerThreads workers;
            workers.Start([held = std::move(shared)] {
                QThread::msleep(50);
                RunOnMainThread([&] { ++*held; });
            });
        }
        QVERIFY(watch.expired());
    }
};

QF_TEST_GUILESS_MAIN(TestMainThread)
#include "tst_MainThread.moc"
