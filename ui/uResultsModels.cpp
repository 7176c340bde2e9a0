#include "ui/uResultsModels.h"

#include "engine/uImageFile.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uTranslationSupport.h"
#include "ui/uImageSizeCache.h"
#include "ui/uResultSorting.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>

#include <algorithm>
#include <map>
#include <numeric>

namespace {

QString ArrowOf(int ATag) { return ATag > 0 ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"); }

QVariant CheckState(const IFile &AFile) { return AFile.GetIsChecked() ? Qt::Checked : Qt::Unchecked; }

// Where each entry of a sorted copy of a list stands in the list itself,
// matched by identity: the sorts work on lists, not on indexes. An entry
// listed twice takes its places in turn.
template <class TList, class TKeyOf>
std::vector<int> IndexesOf(const TList &AList, const TList &ASorted, TKeyOf AKeyOf)
{
    // Open addressing over the list's indexes (a power of two, at most half
    // full): a node-based map of 200,000 entries costs several times the
    // sort itself.
    const auto hash = [](const std::pair<const void *, const void *> &AKey) {
        const quint64 a = quint64(quintptr(AKey.first)), b = quint64(quintptr(AKey.second));
        return size_t(((a >> 4) * 0x9E3779B97F4A7C15ull) ^ ((b >> 4) * 0xC2B2AE3D27D4EB4Full));
    };
    size_t capacity = 16;
    while (capacity < AList.size() * 2)
        capacity *= 2;
    const size_t mask = capacity - 1;
    std::vector<int> slots(capacity, -1);
    // Each slot holds the first unused index of its key; an entry listed
    // twice chains to its next place.
    std::vector<int> next(AList.size(), -1);
    const auto slotOf = [&](const std::pair<const void *, const void *> &AKey) {
        size_t at = hash(AKey) & mask;
        while (slots[at] >= 0 && AKeyOf(AList[size_t(slots[at])]) != AKey)
            at = (at + 1) & mask;
        return at;
    };
    for (int i = int(AList.size()) - 1; i >= 0; --i) {
        const size_t at = slotOf(AKeyOf(AList[size_t(i)]));
        next[size_t(i)] = slots[at];
        slots[at] = i;
    }
    std::vector<int> order;
    order.reserve(ASorted.size());
    std::vector<char> used(AList.size(), 0);
    for (const auto &entry : ASorted) {
        const size_t at = slotOf(AKeyOf(entry));
        int i = slots[at];
        while (i >= 0 && used[size_t(i)])
            i = next[size_t(i)];
        if (i < 0)
            continue; // the sort returns the list's own entries: not reached
        used[size_t(i)] = 1;
        order.push_back(i);
    }
    return order;
}

} // namespace

// --- shared ------------------------------------------------------------------------

TResultsModelBase::TResultsModelBase(TResultLists &ALists, TResultColumns AColumns, QObject *AParent)
    : QAbstractTableModel(AParent),
      FLists(ALists),
      FEngine(ALists.Engine()),
      FColumns(AColumns),
      FColumnCount(int(AColumns.size()))
{
}

int TResultsModelBase::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : FRowCount; }

int TResultsModelBase::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : FColumnCount;
}

QVariant TResultsModelBase::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= FColumnCount)
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    const TResultColumn &column = FColumns[size_t(ASection)];
    const QString text = QString::fromUtf8(column.Header);
    switch (ARole) {
    case Qt::DisplayRole: {
        if (text.isEmpty())
            return QString();
        const int tag = SortTag(ASection);
        return tag == 0 ? Translate(text) : ArrowOf(tag) + QLatin1Char(' ') + Translate(text);
    }
    case Qt::AccessibleTextRole: {
        // The check and expand columns show no header; read aloud they say
        // what their cells are.
        const QString spoken = text.isEmpty() ? QString::fromUtf8(column.Spoken) : text;
        return spoken.isEmpty() ? QVariant() : QVariant(Translate(spoken));
    }
    default:
        return {};
    }
}

Qt::ItemFlags TResultsModelBase::flags(const QModelIndex &AIndex) const
{
    if (!AIndex.isValid())
        return Qt::NoItemFlags;
    // Check boxes are changed by the window's click and key rules, never by
    // the view's own toggling; they are declared checkable for assistive
    // technology, which reads the state.
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return IsCheckColumn(AIndex.column()) ? flags | Qt::ItemIsUserCheckable : flags;
}

bool TResultsModelBase::IsSortColumn(int AColumn) const
{
    const TResultColumn *column = ColumnAt(AColumn);
    return column && column->Sorts();
}

bool TResultsModelBase::IsCheckColumn(int AColumn) const
{
    const TResultColumn *column = ColumnAt(AColumn);
    return column && column->IsCheck();
}

