// The folder setup frames with the real engine behind them: what each user
// action hands to the scan folders, the folder choice asked before the engine
// hears of it, how the engine's answer refills the frame, which drops are
// offered, and what the lists show.
#include "dialogs/uFolderChoice.h"
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uEngineStartup.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "engine/uSQLite.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "support/Contrast.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"
#include "ui/RecordingFolders.h"
#include "ui/frFolderComparison.h"
#include "ui/frLibrary.h"
#include "ui/frStandard.h"
#include "ui/uEngineBridge.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QUrl>

#include <memory>

using qftest::TRecordingFolders;

// The frames under test get FFolders, which notes each request and still lets the engine act on
// it. A test can therefore check both what a frame asked for and what the scan settings and the
// list became. The engine, the application settings and the language belong to the whole process
// and carry over between tests, so init() and the tests themselves have to put them back.
class TestSetupFrames : public QObject {
    Q_OBJECT
    QTemporaryDir FRoot;
    // Set this before the action that opens the folder choice, since the hook returns its value at
    // that moment.
    QStringList FChosen; // what the folder dialog answers
    QList<TFolderChoice> FAsked; // what the folder dialog was asked to show
    // Both the dialog hook and FFolders append to this one list, which is what makes their
    // relative order checkable.
    QStringList FJournal;        // the dialog and the requests, in order
    // Shared by all tests. Tests that count requests clear it after building the frame, so that
    // only the action under test is counted. It points to FJournal and is declared after it, so it
    // is destroyed first.
    TRecordingFolders FFolders;

    QString P(const QString &ARel) const { return FRoot.filePath(ARel); }

    // The mode is set through the application settings, and the check makes sure the engine has
    // followed, because Settings() depends on it.
    static void SetMode(TScanMode AMode)
    {
        AppSettings().SetScanMode(AMode);
        QCOMPARE(ScanEngine().ScanMode(), AMode);
    }
    // Returns the settings of the scanner that is current at the time of the call. After SetMode
    // the same expression means another scanner's lists, so do not keep the reference across a
    // mode change.
    static TScanSettings &Settings() { return ScanEngine().CurrentScanner().GetScannerSettings(); }

    static void Click(QWidget *AWidget, QPoint APos)
    {
        QTest::mouseClick(AWidget, Qt::LeftButton, Qt::NoModifier, APos);
    }

    // Selects exactly the given rows.
    static void SelectRows(QListView *AList, const QList<int> &ARows)
    {
        // Select adds to what is selected, so the old selection has to go first. The current index
        // is not touched.
        AList->selectionModel()->clearSelection();
        for (int row : ARows)
            AList->selectionModel()->select(AList->model()->index(row, 0), QItemSelectionModel::Select);
    }

    // Numbering starts at 1: "/x/" with 3 gives /x/1, /x/2 and /x/3. These folders do not exist on
    // disk; the standard frame lists them all the same.
    static QStringList Paths(const QString &APrefix, int ACount)
    {
        QStringList result;
        for (int i = 1; i <= ACount; ++i)
            result << APrefix + QString::number(i);
        return result;
    }

