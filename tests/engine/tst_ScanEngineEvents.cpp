// The engine's one channel to the window: each fact the engine decides
// reaches a main-thread receiver as its notification, carrying its value,
// only once the receiver's event loop turns (never inside the call that made
// it); the changes a model must take part in arrive during the change; a
// worker that announces never waits for the main thread.
#include "AnnouncedGridList.h"
#include "ResultsFixture.h"
#include "support/DeadlockGuard.h"
#include "support/TestSupport.h"
#include "support/WorkerThread.h"

#include <QSemaphore>
#include <QThread>

#include <functional>
#include <memory>

using namespace resultsfixture;

namespace {

using TRecord = std::function<void(const QString &)>;

// One fact: what the engine is asked to do, how a receiver listens to the
// notification (writing its arguments as text), what must arrive, and
// whether it arrives during the call (a change a model takes part in).
struct TEventCase {
    const char *Name;
    std::function<void(TScanEngine &, const TResultsFixture &)> Act;
    std::function<void(const TScanEngineEvents &, QObject *, TRecord)> Listen;
    QStringList Expected;
    bool Direct;
};

template <class... A, class F>
void ListenTo(const TScanEngineEvents &AEvents, void (TScanEngineEvents::*ASignal)(A...), QObject *AContext, bool ADirect,
              F AReceiver)
{
    QObject::connect(&AEvents, ASignal, AContext, AReceiver, ADirect ? Qt::DirectConnection : Qt::QueuedConnection);
}

const std::vector<TEventCase> &Cases()
{
    using E = TScanEngineEvents;
    static const std::vector<TEventCase> cases = {
        {"scan status", [](TScanEngine &e, const TResultsFixture &) { e.Pause(); },
         [](const E &e, QObject *c, TRecord r) {
             ListenTo(e, &E::scanStatusChanged, c, false, [r](TScannerStatus s) { r(QString::number(s)); });
         },
         {QString::number(ssPaused)}, false},
        {"view", [](TScanEngine &e, const TResultsFixture &) { e.SetCurrentView(cvTree); },
         [](const E &e, QObject *c, TRecord r) {
             ListenTo(e, &E::viewChanged, c, false, [r](TCurrentView v) { r(QString::number(v)); });
         },
         {QString::number(cvTree)}, false},
        {"scan mode change", [](TScanEngine &e, const TResultsFixture &) { e.SetScanMode(smFolderComparison); },
         [](const E &e, QObject *c, TRecord r) {
             ListenTo(e, &E::scanModeChanging, c, true, [r](TChangeScanModeEvent m) { r(QString::number(m)); });
         },
         {QString::number(csmBefore), QString::number(csmAfter)}, true},
        {"undo available", [](TScanEngine &e, const TResultsFixture &f) { e.PushUndo({f.Ptr(D1)}); },
         [](const E &e, QObject *c, TRecord r) {
             ListenTo(e, &E::undoAvailableChanged, c, false, [r](bool a) { r(QString::number(a)); });
         },
         {QStringLiteral("1")}, false},
        {"results updated around the change", [](TScanEngine &e, const TResultsFixture &) { e.UpdateFilter(false); },
         [](const E &e, QObject *c, TRecord r) {
             ListenTo(e, &E::resultsAboutToUpdate, c, true, [r](TResultsUpdate::TKind) { r(QStringLiteral("about")); });
             ListenTo(e, &E::resultsUpdated, c, true, [r](const TResultsUpdate &) { r(QStringLiteral("rebuilt")); });
             ListenTo(e, &E::resultsChanged, c, false, [r] { r(QStringLiteral("changed")); });
         },
         {QStringLiteral("about"), QStringLiteral("rebuilt")}, true},
        {"results changed", [](TScanEngine &e, const TResultsFixture &) { e.UpdateFilter(true); },
         [](const E &e, QObject *c, TRecord r) {
             ListenTo(e, &E::resultsChanged, c, false, [r] { r(QStringLiteral("changed")); });
         },
         {QStringLiteral("changed")}, false},
        {"auto select", [](TScanEngine &e, const TResultsFixture &) { e.AutoSelect(asmHiRes, false, false); },
         [](const E &e, QObject *c, TRecord r) {
             ListenTo(e, &E::autoSelected, c, false, [r](TAutoSelectMode m) { r(QString::number(m)); });
         },
         {QString::number(asmHiRes)}, false},
        {"operation progress",
         [](TScanEngine &e, const TResultsFixture &f) {
             f[D1].SetIsChecked(true);
             QVERIFY(e.RemoveSelected().Started());
             QVERIFY(e.WaitForOperation(qftest::ScaledMs(10000)));
         },
         [](const E &e, QObject *c, TRecord r) {
             ListenTo(e, &E::operationProgress, c, false, [r](const TOperationProgress &p) {
                 r(QStringLiteral("%1 %2 %3 %4").arg(p.Operation).arg(p.Status).arg(p.TotalCount).arg(p.ErrorCount));
             });
         },
         {QStringLiteral("5 0 0 0"), QStringLiteral("5 2 1 0")}, false},
    };
    return cases;
}

const TEventCase &CaseNamed(const QString &AName)
{
    for (const TEventCase &c : Cases())
        if (AName == QLatin1String(c.Name))
            return c;
    qFatal("no such case");
}

std::shared_ptr<TFakeScanner> Register(TScanEngine &AEngine, TScanMode AMode)
{
    auto scanner = std::make_shared<TFakeScanner>();
    AEngine.AddScanner(AMode, [scanner] { return scanner; });
    scanner->SetScannerDefaults();
    return scanner;
}

} // namespace

