// The preview pane of the main window: the pair shown for the selection of
// the grid and the tree, only the last selection's pictures ever shown, the
// wait indicators, the unavailable picture, a new preview after a resize,
// swapping, and the buttons over a picture acting on that one file (with
// undo for a move and the Trash, none for a permanent deletion).
#include "MainFormFixture.h"
#include "dialogs/Delete.h"
#include "support/DeadlockGuard.h"
#include "support/DialogDriver.h"
#include "support/ModalDriver.h"
#include "support/PhotoFixture.h"
#include "ui/uImageSizeCache.h"
#include "ui/uBusyIndicator.h"
#include "ui/uMultiView.h"
#include "ui/uPreviewImage.h"
#include "ui/uResultSorting.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QDeadlineTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QTimer>
#include <QWaitCondition>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <condition_variable>

using namespace mainformfixture;
using namespace resultsfixture;

namespace {

constexpr int kWaitMs = 10000;
// How long a held decode waits to be released. Only a safety net for a test
// that never releases: a hold must outlast whatever the test does meanwhile
// on a loaded machine (a thousand key presses can take many seconds), or
// the held decode would end by itself and let further requests start.
constexpr int kHoldLimitMs = 240000;

// The decoder of every window of this test: a colour per file, after a
// delay; files whose name holds "broken" cannot be read.
struct TDecoderLog {
    std::atomic<int> DelayMs{0};
    std::atomic<int> Calls{0};
    QMutex Lock;
    QList<QSize> Sizes;
    // While held, every decode waits until released (at most kHoldLimitMs;
    // HoldExpired then says that the test's counts mean nothing).
    bool Held = false;
    std::atomic<bool> HoldExpired{false};
    // Not QWaitCondition: its wait releases the mutex out of ThreadSanitizer's sight.
    std::condition_variable_any Released;

    void Hold()
    {
        QMutexLocker lock(&Lock);
        Held = true;
    }
    void Release()
    {
        QMutexLocker lock(&Lock);
        Held = false;
        Released.notify_all();
    }
};
TDecoderLog &Decoder()
{
    static TDecoderLog log;
    return log;
}

QColor ColourOf(const IFilePtr &AFile) { return QColor::fromRgb(qHash(AFile->GetFileName()) & 0xFFFFFF); }

bool FakeDecode(const IFilePtr &AFile, const IScannerPtr &, const QSize &ASize, QImage &AImage)
{
    TDecoderLog &log = Decoder();
    ++log.Calls;
    {
        QMutexLocker lock(&log.Lock);
        log.Sizes << ASize;
        if (!log.Released.wait_for(log.Lock, std::chrono::milliseconds(kHoldLimitMs), [&log] { return !log.Held; }))
            log.HoldExpired = true;
    }
    if (log.DelayMs > 0)
        QThread::msleep(ulong(log.DelayMs.load()));
    if (AFile->GetFileName().contains(QLatin1String("broken")))
        return false;
    AImage = QImage(ASize, QImage::Format_RGB32);
    AImage.fill(ColourOf(AFile));
    return true;
}

TPreviewImage *Image(QLabel *ALabel) { return qobject_cast<TPreviewImage *>(ALabel); }

// The colour in the middle of what the picture control shows.
QColor ShownColour(QLabel *ALabel)
{
    const QImage shot = ALabel->grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

// Waits until the last preview request has been answered and shown.
bool WaitForPreview(TfmMain &AWindow)
{
    qftest::TDeadlockGuard guard(kWaitMs + 5000, "preview");
    if (!ResultsPage(AWindow).PreviewLoader()->WaitForIdle(kWaitMs))
        return false;
    Deliver();
    return true;
}

// Waits until the preview has settled: answered, and no request started
// while waiting. A window that asks again for the same files (its picture
// controls changed size while the pictures were late, as on a loaded
// machine) is answered too.
bool WaitForSettledPreview(TfmMain &AWindow)
{
    for (int turn = 0; turn < 20; ++turn) {
        const int started = ResultsPage(AWindow).PreviewLoader()->RequestsStarted();
        if (!WaitForPreview(AWindow))
            return false;
        if (ResultsPage(AWindow).PreviewLoader()->RequestsStarted() == started)
            return true;
    }
    return false;
}

// Results over real files: an original and two duplicates.
struct TDiskResults {
    QTemporaryDir Dir;
    TFileList Files;
    TFilePairs Pairs;
    TDiskResults()
    {
        IScanner &scanner = ScanEngine().CurrentScanner();
        for (int i = 0; i < 3; ++i) {
            const QString path = qftest::SavePhoto(qftest::GeneratedPhoto(QSize(64, 48), 11),
                                                   Dir.filePath(QStringLiteral("photos/p%1.jpg").arg(i)));
            IFilePtr file = scanner.CreateFileObject(path);
            file->SetValid(true);
            Files.push_back(file);
        }
        for (int i = 1; i < 3; ++i) {
            Files[size_t(i)]->SetOriginal(Files[0]);
            Files[0]->GetSimilarImages().AddOrSetValue(Files[size_t(i)], 90 + i);
            Pairs.push_back({Files[0], Files[size_t(i)]});
        }
        ScanEngine().SetResults(Files, Pairs);
        ScanEngine().SetCurrentView(cvUnknown);
        ScanEngine().SetCurrentView(cvGrid);
        Deliver();
    }
};

} // namespace

class TMainFormPreviewTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TfmMain> FWindow;