int TResultsModelBase::ListIndex(int ARow) const
{
    if (ARow < 0 || ARow >= FRowCount)
        return -1;
    int index = ARow;
    if (!FOrder.empty()) {
        const int at = FSplitRow >= 0 && ARow >= FSplitRow ? ARow + FSplitShift : ARow;
        index = at < int(FOrder.size()) ? FOrder[size_t(at)] : -1;
    } else if (FGapAt >= 0 && ARow >= FGapAt)
        index = ARow + FGapCount;
    return index >= 0 && index < ListCount() ? index : -1;
}

int TResultsModelBase::RowOfListIndex(int AIndex) const
{
    if (FOrder.empty())
        return AIndex >= 0 && AIndex < FRowCount ? AIndex : -1;
    const auto at = std::find(FOrder.begin(), FOrder.end(), AIndex);
    return at == FOrder.end() ? -1 : int(at - FOrder.begin());
}

void TResultsModelBase::Update()
{
    const int count = ListCount();
    if (FRebuilding)
        return;
    if (count == FRowCount) {
        if (count > 0)
            Q_EMIT dataChanged(index(0, 0), index(count - 1, FColumnCount - 1));
        return;
    }
    // The list changed without a rebuild announced: nothing tells which rows
    // stayed, so the views start afresh.
    beginResetModel();
    FRowCount = count;
    FOrder = OrderFor(FSortColumn, FSortDirection);
    FResortPending = false;
    endResetModel();
}

void TResultsModelBase::Clear()
{
    beginResetModel();
    FRowCount = 0;
    FOrder.clear();
    endResetModel();
}

std::vector<int> TResultsModelBase::OrderFor(int AColumn, int ADirection)
{
    const int count = ListCount();
    if (AColumn < 0 || ADirection == 0 || count == 0)
        return {};
    FNameChangesAtSort = FileNameChanges();
    std::vector<int> order = SortedOrder(AColumn, ADirection);
    if (int(order.size()) == count)
        return order;
    // A sort that left entries out (none does): they follow in list order,
    // so every row still shows its entry.
    std::vector<char> placed(size_t(count), 0);
    for (const int i : order)
        placed[size_t(i)] = 1;
    for (int i = 0; i < count; ++i)
        if (!placed[size_t(i)])
            order.push_back(i);
    return order;
}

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

void TResultsModelBase::SetSortTag(int AColumn, int ATag)
{
    if (!IsSortColumn(AColumn) || ATag == 0) {
        ResetSortTags();
        return;
    }
    if (AColumn == FSortColumn && ATag == FSortDirection)
        return;
    const int previous = FSortColumn;
    FSortColumn = AColumn;
    FSortDirection = ATag;
    if (previous >= 0 && previous != AColumn)
        Q_EMIT headerDataChanged(Qt::Horizontal, previous, previous);
    Q_EMIT headerDataChanged(Qt::Horizontal, AColumn, AColumn);
    Resort();
}

void TResultsModelBase::ResetSortTags()
{
    FSortColumn = -1;
    FSortDirection = 0;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, FColumnCount - 1);
}

void TResultsModelBase::ToggleSort(int AColumn)
{
    if (IsSortColumn(AColumn))
        SetSortTag(AColumn, SortTag(AColumn) == 1 ? -1 : 1);
    else
        ResetSortTags();
}

void TResultsModelBase::Resort()
{
    if (FSortColumn < 0)
        return;
    // A model out of step with the list sorts when it catches up (Update,
    // the end of a rebuild).
    if (FRebuilding || FRowCount == 0 || FRowCount != ListCount()) {
        FResortPending = true;
        return;
    }
    FResortPending = false;
    ChangeLayout(OrderFor(FSortColumn, FSortDirection));
}

void TResultsModelBase::RetranslateHeaders() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, FColumnCount - 1); }

bool TResultsModelBase::IsCheckable(const IFile &AFile) const
{
    if (AFile.GetResolved())
        return false;
    const TScanMode mode = FEngine.ScanMode();
    return !(AFile.GetMaster() && (mode == smFolderComparison || mode == smFragmentSearch));
}

QVariant TResultsModelBase::AlignmentOf(const TResultColumn &AColumn) const
{
    return AColumn.Alignment ? QVariant(AColumn.Alignment.toInt()) : QVariant();
}

QVariant TResultsModelBase::CheckCell(const IFile &AFile, int ARole) const
{
    if (ARole == Qt::CheckStateRole)
        return CheckState(AFile);
    if (ARole == ResultRoles::CheckEnabled)
        return IsCheckable(AFile);
    if (ARole == Qt::AccessibleTextRole)
        return AFile.GetDisplayName();
    return {};
}

QVariant TResultsModelBase::NameCell(const IFile &AFile, int ARole) const
{
    if (ARole == Qt::DisplayRole || ARole == Qt::ToolTipRole)
        return AFile.GetDisplayName();
    if (ARole == Qt::ForegroundRole || ARole == Qt::FontRole)
        return NameStyle(AFile, ARole);
    return {};
}

