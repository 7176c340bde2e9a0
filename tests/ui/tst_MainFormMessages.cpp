// How the main window follows the engine and the settings: every message's
// reaction, the scan-status display of step 2 with its timer, pause and
// stop, sounds, file-operation progress and results, and importing a scan.
#include "MainFormFixture.h"
#include "engine/uScanSettings.h"
#include "export/uExportData.h"
#include "support/DeadlockGuard.h"
#include "support/DialogDriver.h"
#include "support/FakeScanner.h"
#include "support/LogCapture.h"
#include "support/PhotoFixture.h"
#include "support/Screenshot.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "ui/uProgressPie.h"
#include "ui/uResultsView.h"

#include <QAction>
#include <QBuffer>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

using namespace mainformfixture;
using namespace resultsfixture;

namespace {

// The engine announces a fact as it would; the window hears it once the
// event loop turns.
template <class... A, class... V>
void Announce(void (TScanEngineEvents::*ASignal)(A...), V &&...AValues)
{
    (ScanEngine().Events().*ASignal)(std::forward<V>(AValues)...);
    Deliver();
}

// Builds the closing message of a run from its error and total counts: Done(opMove, false, 3, 10)
// is a move of ten items of which three failed. The other counters keep their defaults, and tests
// that need them, or an earlier phase of the run, change the returned value before announcing it.
TOperationProgress Done(TOperation AOperation, bool AUndo, int AErrors, int ATotal)
{
    TOperationProgress p;
    p.Operation = AOperation;
    p.IsUndo = AUndo;
    p.Status = osDone;
    p.ErrorCount = AErrors;
    p.TotalCount = ATotal;
    p.Progress = 100;
    return p;
}

} // namespace

// Every test function and every data row gets a new window, while the engine and the settings are
// reached through global accessors and live on between them. A test that changes either must leave
// them fit for the next one, in its own last lines or through init() and cleanup().
class TMainFormMessagesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TfmMain> FWindow;
    // Lives as long as the test object, so files written by one test or row are still there for
    // the next; rows that share a file name overwrite it.
    QTemporaryDir FDir;

