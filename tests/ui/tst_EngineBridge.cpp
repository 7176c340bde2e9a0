// The bridge between the engine's message bus and the widgets: every message
// becomes its signal on the main thread; a worker that publishes is released
// before any widget code runs; every change of the filtered result lists is
// announced before and after with a new results generation.
#include "ui/uEngineBridge.h"

#include "engine/ResultsFixture.h"
#include "engine/uAppMessages.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppMessages.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "support/TestSupport.h"

#include <QSemaphore>
#include <QThread>

#include <functional>

namespace {

using TRecord = std::function<void(const QString &)>;

// One message class: how to publish it, how to listen to its signal (the
// listener writes the signal's arguments as text) and what must arrive.
struct TBridgeCase {
    const char *Name;
    std::function<void()> Publish;
    std::function<void(TEngineBridge &, TRecord)> Listen;
    const char *Expected;
    bool Direct;
};

const std::vector<TBridgeCase> &Cases()
{
    auto &bus = TMessageManager::DefaultManager();
    static const std::vector<TBridgeCase> cases = {
        {"scan status", [&] { bus.SendMessage(TScanStatusMessage(ssMatching)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::scanStatusChanged, [r](TScannerStatus s) { r(QString::number(s)); });
         },
         "3", false},
        {"view", [&] { bus.SendMessage(TViewChangedMessage(cvTree)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::viewChanged, [r](TCurrentView v) { r(QString::number(v)); });
         },
         "2", false},
        {"scan mode change", [&] { bus.SendMessage(TChangeScanModeMessage(csmAfter)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::scanModeChanging,
                              [r](TChangeScanModeEvent e) { r(QString::number(e)); });
         },
         "1", true},
        {"validation", [&] { bus.SendMessage(TSettingsValidationMessage(QStringLiteral("No folders"))); },
         [](TEngineBridge &b, TRecord r) { QObject::connect(&b, &TEngineBridge::settingsValidationFailed, r); },
         "No folders", false},
        {"undo available", [&] { bus.SendMessage(TUndoAvailableMessage(true)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::undoAvailableChanged, [r](bool a) { r(QString::number(a)); });
         },
         "1", false},
        {"results about to rebuild", [&] { bus.SendMessage(TResultsAboutToRebuildMessage()); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::resultsAboutToRebuild, [r] { r(QStringLiteral("-")); });
         },
         "-", true},
        {"results rebuilt", [&] { bus.SendMessage(TResultsRebuiltMessage(41)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::resultsRebuilt, [r](quint64 g) { r(QString::number(g)); });
         },
         "41", true},
        {"results changed", [&] { bus.SendMessage(TResultsChangedMessage()); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::resultsChanged, [r] { r(QStringLiteral("-")); });
         },
         "-", false},
        // Only groups of the tree opened or closed: a signal of its own, so the
        // window recounts nothing; the group is passed on as it came.
        {"tree expansion changed",
         [&] { bus.SendMessage(TResultsChangedMessage(rcTreeExpansion, reinterpret_cast<const IFile *>(0x40))); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::treeExpansionChanged,
                              [r](const IFile *g) { r(QString::number(quintptr(g))); });
             QObject::connect(&b, &TEngineBridge::resultsChanged, [r] { r(QStringLiteral("all")); });
         },
         "64", false},
        {"auto select", [&] { bus.SendMessage(TAutoSelectMessage(asmHiRes)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::autoSelected, [r](TAutoSelectMode m) { r(QString::number(m)); });
         },
         "5", false},
        {"operation progress",
         [&] {
             TOperationProgress p;
             p.IsUndo = true;
             p.Operation = opTrash;
             p.Status = osInProgress;
             p.TotalCount = 7;
             p.ErrorCount = 2;
             p.Progress = 42.5f;
             bus.SendMessage(TOperationProgressMessage(p));
         },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::operationProgress, [r](const TOperationProgress &p) {
                 r(QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(p.IsUndo)
                       .arg(p.Operation)
                       .arg(p.Status)
                       .arg(p.TotalCount)
                       .arg(p.ErrorCount)
                       .arg(double(p.Progress)));
             });
         },
         "1 4 1 7 2 42.5", false},
        {"import scan", [&] { bus.SendMessage(TImportScanMessage()); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::importScanRequested, [r] { r(QStringLiteral("-")); });
         },
         "-", false},
        {"photos library", [&] { bus.SendMessage(TPhotosLibraryDetected()); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::photosLibraryDetected, [r] { r(QStringLiteral("-")); });
         },
         "-", false},
        {"settings changed", [&] { bus.SendMessage(TSettingsChangedMessage(nullptr)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::settingsChanged, [r] { r(QStringLiteral("-")); });
         },
         "-", false},
        {"thumbnail size", [&] { bus.SendMessage(TThumbnailSizeChangedMessage(nullptr)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::thumbnailSizeChanged, [r] { r(QStringLiteral("-")); });
         },
         "-", false},
        {"translations", [&] { bus.SendMessage(TUpdateTranslationsMessage()); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::translationsUpdated, [r] { r(QStringLiteral("-")); });
         },
         "-", false},
        {"fade", [&] { bus.SendMessage(TFadeRequestMessage(true)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::fadeRequested, [r](bool f) { r(QString::number(f)); });
         },
         "1", true},
        {"system theme", [&] { bus.SendMessage(TSystemThemeChangedMessage(true)); },
         [](TEngineBridge &b, TRecord r) {
             QObject::connect(&b, &TEngineBridge::systemDarkThemeChanged, [r](bool d) { r(QString::number(d)); });
         },
         "1", false},
    };
    return cases;
}

