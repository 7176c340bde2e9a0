// The item models of the results grid and tree over the window's result
// lists: cell values, colours, check rules, and a row count that never lets
// the view read beyond the list.
#include "NumberedModelTester.h"
#include "engine/ResultsFixture.h"
#include "engine/uScanEngine.h"
#include "foundation/uAppSettings.h"
#include "support/TestSupport.h"
#include "ui/uImageSizeCache.h"
#include "ui/uResultLists.h"
#include "ui/uResultSorting.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace resultsfixture;

// Checks what the grid and tree models give a view: cell data, headers, check boxes, and the
// signals sent when rows come, go or merely repaint. A test loads the fixture's files into the one
// shared engine, lets FLists follow it, builds a model over those lists and reads the model as a
// view would. After the engine rebuilds its lists, a model catches up either by an explicit
// Update() or by BeginRebuild and EndRebuild around the change, called by hand or through signals.
// Engine, lists and settings outlive a single test, so each test sets up the view it needs, and
// init() puts the scan mode back.
class TResultsModelsTest : public QObject {
    Q_OBJECT
    TResultsFixture FResults;
    // A reference to the engine that FLists is built on too, so a change made through it shows in
    // the lists.
    TScanEngine &Engine() { return ScanEngine(); }
    // The lists the models show, following the engine as the window's do.
    TResultLists FLists{ScanEngine()};
    TResultLists &Lists() { return FLists; }

    // Fills FResults afresh, so flags, removed map entries and replaced lists of an earlier test
    // are gone, then makes the engine build the list for AView.
    void LoadView(TCurrentView AView)
    {
        FResults = MakeResults();
        Load(Engine(), FResults);
        // The detour through cvUnknown makes the next call a real change of view, even when the
        // last test left the engine in AView already.
        Engine().SetCurrentView(cvUnknown);
        Engine().SetCurrentView(AView);
    }

private Q_SLOTS:
    // QtTest runs this before each test function and each of its data rows. checkBoxEnabled leaves
    // the engine in other scan modes, which would disable check boxes in later tests.
    void init() { Engine().SetScanMode(smStandard); }

    // Most of the checking is done by the two testers, which watch each signal the models send and
    // verify the model's structure again after it. The few row counts only confirm that the steps
    // did something.
    void modelsPassTheModelTesterThroughUpdatesAndRebuilds()
    {
        LoadView(cvGrid);
        TImageSizeCache sizes;
        TResultsGridModel grid(Lists());
        TResultsTreeModel tree(Lists(), sizes);
        // In QtTest mode a broken model rule is reported as a failure of this test instead of
        // ending the program with an assertion.
        QAbstractItemModelTester gridTester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester treeTester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.Update();
        QCOMPARE(grid.rowCount(), 4);
        grid.Update(); // same count: repaint only
        grid.Clear();
        QCOMPARE(grid.rowCount(), 0);
        Engine().SetCurrentView(cvTree);
        // The open mark is set before the rebuild, so that the new list already holds the members
        // of O1. O2 stays closed, which gives four rows and not six.
        Lists().SetGroupOpen(FResults[O1], true);
        // No signals are connected in this test, so the bracket is called by hand: BeginRebuild
        // before the engine changes the list, EndRebuild after it.
        tree.BeginRebuild();
        Engine().UpdateFilter(false);
        tree.EndRebuild();
        QCOMPARE(tree.rowCount(), 4); // O1 D1 D2 O2
        // The sizes are looked up before the sort below, which orders the tree by file size.
        sizes.Fill(FResults.List());
        QVERIFY(sizes.WaitForIdle(5000));
        tree.SetSortTag(colFileSize, -1);
        tree.ResetSortTags();
    }

