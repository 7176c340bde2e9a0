// The fragment search frame with the real engine: the source image decoded
// off the main thread, what is stored in the scan settings and when, and
// the selector driven with the mouse.
#include "engine/uEngineStartup.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/uAppSettings.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/MessageRecorder.h"
#include "support/PhotoFixture.h"
#include "support/TestSupport.h"
#include "ui/RecordingFolders.h"
#include "ui/frFragment.h"
#include "ui/uImageSelector.h"
#include "ui/uSourceImageView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

using qftest::TMessageCounter;
using qftest::TMessageRecorder;

namespace {

// An upper bound only: the wait ends as soon as the frame stops loading.
constexpr int LoadTimeoutMs = 10000;

} // namespace

// The tests share one engine and write straight into its settings, which init empties before each
// run. The usual course is to build a frame, show it, choose a source and let Settle wait for the
// decoder; only then are the picture, the selector and the stored texts compared.
class TestFragmentFrame : public QObject {
    Q_OBJECT
    QTemporaryDir FRoot;
    // Declared after FRoot and so destroyed before it, while the directory that holds the log
    // still exists.
    qftest::TLogCapture FLog;

    QString P(const QString &ARel) const { return FRoot.filePath(ARel); }
    // The live settings of the current scanner, not a copy. Writing to them tells the frame
    // nothing, so a test that changes them under an existing frame calls SettingsChanged itself.
    static TScanSettings &Settings() { return ScanEngine().CurrentScanner().GetScannerSettings(); }

    // A frame of the current mode, shown, with any pending load finished.
    static void ShowAndSettle(TfrFragmentSearch &AFrame, QSize ASize = QSize(900, 420))
    {
        AFrame.resize(ASize);
        AFrame.show();
        // A failed check in this helper leaves only the helper; the calling test still goes on.
        QVERIFY(QTest::qWaitForWindowExposed(&AFrame));
        Settle(AFrame);
    }
    // Call this after each step that may start a load. Before it returns, the picture and the
    // stored values may still be the old ones.
    static void Settle(TfrFragmentSearch &AFrame)
    {
        // Waits with the event loop running, since the decoder's answer has to be delivered to
        // this thread.
        QTRY_VERIFY_WITH_TIMEOUT(!AFrame.IsLoading(), LoadTimeoutMs);
        // Handles what the finished load has left in the queue, such as layout changes.
        QApplication::processEvents();
    }
    static QRectF ContainerRect(TfrFragmentSearch &AFrame)
    {
        // Placed at the origin so that it can be compared directly with SectorRect.
        return QRectF(QPointF(0, 0), AFrame.Selector()->Geometry().Container());
    }

private Q_SLOTS:
    void initTestCase()
    {
        InitializeEngine();
        FLog.Start(P("log"));
        AppSettings().SetAppTheme(TAppThemeMode::Light);
        // One picture is wider than tall and the other taller than wide, so the proportions alone
        // tell which one is shown.
        qftest::SavePhoto(qftest::GeneratedPhoto(QSize(800, 600), 7), P("src/wide.jpg"));
        qftest::SavePhoto(qftest::GeneratedPhoto(QSize(300, 600), 8), P("src/tall.png"));
        // The name promises a JPEG, so the failure comes only when the data is decoded.
        qftest::WriteFile(P("src/broken.jpg"), "this is no JPEG data at all");
        qftest::WriteFile(P("src/notes.txt"), "text");
        QVERIFY(QDir().mkpath(P("folder")));
    }

    // Runs before each test and each data row. A source or selection left over from the previous
    // one would be loaded by the next frame.
    void init()
    {
        AppSettings().SetScanMode(smFragmentSearch);
        // Settings() asks the engine for its current scanner, so the engine must have taken over
        // the mode before the lines below clear anything.
        QCOMPARE(ScanEngine().ScanMode(), smFragmentSearch);
        Settings().SourceImageFileName.clear();
        Settings().RawSettings.clear();
        Settings().IncludeList.Clear();
    }

