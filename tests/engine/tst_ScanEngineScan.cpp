// The scan pipeline with a fake scanner: validation, collection from folders
// and from a path list, processing, pause, stop, stall and completion.
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.AppLog.h"
#include "support/FakeScanner.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"
#include "support/ScanFolderFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThreadPool>
#include <QElapsedTimer>
#include <QThread>

#include <mutex>

#include <unistd.h>

// Reaches the engine's stall time (friend of the engine). Set under the
// scan thread's lock and with a wake-up, so a scan already waiting on its
// processor measures against the new time at once.
class TScanEngineTest {
public:
    static void SetStallTimeout(TScanEngine &e, int ms)
    {
        {
            // The inner block ends the lock before the wake-up below, so a woken thread does not
            // run straight into a mutex still held here.
            std::lock_guard lock(e.FStateLock);
            e.FStallTimeoutMs = ms;
        }
        e.FStateChanged.notify_all();
    }
};

namespace {

// A fake scanner that checks paths on disk, draws test images by file name
// and records what reached matching.
class TTestScanner : public TFakeScanner {
public:
    // Holds copies of the values, so the record stays usable after the engine has let go of the
    // image data it was taken from.
    struct TSeen {
        QString Name;
        bool Master;
        bool Signature;
    };
    // Filled while the scan runs and not guarded by a lock, so tests read it after the scan has
    // ended.
    std::vector<TSeen> Matched;
    // Means that FindMatches has been reached since the last Reset. It is not cleared when
    // matching returns.
    bool Matching = false;
    // When set, every load waits on Gate and signals Entered first.
    bool Latched = false;
    // A load releases Entered once when it begins and then takes one permit from Gate. A test
    // therefore waits on Entered to know that a load is hanging, and releases Gate once for each
    // load it wants to finish.
    QSemaphore Entered, Gate;

    TTestScanner()
    {
        // Stands in for reading an image: the picture depends on the file name alone and the file
        // is never opened, so tests can list files that do not exist.
        Loader = [this](const IFilePtr &file, QImage &surface) {
            // Read once at the start of a load. Clearing the flag later does not free a load that
            // already waits on Gate; that one still needs a permit.
            if (Latched) {
                Entered.release();
                Gate.acquire();
            }
            // This is the whole path, so a folder with "broken" or "tiny" in its name would affect
            // the files inside it as well.
            const QString name = file->GetFileName();
            if (name.contains(QLatin1String("broken")))
                return false;
            // At 5 pixels a side the image loads but gets no signature; at 32 it gets one.
            // processingSorts relies on both.
            const int n = name.contains(QLatin1String("tiny")) ? 5 : 32;
            surface = QImage(n, n, QImage::Format_ARGB32_Premultiplied);
            // The name's hash shifts the red channel, so that different files tend to get
            // different pictures. Red is masked to a byte; with n at 32 the other two stay in
            // range unmasked, green at 31 * 8 = 248 and blue at 31 * 4 = 124 at most.
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    surface.setPixel(x, y, qRgb((x * 8 + int(qHash(name))) & 255, y * 8, (x ^ y) * 4));
            return true;
        };
    }
    // Looks at the real disk, while the folder listings come from FilesOf and FoldersOf, where
    // several tests name files that were never created. A test that relies on this check has to
    // make its files first.
    bool FileExists(const QString &APath) override { return QFileInfo(APath).isFile(); }
    // Records what arrived and reports no matches, which is why the logs of these tests show 0
    // duplicates. It runs for an empty list too, so an empty Matched is told apart from matching
    // never reached by the Matching flag.
    void FindMatches(TImageDataList &AList, QMutex &, TScanStatistics &) override
    {
        Matching = true;
        Matched.clear();
        for (const auto &d : AList)
            Matched.push_back({d->File()->GetFileName(), d->File()->GetMaster(), d->HasSignature()});
    }
    // Sorted, because the order in which pool threads finish images is not fixed. The sort
    // compares character codes, so "B.JPG" comes before "a.jpg", and expected lists have to be
    // written in that order.
    QStringList MatchedNames() const
    {
        QStringList names;
        for (const auto &s : Matched)
            names << s.Name;
        names.sort();
        return names;
    }
    // The scanner objects live as long as the test class, so whatever one test sets would
    // otherwise reach the next.
    void Reset()
    {
        SetScannerDefaults();
        GetScannerSettings().IncludeList.Clear();
        GetScannerSettings().TargetList.Clear();
        FilesOf.clear();
        FoldersOf.clear();
        Matched.clear();
        Matching = false;
        Latched = false;
        // Takes back all permits that are left. cleanup gives each gate 100 of them, and with
        // those in place the next latched load would pass without stopping. This needs a scanner
        // no load is using.
        Entered.acquire(Entered.available());
        Gate.acquire(Gate.available());
    }
};

// Waits for loads to begin while the main thread keeps delivering the scan's
// messages (the scan thread waits for each to be delivered).
bool LoadsEntered(QSemaphore &entered, int n, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Takes all n permits or none. A successful call uses them up, so the next call answers for
    // loads that began later.
    while (!entered.tryAcquire(n)) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents returns at once when nothing is pending; the pause keeps this loop from
        // taking a whole core away from the threads it waits for.
        QThread::msleep(1);
    }
    return true;
}

