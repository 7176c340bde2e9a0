// The engine's threads: stopping a paused scan, stopping a busy enumeration,
// the main thread blocked while a scan or a Trash run works, destroying the
// engine during a scan, and shutting down while a slow file operation runs.
// Each must end promptly without losing a file; a deadlock aborts the test
// instead of hanging it.
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/uAppSettings.h"
#include "support/DeadlockGuard.h"
#include "support/FakeScanner.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"
#include "support/TestSupport.h"
#include "support/TrashFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <mutex>

// Reaches the engine's result list, which only a scan fills otherwise.
class TScanEngineTest {
public:
    static TFileList &Files(TScanEngine &AEngine) { return AEngine.FFiles; }
    // Jobs whose work has not returned yet (a finish step waiting for the
    // event loop does not count).
    static int Working(const TScanEngine &AEngine)
    {
        return AEngine.FScanJobs.Working() + AEngine.FOperationJobs.Working();
    }
};

namespace {

// How long the engine may take to end once asked; far above what each case
// needs, far below a hang.
int EndsWithinMs() { return qftest::ScaledMs(2000); }

// Waits on the main thread, delivering events meanwhile, until the
// condition holds; it looks again every millisecond.
bool WaitFor(const std::function<bool()> &ACondition, int ATimeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    const int limit = qftest::ScaledMs(ATimeoutMs);
    while (!ACondition()) {
        if (timer.elapsed() > limit)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

// The main thread goes on sleeping, without an event loop, until no job of
// the engine works any more: a worker that waited for the main thread would
// never get there.
bool WorkEndsWhileBlocked(const TScanEngine &AEngine)
{
    QElapsedTimer timer;
    timer.start();
    while (TScanEngineTest::Working(AEngine) > 0 && timer.elapsed() < qftest::ScaledMs(30000))
        QThread::msleep(10);
    return TScanEngineTest::Working(AEngine) == 0;
}

// Images load slowly or wait on a gate; the enumeration may take its time
// first.
class TThreadScanner : public TFakeScanner {
public:
    std::function<void()> BeforeFiles; // runs on the scan thread
    std::atomic<int> DelayMs{0};
    std::atomic<bool> Latched{false};
    std::atomic<int> Entered{0};
    QSemaphore Gate;

    TThreadScanner()
    {
        Loader = [this](const IFilePtr &, QImage &ASurface) {
            ++Entered;
            if (Latched)
                Gate.acquire();
            if (DelayMs)
                QThread::msleep(DelayMs);
            // The same picture for every file, with something to match on.
            ASurface = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    ASurface.setPixel(x, y, qRgb(x * 8, y * 8, (x * y) % 256));
            return true;
        };
    }
    QStringList GetFiles(const QString &AFolder, const TGetFilesCallback &ACallback) override
    {
        if (BeforeFiles)
            BeforeFiles();
        return TFakeScanner::GetFiles(AFolder, ACallback);
    }
};

// The scanners load through the application's engine: the one scanner is
// registered there as well as in each engine of a test.
std::shared_ptr<TThreadScanner> gScanner;

// An engine of its own with a scan of ACount files over the scanner above.
struct TScanSetup {
    std::unique_ptr<TScanEngine> Engine = std::make_unique<TScanEngine>();
    std::shared_ptr<TThreadScanner> Scanner = gScanner;

    explicit TScanSetup(int ACount)
    {
        Engine->AddScanner(smStandard, [] { return gScanner; });
        Scanner->BeforeFiles = nullptr;
        Scanner->DelayMs = 0;
        Scanner->Latched = false;
        Scanner->Entered = 0;
        Scanner->Gate.acquire(Scanner->Gate.available());
        Scanner->FilesOf.clear();
        Scanner->SetScannerDefaults();
        Scanner->GetScannerSettings().IncludeList.Add(QStringLiteral("/photos"));
        for (int i = 0; i < ACount; ++i)
            Scanner->FilesOf[QStringLiteral("/photos")] << QStringLiteral("/photos/%1.jpg").arg(i);
    }
    ~TScanSetup()
    {
        Scanner->Latched = false;
        Scanner->Gate.release(1000);
    }
};

// A file on disk whose move takes its time, as on a slow or remote disk.
class TSlowFile : public TLocalFile {
public:
    using TLocalFile::TLocalFile;
    std::atomic<int> *Started = nullptr;
    bool MoveToFolder(const QString &AFolder, bool AKeepFolderStructure) override
    {
        ++*Started;
        QThread::msleep(150);
        return TLocalFile::MoveToFolder(AFolder, AKeepFolderStructure);
    }
};

// A file on disk whose move to the Trash takes a few milliseconds and is
// counted, so a run of many is slow enough to report its progress.
class TCountedTrashFile : public TLocalFile {
public:
    using TLocalFile::TLocalFile;
    std::atomic<int> *Trashed = nullptr;
    bool DeleteOrTrash(bool APermanently, TTrashFallback AFallback) override
    {
        QThread::msleep(3);
        const bool done = TLocalFile::DeleteOrTrash(APermanently, AFallback);
        ++*Trashed;
        return done;
    }
};

// What the engine announced, in the order announced, from whichever thread.
struct TAnnounced {
    std::mutex Lock;
    QStringList Seen;
    std::vector<TOperationProgress> Done;
    std::vector<QMetaObject::Connection> Connections;
    explicit TAnnounced(TScanEngine &AEngine)
    {
        const TScanEngineEvents *e = &AEngine.Events();
        Connections = {
            QObject::connect(e, &TScanEngineEvents::scanStatusChanged,
                             [this](TScannerStatus AStatus) { Add(QStringLiteral("status %1").arg(AStatus)); }),
            QObject::connect(e, &TScanEngineEvents::resultsChanged, [this] { Add(QStringLiteral("results")); }),
            QObject::connect(e, &TScanEngineEvents::operationProgress, [this](const TOperationProgress &AProgress) {
                if (AProgress.Status != osDone)
                    return;
                std::lock_guard lock(Lock);
                Done.push_back(AProgress);
                Seen << QStringLiteral("done");
            }),
        };
    }
    ~TAnnounced()
    {
        for (const auto &c : Connections)
            QObject::disconnect(c);
    }
    void Add(const QString &AText)
    {
        std::lock_guard lock(Lock);
        Seen << AText;
    }
};

} // namespace

class TestEngineThreads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        gScanner = std::make_shared<TThreadScanner>();
        ScanEngine().AddScanner(smStandard, [] { return gScanner; });
    }

