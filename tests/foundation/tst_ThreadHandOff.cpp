// Calls handed to the main thread: a worker's waiting call runs there and
// returns only after it ran, queued calls keep their order, and a call that
// throws neither reaches the event loop nor leaves its caller waiting.
#include "foundation/Common.ThreadHandOff.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// Runs AWork on a thread of its own and keeps delivering the main thread's
// events until it has ended; false when it is still running after the time
// (a deadlock), in which case it is left running.
bool RunOnWorker(const std::function<void()> &AWork, int ATimeoutMs = 10000)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([AWork, done] {
        AWork();
        done->store(true);
    });
    QDeadlineTimer deadline(ATimeoutMs);
    while (!done->load() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!done->load()) {
        worker.detach();
        return false;
    }
    worker.join();
    return true;
}

} // namespace

class TestThreadHandOff : public QObject {
    Q_OBJECT
    QTemporaryDir FLogDir;
    qftest::TLogCapture FLog;

private Q_SLOTS:
    void initTestCase() { FLog.Start(FLogDir.filePath(QStringLiteral("log"))); }

    void waitingCallRunsOnTheMainThreadBeforeItReturns()
    {
        QThread *ranOn = nullptr;
        bool ran = false;
        int seenAfter = 0;
        QVERIFY(RunOnWorker([&] {
            int local = 1; // the call may refer to the waiting caller's stack
            ran = RunOnMainThreadAndWait([&] {
                ranOn = QThread::currentThread();
                local = 2;
            });
            seenAfter = local;
        }));
        QVERIFY(ran);
        QCOMPARE(ranOn, QThread::currentThread());
        QCOMPARE(seenAfter, 2);

        // On the main thread itself it runs at once.
        int direct = 0;
        QVERIFY(RunOnMainThreadAndWait([&] { direct = 3; }));
        QCOMPARE(direct, 3);
    }

    void queuedCallsKeepTheirOrder()
    {
        QStringList order;
        QVERIFY(RunOnWorker([&] {
            PostToMainThread([&] { order << QStringLiteral("first"); });
            PostToMainThread([&] { order << QStringLiteral("second"); });
            RunOnMainThreadAndWait([&] { order << QStringLiteral("waited"); });
        }));
        QCOMPARE(order, QStringList({"first", "second", "waited"}));

        bool later = false;
        PostToMainThread([&] { later = true; });
        QVERIFY(!later); // queued, even from the main thread
        QTRY_VERIFY(later);
    }

    void throwingCallIsLoggedAndReleasesItsCaller()
    {
        FLog.Mark();
        bool returned = false;
        QVERIFY(RunOnWorker([&] {
            RunOnMainThreadAndWait([] { throw std::runtime_error("broken handler"); });
            returned = true;
        }));
        QVERIFY(returned);
        QCOMPARE(FLog.Count(QStringLiteral("Failed to run a call on the main thread")), 1);
    }
};

QF_TEST_GUILESS_MAIN(TestThreadHandOff)
#include "tst_ThreadHandOff.moc"