// The log lines written since it was created.
struct TLogMark {
    // The log is shared by all tests in this program. Remembering its length at creation leaves
    // out lines written by earlier scans.
    qsizetype Start = qftest::LogText().size();
    QString Text() const { return qftest::LogText().mid(Start); }
    // Counts the text wherever it occurs, also inside a longer line. Callers add the line end
    // where a number or path could go on: "analyze: 2" would also be found in "analyze: 20".
    int Count(const QString &line) const { return int(Text().count(line)); }
};

} // namespace

// Runs whole scans on the fixture's one engine, with a lasting fake scanner for each of three
// modes. A test picks its scanner with Use, fills the folder lists and the fake listings, and then
// either calls RunScan or starts the scan itself and steers it through the gate. Since engine,
// scanners and thread pool are shared, cleanup has to bring them back to a known state after each
// test.
class TestScanEngineScan : public QObject, private qftest::TScanFolderFixture {
    Q_OBJECT

public:
    TestScanEngineScan() : TScanFolderFixture(20000) {}

private:
    // Owned jointly with the factories handed to the engine, so changes made through these
    // pointers act on the scanners that are really used.
    std::shared_ptr<TTestScanner> FStandard = std::make_shared<TTestScanner>();
    std::shared_ptr<TTestScanner> FComparison = std::make_shared<TTestScanner>();
    std::shared_ptr<TTestScanner> FFragment = std::make_shared<TTestScanner>();
    // The thread count the pool had before the tests. Some of them lower it to 1 or 2, and cleanup
    // puts it back.
    int FPoolThreads = 0;

    // Switches the mode and returns that mode's scanner, emptied. Call it before filling in
    // settings or listings, as Reset would wipe them. Any mode other than folder comparison and
    // fragment search gets the standard scanner.
    TTestScanner &Use(TScanMode mode)
    {
        Engine().SetScanMode(mode);
        TTestScanner &s = mode == smFolderComparison ? *FComparison : mode == smFragmentSearch ? *FFragment : *FStandard;
        s.Reset();
        return s;
    }
    // One byte of content is enough because the loader never opens the file. Real files are needed
    // where the engine asks the disk, as for existence or for two names of one file.
    QString MakeFile(const QString &rel)
    {
        qftest::WriteFile(Path(rel), "x");
        return Path(rel);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        // Registered once for the whole run: a second registration of the same mode throws, so
        // this could not be done per test.
        Engine().AddScanner(smStandard, [s = FStandard] { return s; });
        Engine().AddScanner(smFolderComparison, [s = FComparison] { return s; });
        Engine().AddScanner(smFragmentSearch, [s = FFragment] { return s; });
        FPoolThreads = ScanThreadPool().maxThreadCount();
    }
    void cleanup()
    {
        // A failed check must not leave a scan hanging for the next test.
        for (auto *s : {FStandard.get(), FComparison.get(), FFragment.get()}) {
            // Both steps are needed. The flag lets loads that have not begun pass the gate, and
            // the permits free those already waiting there.
            s->Latched = false;
            s->Gate.release(100);
        }
        // A timeout of 0 only asks whether a scan is still running. After a test that passed,
        // there is normally nothing to stop.
        if (!Engine().WaitForScan(0)) {
            Engine().Stop();
            Engine().WaitForScan(20000);
        }
        // Restored after the scan has been waited for, so a scan that is winding down does not
        // meet changed settings.
        ScanThreadPool().setMaxThreadCount(FPoolThreads);
        // A short stall time left over from a test would make the next one give up loads that are
        // merely slow.
        TScanEngineTest::SetStallTimeout(Engine(), 30001);
        Engine().SetScanMode(smStandard);
    }