private Q_SLOTS:
    void init()
    {
        FWindow = NewWindow();
        // Several tests turn this message off, and the setting outlives the window, so each test
        // starts with it on.
        AppSettings().SetSuccessfulCompletionPopup(true);
    }
    void cleanup()
    {
        // The stop flag and the status are put back while the window still exists; the results are
        // emptied only once it is gone, so no window is left that shows them.
        TScanEngineTest::SetStopped(ScanEngine(), false);
        SetStatus(ssIdle);
        FWindow.reset();
        ScanEngine().SetResults({}, {});
        // The hook may hold a lambda that refers to a local variable of the finished test. It is
        // dropped here, before init() makes the next window with its own update timer.
        TfmMain::SilentUpdateCheck() = nullptr;
    }

    // One row per status. The interval is compared even where the timer stands still, so the
    // stopping, paused and finished rows also fix the value it is left with. Statuses travel as
    // int and are cast back in the test.
    void scanStatusDrivesStepTwo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("timerRuns");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("pauseMarks");
        QTest::addColumn<QString>("caption");
        QTest::newRow("scanning") << int(ssScanning) << true << 100 << false << false << "SCANNING";
        QTest::newRow("processing") << int(ssProcessing) << true << 1000 << false << false << "PROCESSING";
        QTest::newRow("matching") << int(ssMatching) << true << 1000 << false << false << "ANALYZING";
        QTest::newRow("grouping") << int(ssGrouping) << true << 1000 << false << false << "GROUPING";
        QTest::newRow("stopping") << int(ssCanceled) << false << 500 << false << false << "STOPPING";
        QTest::newRow("paused") << int(ssPaused) << false << 100 << false << true << "PAUSED";
        QTest::newRow("finished") << int(ssFinished) << false << 100 << true << false << "FINISHED";
    }
    void scanStatusDrivesStepTwo()
    {
        QFETCH(int, status);
        QFETCH(bool, timerRuns);
        QFETCH(int, interval);
        QFETCH(bool, menu);
        QFETCH(bool, pauseMarks);
        QFETCH(QString, caption);
        // Each row starts from a running scan, so step 2 is already open when the status under
        // test arrives. The scanning row therefore sends the same status twice.
        SetStatus(ssScanning);
        QCOMPARE(FWindow->CurrentStep(), 2);
        SetStatus(TScannerStatus(status));
        QCOMPARE(Child<QTimer>(*FWindow, "StatusTimer")->isActive(), timerRuns);
        QCOMPARE(Child<QTimer>(*FWindow, "StatusTimer")->interval(), interval);
        QCOMPARE(Child<QMenuBar>(*FWindow, "MainMenu")->isEnabled(), menu);
        QCOMPARE(Child(*FWindow, "PauseProgress")->isVisible(), pauseMarks);
        QCOMPARE(Child(*FWindow, "PauseButtons")->isVisible(), pauseMarks);
        QCOMPARE(Child(*FWindow, "ltProgressInfo")->isVisible(), !pauseMarks);
        // A label's text can be read while it is hidden, so the caption is checked in the paused
        // row too, where ltProgressInfo gives way to the pause marks.
        QCOMPARE(Child<QLabel>(*FWindow, "txtProgressInfo")->text(), caption);
        if (status == ssPaused)
            QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatus")->text(), QStringLiteral("Scan paused"));
        // While running the stop and pause buttons show, the finish buttons not.
        QCOMPARE(Child<QPushButton>(*FWindow, "btnStop")->isVisible(), status != ssFinished);
        // Either button will do here, since which one appears depends on the results;
        // finishScreenLeadsOnByTheDuplicatesFound() checks that choice.
        QCOMPARE(Child(*FWindow, "btnGoBack")->isVisible() || Child(*FWindow, "btnGoFixThem")->isVisible(),
                 status == ssFinished);
    }

    // The two rows differ only in whether results are loaded before the scan ends: without
    // duplicates the finish screen offers the way back, with them the way on to step 3.
    void finishScreenLeadsOnByTheDuplicatesFound_data()
    {
        QTest::addColumn<bool>("duplicates");
        QTest::newRow("none") << false;
        QTest::newRow("some") << true;
    }
    void finishScreenLeadsOnByTheDuplicatesFound()
    {
        QFETCH(bool, duplicates);
        SetStatus(ssScanning);
        // The results must be in the engine before ssFinished is sent, because the counters and
        // the choice of button are checked for that message.
        if (duplicates)
            Load(ScanEngine(), MakeResults());
        SetStatus(ssFinished);
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatus")->text(), QStringLiteral("Scan finished"));
        QCOMPARE(Child<QPushButton>(*FWindow, "btnGoBack")->isVisible(), !duplicates);
        QCOMPARE(Child<QPushButton>(*FWindow, "btnGoFixThem")->isVisible(), duplicates);
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatsTotal")->text(), duplicates ? QStringLiteral("Total files: 6") : QStringLiteral("Total files: 0"));
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatsDups")->text(), duplicates ? QStringLiteral("Duplicates: 4") : QStringLiteral("Duplicates: 0"));
        QCOMPARE(Child<QLabel>(*FWindow, "txtProgress")->text(), QStringLiteral("100%"));
        // click() does not need a visible button, so both buttons are clicked in both rows, also
        // the hidden one. The step reached is compared only when there are duplicates to go on to.
        Child<QPushButton>(*FWindow, "btnGoFixThem")->click();
        if (duplicates)
            QCOMPARE(FWindow->CurrentStep(), 3);
        Child<QPushButton>(*FWindow, "btnGoBack")->click();
    }

    // Stopped at 30 %: the pie stays there and every text says the scan was
    // stopped, not finished.
    void stoppedScanIsNotAFinishedOne()
    {
        SetStatus(ssScanning);
        FWindow->ShowScanStatus(false, 30.4);
        // The final status is ssFinished for a stopped scan as well as for a complete one. This
        // flag is what tells them apart, so it has to be set before that status arrives.
        TScanEngineTest::SetStopped(ScanEngine(), true);
        SetStatus(ssCanceled);
        QCOMPARE(Child<QLabel>(*FWindow, "txtProgressInfo")->text(), QStringLiteral("STOPPING"));
        SetStatus(ssFinished);
        // 30.4 is shown as 30%, and ssFinished must not lift it to the 100% that a complete scan
        // ends with.
        QCOMPARE(Child<QLabel>(*FWindow, "txtProgress")->text(), QStringLiteral("30%"));
        QCOMPARE(Child<QLabel>(*FWindow, "txtProgressInfo")->text(), QStringLiteral("STOPPED"));
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatus")->text(), QStringLiteral("Scan stopped"));
        // Both pointers are taken once and checked for null, since the caption is read again after
        // the second scan to see the same label change back.
        QLabel *caption = FWindow->findChild<QLabel *>(QStringLiteral("txtMatchesFound"));
        QLabel *info = FWindow->findChild<QLabel *>(QStringLiteral("txtInfo"));
        QVERIFY(caption && info);
        QCOMPARE(caption->text(), QStringLiteral("Matches found so far"));
        QVERIFY2(info->text().contains(QStringLiteral("The scan was stopped before it finished.")), qPrintable(info->text()));
        // Advice about choosing other file types would mislead here: nothing was found because the
        // scan ended early, not because of the selection.
        QVERIFY(!info->text().contains(QStringLiteral("Please select more file types")));
        QVERIFY(Child<QPushButton>(*FWindow, "btnGoBack")->isVisible());

        // The next scan that runs to its end is finished again.
        TScanEngineTest::SetStopped(ScanEngine(), false);
        SetStatus(ssScanning);
        SetStatus(ssFinished);
        QCOMPARE(Child<QLabel>(*FWindow, "txtProgress")->text(), QStringLiteral("100%"));
        QCOMPARE(Child<QLabel>(*FWindow, "txtProgressInfo")->text(), QStringLiteral("FINISHED"));
        QCOMPARE(caption->text(), QStringLiteral("Matches found"));
    }

    void pieRedrawsOnlyForANewWholePercent()
    {
        SetStatus(ssScanning);
        auto *pie = Child<TProgressPie>(*FWindow, "ProgressPie");
        FWindow->ShowScanStatus(false, 37.2);
        QCOMPARE(Child<QLabel>(*FWindow, "txtProgress")->text(), QStringLiteral("37%"));
        // The label shows the whole percent, but the angle is computed from the exact 37.2.
        const double drawn = pie->StartAngle();
        QCOMPARE(drawn, TProgressPie::StartAngleFor(37.2));
        // The whole part counts, not the rounded value: 37.9 is still 37, so the angle stays where
        // 37.2 put it. The next call, 38.1, reaches 38 and moves the pie to the exact angle for
        // 38.1.
        FWindow->ShowScanStatus(false, 37.9);
        QCOMPARE(pie->StartAngle(), drawn);
        FWindow->ShowScanStatus(false, 38.1);
        QCOMPARE(pie->StartAngle(), TProgressPie::StartAngleFor(38.1));
        // 0 and 100 always draw; the arc spans 305 degrees.
        FWindow->ShowScanStatus(false, 0);
        FWindow->ShowScanStatus(false, 0);
        // At zero the arc is empty, so its start and end meet.
        QCOMPARE(pie->StartAngle(), pie->EndAngle());
        FWindow->ShowScanStatus(false, 100);
        // Progress moves the start away from the end. With the end at -242, a full arc of 305
        // degrees puts the start at 63.
        QCOMPARE(pie->StartAngle() - pie->EndAngle(), 305.0);
        QCOMPARE(pie->EndAngle(), -242.0);
    }

    // One button both pauses and resumes, so it has to know which of the two comes next. Stopping
    // a paused scan must reset that, or the first click in the next scan would try to resume a
    // scan that is not paused.
    void pauseThenStopThenANewScanPausesOnTheFirstClick()
    {
        SetStatus(ssScanning);
        auto *pause = Child<QPushButton>(*FWindow, "btnPause");
        pause->click();
        Deliver();
        QCOMPARE(ScanEngine().Status(), ssPaused);
        // While paused the button carries the triangle that stands for resuming; during a scan it
        // shows two bars made of half blocks.
        QCOMPARE(pause->text(), QStringLiteral("\u25BA"));
        pause->click();
        Deliver();
        QCOMPARE(ScanEngine().Status(), ssScanning); // resumed
        // Paused a second time so that the stop below comes out of the paused state, the case this
        // test is about.
        pause->click();
        Deliver();
        Child<QPushButton>(*FWindow, "btnStop")->click();
        Deliver();
        QCOMPARE(ScanEngine().Status(), ssCanceled);
        // Start() was never called, so no scan ends by itself: the end of this one and the
        // beginning of the next are set by hand.
        SetStatus(ssFinished);
        SetStatus(ssScanning); // the next scan
        QCOMPARE(pause->text(), QStringLiteral("\u2590 \u258C"));
        pause->click();
        Deliver();
        QCOMPARE(ScanEngine().Status(), ssPaused);
    }

    void statusSoundsPlayOnlyExistingFiles()
    {
#if defined(__SANITIZE_THREAD__)
        // Playback runs on GStreamer's and PulseAudio's own threads, which are
        // not built with ThreadSanitizer: it reports their internal locking.
        QSKIP("sound playback is not checked under ThreadSanitizer");
#endif
        // Four bytes are enough for a file that exists. It need not be a playable sound, since
        // only the choice of the source and the failure path are checked.
        const QString chime = FDir.filePath(QStringLiteral("chime.wav"));
        qftest::WriteFile(chime, QByteArray("RIFF"));
        AppSettings().SetSoundAllProcessed(chime);
        AppSettings().SetSoundPathsScanned(FDir.filePath(QStringLiteral("gone.wav")));
        SetStatus(ssScanning);
        SetStatus(ssProcessing); // its sound file does not exist
        // The player is created only when there is something to play, so this must be checked
        // before ssMatching, whose sound file does exist. ChildIfMade() allows for the missing
        // child.
        QVERIFY(!ChildIfMade<QMediaPlayer>(*FWindow, "MediaPlayer"));
        SetStatus(ssMatching);
        QVERIFY(ChildIfMade<QMediaPlayer>(*FWindow, "MediaPlayer"));
        QCOMPARE(ChildIfMade<QMediaPlayer>(*FWindow, "MediaPlayer")->source().toLocalFile(), chime);
        // A failure is reported by signal, logged, and stops the player.
        qftest::TLogCapture log;
        log.Start(qftest::HomeDir() + QStringLiteral("/logs/"));
        // Emitting the player's signal by hand makes the failure certain, whatever audio support
        // the machine has.
        Q_EMIT ChildIfMade<QMediaPlayer>(*FWindow, "MediaPlayer")->errorOccurred(QMediaPlayer::FormatError, QStringLiteral("not a sound"));
        QVERIFY(log.Contains(QStringLiteral("[Error]: Failed to play sound: ") + chime));
        // The settings outlive this window; with the path left in place, later tests that reach
        // ssMatching would play the file again. The other path names no file and so plays nothing.
        AppSettings().SetSoundAllProcessed(QString());
    }

    // All rows report two failures out of five, so only the wording differs. Undoing a delete or a
    // trash run speaks of restoring, while undoing a move keeps the wording of the move.
    void operationFailuresAreReported_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<QString>("text");
        QTest::newRow("move") << int(opMove) << false << "2 of 5 items were not moved.";
        QTest::newRow("undo a move") << int(opMove) << true << "2 of 5 items were not moved.";
        QTest::newRow("symbolic link") << int(opSymLink) << false << "2 of 5 items were not replaced with symlink.";
        QTest::newRow("hard link") << int(opHardLink) << false << "2 of 5 items were not replaced with hardlink.";
        QTest::newRow("delete") << int(opDelete) << false << "2 of 5 items were not deleted.";
        QTest::newRow("undo a delete") << int(opDelete) << true << "2 of 5 items were not restored.";
        QTest::newRow("trash") << int(opTrash) << false << "2 of 5 items were not moved to Trash.";
        QTest::newRow("undo the trash") << int(opTrash) << true << "2 of 5 items were not restored from Trash.";
        QTest::newRow("remove selected") << int(opRemoveSelected) << false << "2 of 5 items were not removed from the list.";
        QTest::newRow("remove resolved") << int(opRemoveResolved) << false << "2 of 5 items were not removed from the list.";
        // A value that matches no operation must still give a readable sentence instead of an
        // empty one.
        QTest::newRow("undo of no known operation") << 255 << true << "2 of 5 items could not be restored.";
    }
    void operationFailuresAreReported()
    {
        QFETCH(int, operation);
        QFETCH(bool, undo);
        QFETCH(QString, text);
        FWindow->GoToStep(3);
        // The driver must exist before the message is announced, because the dialog opens in
        // answer to it and has to be closed by someone. The count is then polled, as the dialog
        // may come up a little later.
        qftest::TDialogDriver driver({{1, false}});
        Announce(&TScanEngineEvents::operationProgress, Done(TOperation(operation), undo, 2, 5));
        QTRY_COMPARE(driver.Count(), 1);
        QVERIFY2(driver.Texts[0].contains(text + QStringLiteral("\nPlease check the application log for more details.")),
                 qPrintable(driver.Texts[0]));
    }

    // A run that left files as they were says what happened to them, with
    // the log link; it is never reported as a success.
    void filesLeftAsTheyWereAreNamed_data()
    {
        // The items that succeeded are what remains of the total: in the mixed row 5 - 0 errors -
        // 2 kept - 1 missing = 2, hence "2 of 5 items were moved to Trash". When nothing remains,
        // as with 2 kept of 2, that first sentence is absent.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QList<int>>("counts"); // total, errors, kept, skipped, missing
        QTest::addColumn<QString>("text");
        QTest::newRow("all kept") << int(opTrash) << QList<int>{2, 0, 2, 0, 0}
                                  << "2 files were kept: the Trash is not available for them.";
        // A single file needs its own grammar: "was" and "it" in place of "were" and "them".
        QTest::newRow("one kept") << int(opTrash) << QList<int>{1, 0, 1, 0, 0}
                                  << "1 file was kept: the Trash is not available for it.";
        QTest::newRow("all skipped") << int(opMove) << QList<int>{3, 0, 0, 3, 0}
                                     << "3 files were skipped: they are already in the destination folder.";
        QTest::newRow("mixed") << int(opTrash) << QList<int>{5, 0, 2, 0, 1}
                               << "2 of 5 items were moved to Trash.\n"
                                  "2 files were kept: the Trash is not available for them.\n"
                                  "1 file was skipped: it was not found.";
        QTest::newRow("moved and skipped") << int(opMove) << QList<int>{4, 0, 0, 1, 0}
                                           << "3 of 4 items were moved.\n"
                                              "1 file was skipped: it is already in the destination folder.";
        // With errors present the first sentence counts the failures, 1 of 5, and not the two
        // items that went through; the kept files follow as usual.
        QTest::newRow("failed and kept") << int(opTrash) << QList<int>{5, 1, 2, 0, 0}
                                         << "1 of 5 items were not moved to Trash.\n"
                                            "2 files were kept: the Trash is not available for them.";
    }
    void filesLeftAsTheyWereAreNamed()
    {
        QFETCH(int, operation);
        QFETCH(QList<int>, counts);
        QFETCH(QString, text);
        FWindow->GoToStep(3);
        // The row lists the total first and the errors second, while Done() takes the errors
        // first, so the two indexes are swapped on purpose.
        TOperationProgress p = Done(TOperation(operation), false, counts[1], counts[0]);
        p.KeptCount = counts[2];
        p.SkippedCount = counts[3];
        p.MissingCount = counts[4];
        bool logLink = false;
        // The log link is looked at from inside the dialog's callback, because its visibility
        // means something only while the dialog is open. The result is kept in a local variable
        // declared before the driver, so it outlives it.
        qftest::TDialogDriver driver({qftest::TDialogAnswer{1, false, [&logLink](QDialog *ADialog) {
                                          auto *link = ADialog->findChild<QPushButton *>(QStringLiteral("txtViewLog"));
                                          logLink = link && link->isVisible();
                                          ADialog->accept();
                                      }}});
        Announce(&TScanEngineEvents::operationProgress, p);
        QTRY_COMPARE(driver.Count(), 1);
        QVERIFY2(driver.Texts[0].contains(text + QStringLiteral("\nPlease check the application log for more details.")),
                 qPrintable(driver.Texts[0]));
        QVERIFY(!driver.Texts[0].contains(QStringLiteral("Operation completed successfully")));
        QVERIFY(logLink);
    }

    // The "Total files" and "Duplicates" counters follow every run that
    // takes files out of the lists or brings them back.
    void countersFollowTheLists()
    {
        // No dialog driver waits here, so a success message would stay open with nobody to answer
        // it.
        AppSettings().SetSuccessfulCompletionPopup(false);
        TResultsFixture results = MakeResults();
        Load(ScanEngine(), results);
        ScanEngine().SetCurrentView(cvGrid);
        ShowResultsOfFinishedScan(*FWindow);
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatsTotal")->text(), QStringLiteral("Total files: 6"));
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatsDups")->text(), QStringLiteral("Duplicates: 4"));
        // Taking the one checked duplicate out of the lists lowers both counters by one, from 6
        // and 4 to 5 and 3.
        results[D1].SetIsChecked(true);
        // Started() only says that the run has begun. The counters can be read after the wait for
        // its end and after Deliver() has passed its messages to the window; the undo and the
        // second removal follow the same order.
        QVERIFY(ScanEngine().RemoveSelected().Started());
        QVERIFY(ScanEngine().WaitForOperation(qftest::ScaledMs(10000)));
        Deliver();
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatsTotal")->text(), QStringLiteral("Total files: 5"));
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatsDups")->text(), QStringLiteral("Duplicates: 3"));
        QVERIFY(ScanEngine().UndoLastAction().Started());
        QVERIFY(ScanEngine().WaitForOperation(qftest::ScaledMs(10000)));
        Deliver();
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatsTotal")->text(), QStringLiteral("Total files: 6"));
        // The undo has brought D1 back, so there are four duplicates again, and removing the
        // resolved D4 leaves three.
        results[D4].SetResolved(true);
        QVERIFY(ScanEngine().RemoveResolved().Started());
        QVERIFY(ScanEngine().WaitForOperation(qftest::ScaledMs(10000)));
        Deliver();
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatsDups")->text(), QStringLiteral("Duplicates: 3"));
    }

    // A move that failed for a full destination says so in its result, not
    // only in the log.
    void fullDestinationIsNamed()
    {
        FWindow->GoToStep(3);
        // Shot for looking at it (result-no-space.png), then answered.
        qftest::TDialogDriver driver({{1, false, [](QDialog *ADialog) {
                                           qftest::SaveWidgetShot(ADialog, QStringLiteral("result-no-space"));
                                           ADialog->reject();
                                       }}});
        TOperationProgress done = Done(opMove, false, 3, 10);
        // This count is a part of the errors, not an addition to them: three of ten items failed,
        // and two of those three for lack of space.
        done.NoSpaceCount = 2;
        Announce(&TScanEngineEvents::operationProgress, done);
        QTRY_COMPARE(driver.Count(), 1);
        QVERIFY2(driver.Texts[0].contains(QStringLiteral(
                     "3 of 10 items were not moved.\n2 of them failed because there is no space left on the "
                     "destination (No space left on device).\nPlease check the application log for more details.")),
                 qPrintable(driver.Texts[0]));
    }

    void successMessageCanBeSilenced()
    {
        FWindow->GoToStep(3);
        {
            // The true in this answer asks not to be shown the message again, which is why the
            // setting is off after the block. The block also ends this driver before the next one
            // is made.
            qftest::TDialogDriver driver({{1, true}});
            Announce(&TScanEngineEvents::operationProgress, Done(opMove, false, 0, 3));
            QTRY_COMPARE(driver.Count(), 1);
            QVERIFY(driver.Texts[0].contains(QStringLiteral("Operation completed successfully")));
        }
        QVERIFY(!AppSettings().SuccessfulCompletionPopup());
        qftest::TDialogDriver driver;
        Announce(&TScanEngineEvents::operationProgress, Done(opMove, false, 0, 3));
        // The expected count is zero, which a polling check would accept at once. The fixed wait
        // gives an unwanted dialog time to appear.
        QTest::qWait(50);
        QCOMPARE(driver.Count(), 0);
    }

    // There is one progress pie for scans and file operations. The window moves it into step 3 for
    // the length of a run and must put it back, or the next scan would have no pie in step 2.
    void operationBorrowsThePieWhileItRuns()
    {
        AppSettings().SetSuccessfulCompletionPopup(false);
        Load(ScanEngine(), MakeResults());
        FWindow->GoToStep(3);
        TOperationProgress p = Done(opTrash, false, 0, 4);
        // Done() gives a finished message, so the status is set back to walk through the phases in
        // order: preparing locks the controls, progress shows the pie, done undoes both.
        p.Status = osPrepare;
        Announce(&TScanEngineEvents::operationProgress, p);
        QVERIFY(!Child<QMenuBar>(*FWindow, "MainMenu")->isEnabled());
        QVERIFY(!Child<QWidget>(*FWindow, "ltManageDups")->isEnabled());
        p.Status = osInProgress;
        p.Progress = 40;
        Announce(&TScanEngineEvents::operationProgress, p);
        QVERIFY(!Child<QTabWidget>(*FWindow, "tcViewMode")->isVisible());
        auto *pie = Child<TProgressPie>(*FWindow, "ProgressPie");
        QVERIFY(pie->isVisible());
        QVERIFY(Child<QWidget>(*FWindow, "tiStep3")->isAncestorOf(pie));
        QCOMPARE(Child<QLabel>(*FWindow, "txtProgressInfo")->text(), QStringLiteral("PROCESSING"));
        QCOMPARE(Child<QLabel>(*FWindow, "txtProgress")->text(), QStringLiteral("40%"));
        // The progress is still 40 here: it is the status, not a full percentage, that ends the
        // run and gives the controls back.
        p.Status = osDone;
        Announce(&TScanEngineEvents::operationProgress, p);
        QVERIFY(Child<QTabWidget>(*FWindow, "tcViewMode")->isVisible());
        QVERIFY(Child(*FWindow, "gplStep2")->isAncestorOf(pie));
        QVERIFY(Child<QMenuBar>(*FWindow, "MainMenu")->isEnabled());
        QVERIFY(Child<QWidget>(*FWindow, "ltManageDups")->isVisible() && Child<QWidget>(*FWindow, "ltManageDups")->isEnabled());
    }

    // The first column picks what is written to the file. An empty one writes nothing and makes
    // the file dialog return no name, as when the user cancels. Only the paths rows lead to a
    // scan.
    void importScanFile_data()
    {
        QTest::addColumn<QString>("content"); // corrupt, empty, nothing, paths
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("includeFolders");
        QTest::newRow("cancelled") << "" << "" << true;
        QTest::newRow("corrupt") << "corrupt" << "The selected file could not be read as a scan file." << true;
        QTest::newRow("no paths") << "nothing" << "There is nothing to import from the selected file" << true;
        QTest::newRow("paths") << "paths" << "" << true;
        // A fresh profile has no folders to scan: the list of the file is
        // all the scan needs.
        QTest::newRow("paths, fresh profile") << "paths" << "" << false;
    }
    void importScanFile()
    {
        QFETCH(QString, content);
        QFETCH(QString, warning);
        QFETCH(bool, includeFolders);
        const QString file = FDir.filePath(QStringLiteral("import.scandata"));
        QBuffer block;
        block.open(QIODevice::WriteOnly);
        // A scan file carries a block of settings along with its paths, so the current settings
        // are written to memory first and handed to WriteScanData().
        AppSettings().SaveToStream(&block);
        if (content == QLatin1String("corrupt"))
            qftest::WriteFile(file, QByteArray("this is not a scan file"));
        else if (content == QLatin1String("nothing"))
            WriteScanData(file, block.data(), {});
        else if (content == QLatin1String("paths"))
            WriteScanData(file, block.data(),
                          {qftest::SavePhoto(qftest::GeneratedPhoto(QSize(64, 48), 7), FDir.filePath(QStringLiteral("a.jpg")))});
        // Takes the place of the file dialog, which would otherwise wait for a user; an empty name
        // stands for cancelling.
        TfmMain::ImportFileDialog() = [&](QWidget *) { return content.isEmpty() ? QString() : file; };
        // A reference into the current scanner's own settings, which outlive the window. That is
        // why the list is emptied again at the end of the test.
        TSortedStringList &include = ScanEngine().CurrentScanner().GetScannerSettings().IncludeList;
        include.Clear();
        if (includeFolders)
            include.Add(FDir.path());
        qftest::TDialogDriver driver;
        FWindow->txtImportScanClick();
        Deliver();
        if (warning.isEmpty()) {
            // Waits before counting, so that a warning arriving late would still be noticed.
            QTest::qWait(30);
            QVERIFY2(driver.Count() == 0, qPrintable(driver.Texts.join(QLatin1Char('|'))));
        } else {
            QTRY_COMPARE(driver.Count(), 1);
            QVERIFY2(driver.Texts[0].contains(warning), qPrintable(driver.Texts[0]));
        }
        if (content == QLatin1String("paths")) {
            // The scan starts in the finish step of the reading job.
            QTRY_COMPARE_WITH_TIMEOUT(FWindow->CurrentStep(), 2, 20000);
            // The wait covers the engine's side only; Deliver() then lets the window hear of the
            // end before its step is read.
            QVERIFY(ScanEngine().WaitForScan(20000));
            Deliver();
            QCOMPARE(ScanEngine().Status(), ssFinished);
            QCOMPARE(FWindow->CurrentStep(), 2);
            // The file lists one photo, and just that one is scanned, with or without a folder in
            // the include list.
            QCOMPARE(ScanEngine().FileStats().TotalScanned, 1);
        }
        include.Clear();
    }

    // The Photos library met during a scan: the user is told what happened
    // here, once the notification has arrived, never inside its emission.
    void photosLibraryWarning()
    {
        const QStringList lines = {"Quillfen has detected and excluded the Photos library from this scan.",
                                   "Its folder was skipped so that the files of the library stay untouched.",
                                   "To scan it as an ordinary folder, turn off \"Protect the Photos Library\" in the "
                                   "settings."};
        qftest::TDialogDriver driver;
        // Emitted directly instead of through Announce(), which would turn the event loop at once
        // and hide whether the dialog opened during the emission.
        Q_EMIT ScanEngine().Events().photosLibraryDetected();
        QCOMPARE(driver.Count(), 0);
        Deliver();
        QTRY_COMPARE(driver.Count(), 1);
        // The lines are joined before comparing, so their order and the line breaks between them
        // are checked too.
        QVERIFY2(driver.Texts[0].contains(lines.join(QLatin1Char('\n'))), qPrintable(driver.Texts[0]));
        QVERIFY(!driver.Texts[0].contains(QStringLiteral("Mac Photos")));
    }

    // Showing a place in the file manager when none answers says so, with
    // the place, instead of doing nothing.
    void revealWithoutAFileManagerSaysSo()
    {
        const QString file = FDir.filePath(QStringLiteral("shown.jpg"));
        qftest::WriteFile(file, "x");
        // Two answers, one for the folder and one for the file; the count goes on to 2, and Texts
        // keeps the dialogs in order.
        qftest::TDialogDriver driver({{1, false}, {1, false}});
        ShowFolderLocation(FDir.path());
        QTRY_COMPARE(driver.Count(), 1);
        QVERIFY2(driver.Texts[0].contains(QStringLiteral("No file manager answered to show this location:\n") +
                                          FDir.path()),
                 qPrintable(driver.Texts[0]));
        ShowFileLocation(file);
        QTRY_COMPARE(driver.Count(), 2);
        QVERIFY2(driver.Texts[1].contains(file), qPrintable(driver.Texts[1]));
    }

    // No operation has run, so the message alone must enable and disable the button.
    void undoButtonFollowsTheUndoStack()
    {
        Announce(&TScanEngineEvents::undoAvailableChanged, true);
        QVERIFY(Child<QToolButton>(*FWindow, "btnUndo")->isEnabled());
        Announce(&TScanEngineEvents::undoAvailableChanged, false);
        QVERIFY(!Child<QToolButton>(*FWindow, "btnUndo")->isEnabled());
    }

    void automaticSelectionNamesItsRule()
    {
        Load(ScanEngine(), MakeResults());
        Announce(&TScanEngineEvents::autoSelected, asmDuplicates);
        // Compared only up to the opening bracket; what follows it is left open by this test.
        QVERIFY2(Child<TInfoLabel>(*FWindow, "txtStatus")->text().startsWith(QStringLiteral("Current selection mode: Select duplicates (")),
                 qPrintable(Child<TInfoLabel>(*FWindow, "txtStatus")->text()));
    }

    void settingsChangeReloadsTheControls()
    {
        // Writing the value tells nobody. The slider and its label follow only after
        // NotifyChange() and a turn of the event loop.
        ScanEngine().CurrentScanner().GetScannerSettings().SimilarityThreshold = 61;
        AppSettings().NotifyChange();
        Deliver();
        QCOMPARE(Child<QSlider>(*FWindow, "trkSimilarityThreshold")->value(), 61);
        QCOMPARE(Child<QLabel>(*FWindow, "lbSimilarityThreshold")->text(), QStringLiteral("61%"));
        // The scanner's settings outlive the window, so the unusual 61 is not left behind for
        // later tests.
        ScanEngine().CurrentScanner().GetScannerSettings().SimilarityThreshold = 75;
    }

    void viewChangeShowsTheView_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("table") << int(cvGrid);
        QTest::newRow("tree") << int(cvTree);
        QTest::newRow("thumbnails") << int(cvMulti);
        QTest::newRow("theatre") << int(cvTheatre);
    }
    void viewChangeShowsTheView()
    {
        QFETCH(int, view);
        FWindow->GoToStep(3);
        // Going through cvUnknown makes the next call a real change in every row, even if the
        // row's view was already the current one.
        ScanEngine().SetCurrentView(cvUnknown);
        ScanEngine().SetCurrentView(TCurrentView(view));
        Deliver();
        QCOMPARE(Child<QAction>(*FWindow, "miViewAsTable")->isChecked(), view == cvGrid);
        QCOMPARE(Child<QAction>(*FWindow, "miViewAsTree")->isChecked(), view == cvTree);
        QCOMPARE(Child<QAction>(*FWindow, "miViewAsMulti")->isChecked(), view == cvMulti);
        QCOMPARE(Child<QAction>(*FWindow, "miViewAsTheatre")->isChecked(), view == cvTheatre);
        QCOMPARE(Child<TResultsView>(*FWindow, "ResultsGrid")->isVisible(), view == cvGrid);
        QCOMPARE(Child<TResultsView>(*FWindow, "ResultsTree")->isVisible(), view == cvTree);
        // Table and tree share one tab, where only one of the two lists is visible; thumbnails and
        // theatre share the other. The comparison relies on cvMulti and cvTheatre coming after
        // cvGrid and cvTree in the enumeration.
        QCOMPARE(Child<QTabWidget>(*FWindow, "tcViewMode")->currentWidget(), view >= cvMulti ? Child<QWidget>(*FWindow, "tiMulti") : Child<QWidget>(*FWindow, "tiTable"));
        // Choosing from the View menu switches the engine's view.
        Child<QAction>(*FWindow, "miViewAsTree")->trigger();
        Deliver();
        QCOMPARE(ScanEngine().CurrentView(), cvTree);
        // The choice is also stored in the settings, as a number.
        QCOMPARE(AppSettings().ViewMode(), int(cvTree));
    }

    void scanModeWithoutScannerFallsBackToTheStandardScan()
    {
        FWindow->GoToStep(3);
        // No scanner answers for this mode, so the engine ends up in the standard one. The window,
        // which stood at step 3, goes back to step 1.
        ScanEngine().SetScanMode(smPicasa);
        Deliver();
        QCOMPARE(ScanEngine().ScanMode(), smStandard);
        QCOMPARE(FWindow->CurrentStep(), 1);
        FWindow->GoToStep(3);
        // This mode has a scanner and is kept, yet the change still leads from step 3 to step 1,
        // and the mode button takes the translated name of the new scanner.
        ScanEngine().SetScanMode(smFolderComparison);
        Deliver();
        QCOMPARE(FWindow->CurrentStep(), 1);
        QVERIFY(Child<QToolButton>(*FWindow, "btnScanMode")->text().endsWith(Translate(ScanEngine().CurrentScanner().GetName())));
        ScanEngine().SetScanMode(smStandard);
        Deliver();
    }

    void aPausedScanLeavesTheWindowPaintable()
    {
        // Qt splits large fills over its global pool and waits for them; a
        // scan holding that pool would freeze the painting of step 2 while
        // images are analysed, and for good while it is paused.
        static std::atomic<int> loads{0};
        // The engine keeps the registered scanner after this function returns, so its loader may
        // use only variables that live as long. The exchange returns false the first time and true
        // from then on, so the scanner is added once even if the test runs again. The counter is
        // atomic because the loader runs on the scan's threads.
        static bool registered = false;
        if (!std::exchange(registered, true))
            ScanEngine().AddScanner(smMobile, [] {
                auto scanner = std::make_shared<TFakeScanner>();
                for (int i = 0; i < 3000; ++i)
                    scanner->FilesOf[QStringLiteral("/fake")] << QStringLiteral("/fake/%1.jpg").arg(i);
                scanner->Loader = [](const IFilePtr &, QImage &AImage) {
                    ++loads;
                    // Makes the scan long enough to be caught halfway: with eight threads, 3000
                    // images at 30 ms each take about 11 seconds.
                    QThread::msleep(30);
                    AImage = QImage(64, 64, QImage::Format_RGB32);
                    AImage.fill(Qt::gray);
                    return true;
                };
                return scanner;
            });
        ScanEngine().SetScanMode(smMobile);
        Deliver();
        // Taken after the mode was switched, since the current scanner, and with it these
        // settings, depends on the mode.
        TScanSettings &settings = ScanEngine().CurrentScanner().GetScannerSettings();
        settings.IncludeList.Clear();
        settings.IncludeList.Add(QStringLiteral("/fake"));
        loads = 0;
        ScanEngine().Start();
        // Paused in the middle of the images, the processor's threads parked.
        QTRY_VERIFY_WITH_TIMEOUT(loads > 40, 10000);
        // The window kept turning (and painting) while the images were
        // analysed: it saw the first ones, not only the end.
        QVERIFY2(loads < 1500, qPrintable(QString::number(loads)));
        Child<QPushButton>(*FWindow, "btnPause")->click();
        Deliver();
        QCOMPARE(ScanEngine().Status(), ssPaused);
        // Loads already under way when the pause was asked for take 30 ms each; the wait lets them
        // end before the pool is looked at.
        QTest::qWait(100);
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        {
            qftest::TDeadlockGuard guard(10000, "painting step 2 of a paused scan");
            // Large enough for Qt to split its fills over the global pool. grab() paints at once
            // on this thread, so a blocked pool would hang here, and the guard bounds that wait to
            // 10 seconds.
            FWindow->resize(1600, 1200);
            QVERIFY(!FWindow->grab().isNull());
        }
        // Stopping must also wake threads that are parked by the pause, otherwise the wait below
        // would run into its limit.
        Child<QPushButton>(*FWindow, "btnStop")->click();
        QVERIFY(ScanEngine().WaitForScan(20000));
        Deliver();
        settings.IncludeList.Clear();
        ScanEngine().SetScanMode(smStandard);
        Deliver();
    }

    void silentUpdateCheckRunsOnceWhenWanted_data()
    {
        QTest::addColumn<bool>("wanted");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void silentUpdateCheckRunsOnceWhenWanted()
    {
        QFETCH(bool, wanted);
        // The window made for every test has started its own timer; on a slow
        // machine it would run out while the new window is shown.
        FWindow.reset();
        int checks = 0;
        TfmMain::SilentUpdateCheck() = [&] { ++checks; };
        // Set before the window is made, since the check belongs to the start of the window. The
        // hook is in place by then as well, so no real update check is made.
        AppSettings().SetCheckUpdatesOnStartup(wanted);
        FWindow = NewWindow();
        // Has to outlast the window's start-up timer, in the off row too, where the point is that
        // nothing happens.
        QTest::qWait(1300);
        QCOMPARE(checks, wanted ? 1 : 0);
        // A timer still running would check a second time, so it must be at rest in both rows.
        QVERIFY(!Child<QTimer>(*FWindow, "CheckUpdateTimer")->isActive());
    }
};

// Provides main() for this test. The class is declared in a source file and not in a header, so
// the generated code for its slots has to be included after it.
QF_TEST_WIDGETS_MAIN(TMainFormMessagesTest)
#include "tst_MainFormMessages.moc"
