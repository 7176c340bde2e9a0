// The results grid and tree in the window, driven as a user drives them:
// clicks with and without modifiers, the deferred Shift range, the Space
// key, header sorts, expanding groups, finding the next match.
#include "MainFormFixture.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "engine/uSearchFilter.h"
#include "support/DeadlockGuard.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

using namespace mainformfixture;
using namespace resultsfixture;

namespace {

// Clicks the middle of a cell. visualRect() answers in viewport coordinates, and an item view
// takes its mouse events through the viewport, so the click is sent there and not to the view
// itself.
void ClickCell(TResultsView *AView, int ARow, int AColumn, Qt::KeyboardModifiers AModifiers = {})
{
    const QRect cell = AView->visualRect(AView->model()->index(ARow, AColumn));
    // A QVERIFY that fails in a helper returns from the helper alone: the click is skipped and the
    // test is marked as failed, but the calling test runs on to its next line.
    QVERIFY(cell.isValid());
    QTest::mouseClick(AView->viewport(), Qt::LeftButton, AModifiers, cell.center());
}

// One click: modifier letters (C control, S shift), the row, and the column
// letter (N number, o original check, O original name, d duplicate check,
// D duplicate name).
struct TClick {
    int Row = 0;
    int Column = colRowNo;
    Qt::KeyboardModifiers Modifiers;
};

// Turns "0D CS2D" into two clicks: row 0 in the duplicate name column without modifiers, then row
// 2 in the same column with Control and Shift. The letters of a word may come in any order. A
// further digit overwrites the row, so rows 0 to 9 can be named.
QList<TClick> ParseClicks(const QString &AText)
{
    QList<TClick> clicks;
    for (const QString &word : AText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        TClick click;
        for (const QChar c : word) {
            // A character that is no modifier and no digit is looked up in "NoOdD", and its
            // position is the column: N is 0, o 1, O 2, d 3, D 4. The grid's first five columns
            // must keep these numbers, or the string has to be reordered with them.
            if (c == QLatin1Char('C'))
                click.Modifiers |= Qt::ControlModifier;
            else if (c == QLatin1Char('S'))
                click.Modifiers |= Qt::ShiftModifier;
            else if (c.isDigit())
                click.Row = c.digitValue();
            else
                click.Column = QStringLiteral("NoOdD").indexOf(c);
        }
        clicks << click;
    }
    return clicks;
}

// Reads the duplicate names from top to bottom and keeps what follows the last slash, so that the
// sort tests can compare an order of bare file names whatever folder they are in.
QStringList GridDuplicates(TfmMain &AWindow)
{
    QStringList names;
    for (int row = 0; row < ResultsPage(AWindow).GridModel()->rowCount(); ++row)
        names << ResultsPage(AWindow).GridModel()->index(row, colDupName).data().toString().section(QLatin1Char('/'), -1);
    return names;
}

} // namespace

// The tests put known results into the shared engine, show them in a window, act on it by clicks,
// keys or calls, and compare the check marks, rows or texts that follow. Files are compared by
// address, so a row must hold the very object of the fixture and not an equal one.
class TResultsViewsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TfmMain> FWindow;
    // Open() assigns a new set, so marks have to be put on the files after Open(); those set
    // earlier would sit on files that are no longer shown.
    TResultsFixture FResults;

    // The results have to be loaded before step 3 shows them. Pending events and the selection
    // timer are then let run out, so that a test starts with row 0 selected and no handler that
    // could still fire into its first click.
    void Open(TCurrentView AView)
    {
        FWindow = NewWindow();
        FResults = LoadResults(AView);
        FWindow->GoToStep(3);
        Deliver();
        WaitForSelectionTimer();
    }
    // Runs the event loop until the timer is idle, and returns at once if it already is. A Shift
    // range is applied when this timer fires, so marks read before that would be the old ones.
    void WaitForSelectionTimer() { QTRY_VERIFY(!Child<QTimer>(*FWindow, "SelectionTimer")->isActive()); }

