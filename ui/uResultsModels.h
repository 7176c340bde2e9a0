#pragma once
// Item models of the results grid and the results tree. Both read the
// window's result lists (uResultLists.h) on demand: no copy of the rows,
// nothing per row but what the visible cells ask for. uResultsModels.cpp
// holds the cells, headers and sorting; uResultsModels.Rows.cpp how a model
// follows a rebuild of its list.
//
// The row count is the model's own: it follows the list when the window
// updates the view (Update) or when the lists announce a rebuild
// (BeginRebuild/EndRebuild). Between those a cell beyond the list reads as
// empty, so a list that shrank under the view never reads out of bounds.
// Nothing is kept per row but the row order of a sorted model (an int).
//
// The header sort is the model's too: the list stays in the order it was
// built in and the model shows it through its own row order, so the
// header's arrow and the rows always agree. A rebuild passes on what the
// lists say it changed (TResultsChange), as narrowly as it can: a list
// that kept its entries repaints its rows (dataChanged); entries that only
// left take their rows out, one removal per run of neighbouring rows in the
// model's row order, the others keeping their order; one run that came in
// (a group opened in the tree) brings its rows in where the order puts them
// (below the group's head, sorted among themselves); entries that only
// came in elsewhere (a filter let them back) bring their rows in where the
// order puts them, one insertion per run of neighbouring rows, while the
// rows that stay keep their order; any other change - and removals or
// insertions in more runs than the views take quickly - is a layout change,
// in which the rows that stay keep their order when rows only left, and the
// list is sorted again otherwise. In a layout change every persistent index
// (the selection, the current row, the view's top row) follows its pair or
// file to its new row, and one whose row went moves to the nearest following
// row that stayed (the nearest before it at the end of the list); a view
// does the same for its current row before rows are removed. A new list
// (new results, a list the lists did not describe), Clear and a change the
// model was not told of reset the model.
//
// Threads: main thread only (the lists are rebuilt there too).

#include "engine/uScanEngine.h"
#include "ui/uResultColumns.h"
#include "ui/uResultLists.h"

#include "ui/uResultSorting.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <vector>

class TImageSizeCache;

class TResultsModelBase : public QAbstractTableModel {
    Q_OBJECT
public:
    // AColumns: the view's table of columns (uResultColumns.h), which the
    // headers, the sorts and the check columns are read from.
    TResultsModelBase(TResultLists &ALists, TResultColumns AColumns, QObject *AParent);

    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

    // The window's update routine: the row count follows the list. With the
    // same count every row is repainted (checks, colours) and the selection
    // stays; with another count the model resets.
    void Update();
    // No rows, whatever the list holds.
    void Clear();
    // Around a change of the list's order or contents: the model notes the
    // list's entries before and tells the views afterwards what changed.
    void BeginRebuild();
    void EndRebuild();
    bool IsRebuilding() const { return FRebuilding; }

    // Sort state of a column: 1 ascending, -1 descending, 0 unsorted. A
    // sorted column's header reads the arrow, a blank and its text.
    int SortTag(int AColumn) const { return AColumn == FSortColumn ? FSortDirection : 0; }
    int SortColumn() const { return FSortColumn; }
    // Sorts the rows by a column that sorts (IsSortColumn) in a direction
    // (1, -1); any other column only takes the arrow away. Rows keep their
    // order when the arrow goes; the next rebuild shows the list's order.
    void SetSortTag(int AColumn, int ATag);
    void ResetSortTags();
    // A header click: the column sorts ascending, or descending when it was
    // ascending; a column that does not sort only takes the arrow away.
    void ToggleSort(int AColumn);
    // Sorts the rows again by the values the files have now (a swap changed
    // the files' data without changing the list's rows); a model out of
    // step with the list does it at the end of the next rebuild.
    void Resort();
    bool IsSortColumn(int AColumn) const;
    // Headers are translated when shown; after a language switch the
    // window asks for them again.
    void RetranslateHeaders();

    // Whether a file's check box may be changed: never for a resolved file,
    // nor for a master file where masters are the fixed side (folder
    // comparison, fragment search).
    bool IsCheckable(const IFile &AFile) const;