QVariant TResultsModelBase::NameStyle(const IFile &AFile, int ARole) const
{
    // A resolved file is struck out in red even when it is a master file.
    const TThemeColors &colors = TAppTheme::Colors(TAppTheme::IsDark());
    if (AFile.GetResolved()) {
        if (ARole == Qt::ForegroundRole)
            return QBrush(colors.ResolvedText);
        QFont font;
        font.setStrikeOut(true);
        return font;
    }
    if (AFile.GetMaster() && ARole == Qt::ForegroundRole)
        return QBrush(colors.MasterText);
    return {};
}

// --- grid --------------------------------------------------------------------------

TResultsGridModel::TResultsGridModel(TResultLists &ALists, QObject *AParent)
    : TResultsModelBase(ALists, GridColumns, AParent)
{
}

const TFilePair *TResultsGridModel::PairAt(int ARow) const
{
    const int index = ListIndex(ARow);
    return index >= 0 ? &FLists.Pairs()[size_t(index)] : nullptr;
}

std::vector<int> TResultsGridModel::SortedOrder(int AColumn, int ADirection)
{
    return SortedPairOrder(FLists.Pairs(), AColumn, ADirection, FNameRanks, FEngine.Pairs());
}

QVariant TResultsGridModel::data(const QModelIndex &AIndex, int ARole) const
{
    const TFilePair *pair = AIndex.isValid() ? PairAt(AIndex.row()) : nullptr;
    const TResultColumn *column = pair ? ColumnAt(AIndex.column()) : nullptr;
    if (!column)
        return {};
    if (ARole == Qt::TextAlignmentRole)
        return AlignmentOf(*column);
    const IFile &file = column->Side == TPairSide::Original ? *pair->first : *pair->second;
    switch (column->Cell) {
    case TCellKind::RowNumber:
        return ARole == Qt::DisplayRole ? QVariant(AIndex.row() + 1) : QVariant();
    case TCellKind::Check:
        return CheckCell(file, ARole);
    case TCellKind::Name:
        return NameCell(file, ARole);
    case TCellKind::PairSimilarity:
        if (ARole == ResultRoles::Similarity)
            return PairSimilarity(*pair);
        if (ARole == Qt::DisplayRole)
            return QString::number(PairSimilarity(*pair)) + QLatin1Char('%');
        return {};
    default:
        return {}; // the tree's kinds (RowsFitTheGrid keeps them out)
    }
}

// --- tree --------------------------------------------------------------------------

TResultsTreeModel::TResultsTreeModel(TResultLists &ALists, TImageSizeCache &ASizes, QObject *AParent)
    : TResultsModelBase(ALists, TreeColumns, AParent),
      FSizes(ASizes)
{
    // The columns that show what the size cache learns.
    int first = -1, last = -1;
    for (const TResultColumn &column : TreeColumns)
        if (column.Cell == TCellKind::PixelWidth || column.Cell == TCellKind::PixelHeight) {
            first = first < 0 ? column.Column : first;
            last = column.Column;
        }
    connect(&FSizes, &TImageSizeCache::sizesArrived, this, [this, first, last] {
        const int count = rowCount();
        if (count > 0 && first >= 0)
            Q_EMIT dataChanged(index(0, first), index(count - 1, last), {Qt::DisplayRole});
    });
}

IFilePtr TResultsTreeModel::FileAt(int ARow) const
{
    const int index = ListIndex(ARow);
    return index >= 0 ? FLists.Tree()[size_t(index)] : nullptr;
}

int TResultsTreeModel::RowOf(const IFile *AFile) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (const int index = ListIndex(row); index >= 0 && FLists.Tree()[size_t(index)].get() == AFile)
            return row;
    return -1;
}

std::vector<int> TResultsTreeModel::SortedOrder(int AColumn, int ADirection)
{
    const TFileList &list = FLists.Tree();
    TImageSizeCache &sizes = FSizes;
    const TFileList sorted =
        SortTreeRows(list, AColumn, ADirection, [this](const IFile &AHead) { return FLists.IsGroupOpen(AHead); },
                     [&sizes](const IFilePtr &AFile) { return sizes.SizeOf(AFile); });
    return IndexesOf(list, sorted, [](const IFilePtr &AFile) {
        return std::pair<const void *, const void *>(AFile.get(), nullptr);
    });
}

