// The main window's construction, its steps, where it opens and how it
// closes.
#include "MainFormFixture.h"
#include "dialogs/uExportDialogs.h"
#include "foundation/uAppRuntime.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/UpdateSigning.h"
#include "ui/uApplication.h"
#include "ui/uWindowGeometry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

using namespace mainformfixture;
using namespace resultsfixture;

namespace {

// A file whose move takes a while and writes its target in one go at the
// end, like a move across file systems.
class TSlowFile : public TTestFile {
public:
    using TTestFile::TTestFile;
    // Set on the thread that runs the move and polled by the test on the main thread, hence
    // atomic. It is shared by all instances, so a test has to reset it before starting a move.
    static inline std::atomic<bool> Started{false};
    // Released by the test once it has seen the move running, so a slow
    // build cannot let the move end before that.
    static inline QSemaphore Seen{0};
    // Announces itself, waits for the test, sleeps, and only then creates the target. Until the
    // last moment nothing of the file exists, so a window that closed too early would leave no
    // file to measure.
    bool MoveToFolder(const QString &AFolder, bool) override
    {
        // Has to come before the wait below: the test releases the semaphore only after seeing
        // this flag, so the other order would hold the move for the full 20 seconds.
        Started = true;
        // The wait is bounded, so a test that fails before releasing the semaphore delays the move
        // by 20 seconds at most and does not hang it. The result is ignored: the move goes on
        // either way.
        Seen.tryAcquire(1, 20000);
        // Keeps the move running for a while after the release, so the close that follows in the
        // test meets an operation still under way.
        QThread::msleep(600);
        QFile target(AFolder + QStringLiteral("/moved.bin"));
        if (!target.open(QIODevice::WriteOnly))
            return false;
        // 1 << 20 is 1048576 bytes, the size the closing test compares with.
        target.write(QByteArray(1 << 20, 'x'));
        return true;
    }
};

} // namespace