class TestScanEngineEvents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachFactBecomesItsNotification_data()
    {
        QTest::addColumn<QString>("name");
        for (const TEventCase &c : Cases())
            QTest::newRow(c.Name) << QString::fromLatin1(c.Name);
    }
    void eachFactBecomesItsNotification()
    {
        QFETCH(QString, name);
        const TEventCase &c = CaseNamed(name);
        TScanEngine engine;
        Register(engine, smStandard);
        Register(engine, smFolderComparison);
        const TResultsFixture results = MakeResults();
        Load(engine, results);
        engine.SetCurrentView(cvGrid);
        QObject receiver;
        QStringList seen;
        QList<QThread *> threads;
        c.Listen(engine.Events(), &receiver, [&](const QString &AText) {
            seen << AText;
            threads << QThread::currentThread();
        });
        c.Act(engine, results);
        // Inside the call only what a model takes part in.
        QCOMPARE(seen, c.Direct ? c.Expected : QStringList());
        QCoreApplication::processEvents();
        if (c.Direct) {
            // A queued companion of a direct pair follows once the loop turns.
            seen.removeAll(QStringLiteral("changed"));
        }
        QCOMPARE(seen, c.Expected);
        for (QThread *t : std::as_const(threads))
            QCOMPARE(t, qApp->thread());
        engine.SetResults({}, {});
    }

    // A widget's handler may open a dialog, which waits in a nested event
    // loop: had the worker waited for the delivery, anything the handler
    // waits for from the worker would deadlock. The worker's announcements
    // only post; they arrive later, on the main thread, in order.
    void workerIsReleasedBeforeReceiversRun()
    {
        TScanEngine engine;
        QObject receiver;
        QSemaphore firstReturned;
        std::vector<TScannerStatus> statuses;
        QList<QThread *> threads;
        bool workerWasFree = false;
        connect(
            &engine.Events(), &TScanEngineEvents::scanStatusChanged, &receiver,
            [&](TScannerStatus AStatus) {
                statuses.push_back(AStatus);
                threads << QThread::currentThread();
                if (statuses.size() == 1)
                    workerWasFree = firstReturned.tryAcquire(1, 2000);
            },
            Qt::QueuedConnection);
        const std::unique_ptr<QThread> worker = qftest::StartWorker([&] {
            Q_EMIT engine.Events().scanStatusChanged(ssScanning);
            firstReturned.release();
            Q_EMIT engine.Events().scanStatusChanged(ssProcessing);
            Q_EMIT engine.Events().scanStatusChanged(ssMatching);
        });
        QVERIFY(qftest::WaitForWorker(*worker)); // the main thread's loop never turned meanwhile
        QCOMPARE(statuses.size(), size_t(0));
        QCoreApplication::processEvents();
        QVERIFY(workerWasFree);
        QCOMPARE(statuses, (std::vector<TScannerStatus>{ssScanning, ssProcessing, ssMatching}));
        for (QThread *t : std::as_const(threads))
            QCOMPARE(t, qApp->thread());
    }

    // A receiver gone before its loop turned gets nothing.
    void destroyedReceiverGetsNothing()
    {
        TScanEngine engine;
        int seen = 0;
        {
            QObject receiver;
            connect(&engine.Events(), &TScanEngineEvents::scanStatusChanged, &receiver, [&] { ++seen; },
                    Qt::QueuedConnection);
            engine.Pause();
        }
        QCoreApplication::processEvents();
        QCOMPARE(seen, 0);
    }

    // Every change of the results, from whichever thread it is asked,
    // happens on the main thread between the two announcements: before it
    // the grid's old list and generation are still in place, after it the
    // new ones, and the generation moves by exactly one.
    void rebuildsAreAnnouncedAroundTheChange_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("fromWorker");
        QTest::addColumn<QStringList>("after");
        const QStringList all = {QStringLiteral("/b/IMG_0001 (1).jpg"), QStringLiteral("/c/Copy of IMG_0001.jpg"),
                                 QStringLiteral("/b/sunset.jpg"), QStringLiteral("/b/sunset-2.jpg")};
        QStringList withoutD1 = all;
        withoutD1.removeFirst();
        QTest::newRow("update filter") << 0 << false << all;
        QTest::newRow("rebuild after a worker's run") << 0 << true << all;
        QTest::newRow("removal by a worker's run") << 1 << true << withoutD1;
        QTest::newRow("view change") << 2 << false << all;
        QTest::newRow("new result set") << 3 << false << QStringList();
    }
    void rebuildsAreAnnouncedAroundTheChange()
    {
        QFETCH(int, change);
        QFETCH(bool, fromWorker);
        QFETCH(QStringList, after);
        TScanEngine engine;
        const auto results = MakeResults();
        const TAnnouncedGridList grid(engine);
        engine.SetCurrentView(cvTree);
        engine.SetResults(results.List(), results.Pairs);
        engine.SetCurrentView(cvGrid);
        engine.UpdateFilter(false);
        const auto duplicates = [](const TFilePairs &APairs) {
            QStringList paths;
            for (const TFilePair &p : APairs)
                paths << p.second->GetFileName();
            return paths;
        };
        const QStringList before = duplicates(grid.Pairs);
        // Removed by the run, which rebuilds in its finish step.
        if (change == 1)
            results[D1].SetIsChecked(true);
        if (change == 2)
            engine.SetCurrentView(cvTree);
        const quint64 start = engine.ResultsGeneration();

        QObject receiver;
        QStringList events;
        connect(
            &engine.Events(), &TScanEngineEvents::resultsAboutToUpdate, &receiver,
            [&](TResultsUpdate::TKind) {
                QCOMPARE(QThread::currentThread(), qApp->thread());
                events << QStringLiteral("about %1").arg(engine.ResultsGeneration() - start);
                QCOMPARE(duplicates(grid.Pairs), before);
            },
            Qt::DirectConnection);
        connect(
            &engine.Events(), &TScanEngineEvents::resultsUpdated, &receiver,
            [&](const TResultsUpdate &AUpdate) {
                QCOMPARE(QThread::currentThread(), qApp->thread());
                events << QStringLiteral("rebuilt %1 %2")
                              .arg(AUpdate.Generation - start)
                              .arg(engine.ResultsGeneration() - start);
                QCOMPARE(duplicates(grid.Pairs), after);
            },
            Qt::DirectConnection);

        auto act = [&] {
            switch (change) {
            case 0:
            case 1:
                engine.UpdateFilter(false);
                break;
            case 2:
                engine.SetCurrentView(cvGrid);
                break;
            case 3:
                engine.SetResults({}, {});
                break;
            }
        };
        if (fromWorker) {
            // A run's worker changes the files (the checked ones, or none);
            // the rebuild a removal needs is its finish step's, on the main
            // thread, which the wait runs if the event loop has not.
            QVERIFY(engine.RemoveSelected().Started());
            QVERIFY(engine.WaitForOperation(qftest::ScaledMs(5000)));
        } else {
            act();
        }
        // Both announcements have arrived by the time the change returns.
        QCOMPARE(events, (QStringList{QStringLiteral("about 0"), QStringLiteral("rebuilt 1 1")}));
        QObject::disconnect(&engine.Events(), nullptr, &receiver, nullptr);
        engine.SetResults({}, {});
    }
};

QF_TEST_GUILESS_MAIN(TestScanEngineEvents)
#include "tst_ScanEngineEvents.moc"
