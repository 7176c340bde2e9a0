// The results grid and tree keep the user's place: after a header sort,
// whatever changes the rows next (a move to the Trash through the window's
// command, one that takes the files out of the list, "Remove selected",
// "Remove resolved", the filter on and off, a group opening or closing, a
// check click) leaves the header's arrow and the rows agreeing,
// and keeps the current row (or, when it went, the nearest following row
// that stayed), its selection and its height on screen. A new scan starts
// afresh. Shots of a real scan's grid, sorted and after a file went to the
// Trash, in the light and the dark theme (<build>/screenshots/place-*).
#include "MainFormFixture.h"
#include "NumberedModelTester.h"
#include "engine/uScanSettings.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.IniFile.h"
#include "foundation/widgets/uAppTheme.h"
#include "support/DeadlockGuard.h"
#include "support/DialogDriver.h"
#include "support/PhotoFixture.h"
#include "support/Screenshot.h"
#include "ui/uApplication.h"
#include "ui/uImageSizeCache.h"
#include "ui/uResultSorting.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace mainformfixture;
using qftest::TDialogAnswer;
using qftest::TDialogDriver;

namespace {

// Every column a header click sorts, read from its view's table, so a new
// sorting column is tested without being listed here.
QList<int> SortingColumns(TResultColumns ATable)
{
    QList<int> columns;
    for (const TResultColumn &column : ATable)
        if (column.Sorts())
            columns.append(column.Column);
    return columns;
}

// A result file whose move to the Trash succeeds without a file on disk,
// resolving it as a real file's does.
class TPlaceFile : public TTestFile {
public:
    using TTestFile::TTestFile;
    bool DeleteOrTrash(bool, TTrashFallback) override
    {
        SetResolved(true);
        return true;
    }
    QSize GetImageSize() override { return Size; }
    QSize Size;
};

// Forty groups of an original and two duplicates, named, sized and dated
// so that every sort orders them differently from the engine and from each
// other, with ties. Every fifth group is of PNG files.
struct TPlaceResults {
    TFileList Files;
    TFilePairs Pairs;
    ~TPlaceResults()
    {
        for (const IFilePtr &f : Files)
            BreakFileLinks(f);
    }
};

std::unique_ptr<TPlaceResults> MakePlaceResults()
{
    auto r = std::make_unique<TPlaceResults>();
    const QStringList words{"river", "apple", "moon", "garden", "stone", "cloud", "lamp", "fern"};
    for (int g = 0; g < 40; ++g) {
        const QString suffix = g % 5 == 4 ? QStringLiteral(".png") : QStringLiteral(".jpg");
        const QString name = words[(g * 3) % words.size()] + QString::number((g * 7) % 40);
        IFilePtr original;
        for (int k = 0; k < 3; ++k) {
            const QString folder = QStringList{"/o/", "/d/", "/e/"}[k];
            auto f = std::make_shared<TPlaceFile>(folder + name + (k ? QStringLiteral(" (%1)").arg(k) : QString()) + suffix);
            f->SetFileSize(1000 + ((g * 37 + k * 11) % 13) * 100);
            f->SetModified(QDateTime(QDate(2024, 1, 1).addDays((g * 5 + k) % 17), QTime(9, 0)));
            f->Size = QSize(100 + (g * 13 + k) % 7 * 10, 100 + (g + k) % 5 * 10);
            f->SetValid(true);
            r->Files.push_back(f);
            if (k == 0) {
                original = f;
                continue;
            }
            f->SetOriginal(original);
            original->GetSimilarImages().AddOrSetValue(f, 80 + (g * 3 + k * 5) % 20);
            r->Pairs.push_back({original, f});
        }
    }
    return r;
}

QString NameOf(const IFile *AFile) { return AFile ? AFile->GetFileName() : QStringLiteral("-"); }

} // namespace

class TResultsPlaceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TfmMain> FWindow;
    std::unique_ptr<TPlaceResults> FResults;
    std::unique_ptr<qftest::TNumberedModelTester> FGridTester;
    std::unique_ptr<QAbstractItemModelTester> FTreeTester;
    bool FGrid = true;

    TResultsView *View() const { return FGrid ? Child<TResultsView>(*FWindow, "ResultsGrid") : Child<TResultsView>(*FWindow, "ResultsTree"); }
    TResultsModelBase *Model() const
    {
        return FGrid ? static_cast<TResultsModelBase *>(ResultsPage(*FWindow).GridModel()) : ResultsPage(*FWindow).TreeModel();
    }
    // What a row shows: the pair's duplicate, or the file.
    const IFile *ItemAt(int ARow) const
    {
        if (FGrid) {
            const TFilePair *pair = ResultsPage(*FWindow).GridModel()->PairAt(ARow);
            return pair ? pair->second.get() : nullptr;
        }
        return ResultsPage(*FWindow).TreeModel()->FileAt(ARow).get();
    }
    TResultLists &Lists() const { return *ResultsPage(*FWindow).Lists(); }
    QList<const IFile *> Rows() const
    {
        QList<const IFile *> rows;
        for (int row = 0; row < Model()->rowCount(); ++row)
            rows << ItemAt(row);
        return rows;
    }
    // The rows as the header says they must be: the view's list sorted by
    // the project's own orderings.
    QList<const IFile *> SortedAsTheHeaderShows(int AColumn, int ADirection) const
    {
        QList<const IFile *> rows;
        if (FGrid) {
            TFilePairs pairs = Lists().Pairs();
            SortPairs(pairs, AColumn, ADirection);
            for (const TFilePair &p : pairs)
                rows << p.second.get();
        } else {
            TImageSizeCache *sizes = ResultsPage(*FWindow).ImageSizes();
            const TResultLists &lists = Lists();
            for (const IFilePtr &f :
                 SortTreeRows(lists.Tree(), AColumn, ADirection,
                              [&lists](const IFile &AHead) { return lists.IsGroupOpen(AHead); },
                              [sizes](const IFilePtr &AFile) { return sizes->SizeOf(AFile); }))
                rows << f.get();
        }
        return rows;
    }

    void Open(bool AGrid)
    {
        FGrid = AGrid;
        FWindow = NewWindow();
        AppSettings().SetSuccessfulCompletionPopup(false);
        AppSettings().SetDeleteChoice(dcAsk);
        ScanEngine().SearchFilter().LoadFromIniFile(TMemIniFile());
        FResults = MakePlaceResults();
        ScanEngine().SetResults(FResults->Files, FResults->Pairs);
        ScanEngine().SetCurrentView(cvUnknown);
        ScanEngine().SetCurrentView(AGrid ? cvGrid : cvTree);
        Deliver();
        FWindow->GoToStep(3);
        Deliver();
        if (!AGrid) {
            // Sizes known before sorting by them: the sort never waits.
            ResultsPage(*FWindow).ImageSizes()->Fill(FResults->Files);
            QVERIFY(ResultsPage(*FWindow).ImageSizes()->WaitForIdle(5000));
            // Some groups open, so members are rows too.
            for (int g = 0; g < 40; g += 3)
                Lists().SetGroupOpen(*FResults->Files[size_t(g * 3)], true);
            Deliver();
        }
        FGridTester = std::make_unique<qftest::TNumberedModelTester>(ResultsPage(*FWindow).GridModel(), colDupName);
        FTreeTester = std::make_unique<QAbstractItemModelTester>(
            ResultsPage(*FWindow).TreeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void ClickCell(int ARow, int AColumn)
    {
        const QRect cell = View()->visualRect(Model()->index(ARow, AColumn));
        QVERIFY(cell.isValid());
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, cell.center());
        Deliver();
        QTRY_VERIFY(!Child<QTimer>(*FWindow, "SelectionTimer")->isActive());
    }

    // The place the user left: scrolled down, a row a few below the top
    // clicked, that is current and selected.
    struct TPlace {
        QList<const IFile *> Rows;
        int Current = -1;
        int Offset = 0; // the current row's distance from the top row
    };
    TPlace Place() const
    {
        TPlace place{Rows(), View()->SelectedRow(), View()->SelectedRow() - View()->rowAt(0)};
        return place;
    }

    // The row that must be current after a change from ABefore: its own
    // item, or the nearest following one that stayed (the nearest before
    // it at the end).
    const IFile *Expected(const TPlace &ABefore) const
    {
        const QList<const IFile *> now = Rows();
        for (int row = ABefore.Current; row < ABefore.Rows.size(); ++row)
            if (now.contains(ABefore.Rows[row]))
                return ABefore.Rows[row];
        for (int row = ABefore.Current - 1; row >= 0; --row)
            if (now.contains(ABefore.Rows[row]))
                return ABefore.Rows[row];
        return nullptr;
    }

    void VerifyPlace(const TPlace &ABefore, int AColumn, int ADirection, const char *AStep)
    {
        QCOMPARE(Model()->SortTag(AColumn), ADirection);
        const QString header = Model()->headerData(AColumn, Qt::Horizontal).toString();
        QVERIFY2(header.startsWith(ADirection > 0 ? QStringLiteral("\u25B2 ") : QStringLiteral("\u25BC ")),
                 qPrintable(header));
        QVERIFY2(Rows() == SortedAsTheHeaderShows(AColumn, ADirection), AStep);
        const IFile *expected = Expected(ABefore);
        const int current = View()->SelectedRow();
        QVERIFY2(ItemAt(current) == expected,
                 qPrintable(QStringLiteral("%1: current %2, expected %3").arg(AStep, NameOf(ItemAt(current)), NameOf(expected))));
        const QModelIndexList selected = View()->selectionModel()->selectedRows();
        QVERIFY2(selected.size() == 1 && selected.first().row() == current, AStep);
        // As far as the list still scrolls: at its end the top row may be
        // an earlier one.
        const QScrollBar *scroll = View()->verticalScrollBar();
        const int top = std::max(0, current - ABefore.Offset);
        const bool atEnd = scroll->value() == scroll->maximum();
        QVERIFY2(atEnd ? View()->rowAt(0) <= top : View()->rowAt(0) == top, qPrintable(QStringLiteral("%1: top row %2, expected %3")
                                                         .arg(AStep)
                                                         .arg(View()->rowAt(0))
                                                         .arg(top)));
    }

    IFile &FileOfRow(int ARow) const { return *const_cast<IFile *>(ItemAt(ARow)); }

private Q_SLOTS:
    void cleanup()
    {
        if (ScanEngine().IsOperationRunning())
            QVERIFY(ScanEngine().WaitForOperation(qftest::ScaledMs(10000)));
        Deliver();
        ScanEngine().SearchFilter().FActive = false;
        AppSettings().SetRemoveResolved(false);
        FGridTester.reset();
        FTreeTester.reset();
        FWindow.reset();
        ScanEngine().SetResults({}, {});
        FResults.reset();
    }

    void placeIsKeptThroughChanges_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("change");
        // The models' limit of runs of rows removed one by one: high, so every
        // removal goes run by run, or 1, so most go as one layout change.
        QTest::addColumn<int>("limit");
        const QStringList changes{"trash", "trashOut", "removeSelected", "removeResolved", "filter", "expand", "check"};
        QList<std::pair<bool, int>> columns;
        for (const int column : SortingColumns(GridColumns))
            columns.append({true, column});
        for (const int column : SortingColumns(TreeColumns))
            columns.append({false, column});
        for (const auto &[grid, column] : columns)
            for (const int direction : {1, -1})
                for (const QString &change : changes) {
                    if (grid && change == QLatin1String("expand"))
                        continue;
                    for (const int limit : {1000, 1}) {
                        if (limit == 1 && change != QLatin1String("removeResolved") && change != QLatin1String("filter"))
                            continue;
                        QTest::addRow("%s col %d %s, %s, limit %d", grid ? "grid" : "tree", column,
                                      direction > 0 ? "ascending" : "descending", qPrintable(change), limit)
                            << grid << column << direction << change << limit;
                    }
                }
    }
    void placeIsKeptThroughChanges()
    {
        QFETCH(bool, grid);
        QFETCH(int, column);
        QFETCH(int, direction);
        QFETCH(QString, change);
        QFETCH(int, limit);
        Open(grid);
        Model()->SetRowRunLimit(limit);
        QHeaderView *header = View()->horizontalHeader();
        // A header click, twice for descending (the tree starts unsorted).
        while (Model()->SortTag(column) != direction)
            header->sectionClicked(column);
        Deliver();
        QVERIFY(Model()->rowCount() > 40);
        // A row whose item (its group, in the tree) the filter hides: a PNG.
        int row = 12;
        while (row < Model()->rowCount() && !NameOf(ItemAt(row)).endsWith(QLatin1String(".png")))
            ++row;
        QVERIFY(row < Model()->rowCount());
        // On screen, four rows below the top.
        View()->verticalScrollBar()->setValue(row - 4);
        ClickCell(row, grid ? colDupName : colFileName);
        QCOMPARE(View()->SelectedRow(), row);
        TPlace before = Place();
        QVERIFY(before.Offset > 0);
        // What the views heard: never a reset; rows that left as rows
        // removed, where the order of the rest stands whatever left (in the
        // tree a group's member count and similarities may change with its
        // members, and the rows may have to be sorted again instead).
        QSignalSpy removed(Model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy layout(Model(), &QAbstractItemModel::layoutChanged);
        QSignalSpy reset(Model(), &QAbstractItemModel::modelReset);
        const bool orderStands = grid || (column != colDuplicates && column != colOrigSimilarity);
        const auto verifyRowsLeft = [&](const char *AStep) {
            QVERIFY2(reset.isEmpty(), AStep);
            if (limit == 1) {
                // One run of rows may still leave as a removal; more go as
                // one layout change.
                QVERIFY2(removed.count() <= 1, AStep);
                QVERIFY2(!removed.isEmpty() || layout.count() == 1, AStep);
            } else if (orderStands) {
                QVERIFY2(!removed.isEmpty(), AStep);
                QVERIFY2(layout.isEmpty(), AStep);
            } else {
                QVERIFY2(!removed.isEmpty() || !layout.isEmpty(), AStep);
            }
            removed.clear();
            layout.clear();
        };
        const auto runToTheTrash = [this] {
            RunWindowCommand(*FWindow, [this] { FWindow->btnDeleteClick(); },
                             {TDialogAnswer{0, false, [](QDialog *ADialog) {
                                                ADialog->findChild<QRadioButton *>(QStringLiteral("rbRecycle"))->click();
                                                ADialog->findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
                                            }}});
        };

        if (change == QLatin1String("trashOut")) {
            // The current row's file goes to the Trash and, by the setting,
            // out of the list.
            AppSettings().SetRemoveResolved(true);
            FileOfRow(row).SetIsChecked(true);
            runToTheTrash();
            AppSettings().SetRemoveResolved(false);
            QVERIFY(Model()->rowCount() < before.Rows.size());
            verifyRowsLeft("after the Trash took files out");
            VerifyPlace(before, column, direction, "after the Trash took files out");
        } else if (change == QLatin1String("removeSelected")) {
            FileOfRow(row).SetIsChecked(true);
            FileOfRow(row + 3).SetIsChecked(true);
            RunWindowCommand(*FWindow, [this] { FWindow->miRemoveSelectedClick(); }, {});
            QVERIFY(Model()->rowCount() < before.Rows.size());
            verifyRowsLeft("after Remove selected");
            VerifyPlace(before, column, direction, "after Remove selected");
        } else if (change == QLatin1String("trash")) {
            // The file of the row above, checked and moved to the Trash
            // through the window's command, its question answered.
            FileOfRow(row - 1).SetIsChecked(true);
            runToTheTrash();
            VerifyPlace(before, column, direction, "after the Trash");
        } else if (change == QLatin1String("removeResolved")) {
            // The current row's file and one above it are resolved and
            // taken out: the next row that stays becomes current.
            FileOfRow(row).SetResolved(true);
            FileOfRow(row - 2).SetResolved(true);
            RunWindowCommand(*FWindow, [this] { FWindow->miRemoveResolvedClick(); }, {});
            QVERIFY(Model()->rowCount() < before.Rows.size());
            verifyRowsLeft("after Remove resolved");
            VerifyPlace(before, column, direction, "after Remove resolved");
        } else if (change == QLatin1String("filter")) {
            ScanEngine().SearchFilter().FSearchByFileName = slAnd;
            ScanEngine().SearchFilter().FFileNamePattern = QStringLiteral("*.jpg");
            ScanEngine().SetFilterActive(true);
            Deliver();
            QVERIFY(Model()->rowCount() < before.Rows.size());
            verifyRowsLeft("with the filter on");
            VerifyPlace(before, column, direction, "with the filter on");
            before = Place();
            QSignalSpy inserted(Model(), &QAbstractItemModel::rowsInserted);
            layout.clear();
            FWindow->imgFilterCloseClick();
            Deliver();
            // Rows come back where the order puts them: one insertion per
            // run of rows that came back, or in more runs than the limit
            // all at once, as one layout change (also in the tree sorted by
            // a key that reads a group's members, which change).
            QVERIFY(reset.isEmpty());
            QVERIFY(removed.isEmpty());
            const QSet<const IFile *> stayed(before.Rows.begin(), before.Rows.end());
            int runs = 0;
            const QList<const IFile *> now = Rows();
            for (int i = 0; i < now.size(); ++i)
                runs += !stayed.contains(now[i]) && (i == 0 || stayed.contains(now[i - 1]));
            QVERIFY(runs > 0);
            const TResultColumn *sorted = grid ? ColumnOf(GridColumns, column) : ColumnOf(TreeColumns, column);
            const TSortKey key = sorted ? sorted->Sort : TSortKey::None;
            if (runs <= limit && key != TSortKey::DuplicateCount && key != TSortKey::HeadSimilarity) {
                QCOMPARE(inserted.count(), runs);
                QVERIFY(layout.isEmpty());
            } else {
                QVERIFY(inserted.isEmpty());
                QCOMPARE(layout.count(), 1);
            }
            VerifyPlace(before, column, direction, "with the filter off");
        } else if (change == QLatin1String("expand")) {
            // A closed group above the chosen row opens by a click on its
            // mark (which selects its head first).
            int head = View()->rowAt(0);
            while (head < row && (ItemAt(head)->HasOriginal() || Lists().IsGroupOpen(*ItemAt(head))))
                ++head;
            QVERIFY(head < row);
            ClickCell(head, colFileName);
            before = Place();
            ClickCell(head, colExpand);
            QVERIFY(Model()->rowCount() > before.Rows.size());
            VerifyPlace(before, column, direction, "after a group opened");
            // An open group above a row further down closes, as a click on
            // its mark closes it: that row stays where it is.
            ClickCell(View()->rowAt(0) + 8, colFileName);
            before = Place();
            int open = before.Current - 1;
            while (open >= 0 && (ItemAt(open)->HasOriginal() || !Lists().IsGroupOpen(*ItemAt(open))))
                --open;
            QVERIFY(open >= 0);
            removed.clear();
            layout.clear();
            Lists().SetGroupOpen(FileOfRow(open), false);
            Deliver();
            QVERIFY(Model()->rowCount() < before.Rows.size());
            // A closed group's members leave in one run below its head, and
            // no other row's value changes.
            QCOMPARE(removed.count(), 1);
            QVERIFY(layout.isEmpty());
            VerifyPlace(before, column, direction, "after a group closed");
            QVERIFY(reset.isEmpty());
        } else if (change == QLatin1String("check")) {
            ClickCell(row, grid ? colDupCheck : colCheck);
            QVERIFY(FileOfRow(View()->SelectedRow()).GetIsChecked());
            QVERIFY(reset.isEmpty());
            QVERIFY(removed.isEmpty());
            QVERIFY(layout.isEmpty());
            VerifyPlace(before, column, direction, "after a check click");
        }
    }

    // A group that opens in the tree brings its members in below its head
    // as new rows, sorted among themselves: no layout change, every other
    // row keeps its order, the arrow stays.
    void openingAGroupInsertsItsMembersBelowItsHead_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        QTest::newRow("unsorted") << -1 << 0;
        for (const int column : SortingColumns(TreeColumns))
            for (const int direction : {1, -1})
                QTest::addRow("col %d %s", column, direction > 0 ? "ascending" : "descending") << column << direction;
    }
    void openingAGroupInsertsItsMembersBelowItsHead()
    {
        QFETCH(int, column);
        QFETCH(int, direction);
        Open(false);
        QHeaderView *header = View()->horizontalHeader();
        while (direction != 0 && Model()->SortTag(column) != direction)
            header->sectionClicked(column);
        Deliver();
        QCOMPARE(Model()->SortColumn(), column);
        QSignalSpy inserted(Model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy layout(Model(), &QAbstractItemModel::layoutChanged);
        QSignalSpy reset(Model(), &QAbstractItemModel::modelReset);
        int head = 5;
        while (head < Model()->rowCount() && (ItemAt(head)->HasOriginal() || Lists().IsGroupOpen(*ItemAt(head))))
            ++head;
        QVERIFY(head < Model()->rowCount());
        const IFile *opened = ItemAt(head);
        const QList<const IFile *> before = Rows();
        ClickCell(head, colExpand);
        QCOMPARE(layout.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(inserted.count(), 1);
        const int members = Model()->rowCount() - int(before.size());
        QVERIFY(members > 0);
        QCOMPARE(inserted.first().at(1).toInt(), head + 1);
        QCOMPARE(inserted.first().at(2).toInt(), head + members);
        QList<const IFile *> others = Rows();
        for (int row = head + members; row > head; --row) {
            QVERIFY(others[row]->OriginalIs(opened));
            others.removeAt(row);
        }
        QCOMPARE(others, before);
        QCOMPARE(View()->SelectedRow(), head);
        if (direction == 0) {
            QList<const IFile *> list;
            for (const IFilePtr &f : Lists().Tree())
                list << f.get();
            QCOMPARE(Rows(), list);
            return;
        }
        QCOMPARE(Model()->SortTag(column), direction);
        QVERIFY(Model()->headerData(column, Qt::Horizontal).toString().startsWith(direction > 0 ? QStringLiteral("\u25B2 ")
                                                                                                : QStringLiteral("\u25BC ")));
        QVERIFY(Rows() == SortedAsTheHeaderShows(column, direction));
        // Closed again: the rows are the ones it started from.
        ClickCell(head, colExpand);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(Rows(), before);
        QCOMPARE(View()->SelectedRow(), head);
        QCOMPARE(Model()->SortTag(column), direction);
    }

    // "Remove resolved" in a sorted grid takes the resolved rows out and
    // leaves the rest in the same relative order, without a reset.
    void removeResolvedKeepsTheOrderOfTheRest_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        for (const int column : SortingColumns(GridColumns))
            for (const int direction : {1, -1})
                QTest::addRow("col %d %s", column, direction > 0 ? "ascending" : "descending") << column << direction;
    }
    void removeResolvedKeepsTheOrderOfTheRest()
    {
        QFETCH(int, column);
        QFETCH(int, direction);
        Open(true);
        while (Model()->SortTag(column) != direction)
            View()->horizontalHeader()->sectionClicked(column);
        Deliver();
        const QList<const IFile *> before = Rows();
        QList<const IFile *> expected;
        for (int row = 0; row < before.size(); ++row) {
            if (row % 7 == 3)
                FileOfRow(row).SetResolved(true);
            else
                expected << before[row];
        }
        QSignalSpy reset(Model(), &QAbstractItemModel::modelReset);
        RunWindowCommand(*FWindow, [this] { FWindow->miRemoveResolvedClick(); }, {});
        QCOMPARE(reset.count(), 0);
        QCOMPARE(Rows(), expected);
        QCOMPARE(Model()->SortTag(column), direction);
        QVERIFY(Rows() == SortedAsTheHeaderShows(column, direction));
    }

    // Whatever place the last results had, a new scan's results start
    // unsorted in the grid, sorted by size in the tree, with nothing
    // selected and at the top.
    void newScanStartsAfresh()
    {
        Open(true);
        Child<TResultsView>(*FWindow, "ResultsGrid")->horizontalHeader()->sectionClicked(colSimilarity);
        Child<TResultsView>(*FWindow, "ResultsGrid")->verticalScrollBar()->setValue(10);
        ClickCell(View()->rowAt(0) + 3, colDupName);
        QVERIFY(RunEmptyScan(*FWindow));
        auto results = MakePlaceResults();
        ScanEngine().SetResults(results->Files, results->Pairs);
        ScanEngine().UpdateFilter(true);
        Deliver();
        for (int column = 0; column < GridColumnCount; ++column)
            QCOMPARE(ResultsPage(*FWindow).GridModel()->SortTag(column), 0);
        QCOMPARE(ResultsPage(*FWindow).TreeModel()->SortTag(colFileSize), -1);
        QCOMPARE(ResultsPage(*FWindow).GridModel()->rowCount(), 80);
        QCOMPARE(ResultsPage(*FWindow).GridModel()->PairAt(0)->second.get(), results->Pairs[0].second.get());
        QVERIFY(Child<TResultsView>(*FWindow, "ResultsGrid")->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(Child<TResultsView>(*FWindow, "ResultsGrid")->rowAt(0), 0);
        ScanEngine().SetResults({}, {});
    }


    // Generated photos scanned, the grid sorted by the original's name
    // descending, a duplicate moved to the Trash: the header still shows the
    // arrow and the rows still follow it.
    void sortedGridAfterTheTrashShots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void sortedGridAfterTheTrashShots()
    {
        QFETCH(bool, dark);
        const qftest::TDeadlockGuard guard("scan and Trash", qftest::ScaledMs(120000));
        const QString photos = qftest::HomeDir() + QStringLiteral("/place-") + (dark ? "dark" : "light");
        const QSize size(480, 360);
        for (const int seed : {11, 22, 33}) {
            const QString name = QStringLiteral("/photo %1.jpg").arg(seed);
            const QString original = qftest::SavePhoto(qftest::GeneratedPhoto(size, quint32(seed)), photos + name);
            qftest::Recompressed(original, photos + QStringLiteral("/copies") + name, 70);
            qftest::Recompressed(original, photos + QStringLiteral("/more copies") + name, 60);
        }
        StartEngineOnce();
        InstallAppDialogEnvironment();
        AppSettings().SetSuccessfulCompletionPopup(false);
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        TAppTheme::Instance().Apply(dark);
        ScanEngine().SetScanMode(smStandard);
        TScanSettings &settings = ScanEngine().CurrentScanner().GetScannerSettings();
        settings.IncludeList.Clear();
        settings.IncludeList.Add(photos);
        FGrid = true;
        FWindow = NewWindow();
        FWindow->StartScan();
        QVERIFY(ScanEngine().WaitForScan(qftest::ScaledMs(120000)));
        QTRY_VERIFY_WITH_TIMEOUT(Child<QWidget>(*FWindow, "btnGoFixThem")->isVisible(), qftest::ScaledMs(10000));
        FWindow->btnGoFixThemClick();
        FWindow->SetCurrentView(cvGrid);
        Deliver();
        settings.IncludeList.Clear();
        QCOMPARE(ResultsPage(*FWindow).GridModel()->rowCount(), 6);
        Child<TResultsView>(*FWindow, "ResultsGrid")->horizontalHeader()->sectionClicked(colOrigName);
        Child<TResultsView>(*FWindow, "ResultsGrid")->horizontalHeader()->sectionClicked(colOrigName);
        ClickCell(2, colDupName);
        const TPlace before = Place();
        QVERIFY(!qftest::SaveWidgetShot(FWindow.get(), QStringLiteral("place-%1-sorted").arg(dark ? "dark" : "light")).isEmpty());
        FileOfRow(1).SetIsChecked(true);
        RunWindowCommand(*FWindow, [this] { FWindow->btnDeleteClick(); },
                   {TDialogAnswer{0, false, [](QDialog *ADialog) {
                                      ADialog->findChild<QRadioButton *>(QStringLiteral("rbRecycle"))->click();
                                      ADialog->findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
                                  }}});
        QVERIFY(!QFileInfo::exists(before.Rows[1]->GetFileName()));
        VerifyPlace(before, colOrigName, -1, "after the Trash");
        const QString shot = qftest::SaveWidgetShot(FWindow.get(), QStringLiteral("place-%1-trashed").arg(dark ? "dark" : "light"));
        QVERIFY(qftest::ShowsSomething(shot));
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QVERIFY(!qftest::SaveScreenShot(QStringLiteral("place-%1-screen").arg(dark ? "dark" : "light")).isEmpty());
        AppSettings().SetAppTheme(TAppThemeMode::Light);
        TAppTheme::Instance().Apply(false);
    }
};

QF_TEST_WIDGETS_MAIN(TResultsPlaceTest)
#include "tst_ResultsPlace.moc"