    // A chosen image is decoded, shown with its path and stored; the stored
    // selection is then the one shown on it.
    void chosenImageIsShownAndStored()
    {
        TfrFragmentSearch frame(ScanEngine());
        ShowAndSettle(frame);
        QVERIFY(frame.ImageView()->IsEmpty());
        QVERIFY(!frame.DropHint()->isHidden());
        QVERIFY(frame.ButtonRow()->isHidden());

        frame.ChooseSourceImage(P("src/wide.jpg"));
        QVERIFY(Settings().SourceImageFileName.isEmpty()); // nothing stored before it decoded
        Settle(frame);
        QVERIFY(!frame.ImageView()->IsEmpty());
        QCOMPARE(Settings().SourceImageFileName, P("src/wide.jpg"));
        QCOMPARE(frame.FileNameLabel()->toolTip(), P("src/wide.jpg"));
        QVERIFY(frame.DropHint()->isHidden());
        QVERIFY(!frame.ButtonRow()->isHidden());
        // The container is the displayed picture: its aspect is the image's.
        const QSizeF container = frame.Selector()->Geometry().Container();
        // 800 / 600 is 1.333; the tolerance leaves room for a display size rounded to whole
        // pixels.
        QVERIFY2(qAbs(container.width() / container.height() - 800.0 / 600.0) < 0.02,
                 qPrintable(QString::number(container.width()) + "x" + QString::number(container.height())));
        // Nothing was stored before, so the selection shown at first is written back as soon as
        // the picture is there.
        QCOMPARE(Settings().RawSettings, frame.Selector()->SelectorData());
        QVERIFY(frame.SelectionLoaded());
    }

    // A file that does not decode is logged, said in the window, and
    // changes nothing.
    void failedLoadLeavesTheFrameAsItWas()
    {
        TfrFragmentSearch frame(ScanEngine());
        ShowAndSettle(frame);
        frame.ChooseSourceImage(P("src/wide.jpg"));
        Settle(frame);
        // Text and picture are kept from before the failure, to be compared with what is left
        // after it.
        const QString raw = Settings().RawSettings;
        const QImage shown = frame.ImageView()->Picture();
        FLog.Mark();

        // Ready before the load starts, because the message waits for an answer while it is open.
        qftest::TDialogDriver driver({qftest::TDialogAnswer{1, false}});
        frame.ChooseSourceImage(P("src/broken.jpg"));
        Settle(frame);
        // The message may come after the frame has stopped loading, so it is waited for
        // separately.
        QTRY_COMPARE(driver.Count(), 1);
        QVERIFY2(driver.Texts[0].contains(QStringLiteral("The picture ") + P("src/broken.jpg") +
                                          QStringLiteral(" cannot be opened")),
                 qPrintable(driver.Texts[0]));
        QCOMPARE(FLog.Count(QStringLiteral("[Error]: Failed to load source image")), 1);
        QCOMPARE(Settings().SourceImageFileName, P("src/wide.jpg"));
        QCOMPARE(Settings().RawSettings, raw);
        // QImage compares the pixels, so this would notice a picture that was replaced or emptied.
        QCOMPARE(frame.ImageView()->Picture(), shown);
        QCOMPARE(frame.FileNameLabel()->toolTip(), P("src/wide.jpg"));
    }

    // Only the newest request counts: an older answer is dropped, and so is
    // every answer after Clear.
    void lateAnswersAreDropped()
    {
        TfrFragmentSearch frame(ScanEngine());
        ShowAndSettle(frame);
        frame.ChooseSourceImage(P("src/wide.jpg"));
        // Requested without waiting for the first, so two answers may arrive, in either order.
        frame.ChooseSourceImage(P("src/tall.png"));
        Settle(frame);
        QCOMPARE(Settings().SourceImageFileName, P("src/tall.png"));
        QCOMPARE(frame.ImageView()->Picture().width() < frame.ImageView()->Picture().height(), true);

        frame.ChooseSourceImage(P("src/wide.jpg"));
        frame.ClearSource();
        Settle(frame);
        // An answer that must not arrive cannot be waited for. This gives the abandoned decode
        // time to finish and do its damage, if it could.
        QTest::qWait(200);
        QVERIFY(frame.ImageView()->IsEmpty());
        QVERIFY(Settings().SourceImageFileName.isEmpty());
    }

    // Clear empties picture and path and keeps the selection text.
    void clearKeepsTheSelectionText()
    {
        TfrFragmentSearch frame(ScanEngine());
        ShowAndSettle(frame);
        frame.ChooseSourceImage(P("src/wide.jpg"));
        Settle(frame);
        // Makes sure that there is a stored selection for Clear to keep.
        frame.SelectWholeImage();
        const QString raw = Settings().RawSettings;
        QVERIFY(!raw.isEmpty());
        frame.ClearSourceButton()->click();
        QVERIFY(frame.ImageView()->IsEmpty());
        QVERIFY(Settings().SourceImageFileName.isEmpty());
        QCOMPARE(Settings().RawSettings, raw);
        QVERIFY(!frame.DropHint()->isHidden());
        QVERIFY(frame.ImageView()->isHidden());
        QVERIFY(frame.FileNameLabel()->isHidden());
    }