    // An empty message means the settings were not refused. The asked and started columns can both
    // be true: the first Start is refused with the question and the second, with the consent, goes
    // ahead.
    void validation_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("minSize");
        QTest::addColumn<qint64>("maxSize");
        QTest::addColumn<bool>("include");
        QTest::addColumn<int>("threshold");
        // What the caller does with a question: -1 never answers, 0 Cancel,
        // 1 Continue (starts again with the consent).
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked"); // refused with the question
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("givenFiles"); // an imported list of files
        const QString sizes = QStringLiteral("Maximum file size must be greater than or equal to the minimum file "
                                             "size. Please correct values in search filter.");
        const QString folders =
            QStringLiteral("Please add the folders you want to scan to the Include to Scan area and try again.");
        const QString source = QStringLiteral("Please choose the source image you want to search and try again.");
        QTest::newRow("max below min") << int(smStandard) << qint64(100) << qint64(50) << true << 75 << -1 << sizes
                                       << false << false << false;
        // A limit of -1 is unset, so a maximum of 50 has no minimum to contradict.
        QTest::newRow("min unset") << int(smStandard) << qint64(-1) << qint64(50) << true << 75 << -1 << QString()
                                   << false << true << false;
        QTest::newRow("equal limits") << int(smStandard) << qint64(50) << qint64(50) << true << 75 << -1 << QString()
                                      << false << true << false;
        QTest::newRow("no include folder") << int(smStandard) << qint64(-1) << qint64(-1) << false << 75 << -1
                                           << folders << false << false << false;
        // Two things are wrong in this row, 9 above 1 and no folder. The size message is the one
        // expected, which fixes the order of the checks.
        QTest::newRow("size before folders") << int(smStandard) << qint64(9) << qint64(1) << false << 75 << -1
                                             << sizes << false << false << false;
        // The include folder is there, so the absent source image is the one reason left to
        // refuse.
        QTest::newRow("fragment without source") << int(smFragmentSearch) << qint64(-1) << qint64(-1) << true << 75
                                                 << -1 << source << false << false << false;
        QTest::newRow("49 cancel") << int(smStandard) << qint64(-1) << qint64(-1) << true << 49 << 0 << QString()
                                   << true << false << false;
        QTest::newRow("49 continue") << int(smStandard) << qint64(-1) << qint64(-1) << true << 49 << 1 << QString()
                                     << true << true << false;
        QTest::newRow("49 never answered does not start") << int(smStandard) << qint64(-1) << qint64(-1) << true
                                                          << 49 << -1 << QString() << true << false << false;
        // The question is for values below 50. 50 itself starts without it, where 49 in the rows
        // above does not.
        QTest::newRow("50 not asked") << int(smStandard) << qint64(-1) << qint64(-1) << true << 50 << 0 << QString()
                                      << false << true << false;
        // An imported list needs no folders to walk, except in a folder
        // comparison, whose include folders say which side a file is on.
        QTest::newRow("given files, no include folder") << int(smStandard) << qint64(-1) << qint64(-1) << false << 75
                                                        << -1 << QString() << false << true << true;
        QTest::newRow("comparison of given files, no include folder")
            << int(smFolderComparison) << qint64(-1) << qint64(-1) << false << 75 << -1 << folders << false << false
            << true;
    }

    void validation()
    {
        QFETCH(int, mode);
        QFETCH(qint64, minSize);
        QFETCH(qint64, maxSize);
        QFETCH(bool, include);
        QFETCH(int, threshold);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        QFETCH(bool, started);
        QFETCH(bool, givenFiles);
        TTestScanner &scanner = Use(TScanMode(mode));
        TScanSettings &s = scanner.GetScannerSettings();
        s.MinFileSize = minSize;
        s.MaxFileSize = maxSize;
        s.SimilarityThreshold = threshold;
        // The folder added below is never created. Being in the list satisfies the check, and a
        // scan that does start finds no files and ends quickly.
        s.IncludeList.Clear();
        if (include)
            s.IncludeList.Add(Path(QStringLiteral("none")));
        QStringList questions, messages;
        // Connected before Start, so that the first status of an accepted scan is not missed.
        qftest::TSignalRecorder<TScannerStatus> statuses(&Engine().Events(), &TScanEngineEvents::scanStatusChanged);
        const QStringList given = givenFiles ? QStringList{Path(QStringLiteral("none/a.jpg"))} : QStringList();
        TStartResult result = Engine().Start(given);
        if (result.Refusal == TStartRefusal::srNeedsConfirmation) {
            questions << result.Reason;
            // Cancel and no answer look the same from here: no second call is made, and the
            // refused first call must not have started anything by itself.
            if (answer == 1)
                result = Engine().Start(given, TStartOptions{true});
        }
        if (result.Refusal == TStartRefusal::srInvalidSettings)
            messages << result.Reason;
        QCOMPARE(result.Started(), started);
        // Also returns true when nothing was started, so refused rows pass through here as well.
        // For started ones it ends the scan before the next row changes the settings.
        QVERIFY(Engine().WaitForScan(20000));
        QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(messages[0], message);
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(questions[0], QStringLiteral("Setting the similarity threshold below 50% broadens the search to "
                                                  "the point where you could be getting too many false matches."));
        // A refused start must leave no trace: not even one status change may be announced.
        QCOMPARE(!statuses.Seen.empty(), started);
        if (started)
            QCOMPARE(statuses.Seen.front().Value, ssScanning);
    }

    void everyStartSwitchesTheFilterOff()
    {
        TTestScanner &scanner = Use(smStandard);
        scanner.GetScannerSettings().IncludeList.Add(Path(QStringLiteral("none")));
        qftest::TSignalCounter rebuilt(&Engine().Events(), &TScanEngineEvents::resultsChanged);
        Engine().SetFilterActive(true);
        Engine().Start();
        // Checked before waiting, so the filter has to be off by the time Start returns, not just
        // when the scan ends.
        QVERIFY(!Engine().SearchFilter().FActive);
        QVERIFY(Engine().WaitForScan(20000));
        // Once when switched on, once when the start switched it off, once
        // for the finished scan's lists.
        QCOMPARE(rebuilt.Count(), 3);
    }

    void zeroFiles()
    {
        TTestScanner &scanner = Use(smStandard);
        scanner.GetScannerSettings().IncludeList.Add(Path(QStringLiteral("empty")));
        TLogMark log;
        RunScan();
        // Matching is reached even with nothing to match, and the scan finishes in the normal way
        // instead of stopping early.
        QVERIFY(scanner.Matching);
        QVERIFY(scanner.Matched.empty());
        QCOMPARE(log.Count(QStringLiteral("Total files to analyze: 0\n")), 1);
        QCOMPARE(log.Count(QStringLiteral("0 duplicates found (0 exact + 0 similar), free up space = 0\n")), 1);
        QVERIFY(Engine().Files().empty());
        QCOMPARE(Engine().CurrentProgress().Total, 0);
        QCOMPARE(Engine().CurrentProgress().StatusText, QStringLiteral("Scan finished"));
    }

    void processingSorts()
    {
        // One good image, one the loader cannot read, one too small for a
        // signature: the broken one is invalid and gone, the tiny one stays.
        TTestScanner &scanner = Use(smStandard);
        const QString folder = Path(QStringLiteral("p"));
        scanner.GetScannerSettings().IncludeList.Add(folder);
        const QString good = folder + QStringLiteral("/good.jpg"), broken = folder + QStringLiteral("/broken.jpg"),
                      tiny = folder + QStringLiteral("/tiny.png");
        scanner.FilesOf[folder] = {good, broken, tiny};
        TLogMark log;
        RunScan();
        QCOMPARE(scanner.MatchedNames(), QStringList({good, tiny}));
        // Expects a signature for good.jpg and none for tiny.png, though both were passed on to
        // matching.
        for (const auto &seen : scanner.Matched)
            QCOMPARE(seen.Signature, seen.Name == good);
        // The counts differ by stage: 3 files are queued and processed, broken.jpg drops out, and
        // 2 are analyzed and valid. The progress total below keeps the 3 that were queued.
        QCOMPARE(log.Count(QStringLiteral("Processing a total of 3 files")), 1);
        QCOMPARE(log.Count(QStringLiteral("[Warning]: File ") + broken +
                           QStringLiteral(" has an invalid or unrecognized image data format")),
                 1);
        QCOMPARE(log.Count(QStringLiteral("Processing ") + broken + QLatin1Char('\n')), 1);
        QCOMPARE(log.Count(QStringLiteral("Total files to analyze: 2\n")), 1);
        QCOMPARE(log.Count(QStringLiteral("Total valid files: 2\n")), 1);
        QCOMPARE(Engine().ValidFileCount(), 2);
        QCOMPARE(Engine().CurrentProgress().Total, 3);
    }

    void oneImageStatusText()
    {
        // Held in a pause right after the image is done, the scan shows the
        // processing line of that image.
        TTestScanner &scanner = Use(smStandard);
        const QString folder = Path(QStringLiteral("one"));
        scanner.GetScannerSettings().IncludeList.Add(folder);
        scanner.FilesOf[folder] = {folder + QStringLiteral("/a.jpg")};
        scanner.Latched = true;
        TLogMark log;
        Engine().Start();
        QVERIFY(LoadsEntered(scanner.Entered, 1, 10000));
        // Paused while the load still hangs. If the gate were opened first, the scan could move on
        // and replace the status text before it is compared.
        Engine().Pause();
        scanner.Gate.release();
        QTRY_COMPARE(Engine().CurrentProgress().Current, 1);
        QCOMPARE(Engine().CurrentProgress().StatusText, QStringLiteral("Processing (1 of 1): ") + folder +
                                                            QStringLiteral("/a.jpg"));
        Engine().Resume();
        QVERIFY(Engine().WaitForScan(20000));
        QCOMPARE(log.Count(QStringLiteral("Total files to analyze: 1\n")), 1);
        QCOMPARE(scanner.Matched.size(), size_t(1));
    }

    void pauseHoldsWorkAndIsNoStall()
    {
        // With a single pool thread one load is in progress at the pause and the other two files
        // wait. More threads could have several loads inside the gate, and the counts below would
        // not hold.
        ScanThreadPool().setMaxThreadCount(1);
        // Short on purpose: the 1000 ms spent waiting below is two and a half times as long, so a
        // pause counted as a stall would show up in the log.
        TScanEngineTest::SetStallTimeout(Engine(), 400);
        TTestScanner &scanner = Use(smStandard);
        const QString folder = Path(QStringLiteral("pause"));
        scanner.GetScannerSettings().IncludeList.Add(folder);
        for (int i = 0; i < 3; ++i)
            scanner.FilesOf[folder] << folder + QStringLiteral("/%1.jpg").arg(i);
        scanner.Latched = true;
        TLogMark log;
        Engine().Start();
        QVERIFY(LoadsEntered(scanner.Entered, 1, 10000));
        Engine().Pause();
        QCOMPARE(Engine().Status(), ssPaused);
        scanner.Gate.release(); // the image being loaded still finishes
        QTRY_COMPARE(Engine().CurrentProgress().Current, 1);
        // Paused far longer than the stall time: nothing starts, nothing is given up.
        QVERIFY(!LoadsEntered(scanner.Entered, 1, 1000));
        // Resume has to start the clock afresh in effect: the time spent paused must not count
        // towards the 400 ms.
        Engine().Resume();
        // Resuming returns to the status held before the pause, and does so before Resume returns.
        QCOMPARE(Engine().Status(), ssProcessing);
        // One of the three files is done, so two loads remain. They come one after the other, each
        // needing its own permit.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(LoadsEntered(scanner.Entered, 1, 10000));
            scanner.Gate.release();
        }
        QVERIFY(Engine().WaitForScan(20000));
        QCOMPARE(scanner.Matched.size(), size_t(3));
        QCOMPARE(log.Count(QStringLiteral("Processing stalled")), 0);
        QCOMPARE(log.Count(QStringLiteral("Processor thread NOT finished!")), 0);
    }

    void stopDuringProcessingAddsNothing()
    {
        // Two threads allow more than one load to be in flight at the stop, while the rest of the
        // six files still wait for their turn.
        ScanThreadPool().setMaxThreadCount(2);
        TTestScanner &scanner = Use(smStandard);
        const QString folder = Path(QStringLiteral("stop"));
        scanner.GetScannerSettings().IncludeList.Add(folder);
        for (int i = 0; i < 6; ++i)
            scanner.FilesOf[folder] << folder + QStringLiteral("/%1.jpg").arg(i);
        scanner.Latched = true;
        TLogMark log;
        qftest::TSignalRecorder<TScannerStatus> statuses(&Engine().Events(), &TScanEngineEvents::scanStatusChanged);
        Engine().Start();
        QVERIFY(LoadsEntered(scanner.Entered, 1, 10000));
        // Stop comes before the gate opens. The other way round, a load could finish ahead of the
        // stop and its image would rightly reach matching.
        Engine().Stop();
        // One permit per file, enough no matter how many loads had begun.
        scanner.Gate.release(6);
        QVERIFY(Engine().WaitForScan(20000));
        // Cancelled is a passing state: once the scan thread is through, a stopped scan ends as
        // finished like any other.
        QCOMPARE(Engine().Status(), ssFinished);
        // Matching still runs (it returns at once when cancelled) and sees no
        // image: the loads in flight at the stop were discarded.
        QVERIFY(scanner.Matched.empty());
        QCOMPARE(log.Count(QStringLiteral("Scan canceled by user")), 1);
        QCOMPARE(log.Count(QStringLiteral("duplicates found (0 exact + 0 similar)")), 1);
        // Loading began after the folders had been walked, so the total is the full 6 although
        // none was analyzed.
        QCOMPARE(Engine().CurrentProgress().Total, 6);
        // A cancelled scan must not announce matching or grouping, even though FindMatches is
        // still called.
        for (const auto &m : statuses.Seen)
            QVERIFY(m.Value != ssMatching && m.Value != ssGrouping);
        QCOMPARE(statuses.Seen.back().Value, ssFinished);
        // The pause button pressed as the scan ended: it stays finished.
        Engine().Pause();
        QCOMPARE(Engine().Status(), ssFinished);
        QCOMPARE(statuses.Seen.back().Value, ssFinished);
    }

    void stopDuringPause()
    {
        ScanThreadPool().setMaxThreadCount(1);
        TTestScanner &scanner = Use(smStandard);
        const QString folder = Path(QStringLiteral("stoppause"));
        scanner.GetScannerSettings().IncludeList.Add(folder);
        scanner.FilesOf[folder] = {folder + QStringLiteral("/a.jpg"), folder + QStringLiteral("/b.jpg")};
        scanner.Latched = true;
        Engine().Start();
        QVERIFY(LoadsEntered(scanner.Entered, 1, 10000));
        Engine().Pause();
        // Stop has to end the pause as well. Otherwise the scan would go on waiting for a Resume
        // that never comes, and the wait below would run out.
        Engine().Stop();
        scanner.Gate.release(2);
        QVERIFY(Engine().WaitForScan(20000));
        QVERIFY(scanner.Matched.empty());
    }

    void stalledProcessorIsReportedAndAddsNothingLater()
    {
        // With one pool thread a single load hangs and holds up the other two files, which makes
        // the count of files not analyzed exact.
        ScanThreadPool().setMaxThreadCount(1);
        TScanEngineTest::SetStallTimeout(Engine(), 30001);
        TTestScanner &scanner = Use(smStandard);
        const QString folder = Path(QStringLiteral("stall"));
        scanner.GetScannerSettings().IncludeList.Add(folder);
        const QStringList files = {folder + QStringLiteral("/a.jpg"), folder + QStringLiteral("/b.jpg"),
                                   folder + QStringLiteral("/c.jpg")};
        scanner.FilesOf[folder] = files;
        scanner.Latched = true;
        TLogMark log;
        Engine().Start();
        // The stall time stays long until the load hangs on its gate: on a
        // busy machine the pool thread may take longer than a short stall
        // time to reach the load, and that would be a different stall.
        QVERIFY(LoadsEntered(scanner.Entered, 1, 10000));
        TScanEngineTest::SetStallTimeout(Engine(), 150);
        // The gate is still closed here, so the scan can end only by giving up its worker.
        QVERIFY(Engine().WaitForScan(20000)); // given up while the load hangs
        QCOMPARE(log.Count(QStringLiteral("Processor thread NOT finished!")), 1);
        // The 3 are a.jpg, stuck in its load, and the two behind it that never began. Each is also
        // named once in a warning of its own.
        QCOMPARE(log.Count(QStringLiteral("[Warning]: Processing stalled: 3 files were not analyzed")), 1);
        for (const QString &f : files)
            QCOMPARE(log.Count(QStringLiteral("[Warning]: File not analyzed (processing stalled): ") + f + '\n'), 1);
        QCOMPARE(log.Count(QStringLiteral("Total files to analyze: 0\n")), 1);

        // A new scan starts while the old worker still hangs; when it comes
        // back, its image must not land in the new scan.
        TScanEngineTest::SetStallTimeout(Engine(), 30001);
        // A different folder, so that an image from the first scan would be recognised by its path
        // among the matched names.
        const QString other = Path(QStringLiteral("after"));
        scanner.GetScannerSettings().IncludeList.Clear();
        scanner.GetScannerSettings().IncludeList.Add(other);
        scanner.FilesOf[other] = {other + QStringLiteral("/x.jpg")};
        Engine().Start();
        scanner.Gate.release(); // the hanging load ends
        // The earlier wait used up the permit of the hanging load, so this one is answered by a
        // load that began afterwards. The second release then lets x.jpg finish.
        QVERIFY(LoadsEntered(scanner.Entered, 1, 10000));
        scanner.Gate.release();
        QVERIFY(Engine().WaitForScan(20000));
        QCOMPARE(scanner.MatchedNames(), QStringList({other + QStringLiteral("/x.jpg")}));
    }

    void eachFileOnce()
    {
        // A hard link, a folder reached again through a link (a loop) and an
        // include folder listed under a second name: each file once.
        TTestScanner &scanner = Use(smStandard);
        const QString root = Path(QStringLiteral("once"));
        // Real files and links are needed, since two names can be recognised as one file only
        // through the disk.
        const QString a = MakeFile(QStringLiteral("once/a.jpg"));
        MakeFile(QStringLiteral("once/sub/b.jpg"));
        const QString link = root + QStringLiteral("/sub/a-link.jpg");
        QCOMPARE(::link(QFile::encodeName(a).constData(), QFile::encodeName(link).constData()), 0);
        // On Unix QFile::link makes a symbolic link. This one points from a subfolder back to the
        // root, so following it without a check would never end.
        QVERIFY(QFile::link(root, root + QStringLiteral("/sub/loop")));
        const QString alias = Path(QStringLiteral("once-alias"));
        QVERIFY(QFile::link(root, alias));
        // The fake listings do not read the disk, so the tree just created is described again by
        // hand, links included.
        scanner.FilesOf[root] = {a};
        scanner.FoldersOf[root] = {root + QStringLiteral("/sub")};
        scanner.FilesOf[root + QStringLiteral("/sub")] = {root + QStringLiteral("/sub/b.jpg"), link};
        scanner.FoldersOf[root + QStringLiteral("/sub")] = {root + QStringLiteral("/sub/loop")};
        // Gives the loop something to find: if the engine did enter it, a.jpg would turn up under
        // one more name.
        scanner.FilesOf[root + QStringLiteral("/sub/loop")] = {root + QStringLiteral("/sub/loop/a.jpg")};
        scanner.FilesOf[alias] = {alias + QStringLiteral("/a.jpg")};
        // The order decides which name wins. The root is walked first, so the alias is the one
        // reported as already scanned.
        scanner.GetScannerSettings().IncludeList.Add(root);
        scanner.GetScannerSettings().IncludeList.Add(alias);
        TLogMark log;
        RunScan();
        // The listings offer five names: a.jpg, b.jpg, the hard link, a.jpg through the loop and
        // a.jpg through the alias. Two files are behind them, kept under the names met first.
        QCOMPARE(scanner.MatchedNames(), QStringList({a, root + QStringLiteral("/sub/b.jpg")}));
        QCOMPARE(log.Count(QStringLiteral("File skipped (second name of a queued file): ") + link + '\n'), 1);
        QCOMPARE(log.Count(QStringLiteral("Folder skipped (already scanned): ") + root + QStringLiteral("/sub/loop\n")),
                 1);
        QCOMPARE(log.Count(QStringLiteral("Folder skipped (already scanned): ") + alias + '\n'), 1);
        QCOMPARE(Engine().CurrentProgress().Total, 2);
    }

    void comparisonTargetInsideInclude()
    {
        // The target folder lies inside the include folder: its files were
        // met as source files and are not queued a second time as targets.
        TTestScanner &scanner = Use(smFolderComparison);
        const QString root = Path(QStringLiteral("cmp"));
        const QString a = MakeFile(QStringLiteral("cmp/a.jpg"));
        const QString t = MakeFile(QStringLiteral("cmp/t/b.jpg"));
        const QString other = MakeFile(QStringLiteral("cmp-other/c.jpg"));
        scanner.FilesOf[root] = {a};
        scanner.FoldersOf[root] = {root + QStringLiteral("/t")};
        scanner.FilesOf[root + QStringLiteral("/t")] = {t};
        scanner.FilesOf[Path(QStringLiteral("cmp-other"))] = {other};
        TScanSettings &s = scanner.GetScannerSettings();
        s.IncludeList.Add(root);
        s.TargetList.Add(root + QStringLiteral("/t"));
        // A second target outside the include folder, so that at least one file really is on the
        // target side.
        s.TargetList.Add(Path(QStringLiteral("cmp-other")));
        RunScan();
        QStringList all = {a, t, other};
        all.sort();
        QCOMPARE(scanner.MatchedNames(), all);
        // The include side wins: b.jpg lies in a target folder too but stays a master, and only
        // c.jpg is not one.
        for (const auto &seen : scanner.Matched)
            QCOMPARE(seen.Master, seen.Name != other);
    }

    void fragmentSourceQueuedOnce()
    {
        TTestScanner &scanner = Use(smFragmentSearch);
        const QString root = Path(QStringLiteral("frag"));
        const QString source = MakeFile(QStringLiteral("frag/source.jpg"));
        const QString other = MakeFile(QStringLiteral("frag/other.jpg"));
        // The source image is reachable twice, as the chosen source and as an ordinary file of the
        // include folder. It must be queued once and keep its role as master.
        scanner.FilesOf[root] = {other, source};
        TScanSettings &s = scanner.GetScannerSettings();
        s.IncludeList.Add(root);
        s.SourceImageFileName = source;
        s.RawSettings = QStringLiteral("32x32;16x16;0:0;");
        RunScan();
        QCOMPARE(scanner.MatchedNames(), QStringList({other, source}));
        for (const auto &seen : scanner.Matched)
            QCOMPARE(seen.Master, seen.Name == source);
    }

    void pathList()
    {
        TTestScanner &scanner = Use(smStandard);
        scanner.GetScannerSettings().IncludeList.Add(Path(QStringLiteral("list")));
        const QString a = MakeFile(QStringLiteral("list/a.jpg"));
        const QString text = MakeFile(QStringLiteral("list/notes.txt"));
        const QString missing = Path(QStringLiteral("list/missing.jpg"));
        const QString upper = MakeFile(QStringLiteral("list/B.JPG"));
        TLogMark log;
        // Five entries leave two files: notes.txt is no image, missing.jpg is not on disk and the
        // second a.jpg repeats the first. B.JPG stays, as the case of the extension does not
        // matter.
        RunScan({a, text, missing, upper, a});
        QCOMPARE(scanner.MatchedNames(), QStringList({upper, a}));
        QCOMPARE(log.Count(QStringLiteral("Scanning file list")), 1);
        // An imported list replaces the walk through the folders, even though an include folder is
        // set.
        QCOMPARE(log.Count(QStringLiteral("Scanning folders")), 0);
        QCOMPARE(log.Count(QStringLiteral("File skipped (missing): ") + missing), 1);
        QCOMPARE(Engine().CurrentProgress().Total, 2);
    }

    void pathListComparisonMasters()
    {
        TTestScanner &scanner = Use(smFolderComparison);
        const QString src = MakeFile(QStringLiteral("pl/src/a.jpg"));
        const QString deep = MakeFile(QStringLiteral("pl/src/deep/b.jpg"));
        const QString sibling = MakeFile(QStringLiteral("pl/srcx/c.jpg")); // shares the text prefix only
        const QString other = MakeFile(QStringLiteral("pl/other/d.jpg"));
        const QString cased = MakeFile(QStringLiteral("pl/Src/e.jpg"));   // another folder on Linux
        TScanSettings &s = scanner.GetScannerSettings();
        s.IncludeList.Add(Path(QStringLiteral("pl/src")));
        s.TargetList.Add(Path(QStringLiteral("pl/other")));
        RunScan({src, deep, sibling, other, cased});
        // Files in neither the include nor the target folder, such as those in srcx and Src, are
        // compared as well; they just do not count as masters.
        QCOMPARE(scanner.Matched.size(), size_t(5));
        // A master lies in the include folder at any depth. The test is made on whole folder names
        // with their case, so "pl/srcx" and "pl/Src" are not inside "pl/src".
        for (const auto &seen : scanner.Matched)
            QCOMPARE(seen.Master, seen.Name == src || seen.Name == deep);
    }

    void coefficientCountFollowsImageSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("count");
        QTest::newRow("92") << 92 << 175;
        QTest::newRow("96") << 96 << 175;
        QTest::newRow("32") << 32 << 150;
        // The rows share one engine and run in this order, so the 150 expected here is also the
        // count the row before it left behind.
        QTest::newRow("100 keeps") << 100 << 150;
    }
    void coefficientCountFollowsImageSize()
    {
        QFETCH(int, size);
        QFETCH(int, count);
        TTestScanner &scanner = Use(smStandard);
        scanner.GetScannerSettings().IncludeList.Add(Path(QStringLiteral("none")));
        // Set after Use, which puts the scanner's defaults back. The count is compared after a
        // scan has run with this size; the scan needs no files for that.
        scanner.GetScannerSettings().ImageSize = size;
        RunScan();
        QCOMPARE(Engine().CoefficientCount(), count);
    }
};

QF_TEST_GUILESS_MAIN(TestScanEngineScan)
#include "tst_ScanEngineScan.moc"