    // Beyond this many runs of neighbouring rows leaving at once, the views
    // hear of the change as one layout change instead of one removal per
    // run: each removal costs Qt's views a pass over their rows (about 2 to
    // 3 ms a run at 1,000,000 rows, seconds for 1,000 runs), where one layout
    // change of the whole list costs about as much as a few runs.
    static constexpr int DefaultRowRunLimit = 8;
    void SetRowRunLimit(int ALimit) { FRowRunLimit = ALimit; }

Q_SIGNALS:
    // Around the removals of one change, one rowsAboutToBeRemoved and
    // rowsRemoved per run: a view notes its place before the first run and
    // takes it up after the last, not once per run.
    void rowsLeaving();
    void rowsLeft();

protected:
    virtual int ListCount() const = 0;
    bool IsCheckColumn(int AColumn) const;
    // The table's row of a column; nullptr outside the table.
    const TResultColumn *ColumnAt(int AColumn) const { return ColumnOf(FColumns, AColumn); }
    // The view whose list the model shows (the one a rebuild's
    // change must describe to be passed on).
    virtual TCurrentView ListView() const = 0;
    // The list indexes in the order of the sort (AColumn sorts).
    virtual std::vector<int> SortedOrder(int AColumn, int ADirection) = 0;
    // Whether the column's order of the rows that stay stands when the
    // entries AChange names left the list (none came in) and no file was
    // renamed: their values do not depend on the rows that left. Only the
    // new list may be read (a file that left may be gone).
    virtual bool OrderStandsWhenRowsLeave(int AColumn, const TResultsChange &AChange) const = 0;
    // Whether the column's values of the rows that stay stand when entries
    // come into the list: they do not read the entries that came in.
    virtual bool ValuesStandWhenRowsCome(int AColumn) const
    {
        Q_UNUSED(AColumn);
        return true;
    }
    // Entries came into the list at AAt (ACount of them, every other entry
    // as it was): the row they come in at, when they take neighbouring rows
    // there and the other rows keep their order, and with ASorted their list
    // indexes in row order. False, changing nothing, when they do not; the
    // model then changes its layout. In the list's order they come in
    // where they are in the list.
    virtual bool PlaceInserted(int AAt, int ACount, bool ASorted, int &ARow, std::vector<int> &AIndexes)
    {
        Q_UNUSED(ACount);
        Q_UNUSED(AIndexes);
        if (ASorted)
            return false;
        ARow = AAt;
        return true;
    }
    // The index into the list that a row shows; -1 outside it.
    int ListIndex(int ARow) const;
    // The row showing the list's entry AIndex; -1 for none. A pass over the
    // rows of a sorted model.
    int RowOfListIndex(int AIndex) const;
    bool IsListRow(int ARow) const { return ListIndex(ARow) >= 0; }
    // What a cell answers for a role, by the column's kind, where both
    // views show alike: the alignment, a file's check box, a file's name.
    QVariant AlignmentOf(const TResultColumn &AColumn) const;
    QVariant CheckCell(const IFile &AFile, int ARole) const;
    QVariant NameCell(const IFile &AFile, int ARole) const;
    // The name colours and strike-out shared by both views.
    QVariant NameStyle(const IFile &AFile, int ARole) const;