    TfmMain &Window(TCurrentView AView, TResultsFixture *AResults = nullptr)
    {
        FWindow = NewWindow();
        TResultsFixture results = LoadResults(AView);
        if (AResults)
            *AResults = results;
        FWindow->GoToStep(3);
        return *FWindow;
    }

private Q_SLOTS:
    void initTestCase() { TResultsPage::PreviewDecoder() = FakeDecode; }
    void init()
    {
        Decoder().DelayMs = 0;
        Decoder().Calls = 0;
        Decoder().HoldExpired = false;
        AppSettings().SetSuccessfulCompletionPopup(true);
    }
    void cleanup()
    {
        if (FWindow)
            ResultsPage(*FWindow).PreviewLoader()->Stop();
        FWindow.reset();
        ScanEngine().SetResults({}, {});
    }

    // The pair of the selected row: pictures, names, info and similarity.
    void gridRowShowsItsPair()
    {
        TResultsFixture r;
        TfmMain &w = Window(cvGrid, &r);
        Child<TResultsView>(w, "ResultsGrid")->SelectRow(3); // O2 > D4 (80 %)
        QVERIFY(WaitForPreview(w));
        QCOMPARE(Image(Child<QLabel>(w, "imgPreviewLeft"))->File(), r.Ptr(O2));
        QCOMPARE(Image(Child<QLabel>(w, "imgPreviewRight"))->File(), r.Ptr(D4));
        QCOMPARE(ShownColour(Child<QLabel>(w, "imgPreviewLeft")), ColourOf(r.Ptr(O2)));
        QCOMPARE(ShownColour(Child<QLabel>(w, "imgPreviewRight")), ColourOf(r.Ptr(D4)));
        QCOMPARE(Child<TInfoLabel>(w, "txtPreviewFileNameLeft")->text(), r[O2].GetDisplayName());
        QCOMPARE(Child<TInfoLabel>(w, "txtPreviewFileNameRight")->text(), r[D4].GetDisplayName());
        QCOMPARE(Child<TInfoLabel>(w, "txtPreviewInfoRight")->text(), r[D4].GetShortInfo());
        QCOMPARE(Child<QLabel>(w, "imgPreviewRight")->toolTip(), r[D4].GetDetails());
        QCOMPARE(Child<TInfoLabel>(w, "txtSimilarityValue")->text(), QStringLiteral("80%"));
    }