    // The workers wait in the pause without loading anything more; a stop
    // ends the pause and the scan.
    void stopDuringPause()
    {
        qftest::TDeadlockGuard guard("stop during pause");
        TScanSetup s(64);
        s.Scanner->Latched = true;
        QVERIFY(s.Engine->Start().Started());
        QVERIFY(WaitFor([&] { return s.Scanner->Entered.load() >= 1; }));
        s.Engine->Pause();
        QCOMPARE(s.Engine->Status(), ssPaused);
        s.Scanner->Latched = false;
        s.Scanner->Gate.release(1000);
        // The loads under way finish; then every worker rests in the pause.
        QVERIFY(WaitFor([&] { return s.Engine->CurrentProgress().Current == s.Scanner->Entered.load(); }));
        QVERIFY(!WaitFor([&] { return s.Scanner->Entered.load() == 64; }, 200));

        QElapsedTimer timer;
        timer.start();
        s.Engine->Stop();
        QVERIFY(s.Engine->WaitForScan(EndsWithinMs()));
        QVERIFY(timer.elapsed() < EndsWithinMs());
        QCOMPARE(s.Engine->Status(), ssFinished);
        QVERIFY(s.Scanner->Entered.load() < 64);
    }

    // A scan thread busy in a long enumeration (a slow disk, a big catalog)
    // when the user stops: it sees the stop, and the scan ends promptly.
    void stopWhileTheScanThreadIsBusy()
    {
        qftest::TDeadlockGuard guard("stop while the scan thread enumerates");
        TScanSetup s(8);
        QSemaphore enumerating;
        s.Scanner->BeforeFiles = [&] {
            enumerating.release();
            QElapsedTimer waited;
            waited.start();
            while (s.Engine->Status() != ssCanceled && waited.elapsed() < qftest::ScaledMs(10000))
                QThread::msleep(1);
        };
        QVERIFY(s.Engine->Start().Started());
        QVERIFY(enumerating.tryAcquire(1, qftest::ScaledMs(10000)));
        QElapsedTimer timer;
        timer.start();
        s.Engine->Stop();
        QVERIFY(s.Engine->WaitForScan(EndsWithinMs()));
        QVERIFY(timer.elapsed() < EndsWithinMs());
        QCOMPARE(s.Engine->Status(), ssFinished);
    }

    // The main thread blocked for two seconds, without an event loop, while
    // a scan or a Trash run works: the worker goes on (it never waits for
    // the main thread) and its thread ends while the main thread is still
    // blocked - also when the results must be rebuilt after it (a scan, a
    // run with "remove resolved" on), which the main thread does later, in
    // the job's finish step. Once the main thread is back nothing is
    // missing and every announcement arrives in order.
    void mainThreadBlockedWhileWorking_data()
    {
        QTest::addColumn<bool>("scan");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("removeResolved");
        QTest::newRow("scan") << true << 200 << false;
        QTest::newRow("trash run") << false << 1000 << false;
        QTest::newRow("trash run, remove resolved on") << false << 200 << true;
    }
    void mainThreadBlockedWhileWorking()
    {
        QFETCH(bool, scan);
        QFETCH(int, files);
        QFETCH(bool, removeResolved);
        qftest::TDeadlockGuard guard("main thread blocked while a worker works", 120000);
        if (scan)
            ScanWhileBlocked();
        else
            TrashRunWhileBlocked(files, removeResolved);
    }

