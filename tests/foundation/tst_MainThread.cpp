// Handing work to the main thread without waiting for it; the tracked worker
// threads.
#include "foundation/Common.MainThread.h"
#include "foundation/Common.WorkerThreads.h"
#include "support/DeadlockGuard.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QSemaphore>
#include <QThread>

#include <stdexcept>

class TestMainThread : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qftest::StartTestLog(); }

    // Calls a worker queues run later on the main thread, in their order,
    // from the event loop, while the worker goes on without waiting; a call
    // queued on the main thread itself is not run at once either.
    void queuedCallsKeepTheirOrder()
    {
        QStringList order;
        QList<QThread *> threads;
        TWorkerThreads workers;
        workers.Start([&] {
            for (const char *name : {"first", "second", "third"})
                PostToMainThread([&, name] {
                    order << QString::fromLatin1(name);
                    threads << QThread::currentThread();
                });
        });
        // The worker ends without the main thread having run anything.
        QVERIFY(workers.WaitAll(qftest::ScaledMs(5000)));
        QVERIFY(order.isEmpty());
        QTRY_COMPARE(order, QStringList({"first", "second", "third"}));
        for (QThread *t : std::as_const(threads))
            QCOMPARE(t, qApp->thread());

        bool later = false;
        PostToMainThread([&] { later = true; });
        QVERIFY(!later);
        QTRY_VERIFY(later);
    }

    // A call queued for an object is dropped when the object is destroyed
    // before the call's turn; the calls around it still run.
    void callsOfADestroyedContextAreDropped()
    {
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

    // A wait for the threads ends with their ends, or with false when the
    // time is up; a thread still running stays tracked until it has ended.
    void waitsEndByConditionOrTime()
    {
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
                ++*held;
            });
        }
        QVERIFY(watch.expired());
    }
};

QF_TEST_GUILESS_MAIN(TestMainThread)
#include "tst_MainThread.moc"