bool TResultsTreeModel::PlaceInserted(int AAt, int ACount, bool ASorted, int &ARow, std::vector<int> &AIndexes)
{
    if (!ASorted)
        return TResultsModelBase::PlaceInserted(AAt, ACount, ASorted, ARow, AIndexes);
    const TFileList &list = FLists.Tree();
    if (AAt < 1 || ACount < 1 || AAt + ACount > int(list.size()))
        return false;
    // A group that showed no members opened: its members follow its head in
    // the list, and in the sorted rows too.
    const IFilePtr &head = list[size_t(AAt - 1)];
    if (head->HasOriginal())
        return false;
    for (int i = AAt; i < AAt + ACount; ++i)
        if (!list[size_t(i)]->OriginalIs(head.get()))
            return false;
    if (const size_t after = size_t(AAt + ACount); after < list.size() && list[after]->OriginalIs(head.get()))
        return false;
    const int headRow = RowOfListIndex(AAt - 1);
    if (headRow < 0)
        return false;
    ARow = headRow + 1;
    TImageSizeCache &sizes = FSizes;
    AIndexes = SortedTreeGroupOrder(list, size_t(AAt - 1), size_t(ACount), SortColumn(), SortTag(SortColumn()),
                                    [&sizes](const IFilePtr &AFile) { return sizes.SizeOf(AFile); });
    // A member of the group listed twice would not be placed: the layout
    // changes then.
    return int(AIndexes.size()) == ACount;
}

bool TResultsTreeModel::OrderStandsWhenRowsLeave(int AColumn, const TResultsChange &AChange) const
{
    // Only keys that read a group's other members change as members leave.
    const TResultColumn *column = ColumnAt(AColumn);
    if (!column || (column->Sort != TSortKey::DuplicateCount && column->Sort != TSortKey::HeadSimilarity))
        return true;
    // One group closed and nothing else changed: one run of entries left,
    // right after a head that stays and is closed now, up to the next head.
    const std::vector<int> &gone = AChange.Removed;
    if (gone.empty() || gone.front() < 1 || gone.back() - gone.front() + 1 != int(gone.size()))
        return false;
    const TFileList &list = FLists.Tree();
    const size_t head = size_t(gone.front() - 1), next = size_t(gone.front()); // as in the new list
    if (head >= list.size() || list[head]->HasOriginal() || FLists.IsGroupOpen(*list[head]))
        return false;
    return next >= list.size() || !list[next]->HasOriginal();
}

bool TResultsTreeModel::ValuesStandWhenRowsCome(int AColumn) const
{
    const TResultColumn *column = ColumnAt(AColumn);
    return !column || (column->Sort != TSortKey::DuplicateCount && column->Sort != TSortKey::HeadSimilarity);
}

QVariant TResultsTreeModel::SizeText(const IFilePtr &AFile, bool AWidth) const
{
    QSize size;
    if (!FSizes.Lookup(AFile, size))
        return QString();
    // Plain digits: no grouping separator.
    return QString::number(AWidth ? size.width() : size.height()) + QStringLiteral(" px");
}

QVariant TResultsTreeModel::data(const QModelIndex &AIndex, int ARole) const
{
    const IFilePtr file = AIndex.isValid() ? FileAt(AIndex.row()) : nullptr;
    const TResultColumn *column = file ? ColumnAt(AIndex.column()) : nullptr;
    if (!column)
        return {};
    if (ARole == Qt::TextAlignmentRole)
        return AlignmentOf(*column);
    const IFilePtr original = file->GetOriginal();
    const bool head = !original;
    switch (column->Cell) {
    case TCellKind::Expand:
        if (head && ARole == ResultRoles::Expanded)
            return FLists.IsGroupOpen(*file);
        if (head && ARole == Qt::AccessibleTextRole)
            return Translate(FLists.IsGroupOpen(*file) ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
        return {};
    case TCellKind::Check:
        return CheckCell(*file, ARole);
    case TCellKind::Name:
        return NameCell(*file, ARole);
    case TCellKind::DuplicateCount:
        return head && ARole == Qt::DisplayRole ? QVariant(file->GetDuplicateCount()) : QVariant();
    case TCellKind::PixelWidth:
    case TCellKind::PixelHeight:
        return ARole == Qt::DisplayRole ? SizeText(file, column->Cell == TCellKind::PixelWidth) : QVariant();
    case TCellKind::FileSize:
        return ARole == Qt::DisplayRole ? QVariant(FormatFileSize(file->GetFileSize())) : QVariant();
    case TCellKind::Modified:
        return ARole == Qt::DisplayRole ? QVariant(QLocale().toString(file->GetModified(), QLocale::ShortFormat))
                                        : QVariant();
    case TCellKind::HeadSimilarity: {
        int similarity = 0;
        if (ARole != Qt::DisplayRole && ARole != ResultRoles::Similarity)
            return {};
        if (head || !original->GetSimilarImages().TryGetValue(file.get(), similarity))
            return {};
        return ARole == Qt::DisplayRole ? QVariant(QString::number(similarity) + QLatin1Char('%'))
                                        : QVariant(similarity);
    }
    default:
        return {}; // the grid's kinds (RowsFitTheTree keeps them out)
    }
}