    // Destroying the engine stops its scan and waits for every thread: none
    // is left holding the scan's objects.
    void engineDestroyedDuringAScan()
    {
        qftest::TDeadlockGuard guard("engine destroyed during a scan");
        const long held = gScanner.use_count();
        TScanSetup s(400);
        s.Scanner->DelayMs = 20;
        QVERIFY(s.Engine->Start().Started());
        QVERIFY(WaitFor([&] { return s.Scanner->Entered.load() >= 2; }));
        QElapsedTimer timer;
        timer.start();
        s.Engine.reset();
        QVERIFY(timer.elapsed() < EndsWithinMs());
        const int entered = s.Scanner->Entered.load();
        QVERIFY(entered < 400);
        // No run or worker kept the scanner: only its old owners hold it.
        QCOMPARE(gScanner.use_count(), held + 1); // + the setup's own
        QThread::msleep(50);
        QCOMPARE(s.Scanner->Entered.load(), entered);
    }

private:
    void ScanWhileBlocked()
    {
        TScanSetup s(200);
        s.Scanner->DelayMs = 5;
        TAnnounced announced(*s.Engine);
        QVERIFY(s.Engine->Start().Started());
        const int before = s.Scanner->Entered.load();
        QThread::msleep(2000);
        QVERIFY2(s.Scanner->Entered.load() > before,
                 qPrintable(QStringLiteral("loads before %1, after %2").arg(before).arg(s.Scanner->Entered.load())));
        QVERIFY(WorkEndsWhileBlocked(*s.Engine));
        QVERIFY(s.Engine->WaitForScan(qftest::ScaledMs(20000)));
        QCoreApplication::processEvents();
        const TProgressInfo progress = s.Engine->CurrentProgress();
        QCOMPARE(s.Engine->ValidFileCount(), 200);
        QCOMPARE(s.Scanner->Entered.load(), 200);
        QCOMPARE(progress.Total, 200);
        // The same grey picture everywhere: one group of all 200.
        QCOMPARE(s.Engine->Files().size(), size_t(200));
        QCOMPARE(s.Engine->Pairs().size(), size_t(199));
        std::lock_guard lock(announced.Lock);
        // The start switches the engine's filter off and announces the
        // results that leaves.
        QCOMPARE(announced.Seen, (QStringList{QStringLiteral("status %1").arg(ssScanning), QStringLiteral("results"),
                                              QStringLiteral("status %1").arg(ssProcessing),
                                              QStringLiteral("status %1").arg(ssMatching),
                                              QStringLiteral("status %1").arg(ssGrouping), QStringLiteral("results"),
                                              QStringLiteral("status %1").arg(ssFinished)}));
    }

