// The thumbnail view: rows from the thumbnails' list, tile texts and
// check rules, clicks, thumbnails of the tiles in view only, and that a
// rebuild while decodes run never leaves a tile with another file's picture.
#include "engine/ResultsFixture.h"
#include "engine/uScanEngine.h"
#include "support/FakeScanner.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "ui/uEngineBridge.h"
#include "ui/uMultiView.h"
#include "ui/uMultiViewDelegate.h"
#include "ui/uMultiViewModel.h"
#include "ui/uResultLists.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCodeUtils.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QToolTip>
#include <QWheelEvent>

#include <atomic>

using namespace resultsfixture;

namespace {

// The lists the views show, following the engine as the window's do (made
// by the test object, so they go before the application does).
TResultLists *ListsOfTheTest = nullptr;
TResultLists &Lists() { return *ListsOfTheTest; }

constexpr int kWaitMs = 10000;

// The colour a file's thumbnail is painted in, so a picture tells whose it is.
QColor ColorOf(const QString &AFileName)
{
    const size_t h = qHash(AFileName);
    return QColor(int(h & 0xFF), int((h >> 8) & 0xFF), int((h >> 16) & 0xFF));
}

bool PaintThumbnail(const QString &AFileName, QImage &ASurface)
{
    // As the real decoder does: a picture fitted into the surface's size.
    QImage picture(ASurface.width(), ASurface.height() * 3 / 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(ColorOf(AFileName));
    ASurface = picture;
    return true;
}

// The scanner of the view tests: thumbnails painted in the file's colour,
// files named "bad*" unreadable, reveals recorded.
class TViewScanner : public TFakeScanner {
public:
    bool LoadThumbnail(const IFilePtr &AFile, QImage &ASurface, bool) override
    {
        {
            QMutexLocker lock(&FLock);
            FLoaded << AFile->GetFileName();
        }
        if (AFile->GetName().startsWith(QLatin1String("bad")))
            return false;
        return PaintThumbnail(AFile->GetFileName(), ASurface);
    }
    bool ShowLocation(const QString &APath) override
    {
        Revealed << APath;
        return true;
    }
    int LoadCount(const QString &AFileName)
    {
        QMutexLocker lock(&FLock);
        return int(FLoaded.count(AFileName));
    }
    void Reset()
    {
        QMutexLocker lock(&FLock);
        FLoaded.clear();
        Revealed.clear();
    }
    QStringList Revealed;

private:
    QMutex FLock;
    QStringList FLoaded;
};

std::shared_ptr<TViewScanner> &Scanner()
{
    static auto scanner = std::make_shared<TViewScanner>();
    return scanner;
}

// AGroups originals with ADuplicates duplicates each, named under AFolder.
TResultsFixture MakeGroups(const QString &AFolder, int AGroups, int ADuplicates)
{
    TResultsFixture r;
    for (int g = 0; g < AGroups; ++g) {
        auto original = std::make_shared<TFixtureFile>(QStringLiteral("%1/g%2.jpg").arg(AFolder).arg(g));
        original->SetFileSize(1000 + g);
        r.Files.push_back(original);
        for (int d = 0; d < ADuplicates; ++d) {
            auto dup = std::make_shared<TFixtureFile>(QStringLiteral("%1/g%2-copy%3.jpg").arg(AFolder).arg(g).arg(d));
            dup->SetOriginal(original);
            original->GetSimilarImages().AddOrSetValue(dup, 90 - d);
            r.Pairs.push_back({original, dup});
            r.Files.push_back(dup);
        }
    }
    return r;
}

void ShowResults(const TResultsFixture &AResults)
{
    TScanEngine &engine = ScanEngine();
    Load(engine, AResults);
    if (engine.CurrentView() != cvMulti)
        engine.SetCurrentView(cvMulti);
    else
        engine.UpdateFilter(false);
}

// A view over the thumbnails' list, shown and rebuilt.
struct TShownView {
    TMultiView View;
    explicit TShownView(QSize ASize = QSize(620, 420), TThumbnailDecoder ADecoder = {})
        : View(nullptr, std::move(ADecoder))
    {
        View.SetLists(Lists());
        View.resize(ASize);
        View.show();
        View.UpdateMultiLayout(cvMulti);
        View.UpdateMulti(true);
    }
    QPoint Centre(int ARow) const { return View.visualRect(View.Model()->index(ARow)).center(); }
    QPoint CheckBox(int ARow) const
    {
        return TileLayout(View.visualRect(View.Model()->index(ARow))).CheckBox.center();
    }
    // Waits until every tile in view has its picture.
    bool AllInViewLoaded()
    {
        return QTest::qWaitFor(
            [&] {
                View.UpdateVisibleRange();
                return View.FirstVisibleItem() >= 0 && View.PendingCount() == 0 &&
                       View.CachedCount() == View.LastVisibleItem() - View.FirstVisibleItem() + 1;
            },
            kWaitMs);
    }
};

} // namespace

class TestMultiView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ScanEngine().AddScanner(smStandard, [] { return Scanner(); });
        AppSettings().SetMVThumbnailSize(128);
        ListsOfTheTest = new TResultLists(ScanEngine(), this);
    }
    void init() { Scanner()->Reset(); }

    void rowsFollowTheThumbnailList()
    {
        const TResultsFixture results = MakeResults();
        ShowResults(results);
        TMultiView view;
        view.SetLists(Lists());
        QAbstractItemModelTester tester(view.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const quint64 before = view.Generation();
        view.UpdateMulti(true);
        QVERIFY(view.Generation() > before);
        QCOMPARE(view.Model()->rowCount(), int(Lists().MultiView().size()));
        for (int row = 0; row < view.Model()->rowCount(); ++row)
            QCOMPARE(view.Model()->FileAt(row), Lists().MultiView()[size_t(row)]);
        const QModelIndex d2 = view.Model()->index(D2);
        QCOMPARE(d2.data().toString(), QStringLiteral("Copy of IMG_0001.jpg"));
        QCOMPARE(d2.data(TMultiViewModel::FullNameRole).toString(), QStringLiteral("/c/Copy of IMG_0001.jpg"));
        QCOMPARE(d2.data(TMultiViewModel::SizeTextRole).toString(), FormatFileSize(200));

        // The model keeps its rows when the list changes under it.
        ScanEngine().SetResults({}, {});
        QCOMPARE(view.Model()->rowCount(), 6);
        QVERIFY(view.Model()->FileAt(D2));
        view.ClearMultiView();
        QCOMPARE(view.Model()->rowCount(), 0);
    }

    void similarityText()
    {
        TResultsFixture results = MakeResults();
        QCOMPARE(TMultiViewModel::SimilarityText(results.Ptr(O1)), QStringLiteral("Original"));
        QCOMPARE(TMultiViewModel::SimilarityText(results.Ptr(D2)), QStringLiteral("90%"));
        QCOMPARE(TMultiViewModel::SimilarityText(results.Ptr(D4)), QStringLiteral("80%"));
        // A duplicate its original has no similarity for reads like an original.
        results[O1].GetSimilarImages().Remove(results.Files[D1].get());
        QCOMPARE(TMultiViewModel::SimilarityText(results.Ptr(D1)), QStringLiteral("Original"));
    }

    void checkRules_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<bool>("master");
        QTest::addColumn<bool>("checkable");
        QTest::newRow("plain file") << int(smStandard) << false << false << true;
        QTest::newRow("resolved") << int(smStandard) << true << false << false;
        QTest::newRow("master, standard scan") << int(smStandard) << false << true << true;
        QTest::newRow("master, folder comparison") << int(smFolderComparison) << false << true << false;
        QTest::newRow("master, fragment search") << int(smFragmentSearch) << false << true << false;
        QTest::newRow("other file, folder comparison") << int(smFolderComparison) << false << false << true;
    }
    void checkRules()
    {
        QFETCH(int, mode);
        QFETCH(bool, resolved);
        QFETCH(bool, master);
        QFETCH(bool, checkable);
        TResultsFixture results = MakeResults();
        results[D1].SetResolved(resolved);
        results[D1].SetMaster(master);
        ShowResults(results);
        // Switching the mode only for the rule: no scanner is needed for it.
        ScanEngine().SetScanMode(TScanMode(mode));
        const auto restore = qScopeGuard([] { ScanEngine().SetScanMode(smStandard); });
        TShownView shown;
        const QModelIndex index = shown.View.Model()->index(D1);
        QCOMPARE(index.data(TMultiViewModel::CheckableRole).toBool(), checkable);
        QCOMPARE(bool(shown.View.Model()->flags(index) & Qt::ItemIsUserCheckable), checkable);
        QSignalSpy changes(&shown.View, &TMultiView::checksChanged);
        QTest::mouseClick(shown.View.viewport(), Qt::LeftButton, {}, shown.CheckBox(D1));
        // The file itself refuses master files in every mode.
        QCOMPARE(results[D1].GetIsChecked(), checkable && !master);
        QCOMPARE(changes.size(), checkable ? 1 : 0);
    }

    // Clicks on tiles, each "row:modifiers" ('c' Control, 's' Shift, 'b' the
    // check box, "-1" the empty space); masks list the files O1 D1 D2 O2 D3 D4.
    void clicks_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("checked");
        QTest::newRow("Control toggles") << "000000" << QStringList{"1:c"} << "010000";
        QTest::newRow("Control twice") << "000000" << QStringList{"1:c", "1:c"} << "000000";
        QTest::newRow("plain click checks nothing") << "000000" << QStringList{"1:", "4:"} << "000000";
        QTest::newRow("Shift checks the range") << "000000" << QStringList{"1:", "4:s"} << "011110";
        QTest::newRow("Shift upwards") << "000000" << QStringList{"4:", "1:s"} << "011110";
        QTest::newRow("Shift keeps other checks and the anchor")
            << "100001" << QStringList{"2:", "3:s", "1:s"} << "111101";
        QTest::newRow("Control+Shift unchecks the range") << "111111" << QStringList{"1:", "3:cs"} << "100011";
        QTest::newRow("Shift without anchor checks the tile") << "000000" << QStringList{"2:s"} << "001000";
        QTest::newRow("Control+Shift on the anchor") << "001000" << QStringList{"2:", "2:cs"} << "000000";
        QTest::newRow("empty space forgets the anchor") << "000000" << QStringList{"1:", "-1:", "3:s"} << "000100";
        QTest::newRow("check box toggles only its file") << "000000" << QStringList{"2:b"} << "001000";
        QTest::newRow("check box leaves the anchor") << "000000" << QStringList{"0:", "2:b", "1:s"} << "111000";
    }
    void clicks()
    {
        QFETCH(QString, initial);
        QFETCH(QStringList, clicks);
        const TResultsFixture results = MakeResults();
        results.Apply(initial, [](IFile &f, bool on) { f.SetIsChecked(on); });
        ShowResults(results);
        TShownView shown(QSize(900, 700));
        QSignalSpy changes(&shown.View, &TMultiView::checksChanged);
        int expectedChanges = 0;
        for (const QString &click : clicks) {
            const int row = click.section(QLatin1Char(':'), 0, 0).toInt();
            const QString keys = click.section(QLatin1Char(':'), 1);
            Qt::KeyboardModifiers modifiers;
            if (keys.contains(QLatin1Char('c')))
                modifiers |= Qt::ControlModifier;
            if (keys.contains(QLatin1Char('s')))
                modifiers |= Qt::ShiftModifier;
            QPoint at = row < 0 ? QPoint(shown.View.viewport()->width() - 3, shown.View.viewport()->height() - 3)
                                : keys.contains(QLatin1Char('b')) ? shown.CheckBox(row)
                                                                  : shown.Centre(row);
            QVERIFY(row >= 0 || !shown.View.indexAt(at).isValid());
            QTest::mouseClick(shown.View.viewport(), Qt::LeftButton, modifiers, at);
            expectedChanges += (modifiers || keys.contains(QLatin1Char('b'))) ? 1 : 0;
            if (row >= 0)
                QCOMPARE(shown.View.currentIndex().row(), row); // the clicked tile is the current one
        }
        QTEST(results.Checked(), "checked");
        QCOMPARE(changes.size(), expectedChanges);
    }

    void doubleClickShowsTheFile()
    {
        const TResultsFixture results = MakeResults();
        ShowResults(results);
        TShownView shown(QSize(900, 700));
        QTest::mouseDClick(shown.View.viewport(), Qt::LeftButton, {}, shown.Centre(D3));
        QCOMPARE(Scanner()->Revealed, QStringList{QStringLiteral("/b/sunset.jpg")});
        QTest::mouseDClick(shown.View.viewport(), Qt::LeftButton, {}, shown.CheckBox(D3));
        QCOMPARE(Scanner()->Revealed.size(), 1);
    }

    void tooltips()
    {
        TResultsFixture results = MakeResults();
        ShowResults(results);
        TShownView shown(QSize(900, 700));
        const TTileLayout layout = TileLayout(shown.View.visualRect(shown.View.Model()->index(D4)));
        auto tipAt = [&](const QPoint &APos) {
            QHelpEvent event(QEvent::ToolTip, APos, shown.View.viewport()->mapToGlobal(APos));
            QApplication::sendEvent(shown.View.viewport(), &event);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(layout.Name.center()), QStringLiteral("/b/sunset-2.jpg"));
        QCOMPARE(tipAt(layout.Picture.center()), results[D4].GetDetails());
        QVERIFY(!results[D4].GetDetails().isEmpty());
    }

    void elideMiddle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        // Every character is 10 wide; "..." is 30.
        QTest::newRow("fits") << "IMG_0001.jpg" << 120 << "IMG_0001.jpg";
        QTest::newRow("even length") << "abcdefghij" << 80 << "ab...hij";
        QTest::newRow("odd length") << "abcdefghi" << 80 << "ab...ghi";
        QTest::newRow("just too wide") << "abcdefghij" << 99 << "ab...ghij";
        QTest::newRow("nothing left fits") << "abcd" << 10 << "...d";
        // A character outside the basic plane is taken out whole.
        QTest::newRow("surrogate pair in the middle")
            << QStringLiteral("ab\U0001F600\U0001F600cd") << 70 << QStringLiteral("ab...cd");
    }
    void elideMiddle()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        const QString shown = ElideMiddle(text, width, [](const QString &t) { return int(t.size()) * 10; });
        QTEST(shown, "shown");
        for (const QChar c : shown)
            QVERIFY(!c.isSurrogate() || shown.contains(QStringLiteral("\U0001F600")));
    }

    // Only tiles in view have pictures; scrolling evicts the others and
    // scrolling back decodes them again.
    void scrollingEvictsAndReloads()
    {
        const TResultsFixture results = MakeGroups(QStringLiteral("/scroll"), 100, 2);
        ShowResults(results);
        TShownView shown;
        QVERIFY(shown.AllInViewLoaded());
        const int firstLast = shown.View.LastVisibleItem();
        QCOMPARE(shown.View.FirstVisibleItem(), 0);
        QVERIFY(firstLast > 0 && firstLast < 60);
        const QString first = shown.View.Model()->FileAt(0)->GetFileName();
        QCOMPARE(Scanner()->LoadCount(first), 1);
        // A screen of new tiles reaches the loader together, not one wake-up
        // of its thread per tile.
        QVERIFY2(shown.View.Loader()->Wakeups() <= 2, qPrintable(QString::number(shown.View.Loader()->Wakeups())));

        shown.View.scrollToBottom();
        QCOMPARE(shown.View.LastVisibleItem(), 299);
        QVERIFY(shown.View.FirstVisibleItem() > firstLast);
        QVERIFY(!shown.View.IsCached(0));
        QVERIFY(shown.AllInViewLoaded());
        QVERIFY(shown.View.CachedCount() <= firstLast + 1 + shown.View.Model()->rowCount() / 100);

        shown.View.scrollToTop();
        QVERIFY(shown.AllInViewLoaded());
        QCOMPARE(shown.View.FirstVisibleItem(), 0);
        QCOMPARE(Scanner()->LoadCount(first), 2);
        // A picture is fitted into the picture area, never larger.
        const QSize area = shown.View.PictureSize();
        QVERIFY(shown.View.Picture(0)->Image.width() <= area.width());
        QVERIFY(shown.View.Picture(0)->Image.height() <= area.height());
    }

    void unreadableFileShowsTheUnavailablePicture()
    {
        qftest::TLogCapture log;
        log.Start(qftest::HomeDir() + QStringLiteral("/logs"));
        TResultsFixture results = MakeGroups(QStringLiteral("/broken"), 1, 1);
        results[1].SetFileName(QStringLiteral("/broken/bad-copy.jpg"));
        ShowResults(results);
        TShownView shown;
        QVERIFY(shown.AllInViewLoaded());
        QVERIFY(!shown.View.Picture(0)->Unavailable);
        QVERIFY(shown.View.Picture(1)->Unavailable);
        QCOMPARE(log.Lines(), QStringList());
    }

    // The strip of the theatre view: one row, one tile plus 30 high, and the
    // first tile selected after a rebuild so the large image shows something.
    void theatreStrip()
    {
        ShowResults(MakeGroups(QStringLiteral("/theatre"), 10, 1));
        ScanEngine().SetCurrentView(cvTheatre);
        TMultiView view;
        view.SetLists(Lists());
        view.resize(700, 600);
        view.show();
        QSignalSpy current(&view, &TMultiView::currentFileChanged);
        view.UpdateMultiLayout(cvTheatre);
        QCOMPARE(view.height(), view.ThumbnailSize() + kTileTextHeight + TMultiView::kTheatreExtraHeight);
        view.UpdateMulti(true);
        QCOMPARE(view.currentIndex().row(), 0);
        QCOMPARE(view.CurrentFile(), Lists().MultiView().front());
        QVERIFY(!current.isEmpty());
        QCOMPARE(view.visualRect(view.Model()->index(5)).top(), view.visualRect(view.Model()->index(0)).top());
        // The strip has no vertical scroll bar; the wheel moves it sideways.
        const QPoint inside = view.viewport()->rect().center();
        QWheelEvent wheel(inside, view.viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &wheel);
        QVERIFY(view.horizontalScrollBar()->value() > 0);

        ScanEngine().SetCurrentView(cvMulti);
        view.UpdateMultiLayout(cvMulti);
        view.UpdateMulti(true);
        QVERIFY(!view.currentIndex().isValid()); // the grid selects nothing by itself
        QVERIFY(view.maximumHeight() > 10000);
        QVERIFY(view.visualRect(view.Model()->index(5)).top() > view.visualRect(view.Model()->index(0)).top());
    }

    void thumbnailSize()
    {
        ShowResults(MakeGroups(QStringLiteral("/size"), 10, 1));
        TShownView shown;
        QVERIFY(shown.AllInViewLoaded());
        const quint64 generation = shown.View.Generation();
        // The same size again changes nothing and keeps the pictures.
        AppSettings().SetMVThumbnailSize(128);
        shown.View.ApplyThumbnailSize();
        QCOMPARE(shown.View.Generation(), generation);
        QVERIFY(shown.View.CachedCount() > 0);

        AppSettings().SetMVThumbnailSize(256);
        const auto restore = qScopeGuard([] { AppSettings().SetMVThumbnailSize(128); });
        shown.View.ApplyThumbnailSize();
        QVERIFY(shown.View.Generation() > generation);
        QCOMPARE(shown.View.visualRect(shown.View.Model()->index(0)).size(), QSize(256, 256 + kTileTextHeight));
        QVERIFY(shown.AllInViewLoaded());
        QVERIFY(shown.View.Picture(0)->Image.width() > 200);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // After an automatic selection the tiles in view show the new checks
    // without decoding again.
    void refreshKeepsPictures()
    {
        const TResultsFixture results = MakeGroups(QStringLiteral("/refresh"), 10, 1);
        ShowResults(results);
        TShownView shown;
        QVERIFY(shown.AllInViewLoaded());
        const quint64 generation = shown.View.Generation();
        const int cached = shown.View.CachedCount();
        ScanEngine().AutoSelect(asmDuplicates, false, false);
        shown.View.UpdateMulti(false);
        QCOMPARE(shown.View.Generation(), generation);
        QCOMPARE(shown.View.CachedCount(), cached);
        QCOMPARE(shown.View.Model()->index(1).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QCOMPARE(Scanner()->LoadCount(results[0].GetFileName()), 1);
    }

    // A paint that runs out of time lays out the texts of one new tile and
    // leaves the others to the following turns; they all get their texts,
    // and the finished view looks the same as one painted without a limit.
    void paintOutOfTimeFinishesInLaterTurns()
    {
        ShowResults(MakeGroups(QStringLiteral("/budget"), 20, 1));
        TShownView reference;
        QVERIFY(reference.AllInViewLoaded());
        QTest::qWait(50);
        const QImage expected = reference.View.grab().toImage();

        TMultiView view;
        view.SetLists(Lists());
        view.SetPaintBudgetMs(0);
        view.resize(reference.View.size());
        view.show();
        view.UpdateMultiLayout(cvMulti);
        view.UpdateMulti(true);
        auto *delegate = qobject_cast<TMultiViewDelegate *>(view.itemDelegate());
        QVERIFY(delegate);
        view.grab(); // one paint, no turn of the event loop
        view.UpdateVisibleRange();
        const int inView = view.LastVisibleItem() - view.FirstVisibleItem() + 1;
        QVERIFY(inView > 2);
        QVERIFY(delegate->KeptTextCount() < inView);
        QTRY_COMPARE_WITH_TIMEOUT(delegate->KeptTextCount(), inView, kWaitMs);

        QVERIFY(QTest::qWaitFor([&] { return view.PendingCount() == 0 && view.CachedCount() == inView; }, kWaitMs));
        QTest::qWait(50);
        QCOMPARE(view.grab().toImage(), expected);
    }

    // Connected to the lists, the view takes each new list while it is
    // current; the window's own rebuild afterwards keeps the pictures.
    void followsTheLists()
    {
        ShowResults(MakeGroups(QStringLiteral("/bridge-a"), 5, 1));
        TShownView shown;
        shown.View.ConnectLists(Lists());
        QVERIFY(shown.AllInViewLoaded());
        const quint64 generation = shown.View.Generation();

        ShowResults(MakeGroups(QStringLiteral("/bridge-b"), 7, 1));
        QVERIFY(shown.View.Generation() > generation);
        QCOMPARE(shown.View.Model()->rowCount(), 14);
        QCOMPARE(shown.View.Model()->FileAt(0)->GetFileName(), QStringLiteral("/bridge-b/g0.jpg"));
        QVERIFY(shown.AllInViewLoaded());
        const quint64 rebuilt = shown.View.Generation();
        shown.View.UpdateMulti(true);
        QCOMPARE(shown.View.Generation(), rebuilt);
        QVERIFY(shown.View.CachedCount() > 0);

        // Another view is current: the lists' rebuilds are not ours.
        ScanEngine().SetCurrentView(cvGrid);
        Load(ScanEngine(), MakeGroups(QStringLiteral("/bridge-c"), 3, 1));
        ScanEngine().UpdateFilter(false);
        QCOMPARE(shown.View.Model()->FileAt(0)->GetFileName(), QStringLiteral("/bridge-b/g0.jpg"));
        ScanEngine().SetCurrentView(cvMulti);
        QCOMPARE(shown.View.Model()->FileAt(0)->GetFileName(), QStringLiteral("/bridge-c/g0.jpg"));
    }

    // A rebuild, a size change or a scroll while decodes run, or while their
    // answers wait in the event queue: afterwards every tile shows its own
    // file's picture at the current size.
    void changeDuringDecodeNeverShowsAWrongPicture_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("answered"); // the decodes finished before the change
        for (const bool answered : {false, true}) {
            const char *when = answered ? ", answers queued" : ", decoding";
            QTest::addRow("rebuild with other files%s", when) << "rebuild" << answered;
            QTest::addRow("picture size%s", when) << "size" << answered;
            QTest::addRow("scroll away and back%s", when) << "scroll" << answered;
        }
    }
    void changeDuringDecodeNeverShowsAWrongPicture()
    {
        QFETCH(QString, change);
        QFETCH(bool, answered);
        QSemaphore gate;
        std::atomic<int> decodes{0};
        auto decoder = [&](const TThumbnailRequest &ARequest, QImage &AImage) {
            ++decodes;
            gate.tryAcquire(1, kWaitMs); // held until the test lets it go
            AImage = QImage(ARequest.Size, QImage::Format_ARGB32_Premultiplied);
            return PaintThumbnail(ARequest.File->GetFileName(), AImage);
        };
        ShowResults(MakeGroups(QStringLiteral("/before"), 40, 2));
        TShownView shown(QSize(620, 420), decoder);
        TImageLoader &loader = *shown.View.Loader();
        // Decodes of the first rows start once the view paints.
        QVERIFY(QTest::qWaitFor([&] { return decodes.load() > 0; }, kWaitMs));
        if (answered) {
            // Let every decode finish and answer, without handling the answers.
            gate.release(1000000);
            QElapsedTimer waited;
            waited.start();
            while ((loader.RunningCount() > 0 || loader.QueuedCount() > 0) && waited.elapsed() < kWaitMs)
                QThread::msleep(1);
            QCOMPARE(loader.RunningCount(), 0);
        }
        const auto restore = qScopeGuard([] { AppSettings().SetMVThumbnailSize(128); });
        if (change == QLatin1String("rebuild")) {
            ShowResults(MakeGroups(QStringLiteral("/after"), 40, 2));
            shown.View.UpdateMulti(true);
        } else if (change == QLatin1String("size")) {
            AppSettings().SetMVThumbnailSize(192);
            shown.View.ClearLoaderQueue();
            shown.View.ApplyThumbnailSize();
        } else {
            shown.View.scrollToBottom();
            shown.View.scrollToTop();
        }
        gate.release(1000000);
        QVERIFY(shown.AllInViewLoaded());
        const QSize area = (QSizeF(shown.View.PictureSize()) * shown.View.devicePixelRatioF()).toSize();
        for (int row = shown.View.FirstVisibleItem(); row <= shown.View.LastVisibleItem(); ++row) {
            const TMultiView::TTilePicture *picture = shown.View.Picture(row);
            QVERIFY(picture && !picture->Unavailable);
            const QImage &image = picture->Image;
            QCOMPARE(image.width(), area.width());
            QCOMPARE(image.pixelColor(0, 0), ColorOf(shown.View.Model()->FileAt(row)->GetFileName()));
        }
        shown.View.StopLoader();
    }
};

QF_TEST_WIDGETS_MAIN(TestMultiView)
#include "tst_MultiView.moc"