    // The stored selection is applied (scaled to the display) once the
    // stored picture is shown; resizes before that never overwrite it, every
    // resize after it stores the same region at the new size.
    void storedSelectionAndResizes()
    {
        Settings().SourceImageFileName = P("src/wide.jpg");
        // The text holds the container size, the fragment size and the fragment position. Here the
        // fragment is 100 / 400 = 0.25 of the width and starts at 40 / 400 = 0.1 from the left and
        // 30 / 300 = 0.1 from the top.
        Settings().RawSettings = QStringLiteral("400x300;100x60;40:30;");
        TfrFragmentSearch frame(ScanEngine());
        frame.resize(900, 420);
        // The frame already has a size but no picture. Storing now would replace the user's region
        // with one measured on an empty container.
        QCOMPARE(Settings().RawSettings, QStringLiteral("400x300;100x60;40:30;"));
        frame.show();
        frame.resize(1000, 500);
        QCOMPARE(Settings().RawSettings, QStringLiteral("400x300;100x60;40:30;"));
        Settle(frame);
        QVERIFY(frame.SelectionLoaded());
        const QRectF container = ContainerRect(frame);
        const QRectF sector = frame.Selector()->SectorRect();
        // Compared as shares of the container, since the display is not 400 pixels wide; the
        // tolerance covers rounding.
        QVERIFY(qAbs(sector.width() / container.width() - 0.25) < 0.01);
        QVERIFY(qAbs(sector.left() / container.width() - 0.1) < 0.01);
        // Stored again at this display's size: the same region.
        QCOMPARE(Settings().RawSettings, frame.Selector()->SelectorData());

        const QString beforeResize = Settings().RawSettings;
        frame.resize(1300, 700);
        // The new layout arrives through events, so the change is waited for and not read at once.
        QTRY_VERIFY(Settings().RawSettings != beforeResize);
        const TSelectorData stored = TSelectorData::FromString(Settings().RawSettings);
        // The stored size is in whole pixels, with the fraction cut off.
        QCOMPARE(stored.ContainerSize.cx, int(ContainerRect(frame).width()));
        // Without the cast this would be an integer division and give 0.
        QVERIFY(qAbs(double(stored.FragmentSize.cx) / stored.ContainerSize.cx - 0.25) < 0.01);
        QVERIFY(qAbs(double(stored.FragmentPos.Y) / stored.ContainerSize.cy - 0.1) < 0.01);
    }