    void TrashRunWhileBlocked(int AFiles, bool ARemoveResolved)
    {
        const bool removeResolved = AppSettings().RemoveResolved();
        AppSettings().SetRemoveResolved(ARemoveResolved);
        const auto restore = qScopeGuard([&] { AppSettings().SetRemoveResolved(removeResolved); });
        qftest::EmptyTrash();
        QTemporaryDir dir;
        auto engine = std::make_unique<TScanEngine>();
        engine->AddScanner(smStandard, [] { return std::make_shared<TScannerStandard>(); });
        engine->CurrentScanner().SetScannerDefaults();
        std::atomic<int> trashed{0};
        TFileList &list = TScanEngineTest::Files(*engine);
        auto original = std::make_shared<TLocalFile>(dir.filePath(QStringLiteral("original.jpg")));
        qftest::WriteFile(original->GetFileName(), "original");
        list.push_back(original);
        for (int i = 0; i < AFiles; ++i) {
            const QString path = dir.filePath(QStringLiteral("copy%1.jpg").arg(i));
            qftest::WriteFile(path, path.toUtf8());
            auto file = std::make_shared<TCountedTrashFile>(path);
            file->Trashed = &trashed;
            file->SetOriginal(original);
            original->GetSimilarImages().AddOrSetValue(file, 95);
            file->SetIsChecked(true);
            list.push_back(file);
        }
        TAnnounced announced(*engine);
        const quint64 generation = engine->ResultsGeneration();
        QVERIFY(engine->DeleteSelected(false).Started());
        QElapsedTimer started;
        started.start();
        while (trashed.load() == 0 && started.elapsed() < qftest::ScaledMs(20000))
            QThread::msleep(1);
        const int before = trashed.load();
        QVERIFY(before > 0);
        QThread::msleep(2000);
        QVERIFY2(trashed.load() > before,
                 qPrintable(QStringLiteral("moved before %1, after %2").arg(before).arg(trashed.load())));
        QVERIFY(WorkEndsWhileBlocked(*engine));
        QVERIFY(engine->WaitForOperation(qftest::ScaledMs(60000)));
        QCoreApplication::processEvents();
        QCOMPARE(trashed.load(), AFiles);
        for (int i = 0; i < AFiles; ++i)
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("copy%1.jpg").arg(i))));
        QCOMPARE(qftest::TrashFiles().size(), AFiles);
        // Rebuilt by the run's finish step only when resolved files go.
        QCOMPARE(engine->ResultsGeneration() > generation, ARemoveResolved);
        {
            std::lock_guard lock(announced.Lock);
            QCOMPARE(announced.Done.size(), size_t(1));
            QCOMPARE(announced.Done[0].TotalCount, AFiles);
            QCOMPARE(announced.Done[0].ErrorCount, 0);
        }
        QCOMPARE(engine->LastActionDescription(), QStringLiteral("Move %1 items to Trash").arg(AFiles));
        QVERIFY(engine->UndoLastAction().Started());
        QVERIFY(engine->WaitForOperation(qftest::ScaledMs(60000)));
        for (int i = 0; i < AFiles; ++i)
            QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("copy%1.jpg").arg(i))));
        QVERIFY(qftest::TrashFiles().isEmpty());
        for (const IFilePtr &f : list)
            BreakFileLinks(f);
    }

private Q_SLOTS:
    // A move under way when the program ends is not cut in half: the engine
    // waits until it has moved every checked file, and the run's end is
    // still delivered.
    void slowFileOperationFinishesBeforeTheEnd_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("shutdown") << false;
        QTest::newRow("engine destroyed") << true;
    }
    void slowFileOperationFinishesBeforeTheEnd()
    {
        QFETCH(bool, destroy);
        qftest::TDeadlockGuard guard("slow file operation at the end");
        QTemporaryDir dir;
        const QString src = dir.path() + QStringLiteral("/src"), dest = dir.path() + QStringLiteral("/dest");
        auto engine = std::make_unique<TScanEngine>();
        engine->AddScanner(smStandard, [] { return std::make_shared<TScannerStandard>(); });
        std::atomic<int> started{0};
        std::vector<std::shared_ptr<TSlowFile>> files;
        for (int i = 0; i < 5; ++i) {
            const QString path = src + QStringLiteral("/f%1.jpg").arg(i);
            qftest::WriteFile(path, path.toUtf8());
            auto file = std::make_shared<TSlowFile>(path);
            file->Started = &started;
            files.push_back(file);
            TScanEngineTest::Files(*engine).push_back(file);
        }
        for (size_t i = 1; i < files.size(); ++i) {
            files[i]->SetOriginal(files[0]);
            files[0]->GetSimilarImages().AddOrSetValue(files[i], 95);
            files[i]->SetIsChecked(true);
        }
        qftest::TSignalRecorder<TOperationProgress> progress(&engine->Events(), &TScanEngineEvents::operationProgress);
        QVERIFY(engine->MoveSelected(dest).Started());
        QVERIFY(WaitFor([&] { return started.load() >= 1; }));

        QElapsedTimer timer;
        timer.start();
        if (destroy)
            engine.reset();
        else
            QVERIFY(engine->Shutdown(EndsWithinMs()));
        QVERIFY(timer.elapsed() < EndsWithinMs());
        for (size_t i = 1; i < files.size(); ++i) {
            const QString name = QStringLiteral("/f%1.jpg").arg(i);
            QVERIFY2(!QFileInfo::exists(src + name), qPrintable(name));
            QCOMPARE(qftest::ReadFile(dest + name), (src + name).toUtf8());
        }
        QVERIFY(QFileInfo::exists(src + QStringLiteral("/f0.jpg")));
        QVERIFY(!progress.Seen.empty());
        QCOMPARE(progress.Seen.back().Value.Status, osDone);
        QCOMPARE(progress.Seen.back().Value.TotalCount, 4);
        QCOMPARE(progress.Seen.back().Value.ErrorCount, 0);
        if (!destroy)
            QCOMPARE(engine->LastActionDescription(), QStringLiteral("Move 4 items to a specified folder"));
        for (const auto &f : files)
            BreakFileLinks(f);
    }
};

QF_TEST_GUILESS_MAIN(TestEngineThreads)
#include "tst_EngineThreads.moc"