    // The caller has to keep the returned object alive while events use it, as a drag event holds
    // only a plain pointer to its data.
    static std::unique_ptr<QMimeData> UrlsOf(const QStringList &APaths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        // fromLocalFile encodes the characters that have a meaning in a URL. Parsed as a plain
        // URL, a folder named "Holiday #1" would lose everything from the # on as a fragment.
        for (const QString &path : APaths)
            urls << (path.startsWith(QLatin1String("http")) ? QUrl(path) : QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }

private Q_SLOTS:
    void initTestCase()
    {
        InitializeEngine();
        FFolders.Journal = &FJournal;
        // Replaces the folder dialog for the whole run: no window opens, the question is kept in
        // FAsked and the answer is whatever FChosen holds.
        FolderDialogHook() = [this](const TFolderChoice &AChoice) {
            FAsked << AChoice;
            FJournal << QStringLiteral("dialog");
            return FChosen;
        };
        AppSettings().SetAppTheme(TAppThemeMode::Light);
        // The last name holds a #, a % and a non-ASCII letter, each of which would come back
        // changed if a URL were encoded or decoded wrongly on the way through a drop.
        for (const char *folder : {"a", "b", "c", "photos", "Holiday #1 at 100% ü"})
            QVERIFY(QDir().mkpath(P(folder)));
        qftest::WriteFile(P("photos/file.jpg"), "not really a picture");
        {
            // A real database with the AgLibraryFile table. The block ends the connection object's
            // life before any test opens the file.
            TSQLiteConnection db(P("catalog.lrcat"), TSQLiteOpenMode::omCreate);
            db.Execute("create table AgLibraryFile (id_local integer primary key)");
        }
        // Same extension as the real catalog but no database, so a check that looks only at the
        // file name would be caught.
        qftest::WriteFile(P("notes.lrcat"), "plain text, no catalog");
    }

    // Qt Test calls this before each test and before each row of a table.
    void init()
    {
        FChosen.clear();
        FAsked.clear();
        FJournal.clear();
        // Each mode's scanner keeps its own lists, so clearing those of the current mode alone
        // would leave folders behind for a later test that switches.
        for (TScanMode mode : {smStandard, smFolderComparison, smLightroomClassic, smFragmentSearch}) {
            SetMode(mode);
            Settings().IncludeList.Clear();
            Settings().TargetList.Clear();
        }
        // Tests start in standard mode unless they set another one.
        SetMode(smStandard);
        FFolders.Clear();
    }

    // Nothing listed: only the hint. Something listed: the list and the
    // "Add folders" row. The last item removed: the hint again.
    void visibilityFollowsTheList()
    {
        TfrStandardScan frame(FFolders);
        TFolderListPanel *panel = frame.Panel();
        // isHidden() is asked instead of isVisible() because the frame is not shown here: inside a
        // window that is not shown, isVisible() is false for every child, whatever the panel has
        // chosen.
        auto shown = [&] { return QList<bool>{!panel->Hint()->isHidden(), !panel->List()->isHidden(),
                                              !panel->AddRow()->isHidden()}; };
        QCOMPARE(shown(), (QList<bool>{true, false, false}));
        frame.AddFolders({P("a")});
        QCOMPARE(shown(), (QList<bool>{false, true, true}));
        // Adding nothing must neither clear the list nor bring the hint back.
        frame.AddFolders({});
        QCOMPARE(panel->Folders(), QStringList{P("a")});
        QCOMPARE(shown(), (QList<bool>{false, true, true}));
        // Works without selecting anything first, because the added folder was selected by
        // AddFolders.
        panel->RemoveSelected();
        QCOMPARE(shown(), (QList<bool>{true, false, false}));
    }

    void addedFoldersAreAppendedSelectedAndScrolledTo()
    {
        TfrStandardScan frame(FFolders);
        frame.resize(700, 300);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QListView *list = frame.Panel()->List();
        // Checks the model's signals and indexes at each change and reports any inconsistency as a
        // test failure, so the rows added below exercise the model as well as the view.
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        frame.AddFolders(Paths("/x/", 3));
        // Three folders are added but only the last one is selected; it is also the current one,
        // at row 2.
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list->currentIndex().row(), 2);

        frame.AddFolders(Paths("/y/", 60));
        // 3 + 60 = 63 rows are far more than fit into a frame 300 high, so the last one, row 62,
        // can be visible only if the list has scrolled.
        QCOMPARE(frame.Panel()->Folders().size(), 63);
        QCOMPARE(frame.Panel()->Folders().first(), QStringLiteral("/x/1")); // appended, nothing cleared
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list->currentIndex().row(), 62);
        // Scrolling may have to wait for the layout, so the check is repeated until the whole row
        // lies inside the viewport.
        QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));

        // An empty array keeps the selection as it is.
        SelectRows(list, {4});
        frame.AddFolders({});
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list->selectionModel()->selectedRows().first().row(), 4);
    }

    // Items 1, 3 and 4 of five selected: one request with 4, 3, 1; item 5,
    // the last remaining, selected; the engine drops the three from the
    // scan settings.
    void removalIsBottomUpInOneMessage()
    {
        const QStringList five = {P("f1"), P("f2"), P("f3"), P("f4"), P("f5")};
        // The list is filled before the frame exists: the constructor reads the scan settings, as
        // the check of Folders() below confirms.
        Settings().IncludeList.Assign(five);
        TfrStandardScan frame(FFolders);
        frame.resize(700, 300);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QListView *list = frame.Panel()->List();
        QCOMPARE(frame.Panel()->Folders(), five);

        // Rows count from 0, so these are f1, f3 and f4.
        SelectRows(list, {0, 2, 3});
        FFolders.Clear();
        const QModelIndex fourth = list->model()->index(3, 0);
        // The rectangle is in viewport coordinates, hence the click on the viewport and not on the
        // list. One click on the button of any selected row removes the whole selection.
        Click(list->viewport(), frame.Panel()->RemoveButtonRect(fourth).center());

        QCOMPARE(FFolders.Calls.size(), size_t(1));
        QCOMPARE(FFolders.Calls[0].What, QStringLiteral("remove include"));
        // From the bottom up each removal leaves the rows above it in place: rows 3, 2, 0. From
        // the top down, removing row 0 would shift f3 to row 1, and row 2 would then be f4.
        QCOMPARE(FFolders.Calls[0].Paths, (QStringList{P("f4"), P("f3"), P("f1")}));
        QCOMPARE(frame.Panel()->Folders(), (QStringList{P("f2"), P("f5")}));
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list->selectionModel()->selectedRows().first().data().toString(), P("f5"));
        // The engine's list has to agree with what the panel shows, not only the recorded request.
        QCOMPARE(Settings().IncludeList.Items(), (QStringList{P("f2"), P("f5")}));
    }

    // The remove button belongs to selected items: on an unselected one the
    // same spot only selects. The Delete key removes like the button.
    void removeButtonOnlyOnSelectedItems()
    {
        Settings().IncludeList.Assign({P("f1"), P("f2"), P("f3")});
        TfrStandardScan frame(FFolders);
        frame.resize(700, 300);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QListView *list = frame.Panel()->List();
        SelectRows(list, {2});
        FFolders.Clear();
        const QModelIndex first = list->model()->index(0, 0);
        // Row 2 is selected and row 0 is not, so this click lands where row 0's button would be
        // and has to act as a plain selecting click.
        Click(list->viewport(), frame.Panel()->RemoveButtonRect(first).center());
        QCOMPARE(FFolders.Count("remove include"), 0);
        QCOMPARE(frame.Panel()->Folders().size(), 3);
        QVERIFY(list->selectionModel()->isSelected(first));

        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(FFolders.Count("remove include"), 1);
        // Only f1 is removed: the click replaced the selection, so f3, selected before it, is no
        // longer part of it.
        QCOMPARE(FFolders.Of("remove include")[0].Paths, QStringList{P("f1")});
    }

    // A click on the hint or on "Add folders" asks for folders at once; a
    // click below the last item 250 ms later; a click on an item never.
    void clicksThatOpenTheFolderChoice()
    {
        TfrStandardScan frame(FFolders);
        frame.resize(700, 300);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        FFolders.Clear();
        // Counts the finished requests that reached the folders. It goes up by one for each folder
        // choice that was opened and answered.
        auto select = [this] { return FFolders.Count("add include"); };

        FChosen = {P("a"), P("b")};
        Click(frame.Panel()->HintText(), QPoint(5, 5));
        QCOMPARE(select(), 1);
        // The user was asked first, on this thread, for several folders; the
        // engine got exactly what was chosen.
        QCOMPARE(FJournal, (QStringList{"choice", "dialog", "add include"}));
        QCOMPARE(FAsked.size(), 1);
        QVERIFY(FAsked[0].MultiSelect);
        QCOMPARE(FFolders.Of("add include")[0].Paths, FChosen);
        // Threads holds the threads the requests were made on; each has to be the GUI thread,
        // where a dialog may be shown.
        for (QThread *t : std::as_const(FFolders.Threads))
            QCOMPARE(t, qApp->thread());
        QCOMPARE(frame.Panel()->Folders().size(), 2);

        // The same two folders are chosen again. The engine's list holds each folder once, so row
        // 1 is still the last item in the steps below.
        frame.Panel()->AddButton()->click();
        QTRY_COMPARE(select(), 2);

        QListView *list = frame.Panel()->List();
        Click(list->viewport(), list->visualRect(list->model()->index(0, 0)).center() + QPoint(40, 0));
        // Waits past the delay with 150 ms to spare, so that a request started by mistake would
        // have arrived before the count is checked.
        QTest::qWait(TFolderListPanel::SelectDelayMs + 150);
        QCOMPARE(select(), 2);

        const QRect last = list->visualRect(list->model()->index(1, 0));
        QElapsedTimer clock;
        clock.start();
        // 30 pixels below the last item is empty space inside the list.
        Click(list->viewport(), QPoint(last.center().x(), last.bottom() + 30));
        // Checked straight after the click: the request must still be pending, not already made.
        QCOMPARE(select(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(select(), 3, 2000);
        // The clock starts before the click, so the time measured includes the full delay. 10 ms
        // are allowed for a timer that fires slightly early.
        QVERIFY2(clock.elapsed() >= TFolderListPanel::SelectDelayMs - 10, qPrintable(QString::number(clock.elapsed())));

        // A click on empty space followed by one on an item cancels it.
        Click(list->viewport(), QPoint(last.center().x(), last.bottom() + 30));
        // This click comes well within the delay. Had the first one not been cancelled, the count
        // below would be 4.
        Click(list->viewport(), last.center() + QPoint(40, 0));
        QTest::qWait(TFolderListPanel::SelectDelayMs + 150);
        QCOMPARE(select(), 3);
    }

    // The engine answers the chosen folders with the whole normalised list,
    // which the frame shows.
    void chosenFoldersComeBackThroughTheEngine()
    {
        Settings().IncludeList.Assign({P("c")});
        TfrStandardScan frame(FFolders);
        FChosen = {P("b"), P("a"), P("c")};
        frame.Panel()->AddButton()->click();
        // The chosen order b, a, c comes back sorted, and c, which was already listed, appears
        // only once. A frame that merely appended the answer would show c, b, a, c.
        QTRY_COMPARE(frame.Panel()->Folders(), (QStringList{P("a"), P("b"), P("c")}));
        QCOMPARE(Settings().IncludeList.Items(), (QStringList{P("a"), P("b"), P("c")}));
        // After the refill the last row is current, as it is after AddFolders.
        QCOMPARE(frame.Panel()->List()->currentIndex().row(), 2);
    }

    // The rows vary one condition at a time: what is dropped, which actions the source allows, and
    // which frame and area it is dropped on.
    void dropsOfferedPerFrameAndScanner_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("offered");
        const int all = int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        const QString folder = FRoot.filePath("a");
        const QString file = FRoot.filePath("photos/file.jpg");
        QTest::newRow("standard: folder") << int(smStandard) << "rcSimpleScan" << QStringList{folder} << all << true;
        QTest::newRow("standard: folder named with # and %")
            << int(smStandard) << "rcSimpleScan" << QStringList{FRoot.filePath("Holiday #1 at 100% ü")} << all << true;
        // One folder among the items is enough. The request then carries everything that was
        // dropped, the file included, and sorting that out is left to the engine.
        QTest::newRow("standard: file and folder")
            << int(smStandard) << "rcSimpleScan" << QStringList{file, folder} << all << true;
        QTest::newRow("standard: only a file") << int(smStandard) << "rcSimpleScan" << QStringList{file} << all
                                               << false;
        // Only local paths can be scanned, so a web address is refused even though it could look
        // like a path.
        QTest::newRow("standard: web address")
            << int(smStandard) << "rcSimpleScan" << QStringList{"https://example.org/x"} << all << false;
        // The frame takes a drop as a link or a copy. A source that allows only moving offers
        // neither, so the same folder is refused.
        QTest::newRow("standard: move only") << int(smStandard) << "rcSimpleScan" << QStringList{folder}
                                             << int(Qt::MoveAction) << false;
        QTest::newRow("standard: copy only") << int(smStandard) << "rcSimpleScan" << QStringList{folder}
                                             << int(Qt::CopyAction) << true;
        // Same folder and same actions as the first row; here the frame itself takes no drops.
        QTest::newRow("library") << int(smLightroomClassic) << "rcSimpleScan" << QStringList{folder} << all << false;
        QTest::newRow("comparison source") << int(smFolderComparison) << "rcSource" << QStringList{folder} << all
                                           << true;
        QTest::newRow("comparison target") << int(smFolderComparison) << "rcTarget" << QStringList{folder} << all
                                           << true;
    }
    void dropsOfferedPerFrameAndScanner()
    {
        QFETCH(int, mode);
        QFETCH(QString, area);
        QFETCH(QStringList, dropped);
        QFETCH(int, actions);
        QFETCH(bool, offered);
        // The mode comes before the frame, since a frame fills itself only while its own mode is
        // current.
        SetMode(TScanMode(mode));
        std::unique_ptr<TfrSetupFrame> frame;
        if (mode == smStandard)
            frame = std::make_unique<TfrStandardScan>(FFolders);
        else if (mode == smFolderComparison)
            frame = std::make_unique<TfrFolderComparison>(FFolders);
        else
            frame = std::make_unique<TfrLibraryScan>(FFolders);
        // The areas are found by object name, so renaming one in a frame breaks these rows. The
        // standard and the library frame use the same name.
        QWidget *target = frame->findChild<QWidget *>(area);
        QVERIFY(target);
        FFolders.Clear();
        // Has to outlive the three events below, which all point to it.
        const std::unique_ptr<QMimeData> data = UrlsOf(dropped);
        const Qt::DropActions possible(actions);

        QDragEnterEvent enter(QPoint(20, 20), possible, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), offered);
        // Qt asks again at each move, so the answer has to stay the same as on entering.
        QDragMoveEvent move(QPoint(30, 30), possible, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QCOMPARE(move.isAccepted(), offered);
        if (offered) {
            // Link is preferred whenever the source allows it: with all three actions the result
            // is Link, with only copy it is Copy.
            QCOMPARE(enter.dropAction(), (possible & Qt::LinkAction) ? Qt::LinkAction : Qt::CopyAction);
            // Qt delivers a drop only to the widget that took the drag.
            QDropEvent drop(QPointF(30, 30), possible, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            QVERIFY(drop.isAccepted());
        }
        const bool toTarget = area == QLatin1String("rcTarget");
        // The area decides the request: rcTarget leads to "drop target", every other area in the
        // table to "drop include".
        QCOMPARE(FFolders.Count("drop include"), offered && !toTarget ? 1 : 0);
        QCOMPARE(FFolders.Count("drop target"), offered && toTarget ? 1 : 0);
        // Counts all requests of any kind, so a refused drag must leave no trace and an accepted
        // one exactly one.
        QCOMPARE(FFolders.Calls.size(), size_t(offered ? 1 : 0));
        if (offered && !toTarget)
            QCOMPARE(FFolders.Calls[0].Paths, dropped);
    }

    // A dropped folder reaches the scan settings and the list through the
    // engine.
    void droppedFolderIsListed()
    {
        TfrStandardScan frame(FFolders);
        const std::unique_ptr<QMimeData> data = UrlsOf({P("b")});
        QDragEnterEvent enter(QPoint(20, 20), Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame.Panel()->Area(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame.Panel()->Area(), &drop);
        // Compared directly, without waiting: the request, the engine's answer and the refill all
        // have to happen while the drop event is handled.
        QCOMPARE(frame.Panel()->Folders(), QStringList{P("b")});
        QCOMPARE(Settings().IncludeList.Items(), QStringList{P("b")});
    }

    // Each frame refills itself only while its own mode is current.
    void refillOnlyInTheFramesOwnMode()
    {
        // Gives the two modes different lists: a for standard, b and c for the comparison. Any
        // mix-up between the frames then shows in the folders.
        Settings().IncludeList.Assign({P("a")});
        SetMode(smFolderComparison);
        Settings().IncludeList.Assign({P("b")});
        Settings().TargetList.Assign({P("c")});
        SetMode(smStandard);

        TfrStandardScan standard(FFolders);
        TfrFolderComparison comparison(FFolders);
        QCOMPARE(standard.Panel()->Folders(), QStringList{P("a")});
        // Built while standard is current, the comparison frame stays empty although its own
        // scanner already has folders.
        QVERIFY(comparison.SourcePanel()->Folders().isEmpty());

        SetMode(smFolderComparison);
        // Both frames are told of the change. Settings() now returns the comparison's lists, so
        // without its mode check the standard frame would show b instead of a.
        standard.SettingsChanged();
        comparison.SettingsChanged();
        QCOMPARE(standard.Panel()->Folders(), QStringList{P("a")});
        QCOMPARE(comparison.SourcePanel()->Folders(), QStringList{P("b")});
        QCOMPARE(comparison.TargetPanel()->Folders(), QStringList{P("c")});

        Settings().IncludeList.Assign({P("a"), P("b")});
        standard.SettingsChanged();
        // A change within another mode is ignored too, not only the switch itself.
        QCOMPARE(standard.Panel()->Folders(), QStringList{P("a")});
    }

    // Each side of the folder comparison makes its own requests; clearing the
    // target list leaves the source list alone.
    void comparisonSidesAreSeparate()
    {
        SetMode(smFolderComparison);
        Settings().IncludeList.Assign({P("a")});
        Settings().TargetList.Assign({P("b"), P("c")});
        TfrFolderComparison frame(FFolders);
        FFolders.Clear();

        // Starts with both sides filled, so a request sent to the wrong side would change the
        // source list and be noticed.
        frame.TargetPanel()->ClearButton()->click();
        QCOMPARE(FFolders.Count("clear target"), 1);
        QCOMPARE(FFolders.Count("clear include"), 0);
        QVERIFY(frame.TargetPanel()->Folders().isEmpty());
        QCOMPARE(frame.SourcePanel()->Folders(), QStringList{P("a")});
        QVERIFY(Settings().TargetList.IsEmpty());
        QCOMPARE(Settings().IncludeList.Items(), QStringList{P("a")});

        FChosen = {P("c")};
        frame.TargetPanel()->AddButton()->click(); // the row is hidden, the request is the same
        QTRY_COMPARE(FFolders.Count("add target"), 1);
        // The target list was emptied before, so exactly the newly chosen folder is expected.
        QCOMPARE(frame.TargetPanel()->Folders(), QStringList{P("c")});
        QCOMPARE(Settings().TargetList.Items(), QStringList{P("c")});
        QCOMPARE(frame.SourcePanel()->Folders(), QStringList{P("a")});

        // Removes c, which was left selected when it was added.
        frame.TargetPanel()->RemoveSelected();
        QCOMPARE(FFolders.Count("remove target"), 1);
        QVERIFY(Settings().TargetList.IsEmpty());
        QCOMPARE(Settings().IncludeList.Items(), QStringList{P("a")});
    }

    // The library frame lists only what the current scanner takes for a
    // library, and offers no drop.
    void libraryFrameListsOnlyLibraries()
    {
        SetMode(smLightroomClassic);
        Settings().IncludeList.Assign({P("catalog.lrcat"), P("notes.lrcat"), P("missing.lrcat")});
        TfrLibraryScan frame(FFolders);
        // Of the three paths only the real database is listed: notes.lrcat is plain text and
        // missing.lrcat does not exist, though all have the right extension.
        QCOMPARE(frame.Panel()->Folders(), QStringList{P("catalog.lrcat")});
        QVERIFY(!frame.Panel()->TakesDrops());
        frame.AddFolders({P("notes.lrcat"), P("catalog.lrcat")});
        // AddFolders filters in the same way but does not look for duplicates, so the catalog is
        // listed twice. Merging duplicates happens only when the engine sends back its own list,
        // as in chosenFoldersComeBackThroughTheEngine().
        QCOMPARE(frame.Panel()->Folders(), (QStringList{P("catalog.lrcat"), P("catalog.lrcat")}));
    }

    // A library the scanner will not scan: the user is told why, on a
    // warning with only "OK", and nothing is added; one it takes is added.
    void libraryChoiceAsksTheScanner()
    {
        // Replaces only the scanner's verdict. The base class is still called so that "check" is
        // recorded, but its result is dropped in favour of Answer. An empty path with a message
        // refuses; a path with an empty message accepts.
        struct TRefusingFolders : TRecordingFolders {
            TLibraryAnswer Answer;
            TLibraryAnswer CheckChosenLibrary(const QString &APath) override
            {
                TRecordingFolders::CheckChosenLibrary(APath);
                return Answer;
            }
        } folders;
        // The application's own message dialog needs a main window to belong to.
        QMainWindow host;
        SetMode(smLightroomClassic);
        const QString catalog = P("catalog.lrcat");
        TfrLibraryScan frame(folders);
        FChosen = {catalog};
        folders.Answer = {{}, QStringLiteral("Unable to access the library.")};
        {
            // Has to be in place before the click, as it is what answers the message dialog. Its
            // block ends before the second driver is created, so that only one is active at a
            // time.
            qftest::TDialogDriver driver(QList<qftest::TDialogAnswer>{{1}});
            frame.Panel()->AddButton()->click();
            QTRY_COMPARE(driver.Count(), 1);
            QVERIFY2(driver.Texts[0].contains(QStringLiteral("Unable to access the library.")),
                     qPrintable(driver.Texts[0]));
            QCOMPARE(driver.Buttons[0], QStringList{QStringLiteral("OK")});
        }
        // The library frame asks for a file of one type, not for folders as the other frames do.
        QCOMPARE(FAsked.last().Kind, TFolderChoice::LibraryFile);
        QCOMPARE(FAsked.last().Filter, QStringLiteral("Lightroom Catalog|*.lrcat"));
        QCOMPARE(folders.Of("check")[0].Paths, QStringList{catalog});
        // A refused library still leads to an "add include" request, but with an empty list. This
        // is why the accepted one below is the second request, at index 1.
        QCOMPARE(folders.Of("add include")[0].Paths, QStringList());
        QVERIFY(Settings().IncludeList.IsEmpty());

        folders.Answer = {catalog, {}};
        // Has no answers prepared; it is there only to count dialogs, and none are expected once
        // the library is accepted.
        qftest::TDialogDriver none;
        frame.Panel()->AddButton()->click();
        QTRY_COMPARE(folders.Count("add include"), 2);
        QCOMPARE(folders.Of("add include")[1].Paths, QStringList{catalog});
        QCOMPARE(Settings().IncludeList.Items(), QStringList{catalog});
        QCOMPARE(frame.Panel()->Folders(), QStringList{catalog});
        // Gives a late dialog time to appear before the count is taken.
        QTest::qWait(50);
        QCOMPARE(none.Count(), 0);
    }

    // The drop hint: "OR" in its own colour, the text from "Click on" on
    // smaller; a part that a translation does not contain keeps the plain look.
    void dropHintFormatting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("orWord");
        QTest::addColumn<QString>("clickOn");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("orColor");  // at the "OR"; empty: not present
        QTest::addColumn<int>("clickSize");    // pixel size at "Click on"
        const QString english = "Drag and Drop folder(s) here to scan\nOR\nClick on the folder icon";
        QTest::newRow("light") << english << "OR" << "Click on" << false << "#6b6b6b" << 20;
        QTest::newRow("dark") << english << "OR" << "Click on" << true << "#ffffff" << 20;
        // "ODER" does not occur in the text, so no colour is expected. The angle brackets check
        // the escaping as well: unescaped, <folders> would be taken for a tag and disappear from
        // the plain text.
        QTest::newRow("no OR in the text") << "Drop <folders> here\nClick on it" << "ODER" << "Click on" << false
                                           << "" << 20;
        // "Klicken" does not occur in the English text, so nothing is made smaller and the line
        // keeps the 27 pixels of the rest.
        QTest::newRow("no Click on") << english << "OR" << "Klicken" << false << "#6b6b6b" << 27;
    }
    void dropHintFormatting()
    {
        QFETCH(QString, text);
        QFETCH(QString, orWord);
        QFETCH(QString, clickOn);
        QFETCH(bool, dark);
        QFETCH(QString, orColor);
        QFETCH(int, clickSize);
        QTextDocument doc;
        // The HTML is read back through a document, so the checks are about what is displayed and
        // not about how the markup is written.
        doc.setHtml(TfrStandardScan::DropHintHtml(text, orWord, clickOn, dark));
        QString plain = doc.toPlainText();
        // This also proves that the document holds the same characters as text, which is what
        // allows positions found in text to be used in the document below.
        QCOMPARE(plain.replace(QChar::LineSeparator, QLatin1Char('\n')), text);
        // QTextCursor::charFormat() describes the character before the cursor, hence the + 1 to
        // get the format of the character at APos.
        auto formatAt = [&](qsizetype APos) {
            QTextCursor cursor(&doc);
            cursor.setPosition(int(APos) + 1);
            return cursor.charFormat();
        };
        const QTextCharFormat first = formatAt(0);
        // The hint's blue, darker on the light area, and readable on it.
        QCOMPARE(first.foreground().color(), dark ? QColor(0x8A, 0xB7, 0xE0) : QColor(0x2F, 0x6D, 0xB5));
        // 4.5 to 1 is the WCAG contrast minimum for normal text, measured against the fill of the
        // drop area.
        QVERIFY(qftest::Contrast(first.foreground().color(), TSetupColors::For(dark).Fill) >= 4.5);
        if (!orColor.isEmpty())
            QVERIFY(qftest::Contrast(QColor(orColor), TSetupColors::For(dark).Fill) >= 4.5);
        QCOMPARE(first.font().pixelSize(), 27);
        const qsizetype orAt = text.indexOf(orWord);
        // Checks the row itself: a colour is given exactly when the word occurs in the text.
        QCOMPARE(orAt >= 0, !orColor.isEmpty());
        if (orAt >= 0)
            QCOMPARE(formatAt(orAt).foreground().color().name(), orColor);
        // Looks for the English words and not for clickOn. In the row with "Klicken" the place
        // still has to be found, to show that it kept the plain size.
        const qsizetype clickAt = text.indexOf(QStringLiteral("Click on"));
        QCOMPARE(formatAt(clickAt).font().pixelSize(), clickSize);
        // Near the end of the text, to show that the smaller size runs to the end and does not
        // stop after the words "Click on".
        QCOMPARE(formatAt(text.size() - 2).font().pixelSize(), clickSize);
    }

    // A language switch re-translates every text, the hint's "\n" escapes
    // becoming line breaks.
    void textsFollowTheLanguage()
    {
        QTemporaryDir languages;
        // The doubled backslashes put a literal \n into the file, in the key as well as in the
        // translation. "OR" and "Click on" are translated as entries of their own, and both
        // translations have to occur in the translated hint for its formatting to find them.
        qftest::WriteFile(languages.filePath("de.lng"),
                          QStringLiteral(";LangName=Deutsch\n"
                                         "Add folders=Ordner hinzufügen\n"
                                         "Clear list=Liste leeren\n"
                                         "Add the Source Folder(s) here=Quellordner hier hinzufügen\n"
                                         "Drag and Drop folder(s) here to scan\\nOR\\nClick on the folder icon to "
                                         "choose a folder or drive to scan=Ordner hierher ziehen\\nODER\\nKlicken "
                                         "Sie auf das Symbol\n"
                                         "OR=ODER\nClick on=Klicken\n")
                              .toUtf8());
        TfrStandardScan standard(FFolders);
        TfrFolderComparison comparison(FFolders);
        LanguageController().SetLanguagesPath(languages.path());
        LanguageController().SetCurrentLanguage(QStringLiteral("de"));
        // These frames are not connected to a bridge, so they have to be told of the language
        // change by hand.
        standard.UpdateTranslations();
        comparison.UpdateTranslations();
        QCOMPARE(standard.Panel()->AddButton()->text(), QStringLiteral("Ordner hinzufügen"));
        QCOMPARE(standard.ClearButton()->toolTip(), QStringLiteral("Liste leeren"));
        QCOMPARE(comparison.SourcePanel()->ClearButton()->text(), QStringLiteral("Liste leeren"));
        QVERIFY(comparison.SourcePanel()->HintText()->text().contains(QStringLiteral("Quellordner")));
        QTextDocument doc;
        // The label holds HTML, so the text is compared after a document has turned it back into
        // plain characters.
        doc.setHtml(standard.Panel()->HintText()->text());
        QCOMPARE(doc.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')),
                 QStringLiteral("Ordner hierher ziehen\nODER\nKlicken Sie auf das Symbol"));
        // init() does not reset the language, so the test has to switch back to English for those
        // that follow.
        LanguageController().SetCurrentLanguage(QStringLiteral("en"));
        standard.UpdateTranslations();
        QCOMPARE(standard.Panel()->AddButton()->text(), QStringLiteral("Add folders"));
    }

    // Connected to the bridge, a frame follows settings and language
    // changes by itself, only in its own mode.
    void followsTheBridge()
    {
        // Declared before the frames, so it outlives them.
        TEngineBridge bridge;
        TfrStandardScan standard(FFolders);
        TfrFolderComparison comparison(FFolders);
        standard.ConnectTo(bridge);
        comparison.ConnectTo(bridge);
        Settings().IncludeList.Assign({P("a"), P("c")});
        // The list was edited directly in the scanner's settings; this announces the change, and
        // the bridge passes it on to the frames.
        AppSettings().NotifyChange();
        QTRY_COMPARE(standard.Panel()->Folders(), (QStringList{P("a"), P("c")}));
        // The comparison frame hears of the change as well but leaves its list alone, because
        // standard is the current mode.
        QVERIFY(comparison.SourcePanel()->Folders().isEmpty());

        QTemporaryDir languages;
        qftest::WriteFile(languages.filePath("fr.lng"), ";LangName=Français\nAdd folders=Ajouter des dossiers\n");
        LanguageController().SetLanguagesPath(languages.path());
        LanguageController().SetCurrentLanguage(QStringLiteral("fr"));
        QTRY_COMPARE(standard.Panel()->AddButton()->text(), QStringLiteral("Ajouter des dossiers"));
        // Translations do not depend on the mode: the comparison frame changes its texts although
        // it is not current. Only refilling the lists is tied to a frame's own mode.
        QTRY_COMPARE(comparison.SourcePanel()->AddButton()->text(), QStringLiteral("Ajouter des dossiers"));
        LanguageController().SetCurrentLanguage(QStringLiteral("en"));
        QTRY_COMPARE(standard.Panel()->AddButton()->text(), QStringLiteral("Add folders"));
    }

    // Screen readers and automation reach every control by name.
    void everyControlIsNamed()
    {
        // The frames are built but not shown; findChildren goes through all levels and also finds
        // hidden controls.
        SetMode(smStandard);
        TfrStandardScan standard(FFolders);
        TfrFolderComparison comparison(FFolders);
        TfrLibraryScan library(FFolders);
        for (QWidget *frame : std::initializer_list<QWidget *>{&standard, &comparison, &library}) {
            for (QWidget *w : frame->findChildren<QWidget *>()) {
                // Buttons and item views count as controls; labels and plain containers are
                // skipped and may stay unnamed.
                const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractItemView *>(w);
                if (!control)
                    continue;
                // A control without an object name can be reported only by its class. The next
                // check can use the object name, as it is known by then to be present.
                QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
            }
        }
    }
};

// These tests create widgets and use qApp, so they need a full widgets application, unlike the
// geometry tests.
QF_TEST_WIDGETS_MAIN(TestSetupFrames)
#include "tst_SetupFrames.moc"