    void gridCellValues_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        // Row numbers shown to the user count from 1, so model row 1 reads 2.
        QTest::newRow("row number") << 1 << int(colRowNo) << int(Qt::DisplayRole) << QVariant(2);
        QTest::newRow("original name") << 0 << int(colOrigName) << int(Qt::DisplayRole)
                                       << QVariant(QStringLiteral("/a/IMG_0001.jpg"));
        QTest::newRow("duplicate name") << 1 << int(colDupName) << int(Qt::DisplayRole)
                                        << QVariant(QStringLiteral("/c/Copy of IMG_0001.jpg"));
        QTest::newRow("similarity text") << 2 << int(colSimilarity) << int(Qt::DisplayRole)
                                         << QVariant(QStringLiteral("95%"));
        QTest::newRow("similarity badge value") << 3 << int(colSimilarity) << int(ResultRoles::Similarity)
                                                << QVariant(80);
        QTest::newRow("original check") << 0 << int(colOrigCheck) << int(Qt::CheckStateRole)
                                        << QVariant(int(Qt::Unchecked));
        // An empty QVariant as the expected value means that the cell must have no value at all
        // for that role.
        QTest::newRow("names carry no check") << 0 << int(colOrigName) << int(Qt::CheckStateRole) << QVariant();
    }
    void gridCellValues()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        LoadView(cvGrid);
        TResultsGridModel grid(Lists());
        grid.Update();
        const QVariant value = grid.index(row, column).data(role);
        // Numbers are compared as int because a check state may come in an enum type of its own.
        // The isValid() test matters: an invalid variant converts to 0, which equals
        // Qt::Unchecked, so a missing check state would pass as an unchecked one. With it, a
        // missing value goes to the strict comparison and fails.
        if (expected.typeId() == QMetaType::Int && value.isValid())
            QCOMPARE(value.toInt(), expected.toInt());
        else
            QCOMPARE(value, expected);
    }

    // Each column as a user and assistive technology meet it, written out
    // here apart from the columns' tables: a row of a table that drifted
    // from its enum entry (moved, dropped, another column's facts) shows
    // another header, reads another name aloud, sorts or checks where it
    // should not.
    void columnsShowTheirOwnFacts_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<bool>("sorts");
        QTest::addColumn<bool>("check");
        // Puts one column on one line, in the order name, grid or tree, column, header, spoken
        // text, sorts, check.
        const auto row = [](const char *AName, bool AGrid, int AColumn, const char *AHeader, const char *ASpoken,
                            bool ASorts, bool ACheck) {
            QTest::newRow(AName) << AGrid << AColumn << QString::fromUtf8(AHeader) << QString::fromUtf8(ASpoken)
                                 << ASorts << ACheck;
        };
        row("grid: number", true, colRowNo, "No.", "No.", false, false);
        // A check column has an empty header, so its spoken name is the only text that tells it
        // from its neighbours.
        row("grid: original's check", true, colOrigCheck, "", "Original checked", false, true);
        row("grid: original", true, colOrigName, "Original", "Original", true, false);
        row("grid: duplicate's check", true, colDupCheck, "", "Duplicate checked", false, true);
        row("grid: duplicate", true, colDupName, "Duplicate", "Duplicate", true, false);
        row("grid: similarity", true, colSimilarity, "Similarity", "Similarity", true, false);
        row("tree: open mark", false, colExpand, "", "Group open", false, false);
        row("tree: check", false, colCheck, "", "Checked", false, true);
        row("tree: file name", false, colFileName, "File name", "File name", true, false);
        row("tree: duplicates", false, colDuplicates, "Duplicates", "Duplicates", true, false);
        row("tree: width", false, colWidth, "Width", "Width", true, false);
        row("tree: height", false, colHeight, "Height", "Height", true, false);
        row("tree: file size", false, colFileSize, "File size", "File size", true, false);
        row("tree: modified", false, colModified, "Modified", "Modified", true, false);
        row("tree: similarity", false, colOrigSimilarity, "Similarity", "Similarity", true, false);
    }
    void columnsShowTheirOwnFacts()
    {
        QFETCH(bool, grid);
        QFETCH(int, column);
        QFETCH(QString, header);
        QFETCH(QString, spoken);
        QFETCH(bool, sorts);
        QFETCH(bool, check);
        LoadView(grid ? cvGrid : cvTree);
        TImageSizeCache sizes;
        TResultsGridModel gridModel(Lists());
        TResultsTreeModel treeModel(Lists(), sizes);
        // The cast gives both branches the common base type; two different derived models would
        // not combine in a conditional expression. From here on the checks run through the base
        // class alone.
        TResultsModelBase &model = grid ? static_cast<TResultsModelBase &>(gridModel) : treeModel;
        model.Update();
        // The flags and the check state are read from row 0 below, which needs a row to exist.
        QVERIFY(model.rowCount() > 0);
        QCOMPARE(model.columnCount(), grid ? int(GridColumnCount) : int(TreeColumnCount));

        // The table's own row for the entry.
        const TResultColumn *row = ColumnOf(grid ? TResultColumns(GridColumns) : TResultColumns(TreeColumns), column);
        // QVERIFY leaves the function when it fails, so the next line does not follow a null
        // pointer.
        QVERIFY(row);
        QCOMPARE(row->Column, column);

        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), header);
        const QVariant readAloud = model.headerData(column, Qt::Horizontal, Qt::AccessibleTextRole);
        QCOMPARE(readAloud.toString(), spoken);
        QCOMPARE(model.IsSortColumn(column), sorts);
        // The flag and the check state are tested apart: the flag lets the user toggle the box,
        // while the valid state makes the view draw one. A column must have both or neither.
        QCOMPARE(bool(model.flags(model.index(0, column)) & Qt::ItemIsUserCheckable), check);
        QCOMPARE(model.index(0, column).data(Qt::CheckStateRole).isValid(), check);
        // A click on the header sorts a column that sorts, and takes the
        // arrow away from one that does not.
        model.ToggleSort(column);
        // A first click sorts ascending, tag 1. A column that does not sort keeps tag 0, and its
        // header below stays without the arrow.
        QCOMPARE(model.SortTag(column), sorts ? 1 : 0);
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(),
                 sorts ? QStringLiteral("\u25B2 ") + header : header);
    }

    void duplicateMissingFromTheMapShowsZeroInTheGridAndNothingInTheTree()
    {
        LoadView(cvGrid);
        // Only the map entry goes. The pair O2 and D4 stays in the engine's pair list, so the grid
        // still shows it in row 3, now without a similarity to look up.
        FResults[O2].GetSimilarImages().Remove(&FResults[D4]);
        TResultsGridModel grid(Lists());
        grid.Update();
        QCOMPARE(grid.index(3, colSimilarity).data().toString(), QStringLiteral("0%"));
        QCOMPARE(grid.index(3, colSimilarity).data(ResultRoles::Similarity).toInt(), 0);

        // A tree list that still holds the member (the engine's own rebuild
        // lists only members found in the map).
        Engine().SetCurrentView(cvTree);
        // The list is put in by hand: head O2 in row 0, then its members D3 and D4.
        Lists().ReplaceTree({FResults.Ptr(O2), FResults.Ptr(D3), FResults.Ptr(D4)});
        TImageSizeCache sizes;
        TResultsTreeModel tree(Lists(), sizes);
        tree.Update();
        const int row = tree.RowOf(&FResults[D4]);
        // Row 0 holds the head, so a member has to be found below it.
        QVERIFY(row > 0);
        QVERIFY(!tree.index(row, colOrigSimilarity).data(ResultRoles::Similarity).isValid());
        QCOMPARE(tree.index(row, colOrigSimilarity).data().toString(), QString());
        // D3 is still in the map and keeps its 95%, which shows that the blank cell comes from the
        // missing entry and not from the column.
        QCOMPARE(tree.index(tree.RowOf(&FResults[D3]), colOrigSimilarity).data().toString(), QStringLiteral("95%"));
    }

    void nameColours_data()
    {
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<bool>("master");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("struck");
        // An invalid QColor stands for no colour of its own: the view then paints the name in its
        // normal text colour.
        QTest::newRow("plain") << false << false << true << QColor() << false;
        // Red, darker on the light theme and lighter on the dark one, to read
        // at 4.5:1.
        QTest::newRow("resolved") << true << false << false << QColor(0xCC, 0, 0) << true;
        // With both flags set, the resolved look must win whole: red instead of green, and struck
        // out.
        QTest::newRow("resolved wins over master") << true << true << true << QColor(0xFF, 0x6B, 0x6B) << true;
        QTest::newRow("master, dark") << false << true << true << QColor(0x90, 0xEE, 0x90) << false;
        QTest::newRow("master, light") << false << true << false << QColor(0x00, 0x80, 0x00) << false;
    }
    void nameColours()
    {
        QFETCH(bool, resolved);
        QFETCH(bool, master);
        QFETCH(bool, dark);
        QFETCH(QColor, colour);
        QFETCH(bool, struck);
        // The colours depend on the theme in the settings, so it is set before any cell is read.
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        LoadView(cvGrid);
        // D1 is the duplicate of the first pair, the one shown in row 0 of the grid.
        FResults[D1].SetResolved(resolved);
        FResults[D1].SetMaster(master);
        TResultsGridModel grid(Lists());
        grid.Update();
        const QModelIndex cell = grid.index(0, colDupName);
        const QVariant brush = cell.data(Qt::ForegroundRole);
        // A missing brush is turned into an invalid QColor, so that the plain row can be compared
        // in the same way as the coloured ones.
        QCOMPARE(brush.isValid() ? brush.value<QBrush>().color() : QColor(), colour);
        QCOMPARE(cell.data(Qt::FontRole).value<QFont>().strikeOut(), struck);
    }

    void checkBoxEnabled_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("master");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<bool>("enabled");
        // A master's box is locked only in folder comparison and fragment search; in a standard
        // scan it stays usable. A resolved file's box is locked even in a standard scan.
        QTest::newRow("standard") << int(smStandard) << false << false << true;
        QTest::newRow("master in standard scan") << int(smStandard) << true << false << true;
        QTest::newRow("master in folder comparison") << int(smFolderComparison) << true << false << false;
        QTest::newRow("master in fragment search") << int(smFragmentSearch) << true << false << false;
        QTest::newRow("other file in folder comparison") << int(smFolderComparison) << false << false << true;
        QTest::newRow("resolved") << int(smStandard) << false << true << false;
    }
    void checkBoxEnabled()
    {
        QFETCH(int, mode);
        QFETCH(bool, master);
        QFETCH(bool, resolved);
        QFETCH(bool, enabled);
        LoadView(cvGrid);
        // The mode is set after loading and before the models are read. init() takes it back for
        // the next data row.
        Engine().SetScanMode(TScanMode(mode));
        FResults[O1].SetMaster(master);
        FResults[O1].SetResolved(resolved);
        TResultsGridModel grid(Lists());
        grid.Update();
        QCOMPARE(grid.index(0, colOrigCheck).data(ResultRoles::CheckEnabled).toBool(), enabled);
        // The same file is then looked up in the tree, as both models must follow the same rule.
        Engine().SetCurrentView(cvTree);
        TImageSizeCache sizes;
        TResultsTreeModel tree(Lists(), sizes);
        tree.Update();
        QCOMPARE(tree.index(tree.RowOf(&FResults[O1]), colCheck).data(ResultRoles::CheckEnabled).toBool(), enabled);
    }

    void treeHeadsAndMembers()
    {
        LoadView(cvTree);
        Lists().SetGroupOpen(FResults[O1], true);
        // Opening the group before this rebuild brings D1 and D2 into the list. Without the
        // rebuild the test would count on SetGroupOpen alone to add them.
        Engine().UpdateFilter(false);
        TImageSizeCache sizes;
        TResultsTreeModel tree(Lists(), sizes);
        tree.Update();
        QCOMPARE(tree.rowCount(), 4);
        const int head = tree.RowOf(&FResults[O1]), member = tree.RowOf(&FResults[D1]), closed = tree.RowOf(&FResults[O2]);
        QCOMPARE(tree.index(head, colExpand).data(ResultRoles::Expanded), QVariant(true));
        QCOMPARE(tree.index(closed, colExpand).data(ResultRoles::Expanded), QVariant(false));
        // A member must answer with no value, not with false: false means a closed group, as for
        // O2 above.
        QVERIFY(!tree.index(member, colExpand).data(ResultRoles::Expanded).isValid());
        QCOMPARE(tree.index(head, colDuplicates).data().toInt(), 2);
        QVERIFY(!tree.index(member, colDuplicates).data().isValid());
        // Similarity is measured against the head, so the head itself has none, while its member
        // D1 shows 100.
        QVERIFY(!tree.index(head, colOrigSimilarity).data(ResultRoles::Similarity).isValid());
        QCOMPARE(tree.index(member, colOrigSimilarity).data(ResultRoles::Similarity).toInt(), 100);
    }

    // Nothing calls Fill() here, so the model itself has to ask the cache for the sizes.
    void pixelSizesAppearOnceLookedUpAndCarryNoGrouping()
    {
        LoadView(cvTree);
        TImageSizeCache sizes;
        TResultsTreeModel tree(Lists(), sizes);
        tree.Update();
        const int head = tree.RowOf(&FResults[O1]);
        // Unknown until the pool has looked it up: painting never waits.
        QCOMPARE(tree.index(head, colWidth).data().toString(), QString());
        // The spy starts after Update() and the first read, so it counts only what the finished
        // lookup announces. Without that signal a view would keep showing the blank cell.
        QSignalSpy changed(&tree, &QAbstractItemModel::dataChanged);
        QVERIFY(sizes.WaitForIdle(5000));
        QVERIFY(changed.count() > 0);
        // Five digits are enough to show a thousands separator if the number were formatted with
        // one.
        QCOMPARE(tree.index(head, colWidth).data().toString(), QStringLiteral("50000 px"));
        QCOMPARE(tree.index(head, colHeight).data().toString(), QStringLiteral("50000 px"));
    }

    void cellsBeyondAShrunkListReadEmptyUntilTheUpdate()
    {
        LoadView(cvGrid);
        TResultsGridModel grid(Lists());
        grid.Update();
        QCOMPARE(grid.rowCount(), 4);
        // The engine drops a pair without telling this model.
        TFilePairs fewer(FResults.Pairs.begin(), FResults.Pairs.begin() + 2);
        // Rows 0 and 1 stay, rows 2 and 3 lose their entries. No rebuild signal is connected to
        // the grid, so it cannot know yet.
        Engine().SetResults(FResults.List(), fewer);
        Engine().UpdateFilter(false);
        // The count stays at 4 until Update(), because a view must not find fewer rows than it was
        // told of. A read of row 3 therefore has to be checked against the real list, which now
        // has 2 entries, and come back empty.
        QCOMPARE(grid.rowCount(), 4);
        QVERIFY(!grid.index(3, colDupName).data().isValid());
        QVERIFY(!grid.PairAt(3));
        grid.Update();
        QCOMPARE(grid.rowCount(), 2);
    }

    // What a rebuild tells the views: a list that kept its entries only
    // repaints; a group that opens brings its members in below its head,
    // sorted among themselves; a group that closes takes their rows out.
    void rebuildsTellTheViewsWhatChanged()
    {
        LoadView(cvTree);
        TImageSizeCache sizes;
        TResultsTreeModel tree(Lists(), sizes);
        QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const TResultLists *events = &Lists();
        // Direct connections run the slots inside the emit: BeginRebuild while the old list is
        // still there, EndRebuild as soon as the new one is. Queued calls would both come after
        // the change.
        connect(events, &TResultLists::aboutToRebuild, &tree, &TResultsModelBase::BeginRebuild,
                Qt::DirectConnection);
        connect(events, &TResultLists::rebuilt, &tree, &TResultsModelBase::EndRebuild,
                Qt::DirectConnection);
        tree.Update();
        QCOMPARE(tree.rowCount(), 2);
        // All sizes are known before the spies start, so no late lookup can add a dataChanged to
        // the count of one expected below.
        sizes.Fill(FResults.List());
        QVERIFY(sizes.WaitForIdle(5000));
        tree.SetSortTag(colFileSize, -1);
        // The spies are created after the sort, whose own signals would otherwise be counted.
        QSignalSpy layout(&tree, &QAbstractItemModel::layoutChanged);
        QSignalSpy inserted(&tree, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&tree, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&tree, &QAbstractItemModel::modelReset);

        // The filter runs again over unchanged results, so the entries stay the same and one
        // dataChanged is all the view needs.
        Engine().UpdateFilter(false);
        QCOMPARE(layout.count(), 0);
        QCOMPARE(changed.count(), 1);

        const int head = tree.RowOf(&FResults[O1]);
        Lists().SetGroupOpen(FResults[O1], true);
        Lists().UpdateTreeExpansion(&FResults[O1]); // nothing more when opening it did it
        QCOMPARE(layout.count(), 0);
        QCOMPARE(inserted.count(), 1);
        // The arguments of rowsInserted are parent, first row and last row. D1 and D2 must arrive
        // in one signal, at head + 1 and head + 2.
        QCOMPARE(inserted.first().at(1).toInt(), head + 1);
        QCOMPARE(inserted.first().at(2).toInt(), head + 2);
        QCOMPARE(tree.rowCount(), 4);
        // The expected order is worked out apart from the model, by sorting the plain list with
        // the same column, direction, open groups and sizes.
        const TFileList sorted = SortTreeRows(
            Lists().Tree(), colFileSize, -1, [this](const IFile &AHead) { return Lists().IsGroupOpen(AHead); },
            [&sizes](const IFilePtr &AFile) { return sizes.SizeOf(AFile); });
        for (int row = 0; row < tree.rowCount(); ++row)
            QCOMPARE(tree.FileAt(row), sorted[size_t(row)]);

        // Closed again: its members' rows go, the rest stays in place.
        QSignalSpy removed(&tree, &QAbstractItemModel::rowsRemoved);
        Lists().SetGroupOpen(FResults[O1], false);
        Lists().UpdateTreeExpansion(&FResults[O1]);
        QCOMPARE(layout.count(), 0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(1).toInt(), head + 1);
        QCOMPARE(removed.first().at(2).toInt(), head + 2);
        QCOMPARE(tree.rowCount(), 2);
        QCOMPARE(tree.RowOf(&FResults[O1]), head);
        // A reset would make a view lose its selection and current row, so none may have come in
        // any of the steps above.
        QCOMPARE(reset.count(), 0);
        disconnect(events, nullptr, &tree, nullptr);
    }

    // Pairs that leave the grid, sorted or not, go as one removal per run of
    // neighbouring rows, the last run first; in more runs than the limit, as
    // one layout change. Either way the other rows keep their order, the
    // current row moves to the nearest following row that stayed (the one
    // before it at the end) and is the only one selected, and no reset. The
    // same pairs coming back come in alike, run by run.
    void removalsPassOnRunByRun_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("current"); // the row current before
        // Column -1 with direction 0 means unsorted: the test then skips SetSortTag.
        const std::pair<int, int> sorts[] = {{-1, 0}, {colOrigName, 1}, {colDupName, -1}, {colSimilarity, -1}};
        for (const auto &[column, direction] : sorts)
            for (const int limit : {int(TResultsModelBase::DefaultRowRunLimit), 4})
                for (const int current : {4, 10, 29})
                    QTest::addRow("col %d dir %d, limit %d, row %d current", column, direction, limit, current)
                        << column << direction << limit << current;
    }
    void removalsPassOnRunByRun()
    {
        QFETCH(int, column);
        QFETCH(int, direction);
        QFETCH(int, limit);
        QFETCH(int, current);
        // Thirty pairs named, and alike, in orders of their own.
        TFileList files;
        TFilePairs pairs;
        // 7, 11 and 13 share no factor with 30, so each formula gives 30 different values in an
        // order of its own. For g = 1 the pair is /o/07.jpg and /d/11.jpg at 83%. No ties means
        // that each sort has exactly one right order, and the padding to two digits makes text
        // order equal number order.
        for (int g = 0; g < 30; ++g) {
            auto original = std::make_shared<TTestFile>(QStringLiteral("/o/%1.jpg").arg((g * 7) % 30, 2, 10, QLatin1Char('0')));
            auto duplicate = std::make_shared<TTestFile>(QStringLiteral("/d/%1.jpg").arg((g * 11) % 30, 2, 10, QLatin1Char('0')));
            duplicate->SetOriginal(original);
            original->GetSimilarImages().AddOrSetValue(duplicate, 70 + (g * 13) % 30);
            files.push_back(original);
            files.push_back(duplicate);
            pairs.push_back({original, duplicate});
        }
        // Runs on every way out, including a failed QCOMPARE. The engine lets go of the files
        // first, then the links between original and duplicate are cut. Being declared before the
        // grid and the view, it runs after both are gone.
        const auto release = qScopeGuard([&] {
            Engine().SetResults({}, {});
            for (const IFilePtr &f : files)
                BreakFileLinks(f);
        });
        Engine().SetResults(files, pairs);
        Engine().SetCurrentView(cvUnknown);
        Engine().SetCurrentView(cvGrid);
        TResultsGridModel grid(Lists());
        const qftest::TNumberedModelTester tester(&grid, colDupName);
        grid.SetRowRunLimit(limit);
        const TResultLists *events = &Lists();
        connect(events, &TResultLists::aboutToRebuild, &grid, &TResultsModelBase::BeginRebuild,
                Qt::DirectConnection);
        connect(events, &TResultLists::rebuilt, &grid, &TResultsModelBase::EndRebuild,
                Qt::DirectConnection);
        // Declared after the grid, so the connections are cut before the grid is destroyed and
        // before the guard above empties the engine.
        const auto disconnectEvents = qScopeGuard([&] { disconnect(events, nullptr, &grid, nullptr); });
        grid.Update();
        if (column >= 0)
            grid.SetSortTag(column, direction);
        TResultsView view;
        view.setModel(&grid);
        view.SelectRow(current);
        // Lists the duplicates in row order. Each pair has its own duplicate, so the pointer
        // identifies the row.
        const auto rows = [&] {
            QList<const IFile *> list;
            for (int row = 0; row < grid.rowCount(); ++row)
                list << grid.PairAt(row)->second.get();
            return list;
        };
        const QList<const IFile *> before = rows();
        // Five runs of rows: 3-4, 9, 15-17, 21, 28-29.
        const QList<int> leaving{3, 4, 9, 15, 16, 17, 21, 28, 29};
        // Setting the flag moves no rows yet. The row numbers stay valid through the loop, and the
        // grid changes only at UpdateFilter below.
        for (const int row : leaving)
            grid.PairAt(row)->second->SetRemoved(true);
        QList<const IFile *> expected;
        for (int row = 0; row < before.size(); ++row)
            if (!leaving.contains(row))
                expected << before[row];
        // Looks from the current row downwards for a pair that stays, and upwards only when none
        // is found.
        const IFile *expectedCurrent = nullptr;
        for (int row = current; row < before.size() && !expectedCurrent; ++row)
            if (!leaving.contains(row))
                expectedCurrent = before[row];
        for (int row = current - 1; row >= 0 && !expectedCurrent; --row)
            if (!leaving.contains(row))
                expectedCurrent = before[row];
        QSignalSpy removed(&grid, &QAbstractItemModel::rowsRemoved);
        QSignalSpy layout(&grid, &QAbstractItemModel::layoutChanged);
        QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);

        Engine().UpdateFilter(false);

        QCOMPARE(reset.count(), 0);
        // Within the limit, one signal per run (first and last row) and no
        // layout change; beyond it, one layout change alone.
        const auto expectRuns = [&](const QSignalSpy &ASpy, const QList<std::pair<int, int>> &ARuns) {
            if (limit < 5) {
                QCOMPARE(ASpy.count(), 0);
                QCOMPARE(layout.count(), 1);
                return;
            }
            QCOMPARE(layout.count(), 0);
            QCOMPARE(ASpy.count(), int(ARuns.size()));
            for (int i = 0; i < ASpy.count(); ++i) {
                QCOMPARE(ASpy.at(i).at(1).toInt(), ARuns[i].first);
                QCOMPARE(ASpy.at(i).at(2).toInt(), ARuns[i].second);
            }
        };
        // The rows in the sort's order, the arrow kept, the current pair
        // current and alone selected.
        const auto expectPlace = [&](const auto &ARows) {
            QCOMPARE(rows(), ARows);
            // In the unsorted case this asks for the tag of column -1, which must be 0.
            QCOMPARE(grid.SortTag(column), direction);
            const int now = view.SelectedRow();
            QVERIFY(now >= 0);
            QCOMPARE(grid.PairAt(now)->second.get(), expectedCurrent);
            const QModelIndexList selected = view.selectionModel()->selectedRows();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.first().row(), now);
        };
        // Going from the last run to the first keeps the old row numbers valid: taking out 28-29
        // does not move row 21, so each signal carries the numbers from before the removal.
        expectRuns(removed, {{28, 29}, {21, 21}, {15, 17}, {9, 9}, {3, 4}});
        if (QTest::currentTestFailed())
            return;
        expectPlace(expected);
        if (QTest::currentTestFailed())
            return;

        // Back again (an undo, a filter switched off): the pairs come in
        // where the order puts them, one insertion per run of rows, the
        // first run first; in more runs than the limit, one layout change.
        // The current pair stays current and alone selected.
        QSignalSpy inserted(&grid, &QAbstractItemModel::rowsInserted);
        // With the limit of 4 the removal has left one layout change in the spy, which would spoil
        // the next count.
        layout.clear();
        for (const IFilePtr &f : files)
            f->SetRemoved(false);
        Engine().UpdateFilter(false);
        QCOMPARE(reset.count(), 0);
        // Insertions go from the first run to the last, so each signal carries final row numbers:
        // once 3-4 are in, row 9 is already the place where its pair ends up.
        expectRuns(inserted, {{3, 4}, {9, 9}, {15, 17}, {21, 21}, {28, 29}});
        if (QTest::currentTestFailed())
            return;
        // The order is the old one again, but the current pair is still the one chosen at the
        // removal. With row 4 current at the start, the pair of row 5 stays current and the
        // selection does not jump back.
        expectPlace(before);
    }

    // The header alone is read, so the model needs no Update() here: tag 1 puts the upward arrow
    // before the title, tag -1 the downward one, and a reset removes it.
    void sortedHeaderShowsTheArrow()
    {
        LoadView(cvGrid);
        TResultsGridModel grid(Lists());
        QCOMPARE(grid.headerData(colSimilarity, Qt::Horizontal).toString(), QStringLiteral("Similarity"));
        grid.SetSortTag(colSimilarity, 1);
        QCOMPARE(grid.headerData(colSimilarity, Qt::Horizontal).toString(), QStringLiteral("\u25B2 Similarity"));
        grid.SetSortTag(colSimilarity, -1);
        QCOMPARE(grid.headerData(colSimilarity, Qt::Horizontal).toString(), QStringLiteral("\u25BC Similarity"));
        grid.ResetSortTags();
        QCOMPARE(grid.headerData(colSimilarity, Qt::Horizontal).toString(), QStringLiteral("Similarity"));
        QCOMPARE(grid.headerData(colOrigCheck, Qt::Horizontal).toString(), QString());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after the class
// definition; without it the slots would not be found and the program would not link.
QF_TEST_WIDGETS_MAIN(TResultsModelsTest)
#include "tst_ResultsModels.moc"