    // In the tree a duplicate stands beside its original; an original is
    // shown on both sides (decoded once) at 100 %.
    void treeRowsShowFileBesideItsOriginal_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<QString>("similarity");
        QTest::addColumn<int>("decodes");
        QTest::newRow("original") << 0 << O1 << O1 << "100%" << 1;
        QTest::newRow("duplicate") << 2 << O1 << D2 << "90%" << 2;
    }
    void treeRowsShowFileBesideItsOriginal()
    {
        QFETCH(int, row);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(QString, similarity);
        QFETCH(int, decodes);
        TResultsFixture r;
        TfmMain &w = Window(cvTree, &r);
        QVERIFY(WaitForPreview(w));
        Child<TResultsView>(w, "ResultsTree")->SelectRow(row);
        // The selection asks for its own preview; counted are only the
        // decodes of the requests below, per request, whatever the
        // machine's speed (a slow answer may be asked for once more).
        QVERIFY(WaitForSettledPreview(w));
        Decoder().Calls = 0;
        const int before = ResultsPage(w).PreviewLoader()->RequestsStarted();
        ResultsPage(w).UpdatePreview();
        QVERIFY(WaitForSettledPreview(w));
        QCOMPARE(Image(Child<QLabel>(w, "imgPreviewLeft"))->File(), r.Ptr(left));
        QCOMPARE(Image(Child<QLabel>(w, "imgPreviewRight"))->File(), r.Ptr(right));
        QCOMPARE(Child<TInfoLabel>(w, "txtSimilarityValue")->text(), similarity);
        const int requests = ResultsPage(w).PreviewLoader()->RequestsStarted() - before;
        QVERIFY(requests >= 1);
        QCOMPARE(Decoder().Calls.load(), decodes * requests);
    }

    // Two quick selection changes show only the second pair: never the
    // first pair's pictures beside the second pair's names.
    void quickChangesShowOnlyTheLastPair()
    {
        TResultsFixture r;
        TfmMain &w = Window(cvGrid, &r);
        QVERIFY(WaitForPreview(w));
        Decoder().DelayMs = 150;
        Child<TResultsView>(w, "ResultsGrid")->SelectRow(0);
        Child<TResultsView>(w, "ResultsGrid")->SelectRow(2); // O2 > D3
        QCOMPARE(Child<TInfoLabel>(w, "txtPreviewFileNameRight")->text(), r[D3].GetDisplayName());
        QVERIFY(!Image(Child<QLabel>(w, "imgPreviewRight"))->HasPicture());
        QVERIFY(WaitForPreview(w));
        QCOMPARE(Image(Child<QLabel>(w, "imgPreviewRight"))->File(), r.Ptr(D3));
        QCOMPARE(ShownColour(Child<QLabel>(w, "imgPreviewLeft")), ColourOf(r.Ptr(O2)));
        QCOMPARE(ShownColour(Child<QLabel>(w, "imgPreviewRight")), ColourOf(r.Ptr(D3)));
    }

    // Holding the down arrow over a thousand rows decodes a handful of
    // pairs, not a thousand, and ends on the last row's pair.
    void holdingTheDownArrowDecodesAFew()
    {
        FWindow = NewWindow();
        TFileList files;
        TFilePairs pairs;
        for (int i = 0; i < 1000; ++i) {
            auto original = std::make_shared<TFixtureFile>(QStringLiteral("/o/%1.jpg").arg(i));
            auto duplicate = std::make_shared<TFixtureFile>(QStringLiteral("/d/%1.jpg").arg(i));
            duplicate->SetOriginal(original);
            original->GetSimilarImages().AddOrSetValue(duplicate, 90);
            files.push_back(original);
            files.push_back(duplicate);
            pairs.push_back({original, duplicate});
        }
        ScanEngine().SetResults(files, pairs);
        ScanEngine().SetCurrentView(cvUnknown);
        ScanEngine().SetCurrentView(cvGrid);
        Deliver();
        FWindow->GoToStep(3);
        TfmMain &w = *FWindow;
        QVERIFY(WaitForPreview(w));
        // The decoder is held for the whole run, so the count does not
        // depend on how fast this machine is: the worker is busy with the
        // first row's pair, and every later row only replaces the one
        // request that waits.
        Decoder().Calls = 0;
        const int requestsBefore = ResultsPage(w).PreviewLoader()->RequestsStarted();
        Decoder().Hold();
        auto release = qScopeGuard([] { Decoder().Release(); });
        Child<TResultsView>(w, "ResultsGrid")->setFocus();
        for (int i = 0; i < 999; ++i) {
            QTest::keyClick(Child<TResultsView>(w, "ResultsGrid"), Qt::Key_Down);
            QCoreApplication::processEvents();
        }
        QCOMPARE(Child<TResultsView>(w, "ResultsGrid")->SelectedRow(), 999);
        QVERIFY2(Decoder().Calls.load() <= 2, qPrintable(QString::number(Decoder().Calls.load())));
        release.dismiss();
        Decoder().Release();
        QVERIFY(WaitForPreview(w));
        QVERIFY(!Decoder().HoldExpired);
        // The pair in progress and the last row's pair.
        QVERIFY2(Decoder().Calls.load() <= 4, qPrintable(QString::number(Decoder().Calls.load())));
        QVERIFY(ResultsPage(w).PreviewLoader()->RequestsStarted() - requestsBefore <= 2);
        QCOMPARE(Image(Child<QLabel>(w, "imgPreviewRight"))->File(), pairs.back().second);
        QCOMPARE(ShownColour(Child<QLabel>(w, "imgPreviewRight")), ColourOf(pairs.back().second));
    }

    // The theatre view shows the selected tile's file large; after quick
    // changes, only the last tile's picture.
    void theatreShowsTheSelectedTile()
    {
        TfmMain &w = Window(cvTheatre);
        QVERIFY(WaitForPreview(w));
        auto *theatre = Image(Child<QLabel>(w, "TheatreImage"));
        QTRY_VERIFY(Child<TMultiView>(w, "MultiView")->CurrentFile());
        QVERIFY(WaitForPreview(w));
        QCOMPARE(theatre->File(), Child<TMultiView>(w, "MultiView")->CurrentFile());
        // Held decoder: the second change only replaces the waiting request.
        Decoder().Calls = 0;
        Decoder().Hold();
        auto release = qScopeGuard([] { Decoder().Release(); });
        Child<TMultiView>(w, "MultiView")->SelectRow(2);
        Child<TMultiView>(w, "MultiView")->SelectRow(4);
        QVERIFY(!theatre->HasPicture());
        QVERIFY2(Decoder().Calls.load() <= 1, qPrintable(QString::number(Decoder().Calls.load())));
        release.dismiss();
        Decoder().Release();
        QVERIFY(WaitForPreview(w));
        QVERIFY(!Decoder().HoldExpired);
        const IFilePtr shown = Child<TMultiView>(w, "MultiView")->CurrentFile();
        QCOMPARE(theatre->File(), shown);
        QCOMPARE(ShownColour(Child<QLabel>(w, "TheatreImage")), ColourOf(shown));
        QCOMPARE(theatre->toolTip(), shown->GetDetails());
    }

    // A slow decode shows the spinners after half a second; they go when
    // the pictures come.
    void slowDecodeShowsSpinners()
    {
        TfmMain &w = Window(cvGrid);
        QVERIFY(WaitForPreview(w));
        Decoder().DelayMs = 1200;
        Child<TResultsView>(w, "ResultsGrid")->SelectRow(1);
        QTest::qWait(200);
        QVERIFY(!Child<TBusyIndicator>(w, "AniIndicatorLeft")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(Child<TBusyIndicator>(w, "AniIndicatorLeft")->isVisible() && Child<TBusyIndicator>(w, "AniIndicatorRight")->isVisible(), 1000);
        QVERIFY(Child<TBusyIndicator>(w, "AniIndicatorLeft")->IsRunning());
        QVERIFY(WaitForPreview(w));
        QVERIFY(!Child<TBusyIndicator>(w, "AniIndicatorLeft")->isVisible());
        QVERIFY(!Child<TBusyIndicator>(w, "AniIndicatorRight")->isVisible());
        QVERIFY(Image(Child<QLabel>(w, "imgPreviewRight"))->HasPicture());
    }

    // A file that cannot be read shows the unavailable picture, still with
    // its name and info, and still keeps its file (for the hover buttons).
    void unreadableFileShowsUnavailable()
    {
        FWindow = NewWindow();
        auto original = std::make_shared<TFixtureFile>(QStringLiteral("/o/good.jpg"));
        auto duplicate = std::make_shared<TFixtureFile>(QStringLiteral("/d/broken.jpg"));
        duplicate->SetOriginal(original);
        original->GetSimilarImages().AddOrSetValue(duplicate, 77);
        ScanEngine().SetResults({original, duplicate}, {{original, duplicate}});
        ScanEngine().SetCurrentView(cvUnknown);
        ScanEngine().SetCurrentView(cvGrid);
        Deliver();
        FWindow->GoToStep(3);
        QVERIFY(WaitForPreview(*FWindow));
        TPreviewImage *right = Image(Child<QLabel>(*FWindow, "imgPreviewRight"));
        QVERIFY(right->IsUnavailable());
        QCOMPARE(right->File(), IFilePtr(duplicate));
        QVERIFY(!Image(Child<QLabel>(*FWindow, "imgPreviewLeft"))->IsUnavailable());
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtPreviewInfoRight")->text(), duplicate->GetShortInfo());
    }

    // A resize asks for a picture of the new size; the pair stays shown
    // meanwhile.
    void resizeAsksForTheNewSize()
    {
        TfmMain &w = Window(cvGrid);
        QVERIFY(WaitForPreview(w));
        const QSize before = Image(Child<QLabel>(w, "imgPreviewLeft"))->PictureSize();
        w.resize(w.width() + 200, w.height() + 100);
        QVERIFY(Image(Child<QLabel>(w, "imgPreviewLeft"))->HasPicture());
        const QSize after = Image(Child<QLabel>(w, "imgPreviewLeft"))->PictureSize();
        QVERIFY(after != before);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QMutexLocker lock(&Decoder().Lock);
                return !Decoder().Sizes.isEmpty() && Decoder().Sizes.constLast() == after;
            }(),
            kWaitMs);
        QVERIFY(WaitForPreview(w));
        QVERIFY(Image(Child<QLabel>(w, "imgPreviewLeft"))->HasPicture());
    }

    // Nothing selected: nothing shown, nothing waited for.
    void noSelectionClearsThePane()
    {
        TfmMain &w = Window(cvGrid);
        QVERIFY(WaitForPreview(w));
        ScanEngine().SetResults({}, {});
        ScanEngine().UpdateFilter(true);
        Deliver();
        ResultsPage(w).UpdatePreview();
        QVERIFY(!Image(Child<QLabel>(w, "imgPreviewLeft"))->HasPicture());
        QVERIFY(!Image(Child<QLabel>(w, "imgPreviewLeft"))->File());
        QVERIFY(Child<TInfoLabel>(w, "txtPreviewFileNameLeft")->text().isEmpty());
        QVERIFY(Child<TInfoLabel>(w, "txtSimilarityValue")->text().isEmpty());
        QVERIFY(!Child<QTimer>(w, "PreviewWaitTimer")->isActive());
    }

    // Swap: the grid asks and swaps; the tree swaps a duplicate with its
    // original and only warns for an original. Swapping exchanges the two
    // files' data, so the original's object then names the other file.
    void swap_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("swapped");
        const QString question = QStringLiteral("Are you sure you want to swap the original and duplicate?");
        QTest::newRow("grid yes") << int(cvGrid) << 0 << 1 << question << true;
        QTest::newRow("grid cancel") << int(cvGrid) << 0 << 2 << question << false;
        QTest::newRow("tree duplicate yes") << int(cvTree) << 1 << 1 << question << true;
        QTest::newRow("tree original") << int(cvTree) << 0 << 1
                                       << "No duplicate selected to swap with original." << false;
    }
    void swap()
    {
        QFETCH(int, view);
        QFETCH(int, row);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(bool, swapped);
        FWindow = NewWindow();
        TDiskResults disk;
        ResultsPage(*FWindow).Lists()->MarkGroupOpen(*disk.Files[0], true);
        ScanEngine().SetCurrentView(TCurrentView(view));
        Deliver();
        FWindow->GoToStep(3);
        TfmMain &w = *FWindow;
        QVERIFY(WaitForPreview(w));
        (view == cvTree ? Child<TResultsView>(w, "ResultsTree") : Child<TResultsView>(w, "ResultsGrid"))->SelectRow(row);
        const QString originalName = disk.Files[0]->GetFileName();
        QCOMPARE(Child<QToolButton>(w, "elSwap")->toolTip(), QStringLiteral("Swap images"));
        qftest::TDialogDriver driver({qftest::TDialogAnswer{answer, false}});
        Child<QToolButton>(w, "elSwap")->click();
        QTRY_COMPARE(driver.Count(), 1);
        QVERIFY2(driver.Texts[0].contains(asked), qPrintable(driver.Texts[0]));
        QCOMPARE(disk.Files[0]->GetFileName() != originalName, swapped);
        // The preview follows: the new original is on the left.
        QVERIFY(WaitForPreview(w));
        QCOMPARE(Child<TInfoLabel>(w, "txtPreviewFileNameLeft")->text(), disk.Files[0]->GetDisplayName());
    }

    // Swapping exchanges the two file objects' data; the pixel sizes the
    // views show and sort by stay with the files on disk.
    void swapKeepsPixelSizesWithTheirFiles_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("tree") << int(cvTree);
        QTest::newRow("grid, then the tree") << int(cvGrid);
    }
    void swapKeepsPixelSizesWithTheirFiles()
    {
        QFETCH(int, view);
        FWindow = NewWindow();
        TfmMain &w = *FWindow;
        QTemporaryDir dir;
        IScanner &scanner = ScanEngine().CurrentScanner();
        const QList<QSize> sizes{QSize(200, 150), QSize(80, 60), QSize(120, 90)};
        QHash<QString, QSize> sizeOf;
        TFileList files;
        TFilePairs pairs;
        for (int i = 0; i < sizes.size(); ++i) {
            const QString path = qftest::SavePhoto(qftest::GeneratedPhoto(sizes[i], 3 + i),
                                                   dir.filePath(QStringLiteral("s%1.jpg").arg(i)));
            IFilePtr file = scanner.CreateFileObject(path);
            file->SetValid(true);
            sizeOf.insert(file->GetFileName(), sizes[i]);
            files.push_back(file);
        }
        for (int i = 1; i < 3; ++i) {
            files[size_t(i)]->SetOriginal(files[0]);
            files[0]->GetSimilarImages().AddOrSetValue(files[size_t(i)], 90 + i);
            pairs.push_back({files[0], files[size_t(i)]});
        }
        ScanEngine().SetResults(files, pairs);
        ResultsPage(w).Lists()->MarkGroupOpen(*files[0], true);
        ScanEngine().SetCurrentView(cvUnknown);
        ScanEngine().SetCurrentView(cvTree);
        Deliver();
        w.GoToStep(3);
        ResultsPage(w).ImageSizes()->Fill(files);
        QVERIFY(ResultsPage(w).ImageSizes()->WaitForIdle(kWaitMs));
        Child<TResultsView>(w, "ResultsTree")->horizontalHeader()->sectionClicked(colWidth);
        QCOMPARE(ResultsPage(w).TreeModel()->rowCount(), 3);
        // The duplicate of 80x60 pixels and its original change places.
        if (view == cvGrid) {
            ScanEngine().SetCurrentView(cvGrid);
            Deliver();
            Child<TResultsView>(w, "ResultsGrid")->SelectRow(0);
            QCOMPARE(ResultsPage(w).GridModel()->PairAt(0)->second.get(), files[1].get());
        } else {
            Child<TResultsView>(w, "ResultsTree")->SelectRow(ResultsPage(w).TreeModel()->RowOf(files[1].get()));
        }
        qftest::TDialogDriver driver({qftest::TDialogAnswer{1, false}});
        Child<QToolButton>(w, "elSwap")->click();
        QTRY_COMPARE(driver.Count(), 1);
        QVERIFY(sizeOf.value(files[0]->GetFileName()) == QSize(80, 60));
        if (view == cvGrid) {
            ScanEngine().SetCurrentView(cvTree);
            Deliver();
        }
        QVERIFY(ResultsPage(w).ImageSizes()->WaitForIdle(kWaitMs));
        Deliver();
        QStringList shown, expected;
        QList<int> memberWidths;
        for (int row = 0; row < ResultsPage(w).TreeModel()->rowCount(); ++row) {
            const IFilePtr file = ResultsPage(w).TreeModel()->FileAt(row);
            const QSize real = sizeOf.value(file->GetFileName());
            shown << ResultsPage(w).TreeModel()->index(row, colWidth).data().toString() + QLatin1Char('x') +
                         ResultsPage(w).TreeModel()->index(row, colHeight).data().toString();
            expected << QStringLiteral("%1 pxx%2 px").arg(real.width()).arg(real.height());
            if (file->GetOriginal())
                memberWidths << real.width();
        }
        QCOMPARE(shown, expected);
        // Members in the order of the sorted column: by their real width.
        QCOMPARE(memberWidths, (QList<int>{120, 200}));
    }

    // Over a shown picture the buttons appear; move shows only where the
    // scanner moves; delete and show need the file to exist.
    void hoverButtonsFollowTheFile()
    {
        TfmMain &w = Window(cvGrid); // files that are not on disk
        QVERIFY(WaitForPreview(w));
        TPreviewImage *left = Image(Child<QLabel>(w, "imgPreviewLeft"));
        Q_EMIT left->mouseEntered();
        QCOMPARE(ResultsPage(w).OperationsHost(), static_cast<QWidget *>(left));
        QCOMPARE(Child<QWidget>(w, "ltOperations")->parentWidget(), static_cast<QWidget *>(left));
        QVERIFY(Child<QWidget>(w, "ltOperations")->isVisible());
        QVERIFY(!Child<QToolButton>(w, "btnOperMove")->isHidden());
        QVERIFY(!Child<QToolButton>(w, "btnOperDelete")->isEnabled());
        QVERIFY(!Child<QToolButton>(w, "btnOperShow")->isEnabled());
        QVERIFY(left->rect().contains(Child<QWidget>(w, "ltOperations")->geometry()));
        Q_EMIT left->mouseLeft();
        QCOMPARE(ResultsPage(w).OperationsHost(), nullptr);
        QVERIFY(!Child<QWidget>(w, "ltOperations")->isVisible());
        // No picture, no buttons.
        left->ClearPicture();
        Q_EMIT left->mouseEntered();
        QCOMPARE(ResultsPage(w).OperationsHost(), nullptr);
    }

    // The buttons act on their one file through the engine: the Trash and a
    // move can be undone, a permanent deletion is never on the undo stack;
    // the success note can be silenced.
    void hoverActionsOnRealFiles_data()
    {
        QTest::addColumn<int>("action"); // 0 move, 1 Trash, 2 delete
        QTest::addColumn<QString>("undo");
        QTest::newRow("move") << 0 << "Move 1 items to a specified folder";
        QTest::newRow("trash") << 1 << "Move 1 items to Trash";
        QTest::newRow("delete permanently") << 2 << "";
    }
    void hoverActionsOnRealFiles()
    {
        QFETCH(int, action);
        QFETCH(QString, undo);
        FWindow = NewWindow();
        TDiskResults disk;
        FWindow->GoToStep(3);
        TfmMain &w = *FWindow;
        QVERIFY(WaitForPreview(w));
        TPreviewImage *right = Image(Child<QLabel>(w, "imgPreviewRight"));
        const IFilePtr file = right->File();
        QVERIFY(file);
        const QString path = file->GetFileName();
        Q_EMIT right->mouseEntered();
        QVERIFY(Child<QToolButton>(w, "btnOperDelete")->isEnabled());
        QVERIFY(Child<QToolButton>(w, "btnOperShow")->isEnabled());
        const QString target = disk.Dir.filePath(QStringLiteral("moved"));
        QDir().mkpath(target);

        qftest::TModalWatchdog watchdog;
        // After the question, the success note: silenced.
        std::unique_ptr<qftest::TDialogDriver> driver;
        qftest::WhenModal([&](QWidget *ADialog) {
            if (action == 0) {
                ADialog->findChild<QLineEdit *>(QStringLiteral("edMoveDups"))->setText(target);
                ADialog->findChild<QPushButton *>(QStringLiteral("btnContinue"))->click();
            } else {
                ADialog->findChild<QRadioButton *>(action == 1 ? QStringLiteral("rbRecycle")
                                                               : QStringLiteral("rbDelete"))
                    ->setChecked(true);
                ADialog->findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
            }
            driver = std::make_unique<qftest::TDialogDriver>(QList<qftest::TDialogAnswer>{{1, true}});
        });
        (action == 0 ? Child<QToolButton>(w, "btnOperMove") : Child<QToolButton>(w, "btnOperDelete"))->click();
        QTRY_VERIFY(driver);
        QVERIFY(ScanEngine().WaitForOperation(kWaitMs));
        QTRY_COMPARE(driver->Count(), 1);
        QVERIFY(!watchdog.Fired());
        QVERIFY2(driver->Texts[0].contains(QStringLiteral("Operation completed successfully")),
                 qPrintable(driver->Texts[0]));
        QVERIFY(!AppSettings().SuccessfulCompletionPopup());
        QVERIFY(!QFileInfo::exists(path));
        if (action == 0)
            QVERIFY(QFileInfo::exists(QDir(target).filePath(QFileInfo(path).fileName())));
        QCOMPARE(ScanEngine().LastActionDescription(), undo);
        QVERIFY(!Child<QToolButton>(w, "btnUndo")->isEnabled() == undo.isEmpty());
        if (!undo.isEmpty()) {
            ScanEngine().UndoLastAction();
            QVERIFY(ScanEngine().WaitForOperation(kWaitMs));
            Deliver();
            QVERIFY(QFileInfo::exists(path));
        }
        // The other files were never touched.
        for (const IFilePtr &other : disk.Files)
            if (other != file)
                QVERIFY(QFileInfo::exists(other->GetFileName()));
    }

    // A failed move says how many were not moved, with the way to the log.
    void failedHoverMoveIsShown()
    {
        FWindow = NewWindow();
        TDiskResults disk;
        FWindow->GoToStep(3);
        TfmMain &w = *FWindow;
        QVERIFY(WaitForPreview(w));
        TPreviewImage *right = Image(Child<QLabel>(w, "imgPreviewRight"));
        Q_EMIT right->mouseEntered();
        QVERIFY(Child<QToolButton>(w, "btnOperMove")->isEnabled());
        // Gone after the buttons were shown.
        QVERIFY(QFile::remove(right->File()->GetFileName()));
        const QString target = disk.Dir.filePath(QStringLiteral("moved"));
        QDir().mkpath(target);
        qftest::TModalWatchdog watchdog;
        std::unique_ptr<qftest::TDialogDriver> driver;
        qftest::WhenModal([&](QWidget *ADialog) {
            ADialog->findChild<QLineEdit *>(QStringLiteral("edMoveDups"))->setText(target);
            ADialog->findChild<QPushButton *>(QStringLiteral("btnContinue"))->click();
            driver = std::make_unique<qftest::TDialogDriver>(QList<qftest::TDialogAnswer>{{1, false}});
        });
        Child<QToolButton>(w, "btnOperMove")->click();
        QTRY_VERIFY(driver);
        QVERIFY(ScanEngine().WaitForOperation(kWaitMs));
        QTRY_COMPARE(driver->Count(), 1);
        QVERIFY2(driver->Texts[0].contains(QStringLiteral("1 of 1 items were not moved.")),
                 qPrintable(driver->Texts[0]));
        QVERIFY(driver->Texts[0].contains(QStringLiteral("Please check the application log")));
        QCOMPARE(ScanEngine().LastActionDescription(), QString());
    }

    // While a scan or a file operation runs the buttons act on nothing.
    void hoverActionsWaitForRunningWork()
    {
        FWindow = NewWindow();
        TDiskResults disk;
        FWindow->GoToStep(3);
        TfmMain &w = *FWindow;
        QVERIFY(WaitForPreview(w));
        SetStatus(ssProcessing);
        Q_EMIT Image(Child<QLabel>(w, "imgPreviewRight"))->mouseEntered();
        QVERIFY(!Child<QToolButton>(w, "btnOperMove")->isEnabled());
        QVERIFY(!Child<QToolButton>(w, "btnOperDelete")->isEnabled());
        QVERIFY(Child<QToolButton>(w, "btnOperShow")->isEnabled());
        SetStatus(ssFinished);
    }
};

QF_TEST_WIDGETS_MAIN(TMainFormPreviewTest)
#include "tst_MainFormPreview.moc"
