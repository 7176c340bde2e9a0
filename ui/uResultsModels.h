#pragma once
// Item models of the results grid and the results tree. Both read the
// engine's filtered lists on demand: no copy of the rows, nothing per row
// but what the visible cells ask for.
//
// The row count is the model's own: it follows the engine's list when the
// window updates the view (Update) or when the engine announces a rebuild
// (BeginRebuild/EndRebuild). Between those a cell beyond the list reads as
// empty, so a list that shrank under the view never reads out of bounds.
//
// The header sort is the model's too: the engine's list stays in the
// engine's order and the model shows it through its own row order, so the
// header's arrow and the rows always agree. A rebuild tells the views what
// it changed, as narrowly as it can: a list that kept its entries repaints
// its rows (dataChanged); one group that opened in the tree brings its
// members in below its head (rows inserted, sorted among themselves); any
// other change is a layout change, in which the rows that stay keep their
// order when rows only left, and the list is sorted again otherwise. In a
// layout change every persistent index (the selection, the current row, the
// view's top row) follows its pair or file to its new row, and one whose row
// went moves to the nearest following row that stayed (the nearest before
// it at the end of the list). Only Clear and a change the model was not told
// of reset the model.
//
// Threads: main thread only (the engine rebuilds these lists there too).

#include "engine/uScanEngine.h"
#include "ui/uResultColumns.h"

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
    TResultsModelBase(TScanEngine &AEngine, TResultColumns AColumns, QObject *AParent);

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
    // order when the arrow goes; the next rebuild shows the engine's order.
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

protected:
    // What a row shows, by identity: a pair's two files, or a file.
    struct TRowKey {
        const void *First = nullptr;
        const void *Second = nullptr;
        bool operator==(const TRowKey &) const = default;
    };
    virtual int ListCount() const = 0;
    bool IsCheckColumn(int AColumn) const;
    // The table's row of a column; nullptr outside the table.
    const TResultColumn *ColumnAt(int AColumn) const { return ColumnOf(FColumns, AColumn); }
    // The identity of the engine's list entry at AIndex.
    virtual TRowKey KeyOf(int AIndex) const = 0;
    // The engine's list indexes in the order of the sort (AColumn sorts).
    virtual std::vector<int> SortedOrder(int AColumn, int ADirection) = 0;
    // Whether the column's order of the rows that stay stands when others
    // leave the list and no file was renamed (their values do not depend
    // on the rows that left). AStay gives each old entry's index in the
    // list, -1 for one that left (whose file may be gone: only the entries
    // that stay may be read).
    virtual bool OrderStandsWhenRowsLeave(int AColumn, const std::vector<int> &AStay) const = 0;
    // Entries came into the list at AAt (ACount of them, every other entry
    // as it was): the row they come in at, when they take neighbouring rows
    // there and the other rows keep their order, and with ASorted their list
    // indexes in row order. False, changing nothing, when they do not; the
    // model then changes its layout.
    virtual bool PlaceInserted(int AAt, int ACount, bool ASorted, int &ARow, std::vector<int> &AIndexes)
    {
        Q_UNUSED(AAt);
        Q_UNUSED(ACount);
        Q_UNUSED(ASorted);
        Q_UNUSED(ARow);
        Q_UNUSED(AIndexes);
        return false;
    }
    // The index into the engine's list that a row shows; -1 outside it.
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

    TScanEngine &FEngine;

private:
    // The identities of the engine's list, into AKeys (whose storage is
    // kept from one rebuild to the next: fresh pages for a million keys
    // cost more than reading them).
    void ReadListKeys(std::vector<TRowKey> &AKeys) const;
    std::vector<int> OrderFor(int AColumn, int ADirection);
    // For each entry of ABefore its index in AList, -1 for one that left;
    // empty when AList is not ABefore less some entries.
    static std::vector<int> IndexesOfRowsThatStay(const std::vector<TRowKey> &ABefore,
                                                  const std::vector<TRowKey> &AList);
    bool InsertRows(const std::vector<TRowKey> &ABefore, const std::vector<TRowKey> &AList);
    void ChangeLayout(std::vector<int> ANewOrder);
    void RebuildLayout(const std::vector<TRowKey> &ABefore, const std::vector<TRowKey> &AList, bool AInStep);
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
    // Row -> index into the engine's list; empty: the engine's order.
    std::vector<int> FOrder;
    int FRowCount = 0;
    // While rows are being inserted into the engine's order: list entries
    // from FGapAt on read ACount further on, so the rows still show what
    // they showed.
    int FGapAt = -1;
    int FGapCount = 0;
    bool FRebuilding = false;
    bool FResortPending = false;
    quint64 FNameChangesAtSort = 0; // FileNameChanges() when FOrder was sorted
    // The engine's list as the rebuild found it and as it left it, by
    // identity.
    std::vector<TRowKey> FListBefore, FListAfter;
};

// One row per pair of the engine's filtered pair list.
class TResultsGridModel : public TResultsModelBase {
    Q_OBJECT
public:
    explicit TResultsGridModel(TScanEngine &AEngine, QObject *AParent = nullptr);
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    // The pair of a row, or nullptr outside the list. Any thread while the
    // main thread changes neither the list nor the model.
    const TFilePair *PairAt(int ARow) const;

protected:
    int ListCount() const override { return int(FEngine.FilteredPairs().size()); }
    TRowKey KeyOf(int AIndex) const override;
    std::vector<int> SortedOrder(int AColumn, int ADirection) override;
    bool OrderStandsWhenRowsLeave(int, const std::vector<int> &) const override { return true; }

private:
    TOriginalNameRanks FNameRanks; // kept from one name sort to the next
};

// One row per entry of the engine's filtered tree list: group heads and,
// below each expanded head, its visible members.
class TResultsTreeModel : public TResultsModelBase {
    Q_OBJECT
public:
    TResultsTreeModel(TScanEngine &AEngine, TImageSizeCache &ASizes, QObject *AParent = nullptr);
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    // The file of a row, or nullptr outside the list.
    IFilePtr FileAt(int ARow) const;
    // The row showing the file, or -1.
    int RowOf(const IFile *AFile) const;

protected:
    int ListCount() const override { return int(FEngine.FilteredTree().size()); }
    TRowKey KeyOf(int AIndex) const override;
    std::vector<int> SortedOrder(int AColumn, int ADirection) override;
    // One opened group's members, in member order after their head: below
    // the head's row, sorted among themselves.
    bool PlaceInserted(int AAt, int ACount, bool ASorted, int &ARow, std::vector<int> &AIndexes) override;
    // A group's member count and its members' similarities change as
    // members leave, but not when a group closes.
    bool OrderStandsWhenRowsLeave(int AColumn, const std::vector<int> &AStay) const override;

private:
    QVariant SizeText(const IFilePtr &AFile, bool AWidth) const;
    TImageSizeCache &FSizes;
};
