// How a results model follows a rebuild of its list: the rebuild's
// description passed on as removed or inserted rows where the rows that
// stay keep their order, as one layout change otherwise, and the views'
// persistent indexes (selection, current row) moved along with their rows.
#include "ui/uResultsModels.h"

#include "engine/uImageFile.h"

#include <algorithm>
#include <map>
#include <numeric>

void TResultsModelBase::BeginRebuild()
{
    if (FRebuilding)
        return;
    // Nothing is told yet: what the views hear depends on what changed.
    // The rows keep their count and order meanwhile, and nothing is painted
    // before the end of the rebuild.
    FRebuilding = true;
    FGenerationAtBegin = FLists.Generation();
}

void TResultsModelBase::EndRebuild()
{
    if (!FRebuilding)
        return;
    FRebuilding = false;
    const quint64 generation = FLists.Generation();
    const TResultsChange &change = FLists.LastChange();
    // No rebuild, or another view's list rebuilt: this list kept its
    // entries, unless it changed without the model hearing of it.
    const bool sameList = generation == FGenerationAtBegin ||
                          (change.Generation == generation && change.View != ListView() &&
                           !(change.Kind == TResultsChange::rcReset && change.View == cvUnknown));
    if (sameList) {
        if (FRowCount == ListCount())
            RepaintRows();
        else
            ResetRows();
        return;
    }
    // A change passes on only when it is this rebuild's alone and the rows
    // followed the list until it.
    if (change.Generation != generation || generation != FGenerationAtBegin + 1 ||
        change.Kind == TResultsChange::rcReset || FRowCount != change.OldCount || ListCount() != change.NewCount) {
        ResetRows();
        return;
    }
    if (change.Kind == TResultsChange::rcSame) {
        RepaintRows();
        return;
    }
    // The rows' order stands for the entries that stay unless a sort waits,
    // a file was renamed by a move or the arrow went.
    const bool resort = FResortPending || NamesChangedSinceSort() || !RowsInOrder();
    if (change.Inserted.empty()) {
        if (!resort && (FSortColumn < 0 || OrderStandsWhenRowsLeave(FSortColumn, change)))
            RemoveRows(change);
        else
            ChangeLayout(change);
        return;
    }
    if (!resort && change.Removed.empty() &&
        ((change.Inserted.size() == 1 && InsertRun(change)) || InsertRuns(change)))
        return;
    ChangeLayout(change);
}

bool TResultsModelBase::RowsInOrder() const
{
    return FSortColumn >= 0 ? !FOrder.empty() && int(FOrder.size()) == FRowCount : FOrder.empty();
}

bool TResultsModelBase::NamesChangedSinceSort() const
{
    return FSortColumn >= 0 && FNameChangesAtSort != FileNameChanges();
}

void TResultsModelBase::ResetRows()
{
    beginResetModel();
    FRowCount = ListCount();
    FOrder = OrderFor(FSortColumn, FSortDirection);
    FResortPending = false;
    endResetModel();
}

void TResultsModelBase::RepaintRows()
{
    if (FResortPending || NamesChangedSinceSort()) {
        FResortPending = false;
        ChangeLayout(OrderFor(FSortColumn, FSortDirection));
        return;
    }
    // The same entries in the same order (a check, a colour changed): only
    // the cells are painted again.
    if (FRowCount > 0)
        Q_EMIT dataChanged(index(0, 0), index(FRowCount - 1, FColumnCount - 1));
}

