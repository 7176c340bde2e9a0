/*
 * Exercises a TScanEngine on the test thread without starting a scan: scanner registration, mode
 * and pause changes, elapsed time text, the folder lists and the file statistics. Tests that need
 * an engine build a fresh one. Where a scanner is needed, Register puts a fake one behind a mode;
 * the test then alters that scanner's settings or flags and compares what the engine returns. A
 * new engine is in smStandard, so a scanner registered with the default mode is current without a
 * call to SetScanMode. The folder tests create real folders under a temporary directory.
 */
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "support/FakeScanner.h"
#include "support/SignalRecorder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// The factory captures the pointer and returns the same object at each call, so the scanner the
// test holds is the one the engine works with. The engine's copy of the factory keeps it alive
// even if the caller drops the result. A mode that is already registered makes AddScanner throw.
std::shared_ptr<TFakeScanner> Register(TScanEngine &engine, TScanMode mode = smStandard)
{
    auto scanner = std::make_shared<TFakeScanner>();
    engine.AddScanner(mode, [scanner] { return scanner; });
    // Defaults are loaded here, before the caller gets the scanner, so values a test sets
    // afterwards are not overwritten.
    scanner->SetScannerDefaults();
    return scanner;
}
} // namespace

class TestScanEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Walks one engine through three states: no scanner at all, one registered mode, and a mode
    // whose factory yields nothing. The steps build on each other, so their order matters.
    void registryErrors()
    {
        TScanEngine engine;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, engine.CurrentScanner());
        Register(engine);
        // Written as try and catch because the text of the exception is compared, not just its
        // type.
        try {
            Register(engine);
            QFAIL("second registration accepted");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("An attempt to register already existing scan mode"));
        }
        QVERIFY(engine.IsAvailableScanMode(smStandard));
        QVERIFY(!engine.IsAvailableScanMode(smPhotos));
        QCOMPARE(&engine.CurrentScanner(), &engine.CurrentScanner());
        // A factory that returns null is accepted here, and switching to its mode works too. The
        // error appears when CurrentScanner asks for the object.
        engine.AddScanner(smPicasa, [] { return IScannerPtr(); });
        engine.SetScanMode(smPicasa);
        try {
            engine.CurrentScanner();
            QFAIL("a class without a scanner was instantiated");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Could not instantiate scanner module. Interface not supported."));
        }
    }

    void scanModeChangeIsAnnouncedOnce()
    {
        TScanEngine engine;
        qftest::TSignalRecorder<TChangeScanModeEvent> changes(&engine.Events(), &TScanEngineEvents::scanModeChanging);
        // A new engine is already in this mode, so nothing changes and nothing is announced.
        engine.SetScanMode(smStandard);
        QCOMPARE(changes.Count(), 0);
        engine.SetScanMode(smFolderComparison);
        // One real change gives two notifications, one before and one after the mode is replaced.
        QCOMPARE(changes.Count(), 2);
        QCOMPARE(changes.Seen[0].Value, csmBefore);
        QCOMPARE(changes.Seen[1].Value, csmAfter);
        QCOMPARE(engine.ScanMode(), smFolderComparison);
    }

    void pauseResumeStop()
    {
        TScanEngine engine;
        qftest::TSignalRecorder<TScannerStatus> statuses(&engine.Events(), &TScanEngineEvents::scanStatusChanged);
        engine.Pause();
        engine.Pause();
        QCOMPARE(engine.Status(), ssPaused);
        engine.Resume();
        QCOMPARE(engine.Status(), ssIdle);
        // Four steps were possible but two count: the first Pause and the Resume. The second Pause
        // found the engine paused already and announced nothing.
        QCOMPARE(statuses.Count(), 2);
        // Stop during a pause ends the pause; a later Resume changes nothing.
        engine.Pause();
        engine.Stop();
        QCOMPARE(engine.Status(), ssCanceled);
        QCOMPARE(engine.CurrentProgress().StatusText, QStringLiteral("Stopping scan ..."));
        engine.Resume();
        QCOMPARE(engine.Status(), ssCanceled);
        // No other thread exists here to call Resume, so CheckPaused has to return by itself with
        // the cancelled status.
        QCOMPARE(engine.CheckPaused(), ssCanceled);
        // A pause that comes after the scan was stopped leaves it stopped:
        // nothing would ever resume it.
        const int seen = statuses.Count();
        engine.Pause();
        QCOMPARE(engine.Status(), ssCanceled);
        QCOMPARE(statuses.Count(), seen);
    }

    void elapsedTime_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        // 187999 ms is 187 whole seconds, or 3 minutes 7 seconds. The remaining 999 ms are cut
        // off; rounding would give 00:03:08.
        QTest::newRow("minutes") << qint64((3 * 60 + 7) * 1000 + 999) << "00:03:07";
        // 90180 seconds are 25 hours and 3 minutes. Hours wrap at 24, which leaves 01:03:00.
        QTest::newRow("days dropped") << qint64((25 * 3600 + 3 * 60) * 1000LL) << "01:03:00";
    }
    void elapsedTime()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(FormatElapsedTime(ms), text);
    }

    void progressWithoutTotalIsZero()
    {
        TScanEngine engine;
        // There is no total to divide by yet, so the percentage has to come out as 0.
        QCOMPARE(engine.CurrentProgress().PercentDone, 0);
        QCOMPARE(engine.CurrentProgress().TimeElapsed, QStringLiteral("00:00:00"));
    }

    void optimizeFolders_data()
    {
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("expected");
        // With subfolders scanned, "a" already covers "a/c". The expected list is also sorted, so
        // the order of the input does not survive.
        QTest::newRow("nested dropped") << true << QStringList{"b", "a/c", "a"} << QStringList{"a", "b"};
        QTest::newRow("nested kept without subfolders")
            << false << QStringList{"b", "a/c", "a"} << QStringList{"a", "a/c", "b"};
        // "a-x" sorts between "a" and "a/c": the nesting must still be found.
        QTest::newRow("sibling between") << true << QStringList{"a/c", "a-x", "a"} << QStringList{"a", "a-x"};
        // A trailing slash does not make another folder: "a/" and "a" collapse into one entry.
        QTest::newRow("repeated") << true << QStringList{"a", "a/", "a"} << QStringList{"a"};
        QTest::newRow("case differs on Linux") << true << QStringList{"A", "a"} << QStringList{"A", "a"};
    }
    void optimizeFolders()
    {
        QFETCH(bool, subfolders);
        QFETCH(QStringList, input);
        QFETCH(QStringList, expected);
        QTemporaryDir root;
        // Takes the list by value, turns its relative names into paths below the temporary
        // directory and creates the folders, keeping the order.
        auto abs = [&](QStringList l) {
            for (QString &s : l) {
                s = root.path() + QLatin1Char('/') + s;
                QDir().mkpath(s);
            }
            return l;
        };
        TScanEngine engine;
        Register(engine)->GetScannerSettings().ScanSubfolders = subfolders;
        QStringList folders = abs(input);
        engine.OptimizeFolders(folders);
        // Both sides are cleaned before the comparison, so it does not matter whether "a" or "a/"
        // was the entry kept.
        for (QString &f : folders)
            f = QDir::cleanPath(f);
        QStringList want = abs(expected);
        for (QString &f : want)
            f = QDir::cleanPath(f);
        QCOMPARE(folders, want);
    }

    // The frames' requests edit the lists of the current scan settings and
    // answer with the whole normalised list to show.
    void folderRequestsEditTheLists()
    {
        QTemporaryDir root;
        const QString a = root.path() + QStringLiteral("/a"), ac = a + QStringLiteral("/c"),
                      b = root.path() + QStringLiteral("/b");
        for (const QString &p : {a, ac, b})
            QDir().mkpath(p);
        TScanEngine engine;
        auto scanner = Register(engine);
        // A reference into the scanner's own settings, so edits made through the engine show up
        // here directly.
        TScanSettings &s = scanner->GetScannerSettings();
        IScanFolders &folders = engine;

        QCOMPARE(folders.AddFolders(TFolderList::Include, {ac, b}), std::optional<QStringList>(QStringList{ac, b}));
        QCOMPARE(s.IncludeList.Items(), QStringList({ac, b}));

        // Adding the parent drops the child while subfolders are scanned.
        QCOMPARE(folders.AddFolders(TFolderList::Include, {a, b}), std::optional<QStringList>(QStringList{a, b}));
        QCOMPARE(s.IncludeList.Items(), QStringList({a, b}));

        // Nothing chosen: the list comes back as it is.
        QCOMPARE(folders.AddFolders(TFolderList::Include, {}), std::optional<QStringList>(QStringList{a, b}));

        // A drop the scanner does not offer changes and refreshes nothing.
        scanner->DragDrop = false;
        scanner->DroppedFolders = {ac};
        QCOMPARE(folders.AddDroppedFolders(TFolderList::Include, TDragObject{}), std::nullopt);
        QCOMPARE(s.IncludeList.Items(), QStringList({a, b}));
        // Two conditions have to hold. The scanner now offers dropping, but refuses this
        // particular drop, so the answer is still nullopt.
        scanner->DragDrop = true;
        scanner->AcceptDrop = false;
        QCOMPARE(folders.AddDroppedFolders(TFolderList::Include, TDragObject{}), std::nullopt);
        scanner->AcceptDrop = true;
        // The drag object is empty; the folders added come from what the scanner reads out of it.
        scanner->DroppedFolders = {b};
        QCOMPARE(folders.AddDroppedFolders(TFolderList::Target, TDragObject{}), std::optional<QStringList>(QStringList{b}));

        // The target list is its own: the include list stays as it was.
        QCOMPARE(s.TargetList.Items(), QStringList({b}));
        QCOMPARE(s.IncludeList.Items(), QStringList({a, b}));

        // A path that is not in the list is passed over, and the other two are still removed.
        folders.RemoveFolders(TFolderList::Include, {a, b, QStringLiteral("/nowhere")});
        QVERIFY(s.IncludeList.IsEmpty());
        QCOMPARE(s.TargetList.Items(), QStringList({b}));

        folders.ClearFolders(TFolderList::Target);
        QVERIFY(s.TargetList.IsEmpty());

        // The current scanner's choice.
        const TFolderChoice choice = folders.FolderChoice(true);
        QCOMPARE(choice.Kind, TFolderChoice::Folders);
        QVERIFY(choice.MultiSelect);
        QCOMPARE(choice.Caption, QStringLiteral("Select Folders"));
    }

    // Without a scanner for the current mode nothing changes, and nothing
    // comes back to show.
    void folderRequestsWithoutAScanner()
    {
        TScanEngine engine;
        IScanFolders &folders = engine;
        // The answer is nullopt rather than an empty list: an empty list would tell the frame to
        // show no folders.
        QCOMPARE(folders.AddFolders(TFolderList::Include, {QStringLiteral("/x")}), std::nullopt);
        QCOMPARE(folders.AddDroppedFolders(TFolderList::Include, TDragObject{{QStringLiteral("/x")}}), std::nullopt);
        // CurrentScanner throws in this state, as registryErrors shows. These requests must return
        // normally instead.
        folders.RemoveFolders(TFolderList::Include, {QStringLiteral("/x")});
        folders.ClearFolders(TFolderList::Target);
        QCOMPARE(folders.CheckChosenLibrary(QStringLiteral("/x")).Path, QString());
    }

    void fileStatsCountExactAndSimilar()
    {
        TScanEngine engine;
        auto o = std::make_shared<TTestFile>(QStringLiteral("/o"));
        auto exact = std::make_shared<TTestFile>(QStringLiteral("/e"));
        auto similar = std::make_shared<TTestFile>(QStringLiteral("/s"));
        exact->SetFileSize(10);
        similar->SetFileSize(5);
        // The value is the similarity in percent: 100 counts as an exact match, 99 as a similar
        // file.
        o->GetSimilarImages().AddOrSetValue(exact, 100);
        o->GetSimilarImages().AddOrSetValue(similar, 99);
        exact->SetOriginal(o);
        similar->SetOriginal(o);
        // Files() gives read access, so the cast fills the list in place of a scan.
        const_cast<TFileList &>(engine.Files()) = {o, exact, similar};
        const TFileStats st = engine.FileStats();
        QCOMPARE(st.TotalFiles, 3);
        QCOMPARE(st.Duplicates, 2);
        QCOMPARE(st.ExactMatches, 1);
        QCOMPARE(st.SimilarFiles, 1);
        // The two duplicates could be removed, 10 + 5 bytes; the original stays.
        QCOMPARE(st.FreeUpSpace, qint64(15));
        // The original lists its duplicates and they refer back to it. The links are cut so that
        // the files cannot keep each other alive after the test.
        for (auto &f : {IFilePtr(o), IFilePtr(exact), IFilePtr(similar)})
            BreakFileLinks(f);
    }
};

QF_TEST_GUILESS_MAIN(TestScanEngine)
#include "tst_ScanEngine.moc"
