// The fragment search: the scanner's own decisions (whole-image selection,
// region preparation, matching by score) and whole scans through the engine
// over generated photos.
#include "engine/scanners/uScannerRegistry.h"
#include "engine/scanners/uScanners.FragmentSearch.h"
#include "engine/uFragmentSearch.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.ImageDecoding.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"
#include "support/PhotoFixture.h"
#include "support/ScanFolderFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSet>

namespace {

// Both sizes are 4:3, so the photos shrink to the display size by two thirds without any padding
// (480 to 320, 360 to 240). A region marked on the displayed photo can therefore be used as pixel
// coordinates in the decoded picture.
constexpr QSize PhotoSize(480, 360);
constexpr QSize DisplaySize(320, 240); // the photos as the selector shows them

} // namespace

// The tests share one engine and one set of files, made once in initTestCase. Each test that uses
// the engine starts with Fragment(), which brings mode, folders, source and selection back to a
// known state, so no test depends on what another left in the settings.
class TestScannerFragmentSearch : public QObject, private qftest::TScanFolderFixture {
    Q_OBJECT

public:
    TestScannerFragmentSearch() : TScanFolderFixture(120000) {}

private:

    // Selects the mode before anything else, because CurrentScanner() is whichever scanner that
    // mode names. The defaults are restored next, since they would overwrite the values set after
    // them. The returned reference is to the scanner's own settings, so a test can still change
    // them before it starts the scan.
    TScanSettings &Fragment(const QString &source, const QString &selection, const QStringList &folders = {"photos"})
    {
        Engine().SetScanMode(smFragmentSearch);
        Engine().CurrentScanner().SetScannerDefaults();
        TScanSettings &s = Engine().CurrentScanner().GetScannerSettings();
        s.IncludeList.Clear();
        for (const QString &f : folders)
            s.IncludeList.Add(Path(f));
        s.SourceImageFileName = Path(source);
        s.RawSettings = selection;
        return s;
    }

    // Duplicate name (without folder) -> similarity, for the pairs whose
    // original is the source image.
    QMap<QString, int> Found(const QString &source)
    {
        // Keyed by bare file name: two duplicates of the same name in different folders would
        // merge into one entry. The names in the photos tree are all different for this reason.
        QMap<QString, int> found;
        for (const TFilePair &p : Engine().Pairs()) {
            // Pairs with another original are passed over silently, so a test that must rule them
            // out has to walk Pairs() itself.
            if (p.first->GetFileName() != Path(source))
                continue;
            int similarity = 0;
            p.first->GetSimilarImages().TryGetValue(p.second.get(), similarity);
            found.insert(QFileInfo(p.second->GetFileName()).fileName(), similarity);
        }
        return found;
    }

    // Gives the text form the settings store. QRect takes the position first and Init the size
    // first, so QRect(150, 90, 80, 60) is handed over as 320, 240, 80, 60, 150, 90.
    static QString Selection(QRect region) // on the displayed photo
    {
        return TSelectorData::Init(DisplaySize.width(), DisplaySize.height(), region.width(), region.height(), region.x(),
                                   region.y())
            .ToString();
    }

    // The cast is to a reference, so it throws std::bad_cast while another mode is current. Call
    // Fragment() first.
    TScannerFragmentSearch &Scanner() { return dynamic_cast<TScannerFragmentSearch &>(Engine().CurrentScanner()); }

private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        RegisterScanners(Engine());