void TResultsModelBase::RemoveRows(const TResultsChange &AChange)
{
    // The runs of neighbouring rows that leave (first and last row), and
    // each row's entry by its index in the new list, -1 for one that left.
    const bool inEngineOrder = FOrder.empty();
    std::vector<std::pair<int, int>> runs;
    const auto leaves = [&runs](int ARow) {
        if (!runs.empty() && runs.back().second == ARow - 1)
            runs.back().second = ARow;
        else
            runs.emplace_back(ARow, ARow);
    };
    std::vector<int> order;
    if (inEngineOrder) {
        // The rows are the list's entries: the runs are found among the
        // entries that left alone.
        for (const int i : AChange.Removed)
            leaves(i);
        if (int(runs.size()) > FRowRunLimit) {
            ChangeLayout({}, runs);
            return;
        }
        order = AChange.NewIndexes();
    } else {
        const std::vector<int> newIndexes = AChange.NewIndexes();
        order.resize(static_cast<size_t>(FRowCount));
        for (int row = 0; row < FRowCount; ++row) {
            const int i = FOrder[size_t(row)];
            const int j = i >= 0 && i < int(newIndexes.size()) ? newIndexes[size_t(i)] : -1;
            order[size_t(row)] = j;
            if (j < 0)
                leaves(row);
        }
        if (int(runs.size()) > FRowRunLimit) {
            ChangeLayout(std::move(order), runs);
            return;
        }
    }
    FOrder = std::move(order);
    // The last run first: the rows above it keep their numbers. The rows
    // between it and the run below move to the end of FOrder, in front of
    // the rows already there, so every row shows its entry between the
    // signals and each entry moves at most twice in all.
    size_t tail = FOrder.size();
    int below = FRowCount; // the first row not moved yet to the tail
    Q_EMIT rowsLeaving();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const auto [first, last] = *run;
        for (int row = below - 1; row > last; --row)
            FOrder[--tail] = FOrder[size_t(row)];
        below = first;
        FSplitRow = last + 1;
        FSplitShift = int(tail) - FSplitRow;
        beginRemoveRows({}, first, last);
        FRowCount -= last - first + 1;
        FSplitRow = first;
        FSplitShift = int(tail) - first;
        endRemoveRows();
    }
    std::move(FOrder.begin() + std::ptrdiff_t(tail), FOrder.end(), FOrder.begin() + below);
    FOrder.resize(size_t(below) + (FOrder.size() - tail));
    FSplitRow = -1;
    FSplitShift = 0;
    if (inEngineOrder)
        FOrder.clear();
    Q_EMIT rowsLeft();
}

// One run of entries came into the list, the rest as it was (a group of the
// tree opened): the views hear of the new rows alone, so the selection, the
// current row and every other row stay as they are.
bool TResultsModelBase::InsertRun(const TResultsChange &AChange)
{
    const bool sorted = FSortColumn >= 0;
    const int at = AChange.Inserted.front().At, count = AChange.Inserted.front().Count;
    int row = -1;
    std::vector<int> indexes;
    if (count < 1 || !PlaceInserted(at, count, sorted, row, indexes))
        return false;
    if (sorted) {
        // The rows keep showing their entries, at their indexes in the new
        // list.
        for (int &i : FOrder)
            if (i >= at)
                i += count;
    } else {
        FGapAt = at;
        FGapCount = count;
    }
    beginInsertRows({}, row, row + count - 1);
    if (sorted)
        FOrder.insert(FOrder.begin() + row, indexes.begin(), indexes.end());
    FGapAt = -1;
    FGapCount = 0;
    FRowCount += count;
    endInsertRows();
    return true;
}

// Entries only came in, in several places (a filter let rows back): the
// rows come in where the order puts them, one insertion per run of
// neighbouring rows, the first run first, so every other row, the selection
// and the current row stay as they are.
bool TResultsModelBase::InsertRuns(const TResultsChange &AChange)
{
    // A sort whose values change with the entries that came in is sorted
    // again as a whole.
    if (FSortColumn >= 0 && !ValuesStandWhenRowsCome(FSortColumn))
        return false;
    // The rows as they are, by their entries' indexes in the new list.
    const std::vector<int> newIndexes = AChange.NewIndexes();
    std::vector<int> order(static_cast<size_t>(FRowCount));
    for (int row = 0; row < FRowCount; ++row) {
        const int i = FOrder.empty() ? row : FOrder[size_t(row)];
        const int j = i >= 0 && i < int(newIndexes.size()) ? newIndexes[size_t(i)] : -1;
        if (j < 0)
            return false;
        order[size_t(row)] = j;
    }
    // The rows as they must end, and the runs of those that come in; the
    // rows that stay must keep their order among themselves.
    const int count = ListCount();
    std::vector<int> target = OrderFor(FSortColumn, FSortDirection);
    const bool inListOrder = target.empty();
    if (inListOrder) {
        target.resize(size_t(count));
        std::iota(target.begin(), target.end(), 0);
    }
    std::vector<char> comesIn(size_t(count), 0);
    for (const TResultsChange::TRun &run : AChange.Inserted)
        for (int i = run.At; i < run.At + run.Count && i < count; ++i)
            comesIn[size_t(i)] = 1;
    std::vector<std::pair<int, int>> runs;
    size_t stays = 0;
    for (int row = 0; row < count; ++row) {
        const int i = target[size_t(row)];
        if (!comesIn[size_t(i)]) {
            if (stays >= order.size() || order[stays] != i)
                return false;
            ++stays;
        } else if (!runs.empty() && runs.back().second == row - 1) {
            runs.back().second = row;
        } else {
            if (int(runs.size()) == FRowRunLimit)
                return false;
            runs.emplace_back(row, row);
        }
    }
    if (stays != order.size())
        return false;
    // Every row above a run is in its place when the run comes in.
    FOrder = std::move(order);
    for (const auto &[first, last] : runs) {
        beginInsertRows({}, first, last);
        FOrder.insert(FOrder.begin() + first, target.begin() + first, target.begin() + last + 1);
        FRowCount += last - first + 1;
        endInsertRows();
    }
    if (inListOrder)
        FOrder.clear();
    return true;
}