    // A damaged or hostile stored selection never puts the sector outside
    // the picture; an unusable one is replaced by what is shown.
    void storedSelectionIsClamped_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("whole");
        // Scaled up from a 1x1 container the fragment would be huge and begin left of and above
        // the picture; cut to the picture, it covers all of it.
        QTest::newRow("beyond the picture") << "1x1;99999x99999;-50:-50;" << true;
        // A text that cannot be read counts as no selection: the sector shown is then a part of
        // the picture, as for the empty text below.
        QTest::newRow("not numbers") << "800x600;ax9;1:2;" << false;
        QTest::newRow("empty") << "" << false;
    }
    void storedSelectionIsClamped()
    {
        QFETCH(QString, raw);
        QFETCH(bool, whole);
        Settings().SourceImageFileName = P("src/wide.jpg");
        Settings().RawSettings = raw;
        TfrFragmentSearch frame(ScanEngine());
        ShowAndSettle(frame);
        QVERIFY(frame.SelectionLoaded());
        // Edges may touch, so a sector that covers the whole picture passes as well.
        QVERIFY(ContainerRect(frame).contains(frame.Selector()->SectorRect()));
        QCOMPARE(frame.Selector()->WholeImageSelected(), whole);
        // The unusable text must be gone from the settings, replaced by one that can be read.
        QCOMPARE(TSelectorData::FromString(Settings().RawSettings).IsEmpty(), false);
        QCOMPARE(Settings().RawSettings, frame.Selector()->SelectorData());
    }

    // A settings change reloads only what changed, and nothing in another
    // scan mode.
    void settingsChangesReloadOnlyChanges()
    {
        Settings().SourceImageFileName = P("src/wide.jpg");
        TfrFragmentSearch frame(ScanEngine());
        ShowAndSettle(frame);
        // Attached after the first load has finished, so it counts later decodes only.
        QSignalSpy decoded(&frame.Loader(), &TSourceImageLoader::loaded);
        QVERIFY(decoded.isValid());

        frame.SettingsChanged();
        QVERIFY(!frame.IsLoading());

        // In braces the position comes before the size, the other way round than in the text form.
        // The left edge is therefore 200 / 400 = 0.5 of the width, as checked below.
        const QString moved = TSelectorData{{400, 300}, {200, 150}, {100, 100}}.ToString();
        Settings().RawSettings = moved;
        frame.SettingsChanged();
        // A changed selection alone also passes through the loading state, although the picture is
        // kept.
        QVERIFY(frame.IsLoading());
        Settle(frame);
        QCOMPARE(decoded.count(), 0); // the same picture is not decoded again
        QVERIFY(qAbs(frame.Selector()->SectorRect().left() / ContainerRect(frame).width() - 0.5) < 0.01);

        Settings().SourceImageFileName = P("src/tall.png");
        frame.SettingsChanged();
        Settle(frame);
        QCOMPARE(decoded.count(), 1);
        QVERIFY(frame.ImageView()->Picture().width() < frame.ImageView()->Picture().height());

        // A stored source that is gone: nothing shown, nothing logged.
        FLog.Mark();
        // Unlike a failed choice by the user, which keeps the old picture, a stored source that is
        // missing empties the view.
        Settings().SourceImageFileName = P("src/gone.jpg");
        frame.SettingsChanged();
        Settle(frame);
        QVERIFY(frame.ImageView()->IsEmpty());
        QCOMPARE(FLog.Count(QStringLiteral("Failed to load source image")), 0);

        AppSettings().SetScanMode(smStandard);
        frame.SettingsChanged();
        QVERIFY(!frame.IsLoading());
        AppSettings().SetScanMode(smFragmentSearch);
    }

    void sourceDrops_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("offered");
        QTest::newRow("image") << QStringList{P("src/wide.jpg")} << true;
        // Only the first file decides; the text file behind it is ignored.
        QTest::newRow("image first of two") << QStringList{P("src/tall.png"), P("src/notes.txt")} << true;
        QTest::newRow("text file") << QStringList{P("src/notes.txt")} << false;
        QTest::newRow("folder") << QStringList{P("folder")} << false;
        // An image name is not enough, the file has to exist.
        QTest::newRow("missing image") << QStringList{P("src/none.jpg")} << false;
        QTest::newRow("nothing") << QStringList{} << false;
    }
    void sourceDrops()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, offered);
        QCOMPARE(TfrFragmentSearch::AcceptsSourceDrop(files), offered);

        TfrFragmentSearch frame(ScanEngine());
        ShowAndSettle(frame);
        // The events below only point to this data, so it has to live until both have been sent.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &f : files)
            urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        // The drag source allows three actions, so that the choice is left to the frame.
        const Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(QPoint(30, 30), possible, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame.SourceArea(), &enter);
        QCOMPARE(enter.isAccepted(), offered);
        // Also keeps the row without files away from files.first() at the end.
        if (!offered)
            return;
        // With a link the drag source knows that the file stays where it is; after a move it might
        // remove the original.
        QCOMPARE(enter.dropAction(), Qt::LinkAction);
        QDropEvent drop(QPointF(30, 30), possible, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame.SourceArea(), &drop);
        // The drop only starts the load; the path is stored once the picture has been decoded.
        Settle(frame);
        QCOMPARE(Settings().SourceImageFileName, files.first());
    }

    // The presets store at once and report whether the whole image is
    // selected, as a Qt signal and on the bus.
    void presetsStoreAndReportWholeImage()
    {
        TfrFragmentSearch frame(ScanEngine());
        ShowAndSettle(frame);
        frame.ChooseSourceImage(P("src/wide.jpg"));
        Settle(frame);
        // Both listeners start after the load, so what the first selection reported is not
        // counted.
        QSignalSpy whole(&frame, &TfrFragmentSearch::wholeImageSelected);
        TMessageRecorder<TSelectorWholeImageSelected> bus;

        frame.SelectWholeButton()->click();
        QCOMPARE(whole.count(), 1);
        QCOMPARE(whole.last().at(0).toBool(), true);
        QCOMPARE(bus.Count(), 1);
        QCOMPARE(bus.Seen[0].Value, true);
        // The sender lets a listener on the bus tell one selector from another.
        QCOMPARE(bus.Seen[0].Sender, frame.Selector());
        QVERIFY(TSelectorData::FromString(Settings().RawSettings).FragmentSize.cx ==
                TSelectorData::FromString(Settings().RawSettings).ContainerSize.cx);

        frame.ResetButton()->click();
        // The last report is compared and not the count, so the button may report more than once.
        QCOMPARE(whole.last().at(0).toBool(), false);
        QCOMPARE(bus.Seen.back().Value, false);
        const QRectF sector = frame.Selector()->SectorRect();
        // The reset sector starts 20 pixels from the left and top edges.
        QCOMPARE(sector.topLeft(), QPointF(20, 20));
        QCOMPARE(Settings().RawSettings, frame.Selector()->SelectorData());
    }

    // Dragging the sector: one whole-image message per pointer move, the
    // selection stored on release only.
    void draggingStoresOnRelease()
    {
        TfrFragmentSearch frame(ScanEngine());
        ShowAndSettle(frame);
        frame.ChooseSourceImage(P("src/wide.jpg"));
        Settle(frame);
        TImageSelector *selector = frame.Selector();
        selector->SetSectorRect(QRectF(50, 50, 100, 80));
        // The preset stores the whole picture at once. The sector is then put back to 100x80 at
        // (50, 50), which gives the drag known coordinates to start from.
        frame.SelectWholeImage();
        selector->SetSectorRect(QRectF(50, 50, 100, 80));
        const QString before = Settings().RawSettings;
        TMessageCounter<TSelectorWholeImageSelected> messages;

        QTest::mousePress(selector, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        // Ten pixels inside the sector's corner the pointer moves the sector and does not resize
        // it.
        QCOMPARE(selector->cursor().shape(), Qt::SizeAllCursor);
        for (int step = 1; step <= 3; ++step)
            QTest::mouseMove(selector, QPoint(60 + 10 * step, 60 + 5 * step));
        QCOMPARE(messages.Count, 3);
        // The last move ends at (90, 75), 30 to the right and 15 down from the press, which takes
        // (50, 50) to (80, 65).
        QCOMPARE(selector->SectorRect(), QRectF(80, 65, 100, 80));
        QCOMPARE(Settings().RawSettings, before);
        // Released where the last move ended, so the release itself adds no shift.
        QTest::mouseRelease(selector, Qt::LeftButton, Qt::NoModifier, QPoint(90, 75));
        QCOMPARE(Settings().RawSettings, selector->SelectorData());
        QVERIFY(Settings().RawSettings != before);

        // A corner drag past the right edge ends flush with it.
        QTest::mousePress(selector, Qt::LeftButton, Qt::NoModifier, QPoint(178, 143));
        // The pointer goes 40 pixels beyond the selector, while the sector must stop at its edge.
        QTest::mouseMove(selector, QPoint(selector->width() + 40, 150));
        QTest::mouseRelease(selector, Qt::LeftButton, Qt::NoModifier, QPoint(selector->width() + 40, 150));
        QCOMPARE(selector->SectorRect().right(), qreal(selector->width()));
        QCOMPARE(Settings().RawSettings, selector->SelectorData());
    }

    void targetListIsTheIncludeList()
    {
        Settings().IncludeList.Assign({P("folder")});
        // Stands in for the engine and notes the calls, so the test can see what the frame asks
        // for.
        qftest::TRecordingFolders folders;
        TfrFragmentSearch frame(folders);
        // The list comes from the scan settings even though the frame was given another folders
        // object.
        QCOMPARE(frame.TargetPanel()->Folders(), QStringList{P("folder")});
        frame.TargetPanel()->ClearButton()->click();
        QCOMPARE(folders.Count("clear include"), 1);
        // The one clear is the whole traffic: building the frame and filling the panel asked for
        // nothing.
        QCOMPARE(folders.Calls.size(), size_t(1));
        QVERIFY(Settings().IncludeList.IsEmpty());
        QVERIFY(frame.TargetPanel()->Folders().isEmpty());
    }
};

QF_TEST_WIDGETS_MAIN(TestFragmentFrame)
#include "tst_FragmentFrame.moc"