    TResultLists &FLists;
    TScanEngine &FEngine;

private:
    std::vector<int> OrderFor(int AColumn, int ADirection);
    // Whether the rows are in an order a change of the list leaves standing:
    // sorted as the header shows, or the list's order without an arrow
    // (not the order an arrow left behind when it went).
    bool RowsInOrder() const;
    // The views start afresh: a new list, or one the model lost step with.
    void ResetRows();
    // The list kept its entries: the rows are painted again, or sorted again
    // when a sort waits or a file was renamed.
    void RepaintRows();
    // The entries AChange names left: their rows go, one removal per run of
    // neighbouring rows, the last run first.
    void RemoveRows(const TResultsChange &AChange);
    // One run of entries came in (AChange): rows inserted where the order
    // puts them; false when they do not take neighbouring rows.
    bool InsertRun(const TResultsChange &AChange);
    // Entries came in (AChange, none left): rows inserted one run of
    // neighbouring rows at a time, where the order puts them; false,
    // changing nothing, in more runs than the row run limit or when the rows
    // that stay would change their order.
    bool InsertRuns(const TResultsChange &AChange);
    // Any other change, as one layout change: the list sorted again (or in
    // the list's order), every persistent index following its entry.
    void ChangeLayout(const TResultsChange &AChange);
    // Rows that only left, in more runs (first and last row) than the views
    // take one by one: AOrder gives each row's new list index, -1 for one
    // that left (none needed in the list's order).
    void ChangeLayout(std::vector<int> AOrder, const std::vector<std::pair<int, int>> &ARuns);
    void ChangeLayout(std::vector<int> ANewOrder);
    bool NamesChangedSinceSort() const;
    // Row -> the row that shows its entry in ANewOrder: where each list
    // index stands (the positions in order for an empty order).
    static std::vector<int> RowsOfIndexes(const std::vector<int> &AOrder, int ACount);
    // Moves the persistent indexes of AOldRowCount rows by ANewRowOf (old
    // row -> new row, -1 gone).
    void MovePersistentIndexes(int AOldRowCount, const std::function<int(int)> &ANewRowOf);

    TResultColumns FColumns;
    int FColumnCount;
    int FSortColumn = -1;
    int FSortDirection = 0;
    // Row -> index into the list; empty: the list's order.
    std::vector<int> FOrder;
    int FRowCount = 0;
    // While rows are being inserted into the list's order: list entries
    // from FGapAt on read ACount further on, so the rows still show what
    // they showed.
    int FGapAt = -1;
    int FGapCount = 0;
    // While rows leave: the rows from FSplitRow on read their entries from
    // FOrder[row + FSplitShift], where the rows below the runs already taken
    // out wait at its end.
    int FSplitRow = -1;
    int FSplitShift = 0;
    int FRowRunLimit = DefaultRowRunLimit;
    bool FRebuilding = false;
    bool FResortPending = false;
    quint64 FNameChangesAtSort = 0; // FileNameChanges() when FOrder was sorted
    quint64 FGenerationAtBegin = 0; // the lists' generation when the rebuild began
};

// One row per pair of the grid's list.
class TResultsGridModel : public TResultsModelBase {
    Q_OBJECT
public:
    explicit TResultsGridModel(TResultLists &ALists, QObject *AParent = nullptr);
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    // The pair of a row, or nullptr outside the list. Any thread while the
    // main thread changes neither the list nor the model.
    const TFilePair *PairAt(int ARow) const;

protected:
    int ListCount() const override { return int(FLists.Pairs().size()); }
    TCurrentView ListView() const override { return cvGrid; }
    std::vector<int> SortedOrder(int AColumn, int ADirection) override;
    bool OrderStandsWhenRowsLeave(int, const TResultsChange &) const override { return true; }

private:
    TOriginalNameRanks FNameRanks; // kept from one name sort to the next
};

// One row per entry of the tree's list: group heads and, below each open
// head, its visible members.
class TResultsTreeModel : public TResultsModelBase {
    Q_OBJECT
public:
    TResultsTreeModel(TResultLists &ALists, TImageSizeCache &ASizes, QObject *AParent = nullptr);
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    // The file of a row, or nullptr outside the list.
    IFilePtr FileAt(int ARow) const;
    // The row showing the file, or -1.
    int RowOf(const IFile *AFile) const;

protected:
    int ListCount() const override { return int(FLists.Tree().size()); }
    TCurrentView ListView() const override { return cvTree; }
    std::vector<int> SortedOrder(int AColumn, int ADirection) override;
    // One opened group's members, in member order after their head: below
    // the head's row, sorted among themselves.
    bool PlaceInserted(int AAt, int ACount, bool ASorted, int &ARow, std::vector<int> &AIndexes) override;
    // A group's member count and its members' similarities change as
    // members leave, but not when a group closes.
    bool OrderStandsWhenRowsLeave(int AColumn, const TResultsChange &AChange) const override;
    // A group's member count and its members' similarities change as
    // members come back.
    bool ValuesStandWhenRowsCome(int AColumn) const override;

private:
    QVariant SizeText(const IFilePtr &AFile, bool AWidth) const;
    TImageSizeCache &FSizes;
};