// Each test makes its own window, but the settings and the scan engine are shared by the whole
// program. What a test changes there carries over to the next one unless init, cleanup or the test
// itself puts it back.
class TMainFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test row. A test that closes its window then gets no question; the tests
    // about the question switch it on themselves.
    void init() { AppSettings().SetConfirmAppExit(false); }
    // Runs after every row, also after a failed one, when the test's local window is already
    // destroyed. The next row starts without the files of this one.
    void cleanup() { ScanEngine().SetResults({}, {}); }

    // Works in two passes: a fixed list catches a control that was renamed or lost, and a sweep
    // over all child widgets catches a new control that was added without a name.
    void everyControlCanBeFoundByNameAndReadAloud()
    {
        auto window = NewWindow();
        const QStringList components = {
            "MainMenu", "btnSettings", "btnScanMode", "txtImportScan", "ltManageDups", "btnUndo", "btnDelete",
            "btnLink", "btnMove", "btnSearch", "rcStatusPanel", "txtTimer", "txtStatus", "tcMain", "tiStep1",
            "tiStep2", "tiStep3", "ltStep1Folders", "btnStartScan", "ProgressPie", "txtProgress", "txtProgressInfo",
            "AniIndicator", "ltProgressInfo", "gplStep2", "btnStop", "btnPause", "btnGoBack", "btnGoFixThem",
            "PauseProgress", "PauseButtons", "tcViewMode", "tiTable", "tiMulti", "txtStatsTotal", "txtStatsDups",
            "txtSimilarityValue", "elSwap", "ltOperations", "rcFilter", "ResultsGrid", "ResultsTree", "MultiView",
            "trkSimilarityThreshold", "gplPreview", "imgPreviewLeft", "imgPreviewRight"};
        for (const QString &name : components) {
            auto *widget = window->findChild<QWidget *>(name);
            QVERIFY2(widget, qPrintable(name));
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(name));
        }
        // Timers are no widgets and have no accessible name, so they are looked up by name alone.
        for (const char *timer : {"CheckUpdateTimer", "StatusTimer", "PreviewWaitTimer", "ThemeTimer", "SelectionTimer"})
            QVERIFY2(window->findChild<QTimer *>(QString::fromLatin1(timer)), timer);
        // Every control a user can operate, wherever it sits.
        for (QWidget *w : window->findChildren<QWidget *>()) {
            // The base classes cover the derived controls too, for example push buttons, tool
            // buttons and check boxes through QAbstractButton.
            const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSlider *>(w) ||
                                 qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                                 qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractItemView *>(w);
            // Leaves out widgets that belong to another top-level window, such as a popup, and the
            // parts Qt builds inside its own controls: the line edit of a spin box, the scroll
            // buttons of a tab bar, the corner button of a table. These carry no names of ours.
            if (!control || !w->parentWidget() || w->window() != window.get() || w->inherits("QScrollBar") ||
                w->objectName().startsWith(QStringLiteral("qt_")) || w->parentWidget()->inherits("QAbstractSpinBox") ||
                w->inherits("QTabBar") || w->parentWidget()->inherits("QTabBar") ||
                w->parentWidget()->inherits("QAbstractScrollArea") || w->inherits("QHeaderView") ||
                w->parentWidget()->inherits("QComboBox") || w->parentWidget()->inherits("QScrollBar"))
                continue;
            // Checked before the accessible name because that check reports the control by its
            // object name; a control without one can be reported only by its class.
            QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
    }

    void opensOnStepOneWithItsTitleAndLimits()
    {
        auto window = NewWindow();
        QCOMPARE(window->CurrentStep(), 1);
        QCOMPARE(window->windowTitle(), GetAppTitle());
        QCOMPARE(window->minimumSize(), QSize(827, 620));
        QCOMPARE(Child<QTabWidget>(*window, "tcMain")->currentWidget(), Child(*window, "tiStep1"));
        // isHidden tells whether the panel itself was hidden. isVisible would also be false when
        // merely a parent is not showing.
        QVERIFY(Child<QFrame>(*window, "rcFilter")->isHidden());
        QCOMPARE(Child<TInfoLabel>(*window, "txtStatus")->text(), QStringLiteral("Ready"));
        QCOMPARE(Child<TInfoLabel>(*window, "txtTimer")->text(), QStringLiteral("00:00:00"));
        QCOMPARE(Child<QPushButton>(*window, "btnStartScan")->text(), QStringLiteral("START SCAN"));
    }

    void stepShowsItsOwnControls_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("setupControls");
        QTest::addColumn<bool>("resultControls");
        QTest::addColumn<QString>("fileScan");
        QTest::newRow("1 set up") << 1 << true << false << "Start scan";
        QTest::newRow("2 scanning") << 2 << false << false << "New scan";
        QTest::newRow("3 results") << 3 << false << true << "New scan";
    }
    void stepShowsItsOwnControls()
    {
        QFETCH(int, step);
        QFETCH(bool, setupControls);
        QFETCH(bool, resultControls);
        QFETCH(QString, fileScan);
        auto window = NewWindow();
        window->GoToStep(step);
        QCOMPARE(window->CurrentStep(), step);
        // Steps count from 1 and tabs from 0, so step 3 is tab 2.
        QCOMPARE(Child<QTabWidget>(*window, "tcMain")->currentIndex(), step - 1);
        QCOMPARE(Child<QPushButton>(*window, "txtImportScan")->isVisible(), setupControls);
        QCOMPARE(Child<QToolButton>(*window, "btnScanMode")->isVisible(), setupControls);
        QCOMPARE(Child<QWidget>(*window, "ltManageDups")->isVisible(), resultControls);
        // The entry in the menu bar is the menu's action. The menu's own isVisible would tell only
        // whether it is popped up at the moment.
        for (QMenu *menu : {Child<QMenu>(*window, "miSelect"), Child<QMenu>(*window, "miExport"), Child<QMenu>(*window, "miClear")})
            QCOMPARE(menu->menuAction()->isVisible(), resultControls);
        QCOMPARE(Child<QAction>(*window, "miFileScan")->text(), fileScan);
        // The File menu's first item leads back to step 1 from anywhere else.
        if (step != 1) {
            Child<QAction>(*window, "miFileScan")->trigger();
            // Polled, so the step may also change later from the event loop and not within
            // trigger().
            QTRY_COMPARE(window->CurrentStep(), 1);
        }
    }

    void enteringResultsSelectsTheFirstRowsAndOpensTheFirstGroup_data()
    {
        QTest::addColumn<bool>("treeLater");
        QTest::newRow("tree current") << false;
        // The tree's list is only built once the tree becomes current.
        QTest::newRow("grid current, tree shown later") << true;
    }
    void enteringResultsSelectsTheFirstRowsAndOpensTheFirstGroup()
    {
        QFETCH(bool, treeLater);
        auto window = NewWindow();
        TResultsFixture results = LoadResults(treeLater ? cvGrid : cvTree);
        // A marker text: the last check needs only to see that selecting a row replaced it,
        // whatever similarity the row shows.
        Child<TInfoLabel>(*window, "txtSimilarityValue")->setText(QStringLiteral("old"));
        window->GoToStep(3);
        Deliver();
        if (treeLater) {
            QCOMPARE(Child<TResultsView>(*window, "ResultsGrid")->SelectedRow(), 0);
            // In this row the tree becomes current only after step 3 was entered, so the selection
            // and the open group checked below must come from the change of view.
            window->SetCurrentView(cvTree);
            Deliver();
        }
        QCOMPARE(Child<TResultsView>(*window, "ResultsTree")->SelectedRow(), 0);
        QVERIFY(ResultsPage(*window).Lists()->IsGroupOpen(*ResultsPage(*window).TreeModel()->FileAt(0)));
        // The opened group's members now follow it.
        QCOMPARE(ResultsPage(*window).TreeModel()->rowCount(), 4);
        QCOMPARE(Child<TResultsView>(*window, "ResultsTree")->SelectedRow(), 0);
        QVERIFY(Child<TInfoLabel>(*window, "txtSimilarityValue")->text() != QStringLiteral("old"));
    }

    void enteringEmptyResultsSelectsNothing()
    {
        auto window = NewWindow();
        ScanEngine().SetResults({}, {});
        // The filter is updated after the results are emptied and before the step is entered, so
        // the models are checked against the empty list.
        ScanEngine().UpdateFilter(false);
        window->GoToStep(3);
        QCOMPARE(ResultsPage(*window).GridModel()->rowCount(), 0);
        // -1 stands for no selected row; row 0 would be the first file.
        QCOMPARE(Child<TResultsView>(*window, "ResultsGrid")->SelectedRow(), -1);
        QCOMPARE(Child<TResultsView>(*window, "ResultsTree")->SelectedRow(), -1);
        QCOMPARE(Child<TInfoLabel>(*window, "txtSimilarityValue")->text(), QString());
    }

    void swapButtonOnlyWhereBothSidesMayChange_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("visible");
        QTest::newRow("standard") << int(smStandard) << true;
        QTest::newRow("folder comparison") << int(smFolderComparison) << false;
        QTest::newRow("fragment search") << int(smFragmentSearch) << false;
    }
    void swapButtonOnlyWhereBothSidesMayChange()
    {
        QFETCH(int, mode);
        QFETCH(bool, visible);
        auto window = NewWindow();
        AppSettings().SetScanMode(mode);
        Deliver();
        window->GoToStep(3);
        QCOMPARE(Child<QToolButton>(*window, "elSwap")->isVisible(), visible);
        // The mode lives in the shared settings and outlives the window, so the standard mode is
        // put back for the rows and tests that follow.
        AppSettings().SetScanMode(smStandard);
        Deliver();
    }

    // Each row gives the screens, the stored rectangle and where the window must open. The
    // function under test takes the screens as plain rectangles, so layouts with two screens can
    // be tried on any machine.
    void placeWindow_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("stored"); // x, y, width, height as stored
        QTest::addColumn<QRect>("expected");
        const QList<QRect> one = {QRect(0, 0, 1600, 1000)};
        const QList<QRect> two = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024)};
        // -1 means nothing stored. Centred on 1600 x 1000: (1600 - 827) / 2 = 386, rounded down,
        // and (1000 - 620) / 2 = 190.
        QTest::newRow("no position stored: centred") << one << QRect(-1, -1, 827, 620) << QRect(386, 190, 827, 620);
        QTest::newRow("stored position") << one << QRect(100, 50, 900, 700) << QRect(100, 50, 900, 700);
        // Each axis is decided by itself: x is centred at 386 while the stored y of 50 stays.
        QTest::newRow("x of -1 keeps the centred x") << one << QRect(-1, 50, 827, 620) << QRect(386, 50, 827, 620);
        // 1200 + 827 would pass the right edge at 1600, so x becomes 1600 - 827 = 773; likewise y
        // becomes 1000 - 620 = 380.
        QTest::newRow("off to the right and bottom") << one << QRect(1200, 800, 827, 620) << QRect(773, 380, 827, 620);
        QTest::newRow("negative position") << one << QRect(-50, -20, 827, 620) << QRect(0, 0, 827, 620);
        // The size is cut to the screen first, 3000 x 2000 to 1600 x 1000, which leaves 0, 0 as
        // the one position that fits.
        QTest::newRow("larger than the screen") << one << QRect(10, 10, 3000, 2000) << QRect(0, 0, 1600, 1000);
        // The second screen covers x from 1600 to 2879. The window spans 1700 to 2599 there and is
        // left alone.
        QTest::newRow("on the second screen") << two << QRect(1700, 100, 900, 700) << QRect(1700, 100, 900, 700);
        // The same stored place with one screen left: x is pulled back to 1600 - 900 = 700, and y
        // stays at 100 because 100 + 700 fits into 1000.
        QTest::newRow("second screen gone: primary") << one << QRect(1700, 100, 900, 700) << QRect(700, 100, 900, 700);
        // No screen holds this point, so the first one is used: 1600 - 900 = 700 and 1000 - 700 =
        // 300.
        QTest::newRow("far away from every screen") << two << QRect(9000, 9000, 900, 700)
                                                    << QRect(700, 300, 900, 700);
    }
    void placeWindow()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, stored);
        QFETCH(QRect, expected);
        TWindowGeometry g;
        g.PosX = stored.x();
        g.PosY = stored.y();
        g.Width = stored.width();
        g.Height = stored.height();
        QCOMPARE(PlaceWindow(g, screens, 0), expected);
    }

    void storedGeometryOfTheWrongKindFallsBackToTheDefault()
    {
        // A reference to the live values, so the inserts below take effect at once and have to be
        // removed again at the end.
        TRawValues &raw = AppSettings().RawValues();
        raw.insert(QStringLiteral("WindowPosX"), QStringLiteral("left"));
        raw.insert(QStringLiteral("WindowPosY"), 40);
        raw.insert(QStringLiteral("WindowWidth"), QStringLiteral("wide"));
        raw.insert(QStringLiteral("WindowHeight"), 700);
        const TWindowGeometry g = AppSettings().WindowGeometry();
        // The fallback works per value: the two texts give the defaults -1 and 827, while the
        // valid 40 and 700 beside them are kept.
        QCOMPARE(g.PosX, -1);
        QCOMPARE(g.PosY, 40);
        QCOMPARE(g.Width, 827);
        QCOMPARE(g.Height, 700);
        auto window = NewWindow();
        window->RestoreWindowPosition();
        const QRect available = window->screen()->availableGeometry();
        // The expected place is computed from the screen the test really runs on, since its size
        // differs between machines.
        QCOMPARE(window->pos(), PlaceWindow(g, {available}, 0).topLeft());
        raw.remove(QStringLiteral("WindowPosX"));
        raw.remove(QStringLiteral("WindowWidth"));
    }

    void theSettingsSaveTheNormalGeometry()
    {
        auto window = NewWindow();
        // Tests whether the window has installed the function; the calls below test what it
        // returns.
        QVERIFY(AppSettingsLinks().NormalWindowGeometry);
        window->resize(900, 650);
        QCOMPARE(AppSettingsLinks().NormalWindowGeometry()->size(), QSize(900, 650));
        window->showMaximized();
        // While maximised there is no normal geometry to report, so the maximised size cannot be
        // taken for the normal one. Polled because the window system may apply the new state
        // later.
        QTRY_VERIFY(!AppSettingsLinks().NormalWindowGeometry());
        window.reset();
        // The function itself must be gone along with the window, or a later save of the settings
        // would call into a destroyed object.
        QVERIFY(!AppSettingsLinks().NormalWindowGeometry);
    }

    void closeAsksAndRemembersDoNotAskAgain_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("askAgain");
        // Button 1 is Yes and button 2 is No. The tick counts with either answer: a No with the
        // tick keeps the window open and still ends the asking.
        QTest::newRow("yes") << 1 << false << true << true;
        QTest::newRow("no") << 2 << false << false << true;
        QTest::newRow("no, do not ask again") << 2 << true << false << false;
        QTest::newRow("yes, do not ask again") << 1 << true << true << false;
    }
    void closeAsksAndRemembersDoNotAskAgain()
    {
        QFETCH(int, button);
        QFETCH(bool, tick);
        QFETCH(bool, closed);
        QFETCH(bool, askAgain);
        auto window = NewWindow();
        AppSettings().SetConfirmAppExit(true);
        // Removed first, so that the file found at the end can only have been written by this
        // close.
        QFile::remove(AppSettings().FileName());
        // Must exist before close(), which does not return until the question is answered.
        qftest::TDialogDriver driver({{button, tick}});
        const bool result = window->close();
        QCOMPARE(driver.Count(), 1);
        QVERIFY(driver.Texts[0].contains(QStringLiteral("Are you sure you want to close the application?")));
        QCOMPARE(result, closed);
        QCOMPARE(AppSettings().ConfirmAppExit(), askAgain);
        // Saved in every case.
        QVERIFY(QFile::exists(AppSettings().FileName()));
    }

    void closeWaitsForAFileOperationToFinish()
    {
        auto window = NewWindow();
        QTemporaryDir target;
        auto original = std::make_shared<TTestFile>(QStringLiteral("/x/original.jpg"));
        auto slow = std::make_shared<TSlowFile>(QStringLiteral("/x/copy.jpg"));
        slow->SetOriginal(original);
        // Makes the slow file a duplicate of the original with a similarity of 100; the two then
        // form the one group handed to the engine.
        original->GetSimilarImages().AddOrSetValue(slow, 100);
        ScanEngine().SetResults({original, slow}, {{original, slow}});
        // Only the duplicate is checked, so the move of the selected files meets the slow file and
        // leaves the original alone.
        slow->SetIsChecked(true);
        // Otherwise a message about the finished move could open with nobody there to answer it.
        AppSettings().SetSuccessfulCompletionPopup(false);
        TSlowFile::Started = false;
        ScanEngine().MoveSelected(target.path());
        // Waits until the move is really inside the slow file. Closing earlier might meet an
        // operation that has not reached it yet.
        QTRY_VERIFY_WITH_TIMEOUT(TSlowFile::Started, 5000);
        QVERIFY(ScanEngine().IsOperationRunning());
        // From here the move needs another 600 ms, and close() is called within that time.
        TSlowFile::Seen.release();
        QVERIFY(window->close());
        // The window went only once the move had written the whole file.
        QVERIFY(!ScanEngine().IsOperationRunning());
        // QFileInfo gives size 0 for a missing file, so this fails for a file that is absent as
        // well as for one cut short.
        QCOMPARE(QFileInfo(target.path() + QStringLiteral("/moved.bin")).size(), qint64(1 << 20));
        QVERIFY(ScanEngine().WaitForOperation(5000));
    }

    // An export under way when the window closes: the window goes once the
    // file is written whole and the export's finish step has opened it.
    void closeWaitsForAnExportToFinish()
    {
        auto window = NewWindow();
        const TResultsFixture results = MakeResults();
        Load(ScanEngine(), results);
        QTemporaryDir target;
        const QString file = target.filePath(QStringLiteral("results.csv"));
        // The hook is global; the earlier one is kept and put back right after the click, before
        // any check can leave the test early.
        const TFileDialogHook previous = FileDialogHook();
        FileDialogHook() = [file](const TFileDialogRequest &) { return file; };
        qftest::TRecordingOpener opener;
        // The handler is called directly with the menu item, which tells it the format to write.
        window->miExportDataClick(Child<QAction>(*window, "miExportAllCsv"));
        FileDialogHook() = previous;
        QVERIFY(window->close());
        QVERIFY(QFileInfo(file).size() > 0);
        // Comparing the whole list also shows that the file was opened exactly once.
        QCOMPARE(opener.Opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    }

    // Ending by signal closes the window without the question, also while a
    // question of the user's is open (it is cancelled), and saves the
    // settings.
    void closeBySignalAsksNothing_data()
    {
        QTest::addColumn<bool>("questionOpen");
        QTest::newRow("nothing open") << false;
        QTest::newRow("a question open") << true;
    }
    void closeBySignalAsksNothing()
    {
        QFETCH(bool, questionOpen);
        auto window = NewWindow();
        window->show();
        AppSettings().SetConfirmAppExit(true);
        QFile::remove(AppSettings().FileName());
        // Stays -1 when no question is opened, so the check for Yes further down holds for that
        // row as well.
        int answer = -1;
        if (questionOpen) {
            // ShowMsgDialog blocks this function, so the signal's close is scheduled beforehand
            // and runs inside the event loop of the open question.
            QTimer::singleShot(50, window.get(), [&window] { window->CloseBySignal(); });
            answer = TAppDialog::ShowMsgDialog(mtConfirmation, QStringLiteral("Delete 3 files?"),
                                               {QStringLiteral("Yes"), QStringLiteral("No")}, 1, false);
        } else {
            // Set up without answers, just to count: any question that opened would show up in
            // Count().
            qftest::TDialogDriver driver;
            window->CloseBySignal();
            QTRY_VERIFY(!window->isVisible());
            QCOMPARE(driver.Count(), 0);
        }
        QTRY_VERIFY(!window->isVisible());
        // Cancelled: neither of the question's buttons.
        QVERIFY(answer != 1);
        // The question was passed over for this one close; the user's setting to be asked has to
        // survive it.
        QVERIFY(AppSettings().ConfirmAppExit());
        QVERIFY(QFile::exists(AppSettings().FileName()));
    }

    void exceptionsEscapingAHandlerAreLogged()
    {
        qftest::TLogCapture log;
        // The capture starts before the window is made, so what is logged from then on is caught.
        log.Start(qftest::HomeDir() + QStringLiteral("/logs/"));
        auto window = NewWindow();
        QVERIFY(AppExceptionHook());
        // The exception must end inside DeliverGuarded and come back as false. If it escaped, the
        // test function itself would be left by the throw and the log checks would not be reached.
        QVERIFY(!DeliverGuarded([]() -> bool { throw std::runtime_error("boom"); }));
        QVERIFY(log.Contains(QStringLiteral("[Error]: An unhandled exception occured")));
        QVERIFY(log.Contains(QStringLiteral("boom")));
    }
};

QF_TEST_WIDGETS_MAIN(TMainFormTest)
#include "tst_MainForm.moc"