const TBridgeCase &CaseNamed(const QString &AName)
{
    for (const TBridgeCase &c : Cases())
        if (AName == QLatin1String(c.Name))
            return c;
    qFatal("no such case");
}

// A thread running one function.
class TWorker : public QThread {
public:
    explicit TWorker(std::function<void()> ABody) : FBody(std::move(ABody)) {}
    void run() override { FBody(); }

private:
    std::function<void()> FBody;
};

QStringList Paths(const TFilePairs &APairs)
{
    QStringList paths;
    for (const TFilePair &p : APairs)
        paths << p.second->GetFileName();
    return paths;
}

} // namespace

class TEngineBridgeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachMessageBecomesItsSignal_data()
    {
        QTest::addColumn<QString>("name");
        for (const TBridgeCase &c : Cases())
            QTest::newRow(c.Name) << QString::fromLatin1(c.Name);
    }
    // Published on the main thread: the signal carries the message's value,
    // arrives on the main thread, and only the messages whose receivers must
    // act before the publisher goes on arrive during the publish itself.
    void eachMessageBecomesItsSignal()
    {
        QFETCH(QString, name);
        const TBridgeCase &c = CaseNamed(name);
        TEngineBridge bridge;
        QStringList seen;
        QList<QThread *> threads;
        c.Listen(bridge, [&](const QString &AText) {
            seen << AText;
            threads << QThread::currentThread();
        });
        c.Publish();
        QCOMPARE(seen.size(), c.Direct ? 1 : 0);
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 2000);
        QCoreApplication::processEvents();
        QCOMPARE(seen, QStringList{QString::fromLatin1(c.Expected)});
        QCOMPARE(threads.first(), qApp->thread());
    }

    // A widget's handler may open a dialog, which waits in a nested event
    // loop: had the bridge emitted inside the bus delivery, the worker that
    // published would still be blocked there, and anything the handler
    // waits for from the worker would deadlock.
    void workerIsReleasedBeforeWidgetsRun()
    {
        TEngineBridge bridge;
        QSemaphore firstPublishReturned;
        std::vector<TScannerStatus> statuses;
        QList<QThread *> threads;
        bool workerWasFree = false;
        connect(&bridge, &TEngineBridge::scanStatusChanged, [&](TScannerStatus AStatus) {
            statuses.push_back(AStatus);
            threads << QThread::currentThread();
            if (statuses.size() == 1)
                workerWasFree = firstPublishReturned.tryAcquire(1, 2000);
        });
        TWorker worker([&] {
            auto &bus = TMessageManager::DefaultManager();
            bus.SendMessage(TScanStatusMessage(ssScanning));
            firstPublishReturned.release();
            bus.SendMessage(TScanStatusMessage(ssProcessing));
            bus.SendMessage(TScanStatusMessage(ssMatching));
        });
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(statuses.size(), size_t(3), 5000);
        QVERIFY(worker.wait(5000));
        QVERIFY(workerWasFree);
        QCOMPARE(statuses, (std::vector<TScannerStatus>{ssScanning, ssProcessing, ssMatching}));
        for (QThread *t : std::as_const(threads))
            QCOMPARE(t, qApp->thread());
    }

    // A queued emission whose bridge is gone is dropped, and a destroyed
    // bridge leaves no subscription behind.
    void destroyedBridgeEmitsNothing()
    {
        auto &bus = TMessageManager::DefaultManager();
        const int before = bus.SubscriberCount<TScanStatusMessage>();
        int seen = 0;
        {
            TEngineBridge bridge;
            QCOMPARE(bus.SubscriberCount<TScanStatusMessage>(), before + 1);
            connect(&bridge, &TEngineBridge::scanStatusChanged, [&] { ++seen; });
            bus.SendMessage(TScanStatusMessage(ssFinished));
        }
        QCoreApplication::processEvents();
        QCOMPARE(seen, 0);
        QCOMPARE(bus.SubscriberCount<TScanStatusMessage>(), before);
    }

    // Every change of the filtered lists, from whichever thread it is asked,
    // happens on the main thread between the two announcements: before it
    // the old lists and generation are still in place, after it the new
    // ones, and the generation moves by exactly one.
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
        QTest::newRow("update filter asked by a worker") << 0 << true << all;
        QTest::newRow("removal then update from a worker") << 1 << true << withoutD1;
        QTest::newRow("view change") << 2 << false << all;
        QTest::newRow("new result set") << 3 << false << QStringList();
    }
    void rebuildsAreAnnouncedAroundTheChange()
    {
        QFETCH(int, change);
        QFETCH(bool, fromWorker);
        QFETCH(QStringList, after);
        TScanEngine &engine = ScanEngine();
        const auto results = resultsfixture::MakeResults();
        engine.SetCurrentView(cvTree);
        engine.SetResults(results.List(), results.Pairs);
        engine.SetCurrentView(cvGrid);
        engine.UpdateFilter(false);
        const QStringList before = Paths(engine.FilteredPairs());
        if (change == 1)
            results[resultsfixture::D1].SetRemoved(true);
        if (change == 2)
            engine.SetCurrentView(cvTree);
        const quint64 start = TEngineBridge::ResultsGeneration();

        TEngineBridge bridge;
        QStringList events;
        connect(&bridge, &TEngineBridge::resultsAboutToRebuild, [&] {
            QCOMPARE(QThread::currentThread(), qApp->thread());
            events << QStringLiteral("about %1").arg(TEngineBridge::ResultsGeneration() - start);
            QCOMPARE(Paths(engine.FilteredPairs()), before);
        });
        connect(&bridge, &TEngineBridge::resultsRebuilt, [&](quint64 AGeneration) {
            QCOMPARE(QThread::currentThread(), qApp->thread());
            events << QStringLiteral("rebuilt %1 %2")
                          .arg(AGeneration - start)
                          .arg(TEngineBridge::ResultsGeneration() - start);
            QCOMPARE(Paths(engine.FilteredPairs()), after);
        });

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
            std::atomic<bool> returned{false};
            TWorker worker([&] {
                act();
                returned = true;
            });
            worker.start();
            QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 5000);
            QVERIFY(worker.wait(5000));
        } else {
            act();
        }
        // Both announcements have arrived by the time the change returns.
        QCOMPARE(events, (QStringList{QStringLiteral("about 0"), QStringLiteral("rebuilt 1 1")}));
        bridge.disconnect();
        engine.SetResults({}, {});
    }
};

QF_TEST_GUILESS_MAIN(TEngineBridgeTest)
#include "tst_EngineBridge.moc"