void TResultsModelBase::ChangeLayout(const TResultsChange &AChange)
{
    Q_EMIT layoutAboutToBeChanged();
    const std::vector<int> newIndexes = AChange.NewIndexes();
    const int oldRowCount = FRowCount;
    const std::vector<int> oldOrder = std::move(FOrder);
    FOrder.clear();
    const auto newIndexOfRow = [&](int ARow) {
        const int i = oldOrder.empty() ? ARow : ARow < int(oldOrder.size()) ? oldOrder[size_t(ARow)] : -1;
        return i >= 0 && i < int(newIndexes.size()) ? newIndexes[size_t(i)] : -1;
    };
    FRowCount = ListCount();
    FOrder = OrderFor(FSortColumn, FSortDirection);
    FResortPending = false;
    const std::vector<int> newRowOf = RowsOfIndexes(FOrder, FRowCount);
    MovePersistentIndexes(oldRowCount, [&](int AOldRow) {
        const int j = newIndexOfRow(AOldRow);
        return j >= 0 ? newRowOf[size_t(j)] : -1;
    });
    Q_EMIT layoutChanged();
}

void TResultsModelBase::ChangeLayout(std::vector<int> AOrder, const std::vector<std::pair<int, int>> &ARuns)
{
    Q_EMIT layoutAboutToBeChanged();
    const int oldRowCount = FRowCount;
    if (!FOrder.empty()) {
        FOrder = std::move(AOrder);
        FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), -1), FOrder.end());
    }
    FRowCount = ListCount();
    FResortPending = false;
    // A row that stays moves up by the rows that left above it.
    std::vector<int> above(ARuns.size() + 1, 0);
    for (size_t i = 0; i < ARuns.size(); ++i)
        above[i + 1] = above[i] + ARuns[i].second - ARuns[i].first + 1;
    MovePersistentIndexes(oldRowCount, [&](int AOldRow) {
        const auto next = std::upper_bound(ARuns.begin(), ARuns.end(), AOldRow,
                                           [](int ARow, const std::pair<int, int> &ARun) { return ARow < ARun.first; });
        if (next != ARuns.begin() && std::prev(next)->second >= AOldRow)
            return -1;
        return AOldRow - above[size_t(next - ARuns.begin())];
    });
    Q_EMIT layoutChanged();
}

std::vector<int> TResultsModelBase::RowsOfIndexes(const std::vector<int> &AOrder, int ACount)
{
    std::vector<int> rows(size_t(std::max(0, ACount)), -1);
    if (AOrder.empty()) {
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    }
    for (int row = int(AOrder.size()) - 1; row >= 0; --row)
        if (const int i = AOrder[size_t(row)]; i >= 0 && i < ACount)
            rows[size_t(i)] = row;
    return rows;
}

void TResultsModelBase::ChangeLayout(std::vector<int> ANewOrder)
{
    // The list stays: each row's entry is found through the orders alone.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> oldOrder = std::move(FOrder);
    FOrder = std::move(ANewOrder);
    const std::vector<int> newRowOf = RowsOfIndexes(FOrder, ListCount());
    MovePersistentIndexes(FRowCount, [&](int AOldRow) {
        const int i = oldOrder.empty() ? AOldRow : AOldRow < int(oldOrder.size()) ? oldOrder[size_t(AOldRow)] : -1;
        return i >= 0 && i < int(newRowOf.size()) ? newRowOf[size_t(i)] : -1;
    });
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TResultsModelBase::MovePersistentIndexes(int AOldRowCount, const std::function<int(int)> &ANewRowOf)
{
    const QModelIndexList from = persistentIndexList();
    if (from.isEmpty())
        return;
    std::map<int, int> moved; // old row -> new row, -1 gone
    const auto newRowOf = [&](int AOldRow) {
        if (const auto at = moved.find(AOldRow); at != moved.end())
            return at->second;
        int row = ANewRowOf(AOldRow);
        for (int next = AOldRow + 1; row < 0 && next < AOldRowCount; ++next)
            row = ANewRowOf(next);
        for (int previous = AOldRow - 1; row < 0 && previous >= 0; --previous)
            row = ANewRowOf(previous);
        moved.emplace(AOldRow, row);
        return row;
    };
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from) {
        const int row = index.row() < AOldRowCount ? newRowOf(index.row()) : -1;
        to << (row >= 0 ? this->index(row, index.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
}