        using namespace qftest;
        // The source photo, and in the searched folder: a byte copy of it, a
        // recompressed copy, two unrelated photos and the source itself.
        SavePhoto(GeneratedPhoto(PhotoSize, 21), Path("source/photo.jpg"));
        // QFile::copy does not create folders, so the nested folder, and photos with it, must
        // exist before the copies below.
        QDir().mkpath(Path("photos/inside"));
        QFile::copy(Path("source/photo.jpg"), Path("photos/copy.jpg"));
        Recompressed(Path("source/photo.jpg"), Path("photos/recompressed.jpg"), 55);
        SavePhoto(GeneratedPhoto(PhotoSize, 22), Path("photos/unrelated.jpg"));
        SavePhoto(GeneratedPhoto(PhotoSize, 23), Path("photos/unrelated.png"));
        // This copy shows that subfolders are searched, and it also serves as a source that lies
        // inside the searched folder.
        QFile::copy(Path("source/photo.jpg"), Path("photos/inside/photo.jpg"));
        // The file exists and has an image extension, so only decoding it can fail.
        qftest::WriteFile(Path("source/broken.jpg"), "not an image");
    }

    void cleanup()
    {
        // A failed check returns from the test at once and may leave its scan running. The zero
        // timeout only asks whether that is so; the scan is then stopped and waited for, or it
        // would run on into the next test.
        if (!Engine().WaitForScan(0)) {
            Engine().Stop();
            Engine().WaitForScan(20000);
        }
    }

    void wholeImageWithinFivePixels_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("whole");
        QTest::newRow("exact") << "320x240;320x240;0:0;" << true;
        // The tolerance is 5 pixels a side, in either direction, and both sides must keep to it.
        // Here 320 - 315 and 240 - 235 are both 5 and pass, while 314 or 234 is 6 short and fails
        // even though the other side fits.
        QTest::newRow("5 smaller both ways") << "320x240;315x235;2:2;" << true;
        QTest::newRow("6 smaller in width") << "320x240;314x235;2:2;" << false;
        QTest::newRow("6 smaller in height") << "320x240;315x234;2:2;" << false;
        QTest::newRow("5 larger") << "320x240;325x245;0:0;" << true;
        QTest::newRow("small region") << "320x240;80x60;10:10;" << false;
        QTest::newRow("empty") << "" << false;
        // Region and container differ by 0 here, so the tolerance alone would accept them. A
        // selection without an area has to be turned down separately.
        QTest::newRow("zero container") << "0x0;0x0;0:0;" << false;
    }
    void wholeImageWithinFivePixels()
    {
        QFETCH(QString, selection);
        QFETCH(bool, whole);
        // A scanner of its own, without an engine: the decision needs nothing but the stored
        // selection text.
        TScannerFragmentSearch scanner;
        QCOMPARE(scanner.GetName(), QStringLiteral("Fragment Search"));
        scanner.GetScannerSettings().RawSettings = selection;
        QCOMPARE(scanner.IsWholeImageSelected(), whole);
    }

    void emptySelectionIsRefused_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("refused");
        QTest::newRow("nothing stored") << "" << true;
        // The position part is missing, so the text cannot be read as a selection at all, whereas
        // the rows below have the right shape and fail on their values.
        QTest::newRow("wrong shape") << "320x240;80x60;" << true;
        QTest::newRow("zero width") << "320x240;0x60;10:10;" << true;
        QTest::newRow("negative size") << "320x240;-80x60;10:10;" << true;
        QTest::newRow("absurd display size") << "90000x240;80x60;10:10;" << true;
        QTest::newRow("a region") << "320x240;80x60;10:10;" << false;
    }
    void emptySelectionIsRefused()
    {
        QFETCH(QString, selection);
        QFETCH(bool, refused);
        // The folder does not exist, so the one accepted row starts a scan that has no photos to
        // go through. Only the answer to the start matters here.
        Fragment("source/photo.jpg", selection, {"nowhere"});
        // Connected before Start(), or changes made during the start would be missed. A refused
        // start must not report any status.
        qftest::TSignalRecorder<TScannerStatus> statuses(&Engine().Events(), &TScanEngineEvents::scanStatusChanged);
        const TStartResult result = Engine().Start();
        // This must also succeed when the start was refused and there is nothing to wait for.
        QVERIFY(Engine().WaitForScan(20000));
        QCOMPARE(statuses.Seen.empty(), refused);
        QCOMPARE(result.Refusal == TStartRefusal::srInvalidSettings, refused);
        if (refused)
            QCOMPARE(result.Reason, QStringLiteral("Please mark the region of the source image you want to "
                                                   "search for and try again."));
    }

    void regionIsKeptInsideTheDecodedPicture_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QSize>("window");
        // 480 x 360 fitted into 321 x 241 decodes as 321 x 240: a region
        // touching the bottom of the displayed picture reaches one row past it.
        QTest::newRow("one row below") << "321x241;80x60;200:181;" << QSize(80, 60);
        // A position outside the picture does not change the window's size. Only a side longer
        // than the picture is cut: 400x100 on a 320x240 picture becomes 320x100.
        QTest::newRow("far outside") << "320x240;80x60;5000:-40;" << QSize(80, 60);
        QTest::newRow("larger than the picture") << "320x240;400x100;0:0;" << QSize(320, 100);
        QTest::newRow("inside") << "320x240;81x61;10:10;" << QSize(81, 61);
    }
    void regionIsKeptInsideTheDecodedPicture()
    {
        QFETCH(QString, selection);
        QFETCH(QSize, window);
        Fragment("source/photo.jpg", selection);
        // Preparation alone decodes the source and sets up the window, so its outcome can be read
        // without running a scan.
        Scanner().PrepareScan();
        QVERIFY(Scanner().IsSearchReady());
        QCOMPARE(Scanner().WindowSize(), window);
    }

    void sourceThatCannotBeDecodedLeavesNoHash()
    {
        Fragment("source/photo.jpg", Selection({100, 80, 80, 60}));
        // Leaves a valid hash behind on purpose; without it the second half could not tell a
        // cleared hash from one that was never made.
        Scanner().PrepareScan();
        QVERIFY(Scanner().IsSearchReady());
        // A later scan whose source cannot be read must not search with the
        // hash of the earlier one.
        Fragment("source/broken.jpg", Selection({100, 80, 80, 60}));
        RunScan();
        QVERIFY(!Scanner().IsSearchReady());
        QVERIFY(Engine().Pairs().empty());
        QVERIFY(qftest::LogText().contains(QStringLiteral("Failed to load source image ") + Path("source/broken.jpg")));
    }

    void findsTheFragmentInCopiesOnly_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::newRow("middle") << QRect(150, 90, 80, 60);
        // As wide as the picture, so the window has no room to move sideways and can only slide up
        // and down.
        QTest::newRow("full width") << QRect(0, 140, 320, 100);
        // 220 + 100 = 320 and 160 + 80 = 240, so the region ends exactly on both far edges, where
        // a search that stops one step early would miss it.
        QTest::newRow("bottom-right corner") << QRect(220, 160, 100, 80);
        QTest::newRow("small") << QRect(40, 30, 24, 20);
    }
    void findsTheFragmentInCopiesOnly()
    {
        QFETCH(QRect, region);
        Fragment("source/photo.jpg", Selection(region));
        Engine().CurrentScanner().GetScannerSettings().SimilarityThreshold = 99; // plays no part
        RunScan();
        const QMap<QString, int> found = Found("source/photo.jpg");
        // The photo.jpg found here is the copy in photos/inside; the source itself lies outside
        // the searched folder. Comparing whole sets also proves that neither unrelated photo was
        // reported.
        QCOMPARE(QSet<QString>(found.keyBegin(), found.keyEnd()),
                 QSet<QString>({"copy.jpg", "recompressed.jpg", "photo.jpg"}));
        // The bound is the lowest score of a hit, not the 99 set above, so a score between the two
        // is accepted.
        for (int similarity : found)
            QVERIFY(similarity >= 65);
        // The region's own position in an identical copy hashes exactly as
        // the region, so the search reaches a hit there at the latest.
        QImage copy;
        // Decoded at the size the selection was made on, so the region's coordinates apply
        // unchanged.
        QVERIFY(DecodeImage(Path("photos/copy.jpg"), DisplaySize.width(), DisplaySize.height(), false, copy));
        TFragmentWindowSearch search(copy, region.width(), region.height());
        QCOMPARE(search.HashAt(region.x(), region.y()), Scanner().SourceHash());
        // Every result pair has the source as its original.
        for (const TFilePair &p : Engine().Pairs())
            QCOMPARE(p.first->GetFileName(), Path("source/photo.jpg"));
    }

    void sourceInsideTheSearchedFolderIsNotPairedWithItself()
    {
        Fragment("photos/inside/photo.jpg", Selection({150, 90, 80, 60}));
        RunScan();
        // source, copy, recompressed, two unrelated; the source once only.
        QCOMPARE(Engine().FileStats().TotalScanned, 5);
        // photo.jpg would show up here if the source were compared with itself.
        const QMap<QString, int> found = Found("photos/inside/photo.jpg");
        QCOMPARE(QSet<QString>(found.keyBegin(), found.keyEnd()), QSet<QString>({"copy.jpg", "recompressed.jpg"}));
        for (const TFilePair &p : Engine().Pairs())
            QVERIFY(p.first->GetFileName() != p.second->GetFileName());
    }

    void listingLeavesOutTheSource()
    {
        Fragment("photos/inside/photo.jpg", Selection({150, 90, 80, 60}));
        Scanner().PrepareScan();
        QStringList handed;
        // GetFiles reports each accepted file twice, as an object to the callback and as a path in
        // the result, and the source has to be missing from both. It is the only file in this
        // folder, so both stay empty.
        const QStringList inside =
            Scanner().GetFiles(Path("photos/inside"), [&](const IFilePtr &f) { handed << f->GetFileName(); });
        QVERIFY(inside.isEmpty());
        QVERIFY(handed.isEmpty());
        const QStringList photos =
            Scanner().GetFiles(Path("photos"), [&](const IFilePtr &f) { handed << f->GetFileName(); });
        // Two copies and two unrelated photos. GetFiles does not go down into the inside folder,
        // and handed was still empty, so both counts are 4.
        QCOMPARE(photos.size(), 4);
        QCOMPARE(handed.size(), 4);
    }

    void wholeImageSelectionComparesSignatures()
    {
        // 320 - 317 = 3 and 240 - 236 = 4, both within the tolerance, so this counts as the whole
        // image. No window search is prepared then.
        Fragment("source/photo.jpg", "320x240;317x236;1:2;");
        RunScan();
        QVERIFY(!Scanner().IsSearchReady());
        const QMap<QString, int> found = Found("source/photo.jpg");
        QCOMPARE(QSet<QString>(found.keyBegin(), found.keyEnd()),
                 QSet<QString>({"copy.jpg", "recompressed.jpg", "photo.jpg"}));
        // A byte copy has the same signature as the source, which gives the full score.
        QCOMPARE(found.value("copy.jpg"), 100);
    }

    void everyHitIsReportedWhateverTheThreshold()
    {
        // Matching takes the score the window search left, 65 being the
        // lowest hit, and records it in the source's list only.
        Fragment("source/photo.jpg", Selection({150, 90, 80, 60}));
        Engine().CurrentScanner().GetScannerSettings().SimilarityThreshold = 90;
        Scanner().PrepareScan();
        auto source = Scanner().CreateFileObject(Path("source/photo.jpg"));
        auto hit = Scanner().CreateFileObject(Path("photos/copy.jpg"));
        auto miss = Scanner().CreateFileObject(Path("photos/unrelated.jpg"));
        TImageDataList list;
        list.push_back(std::make_unique<TImageData>(hit));
        // The source is neither first nor last, so the matching has to recognise it by its file
        // and not by its place in the list.
        list.push_back(std::make_unique<TImageData>(source));
        list.push_back(std::make_unique<TImageData>(miss));
        // FAuxData is where the window search leaves its score. It is filled in by hand here, 65
        // for a hit and 0 for none, so that the matching is tested alone.
        list[0]->FAuxData = 65;
        list[2]->FAuxData = 0;
        QMutex lock;
        TScanStatistics statistics;
        Scanner().FindMatches(list, lock, statistics);
        int similarity = 0;
        QVERIFY(source->GetSimilarImages().TryGetValue(hit.get(), similarity));
        QCOMPARE(similarity, 65);
        // One entry means that the image with score 0 was left out.
        QCOMPARE(source->GetSimilarImages().Count(), 1);
        QVERIFY(hit->GetSimilarImages().IsEmpty());

        // Without the source among the images: an error and no pairs.
        list.erase(list.begin() + 1);
        // The log keeps growing, so only the text after this point may count as the answer to the
        // second call.
        const qsizetype before = qftest::LogText().size();
        Scanner().FindMatches(list, lock, statistics);
        QVERIFY(qftest::LogText().mid(before).contains(QStringLiteral("Fragment info not found")));
        QVERIFY(hit->GetSimilarImages().IsEmpty());
    }
};

// The class is defined in a source file and uses Q_OBJECT, so its moc output has to be included
// after the definition, as below.
QF_TEST_GUILESS_MAIN(TestScannerFragmentSearch)
#include "tst_ScannerFragmentSearch.moc"