private Q_SLOTS:
    // Qt Test calls this slot after every test function and every data row, failed ones included.
    // The window goes first, so that none of its views is left to react when the engine's results
    // are emptied.
    void cleanup()
    {
        FWindow.reset();
        ScanEngine().SetResults({}, {});
    }

    // The grid and the tree of fixed results (fixed names, sizes and times,
    // no pictures on disk), in both themes, unsorted and sorted: unlike the
    // shots of scanned folders, whose temporary names and times change from
    // run to run, two builds' shots of these compare pixel by pixel.
    void gridAndTreeShotsOfFixedResults()
    {
        const TAppThemeMode themeBefore = AppSettings().AppTheme();
        // The theme is an application-wide setting. The guard puts it back even when a failed
        // check leaves the test early.
        const auto restore = qScopeGuard([themeBefore] { AppSettings().SetAppTheme(themeBefore); });
        // The QVERIFY below leaves the lambda and not the test, so a blank shot is reported and
        // the remaining shots are still taken.
        const auto shoot = [this](const QString &AName) {
            QTest::qWait(100); // the preview's placeholders
            const QString path = qftest::SaveWidgetShot(FWindow.get(), AName);
            QVERIFY(qftest::ShowsSomething(path));
        };
        for (const bool dark : {false, true}) {
            // Set before Open(), so that the window is built in this theme and never has to change
            // over while it is shown.
            AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            Open(cvGrid);
            FWindow->resize(1100, 760);
            // The marks are set on the files and not through the page, so the view has to be
            // updated by hand before the shot.
            FResults[O1].SetIsChecked(true);
            FResults[D3].SetMaster(true);
            FResults[D4].SetResolved(true);
            ResultsPage(*FWindow).UpdateCurrentView();
            shoot(QStringLiteral("fixed-grid-") + theme);
            // Emitting the header's signal starts the sort without aiming at a section, so it
            // works for a column outside the visible width too.
            Child<TResultsView>(*FWindow, "ResultsGrid")->horizontalHeader()->sectionClicked(colSimilarity);
            shoot(QStringLiteral("fixed-grid-sorted-") + theme);
            // Called by hand, since Qt Test would do so only at the end of the whole function, and
            // the tree needs a new window and new results.
            cleanup();

            Open(cvTree);
            FWindow->resize(1100, 760);
            ResultsPage(*FWindow).Lists()->SetGroupOpen(FResults[O1], true);
            ResultsPage(*FWindow).Lists()->SetGroupOpen(FResults[O2], true);
            Deliver();
            TResultsTreeModel *tree = ResultsPage(*FWindow).TreeModel();
            // Two originals with two members each make six rows once both groups are open.
            QTRY_COMPARE(tree->rowCount(), 6);
            // The width text may arrive after the rows do. A shot taken before it is there would
            // differ from run to run.
            QTRY_VERIFY(!tree->index(0, colWidth).data().toString().isEmpty());
            shoot(QStringLiteral("fixed-tree-") + theme);
            Child<TResultsView>(*FWindow, "ResultsTree")->horizontalHeader()->sectionClicked(colOrigSimilarity);
            shoot(QStringLiteral("fixed-tree-sorted-") + theme);
            cleanup();
        }
    }

    // Pairs by row: 0 O1>D1, 1 O1>D2, 2 O2>D3, 3 O2>D4. Masks run over
    // O1 D1 D2 O2 D3 D4.
    void gridClicks_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("after");
        QTest::newRow("original's check box") << "000000" << "0o" << "100000";
        QTest::newRow("duplicate's check box") << "000000" << "1d" << "001000";
        QTest::newRow("check box twice") << "000000" << "1d 1d" << "000000";
        QTest::newRow("plain click on a name changes no check") << "000000" << "0D" << "000000";
        // Row 2 is O2>D3, and D3 is the fifth digit of the mask.
        QTest::newRow("control on the number toggles the duplicate") << "000000" << "C2N" << "000010";
        QTest::newRow("control on the original's name toggles the duplicate") << "000000" << "C0O" << "010000";
        // The plain click makes row 3 the anchor. The range covers rows 1 to 3, that is D2, D3 and
        // D4, and the check O1 had before is cleared.
        QTest::newRow("shift range up from the anchor, other checks cleared") << "100000" << "3D S1D" << "001011";
        QTest::newRow("shift range down") << "000000" << "0D S2D" << "011010";
        // The click on O2's name checks nothing but still sets the anchor to row 2, so the range
        // covers rows 2 and 3: D3 and D4.
        QTest::newRow("anchor after an original-column click is that row") << "000000" << "2O S3D" << "000011";
        // Rows 0 to 2 lose the checks of D1, D2 and D3. O1, O2 and D4 lie outside the range's
        // duplicates and keep theirs, which gives 100101.
        QTest::newRow("control+shift unchecks the range, keeps the rest") << "111111" << "0D CS2D" << "100101";
        QTest::newRow("shift click in an original column checks nothing") << "000000" << "0D S2O" << "000000";
        // A Shift click does not move the anchor. The first range covers rows 1 to 3, the second
        // runs from row 1 up to row 0 and replaces it, which leaves D1 and D2.
        QTest::newRow("shift range reaches from the same anchor again") << "000000" << "1D S3D S0D" << "011000";
    }
    void gridClicks()
    {
        QFETCH(QString, before);
        QFETCH(QString, clicks);
        QFETCH(QString, after);
        Open(cvGrid);
        // Comes after Open(), which creates the files these marks are set on.
        FResults.Apply(before, [](IFile &f, bool on) { f.SetIsChecked(on); });
        for (const TClick &click : ParseClicks(clicks)) {
            ClickCell(Child<TResultsView>(*FWindow, "ResultsGrid"), click.Row, click.Column, click.Modifiers);
            // Needed after each click: a range still waiting for the timer would otherwise meet
            // the next click before it had run.
            WaitForSelectionTimer();
        }
        QCOMPARE(FResults.Checked(), after);
    }

    // Whether a click asks for a range must be settled when the click comes, not when the timer
    // fires. Anchor 3 and a Shift click on row 1 then check D2, D3 and D4 although Shift is up by
    // the time the range is applied.
    void shiftReleasedBeforeTheDeferredRangeStillCounts()
    {
        Open(cvGrid);
        ClickCell(Child<TResultsView>(*FWindow, "ResultsGrid"), 3, colDupName);
        WaitForSelectionTimer();
        ClickCell(Child<TResultsView>(*FWindow, "ResultsGrid"), 1, colDupName, Qt::ShiftModifier);
        // The key goes up before the range handler runs 50 ms later.
        QTest::keyRelease(Child<TResultsView>(*FWindow, "ResultsGrid"), Qt::Key_Shift);
        // Shows that the key went up while the range was still pending. If the timer had fired
        // already, the test would pass without proving anything.
        QVERIFY(Child<QTimer>(*FWindow, "SelectionTimer")->isActive());
        WaitForSelectionTimer();
        QCOMPARE(FResults.Checked(), QStringLiteral("001011"));
    }

    // The program selects rows of its own after a sort, a search step, a
    // rebuild of the list or a new scan: none of that may run the Shift range
    // of the user's last click, however long ago it was.
    void shiftRangeRunsOnlyForTheClickThatAskedForIt_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("after");
        QTest::newRow("sort") << "000000" << "0D S1D" << "sort" << "011000";
        // The search selects row 2. A range run again from anchor 0 would reach that row and check
        // D3 too, giving 011010.
        QTest::newRow("search step") << "000000" << "0D S1D" << "search" << "011000";
        // The range checks all four duplicates. D1 and D2 then leave the list with O1, but the
        // mask is read from the files and not from the rows, so they still count as checked.
        QTest::newRow("remove resolved") << "000000" << "0D S3D" << "remove resolved" << "011011";
        // Control and Shift uncheck D1 and D2 in rows 0 and 1. Run a second time after the sort,
        // the range could hit other pairs, since the rows have moved.
        QTest::newRow("control+shift, then a sort") << "011111" << "0D CS1D" << "sort" << "000111";
        // The expected mask belongs to the new files, which start unchecked. An old range applied
        // to them would show up as a check.
        QTest::newRow("new scan") << "000000" << "3D S1D" << "new scan" << "000000";
    }
    void shiftRangeRunsOnlyForTheClickThatAskedForIt()
    {
        QFETCH(QString, before);
        QFETCH(QString, clicks);
        QFETCH(QString, action);
        QFETCH(QString, after);
        Open(cvGrid);
        AppSettings().SetSuccessfulCompletionPopup(false);
        FResults.Apply(before, [](IFile &f, bool on) { f.SetIsChecked(on); });
        for (const TClick &click : ParseClicks(clicks)) {
            ClickCell(Child<TResultsView>(*FWindow, "ResultsGrid"), click.Row, click.Column, click.Modifiers);
            WaitForSelectionTimer();
        }
        // A copy, while SearchFilter() gives access to the engine's own filter. The engine
        // outlives the window, so the pattern set below has to be taken out again.
        const TSearchFilterCondition saved = ScanEngine().SearchFilter();
        if (action == QLatin1String("sort")) {
            Child<TResultsView>(*FWindow, "ResultsGrid")->horizontalHeader()->sectionClicked(colDupName);
        } else if (action == QLatin1String("search")) {
            ScanEngine().SearchFilter().FSearchByFileName = slAnd;
            ScanEngine().SearchFilter().FFileNamePattern = QStringLiteral("*sunset*");
            int from = 0;
            // The search moves the selection itself. Starting from row 0 it stops at row 2, the
            // first pair of the sunset group.
            QVERIFY(ResultsPage(*FWindow).FindNextMatch(from));
            QCOMPARE(Child<TResultsView>(*FWindow, "ResultsGrid")->SelectedRow(), 2);
            ScanEngine().SearchFilter() = saved;
        } else if (action == QLatin1String("remove resolved")) {
            FResults[O1].SetResolved(true);
            // The removal runs as an operation of the engine. The test waits for its end and then
            // delivers what is pending before it counts rows: O1's two pairs are gone, two of four
            // remain.
            QVERIFY(ScanEngine().RemoveResolved().Started());
            QVERIFY(ScanEngine().WaitForOperation(qftest::ScaledMs(10000)));
            Deliver();
            QCOMPARE(ResultsPage(*FWindow).GridModel()->rowCount(), 2);
        } else if (action == QLatin1String("new scan")) {
            // Replaces the fixture as well, so that the mask at the end is read from the new
            // scan's files.
            FResults = LoadResults(cvGrid);
            ShowResultsOfFinishedScan(*FWindow);
        }
        // Gives a range that was started wrongly the time to run. Without the wait its marks would
        // come too late to be noticed.
        WaitForSelectionTimer();
        QCOMPARE(FResults.Checked(), after);
    }

    // What a screen reader does: it selects a row through the table
    // interface. The row selected is the one Space and the preview act on.
    void rowSelectedByAssistiveTechnologyIsTheCurrentOne_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("after");
        // The same row number means different files: row 2 of the grid is the pair O2>D3, row 2 of
        // the tree with its first group open is D2.
        QTest::newRow("grid") << int(cvGrid) << 2 << "000010";
        QTest::newRow("tree") << int(cvTree) << 2 << "001000";
    }
    void rowSelectedByAssistiveTechnologyIsTheCurrentOne()
    {
        QFETCH(int, view);
        QFETCH(int, row);
        QFETCH(QString, after);
        Open(TCurrentView(view));
        TResultsView *shown = view == cvGrid ? Child<TResultsView>(*FWindow, "ResultsGrid") : Child<TResultsView>(*FWindow, "ResultsTree");
        // The starting row differs from the one selected below, so the test cannot pass on a
        // selection that never moved.
        QCOMPARE(shown->SelectedRow(), 0);
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(shown);
        QVERIFY(table && table->tableInterface());
        QVERIFY(table->tableInterface()->selectRow(row));
        WaitForSelectionTimer();
        QCOMPARE(shown->SelectedRow(), row);
        // Row 0 has to give up its selection. Two selected rows would leave it open which of them
        // Space acts on.
        QCOMPARE(shown->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(shown->selectionModel()->selectedRows().first().row(), row);
        QTest::keyClick(shown, Qt::Key_Space);
        QCOMPARE(FResults.Checked(), after);
    }

    void manualChecksShowTheCustomRuleAndTheSelection()
    {
        Open(cvGrid);
        // Row 1 is O1>D2, and D2 has 200 B. The text is read without waiting for the timer, so a
        // click on a check box has to update it at once.
        ClickCell(Child<TResultsView>(*FWindow, "ResultsGrid"), 1, colDupCheck);
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatus")->text(), QStringLiteral("Current selection mode: Custom (1 items / 200 B selected)"));
    }

    void spaceTogglesTheCurrentItemOnce()
    {
        Open(cvGrid);
        ClickCell(Child<TResultsView>(*FWindow, "ResultsGrid"), 2, colDupName);
        WaitForSelectionTimer();
        QTest::keyClick(Child<TResultsView>(*FWindow, "ResultsGrid"), Qt::Key_Space);
        QCOMPARE(FResults.Checked(), QStringLiteral("000010"));
        // With Shift, Space toggles the original of the current pair: O2 joins D3, which gives
        // 000110.
        QTest::keyClick(Child<TResultsView>(*FWindow, "ResultsGrid"), Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(FResults.Checked(), QStringLiteral("000110"));
        // Only the results step reacts to keys.
        FWindow->GoToStep(1);
        // The key still goes to the grid and row 2 is still current, so a Space that was obeyed
        // here would clear D3 again.
        QTest::keyClick(Child<TResultsView>(*FWindow, "ResultsGrid"), Qt::Key_Space);
        QCOMPARE(FResults.Checked(), QStringLiteral("000110"));
    }

    void checkCurrentItemActions_data()
    {
        QTest::addColumn<int>("view");
        // Views and actions travel as int and are cast back in the test, which spares the enums a
        // metatype declaration for QFETCH.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The grid's current row is 0 (O1>D1); the tree's is 0 (O1).
        QTest::newRow("grid check") << int(cvGrid) << int(caCheck) << "000000" << "010000";
        QTest::newRow("grid uncheck") << int(cvGrid) << int(caUncheck) << "010000" << "000000";
        QTest::newRow("grid toggle") << int(cvGrid) << int(caToggle) << "010000" << "000000";
        QTest::newRow("tree check") << int(cvTree) << int(caCheck) << "000000" << "100000";
        QTest::newRow("tree toggle") << int(cvTree) << int(caToggle) << "100000" << "000000";
    }
    void checkCurrentItemActions()
    {
        QFETCH(int, view);
        QFETCH(int, action);
        QFETCH(QString, before);
        QFETCH(QString, after);
        Open(TCurrentView(view));
        FResults.Apply(before, [](IFile &f, bool on) { f.SetIsChecked(on); });
        // Passes no modifiers, so in the grid the action applies to the duplicate of the current
        // pair, as a plain Space does.
        ResultsPage(*FWindow).CheckCurrentItem(TCheckAction(action), {});
        QCOMPARE(FResults.Checked(), after);
    }

    void gridHeaderSorts()
    {
        Open(cvGrid);
        QHeaderView *header = Child<TResultsView>(*FWindow, "ResultsGrid")->horizontalHeader();
        // The first click on a column sorts with the up arrow, the second click turns the same
        // order round and shows the down arrow.
        header->sectionClicked(colSimilarity);
        QCOMPARE(GridDuplicates(*FWindow), (QStringList{"IMG_0001 (1).jpg", "sunset.jpg", "Copy of IMG_0001.jpg", "sunset-2.jpg"}));
        QCOMPARE(ResultsPage(*FWindow).GridModel()->headerData(colSimilarity, Qt::Horizontal).toString(), QStringLiteral("\u25B2 Similarity"));
        header->sectionClicked(colSimilarity);
        QCOMPARE(GridDuplicates(*FWindow), (QStringList{"sunset-2.jpg", "Copy of IMG_0001.jpg", "sunset.jpg", "IMG_0001 (1).jpg"}));
        QCOMPARE(ResultsPage(*FWindow).GridModel()->headerData(colSimilarity, Qt::Horizontal).toString(), QStringLiteral("\u25BC Similarity"));
        // The number column only takes the arrows away.
        header->sectionClicked(colRowNo);
        // Equal to the list before the click: the rows are not put back into the engine's order.
        QCOMPARE(GridDuplicates(*FWindow), (QStringList{"sunset-2.jpg", "Copy of IMG_0001.jpg", "sunset.jpg", "IMG_0001 (1).jpg"}));
        QCOMPARE(ResultsPage(*FWindow).GridModel()->headerData(colSimilarity, Qt::Horizontal).toString(), QStringLiteral("Similarity"));
    }

    void gridSortIsKeptWhenTheResultsChange()
    {
        Open(cvGrid);
        Child<TResultsView>(*FWindow, "ResultsGrid")->horizontalHeader()->sectionClicked(colSimilarity);
        // The second click makes the sort descending, an order the engine does not produce by
        // itself, so the check below can tell whether it was applied again.
        Child<TResultsView>(*FWindow, "ResultsGrid")->horizontalHeader()->sectionClicked(colSimilarity);
        ScanEngine().UpdateFilter(true); // back to the engine's own order
        Deliver();
        QCOMPARE(GridDuplicates(*FWindow), (QStringList{"sunset-2.jpg", "Copy of IMG_0001.jpg", "sunset.jpg", "IMG_0001 (1).jpg"}));
        // -1 stands for descending. The tag has to survive along with the order, or the arrow
        // would no longer match the rows.
        QCOMPARE(ResultsPage(*FWindow).GridModel()->SortTag(colSimilarity), -1);
    }

    void treeExpandKeepsTheSelectedFile()
    {
        Open(cvTree);
        TResultsTreeModel *tree = ResultsPage(*FWindow).TreeModel();
        // Entering the results opened the first group: O1 D1 D2 O2.
        QCOMPARE(tree->rowCount(), 4);
        // Clicking a group's mark selects it and opens it; it stays selected.
        ClickCell(Child<TResultsView>(*FWindow, "ResultsTree"), 3, colExpand);
        Deliver();
        // O2 stood in row 3 below O1, D1 and D2. Its two members follow it, so its own row does
        // not move.
        QCOMPARE(tree->rowCount(), 6);
        QCOMPARE(tree->FileAt(Child<TResultsView>(*FWindow, "ResultsTree")->SelectedRow()).get(), &FResults[O2]);
        // Another group closing moves the selected file up; it stays selected.
        ResultsPage(*FWindow).Lists()->SetGroupOpen(FResults[O1], false);
        Deliver();
        QCOMPARE(tree->rowCount(), 4);
        // D1 and D2 are hidden now, so O2 moves from row 3 to row 1. The selection follows the
        // file and not the row number.
        QCOMPARE(Child<TResultsView>(*FWindow, "ResultsTree")->SelectedRow(), 1);
        QCOMPARE(tree->FileAt(1).get(), &FResults[O2]);
        // Members carry no expand mark: a click there changes nothing.
        ClickCell(Child<TResultsView>(*FWindow, "ResultsTree"), 2, colExpand);
        Deliver();
        QCOMPARE(tree->rowCount(), 4);
    }

    // Opening a group in a sorted tree sorts its members as a whole sort
    // would, keeps the clicked file selected, and leaves the selection line
    // and the statistics as they were; a check afterwards counts as ever.
    // Entering the results opened O1; masks and lists name O1 D1 D2 O2 D3 D4.
    void treeExpandInASortedTree_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks"); // on the header: 1 ascending, 2 descending
        QTest::addColumn<QString>("rows");
        QTest::newRow("not sorted") << int(colFileName) << 0 << "O1 D1 D2 O2 D3 D4";
        // D1 has 300 B and D2 has 200 B, so D2 comes first in its group. Members move within their
        // group and never away from their original.
        QTest::newRow("size ascending") << int(colFileSize) << 1 << "O1 D2 D1 O2 D3 D4";
        QTest::newRow("size descending") << int(colFileSize) << 2 << "O2 D4 D3 O1 D1 D2";
        // The groups keep their places here but O2's members change theirs, so this row fails if
        // the newly opened group is left unsorted.
        QTest::newRow("name ascending") << int(colFileName) << 1 << "O1 D1 D2 O2 D4 D3";
        QTest::newRow("similarity descending") << int(colOrigSimilarity) << 2 << "O1 D1 D2 O2 D3 D4";
    }
    void treeExpandInASortedTree()
    {
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(QString, rows);
        const QStringList names{"O1", "D1", "D2", "O2", "D3", "D4"};
        Open(cvTree);
        TResultsTreeModel *tree = ResultsPage(*FWindow).TreeModel();
        for (int i = 0; i < clicks; ++i)
            Child<TResultsView>(*FWindow, "ResultsTree")->horizontalHeader()->sectionClicked(column);
        // The row is looked up by file, because the sort above may have moved it.
        ClickCell(Child<TResultsView>(*FWindow, "ResultsTree"), tree->RowOf(&FResults[D1]), colCheck);
        Deliver();
        // Kept for comparison: opening a group must leave these three texts alone, though it adds
        // rows and moves the selection.
        const QString line = Child<TInfoLabel>(*FWindow, "txtStatus")->text();
        QCOMPARE(line, QStringLiteral("Current selection mode: Custom (1 items / 300 B selected)"));
        const QString total = Child<TInfoLabel>(*FWindow, "txtStatsTotal")->text(), duplicates = Child<TInfoLabel>(*FWindow, "txtStatsDups")->text();

        ClickCell(Child<TResultsView>(*FWindow, "ResultsTree"), tree->RowOf(&FResults[O2]), colExpand);
        Deliver();
        QStringList shown;
        // Translates the rows back into names. The position of a row's file in the fixture is also
        // its position in the list of names, so both have to stay in the order O1 D1 D2 O2 D3 D4.
        for (int row = 0; row < tree->rowCount(); ++row)
            shown << names[int(std::find_if(FResults.Files.begin(), FResults.Files.end(),
                                            [&](const auto &f) { return f.get() == tree->FileAt(row).get(); }) -
                               FResults.Files.begin())];
        QCOMPARE(shown.join(QLatin1Char(' ')), rows);
        QCOMPARE(tree->FileAt(Child<TResultsView>(*FWindow, "ResultsTree")->SelectedRow()).get(), &FResults[O2]);
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatus")->text(), line);
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatsTotal")->text(), total);
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatsDups")->text(), duplicates);

        // D3 was added to the view by the expansion. Its 400 B join the 300 B of D1, which gives
        // two items and 700 B.
        ClickCell(Child<TResultsView>(*FWindow, "ResultsTree"), tree->RowOf(&FResults[D3]), colCheck);
        QCOMPARE(FResults.Checked(), QStringLiteral("010010"));
        QCOMPARE(Child<TInfoLabel>(*FWindow, "txtStatus")->text(), QStringLiteral("Current selection mode: Custom (2 items / 700 B selected)"));
    }

    void treeCheckClickSetsTheCustomRule()
    {
        Open(cvTree);
        ClickCell(Child<TResultsView>(*FWindow, "ResultsTree"), ResultsPage(*FWindow).TreeModel()->RowOf(&FResults[D2]), colCheck);
        QCOMPARE(FResults.Checked(), QStringLiteral("001000"));
        QVERIFY(Child<TInfoLabel>(*FWindow, "txtStatus")->text().startsWith(QStringLiteral("Current selection mode: Custom")));
    }

    void treeIsSortedBySizeDescendingAfterEveryScan()
    {
        FWindow = NewWindow();
        // A scan of an empty folder: what counts is the sort state a started
        // scan leaves for the next results.
        QVERIFY(RunEmptyScan(*FWindow));
        // Loaded after the scan, so that these results meet the sort state the scan left behind.
        FResults = LoadResults(cvTree);
        // Refreshing the engine's list makes the tree take over the results in its current sort.
        // Nobody has clicked a header at this point.
        ScanEngine().UpdateFilter(true);
        Deliver();
        TResultsTreeModel *tree = ResultsPage(*FWindow).TreeModel();
        QCOMPARE(tree->FileAt(0).get(), &FResults[O2]);
        QCOMPARE(tree->SortTag(colFileSize), -1);
        QCOMPARE(tree->headerData(colFileSize, Qt::Horizontal).toString(), QStringLiteral("\u25BC File size"));
    }

    void treeSimilaritySortOrdersGroupsByTheirWeakestMember()
    {
        Open(cvTree);
        Child<TResultsView>(*FWindow, "ResultsTree")->horizontalHeader()->sectionClicked(colOrigSimilarity);
        TResultsTreeModel *tree = ResultsPage(*FWindow).TreeModel();
        QCOMPARE(tree->FileAt(0).get(), &FResults[O2]); // weakest 80 %
        Child<TResultsView>(*FWindow, "ResultsTree")->horizontalHeader()->sectionClicked(colOrigSimilarity);
        QCOMPARE(tree->FileAt(0).get(), &FResults[O1]); // strongest 100 %
        QCOMPARE(tree->FileAt(1).get(), &FResults[D1]);
        // The check column's header only removes the arrows.
        Child<TResultsView>(*FWindow, "ResultsTree")->horizontalHeader()->sectionClicked(colCheck);
        QCOMPARE(tree->FileAt(0).get(), &FResults[O1]);
        // 0 means that the column carries no sort, while the rows stay where the last sort put
        // them.
        QCOMPARE(tree->SortTag(colOrigSimilarity), 0);
    }

    void findNextMatchWalksThroughTheMatches_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QList<int>>("rows");
        // Both pairs of O2 match, in rows 2 and 3. In the tree the group of O2 is closed, so its
        // original in row 3 is the one match on show.
        QTest::newRow("grid") << int(cvGrid) << QList<int>{2, 3};
        QTest::newRow("tree") << int(cvTree) << QList<int>{3};
    }
    void findNextMatchWalksThroughTheMatches()
    {
        QFETCH(int, view);
        QFETCH(QList<int>, rows);
        Open(TCurrentView(view));
        const TSearchFilterCondition saved = ScanEngine().SearchFilter();
        ScanEngine().SearchFilter().FSearchByFileName = slAnd;
        ScanEngine().SearchFilter().FFileNamePattern = QStringLiteral("*sunset*");
        TResultsView *shown = view == cvGrid ? Child<TResultsView>(*FWindow, "ResultsGrid") : Child<TResultsView>(*FWindow, "ResultsTree");
        // A negative start is accepted and searches from the top: the first match in either view
        // is still found.
        int from = -5;
        for (const int row : rows) {
            QVERIFY(ResultsPage(*FWindow).FindNextMatch(from));
            QCOMPARE(shown->SelectedRow(), row);
            // The start moves to the row after the match, so that calling again goes on from
            // there. In the grid it runs from -5 to 3 and then to 4.
            QCOMPARE(from, row + 1);
        }
        const int last = from;
        // There is no wrap to the top. The failed search leaves the start where it was and reports
        // false.
        QVERIFY(!ResultsPage(*FWindow).FindNextMatch(from));
        QCOMPARE(from, last);
        ScanEngine().SearchFilter() = saved;
    }

    void emptyResultsStartNoSelectionTimer()
    {
        FWindow = NewWindow();
        ScanEngine().SetResults({}, {});
        ScanEngine().SetCurrentView(cvGrid);
        FWindow->GoToStep(3);
        // Called directly, since an empty grid has no row whose selection could trigger it. With
        // nothing to act on, the timer must stay idle.
        ResultsPage(*FWindow).ResultsGridSelChanged();
        QVERIFY(!Child<QTimer>(*FWindow, "SelectionTimer")->isActive());
        int from = 0;
        QVERIFY(!ResultsPage(*FWindow).FindNextMatch(from));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is declared in a source file and
// not in a header.
QF_TEST_WIDGETS_MAIN(TResultsViewsTest)
#include "tst_ResultsViews.moc"
