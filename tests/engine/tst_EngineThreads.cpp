// The engine's threads: stopping a paused scan, stopping while a worker asks
// the user something, destroying the engine during a scan, and shutting down
// while a slow file operation runs. Each must end promptly without losing a
// file; a deadlock aborts the test instead of hanging it.
#include "engine/scanners/uLibraryDialogs.h"
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.MainThread.h"
#include "support/DeadlockGuard.h"
#include "support/FakeScanner.h"
#include "support/LogCapture.h"
#include "support/MessageRecorder.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

// Reaches the engine's result list, which only a scan fills otherwise.
class TScanEngineTest {
public:
    static TFileList &Files(TScanEngine &AEngine) { return AEngine.FFiles; }
};

namespace {

// How long the engine may take to end once asked; far above what each case
// needs, far below a hang.
int EndsWithinMs() { return qftest::ScaledMs(2000); }

// Waits on the main thread (running the workers' calls meanwhile) until the
// condition holds. Not everything it reads wakes the wait, so it looks again
// every few milliseconds.
bool WaitFor(const std::function<bool()> &ACondition, int ATimeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    const int limit = qftest::ScaledMs(ATimeoutMs);
    while (!WaitOnMainThread(ACondition, 5))
        if (timer.elapsed() > limit)
            return false;
    return true;
}

// Images load slowly or wait on a gate; the enumeration may ask the user
// something first.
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
            WakeMainThreadWaiters();
            if (Latched)
                Gate.acquire();
            if (DelayMs)
                QThread::msleep(DelayMs);
            ASurface = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
            ASurface.fill(Qt::gray);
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
        WakeMainThreadWaiters();
        QThread::msleep(150);
        return TLocalFile::MoveToFolder(AFolder, AKeepFolderStructure);
    }
};

enum TQuestion { kAskWarning, kAskCatalog, kAskFolders };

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

    void cleanup()
    {
        SetLibraryWarningHook(nullptr);
        SetLibraryDialogHook(nullptr);
        SetFolderDialogHook(nullptr);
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

    // A worker that asks the user waits for the answer on the main thread; a
    // main thread that stops the scan and waits for it answers meanwhile.
    void stopWhileAWorkerAsks_data()
    {
        QTest::addColumn<int>("question");
        QTest::newRow("library warning") << int(kAskWarning);
        QTest::newRow("catalog choice") << int(kAskCatalog);
        QTest::newRow("folder choice") << int(kAskFolders);
    }
    void stopWhileAWorkerAsks()
    {
        QFETCH(int, question);
        qftest::TDeadlockGuard guard("stop while a worker asks");
        QList<QThread *> askedOn;
        SetLibraryWarningHook([&](const QString &) { askedOn << QThread::currentThread(); });
        SetLibraryDialogHook([&](const TLibraryDialogRequest &) {
            askedOn << QThread::currentThread();
            return QString();
        });
        SetFolderDialogHook([&](const QString &, bool) {
            askedOn << QThread::currentThread();
            return QStringList();
        });
        TScanSetup s(8);
        QSemaphore asking;
        s.Scanner->BeforeFiles = [&] {
            asking.release();
            switch (question) {
            case kAskWarning:
                ShowLibraryWarning(QStringLiteral("Unable to access the library."));
                break;
            case kAskCatalog:
                ShowLibraryDialog(TLibraryDialogRequest{});
                break;
            case kAskFolders:
                TScannerStandard().SelectFolders();
                break;
            }
        };
        QVERIFY(s.Engine->Start().Started());
        // The main thread runs no event loop here: the question is pending.
        QVERIFY(asking.tryAcquire(1, qftest::ScaledMs(10000)));
        QElapsedTimer timer;
        timer.start();
        s.Engine->Stop();
        QVERIFY(s.Engine->WaitForScan(EndsWithinMs()));
        QVERIFY(timer.elapsed() < EndsWithinMs());
        QCOMPARE(askedOn, QList<QThread *>{qApp->thread()});
        QCOMPARE(s.Engine->Status(), ssFinished);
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
        qftest::TMessageRecorder<TOperationProgressMessage> progress;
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
