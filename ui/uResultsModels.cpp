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
#include <QScopeGuard>

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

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

TResultsModelBase::TResultsModelBase(TScanEngine &AEngine, TResultColumns AColumns, QObject *AParent)
    : QAbstractTableModel(AParent),
      FEngine(AEngine),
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
    if (!FOrder.empty())
        index = ARow < int(FOrder.size()) ? FOrder[size_t(ARow)] : -1;
    else if (FGapAt >= 0 && ARow >= FGapAt)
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

void TResultsModelBase::ReadListKeys(std::vector<TRowKey> &AKeys) const
{
    AKeys.resize(static_cast<size_t>(ListCount()));
    for (size_t i = 0; i < AKeys.size(); ++i)
        AKeys[i] = KeyOf(int(i));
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

void TResultsModelBase::BeginRebuild()
{
    if (FRebuilding)
        return;
    // Nothing is told yet: what the views hear depends on what changed.
    // The rows keep their count and order meanwhile, and nothing is painted
    // before the end of the rebuild.
    FRebuilding = true;
    ReadListKeys(FListBefore);
}

void TResultsModelBase::EndRebuild()
{
    if (!FRebuilding)
        return;
    // Taken out while the views hear of the change (a receiver may start
    // another rebuild) and given back afterwards, for their storage.
    std::vector<TRowKey> before = std::move(FListBefore);
    std::vector<TRowKey> list = std::move(FListAfter);
    const auto giveBack = qScopeGuard([&] {
        FListBefore = std::move(before);
        FListAfter = std::move(list);
    });
    ReadListKeys(list);
    FRebuilding = false;
    // Whether the rows followed the list so far and their order stands for
    // the entries that stay (no sort waits, no file was renamed by a move).
    const bool renamed = FSortColumn >= 0 && FNameChangesAtSort != FileNameChanges();
    const bool inStep = !FResortPending && !renamed && FRowCount == int(before.size());
    if (inStep && list == before) {
        // The same entries in the same order (a check, a colour changed):
        // only the cells are painted again.
        if (FRowCount > 0)
            Q_EMIT dataChanged(index(0, 0), index(FRowCount - 1, FColumnCount - 1));
        return;
    }
    if (inStep && list.size() > before.size() && InsertRows(before, list))
        return;
    RebuildLayout(before, list, inStep);
}

// One run of entries came into the list, the rest as it was (a group of the
// tree opened): the views hear of the new rows alone, so the selection, the
// current row and every other row stay as they are.
bool TResultsModelBase::InsertRows(const std::vector<TRowKey> &ABefore, const std::vector<TRowKey> &AList)
{
    const bool sorted = FSortColumn >= 0 && !FOrder.empty() && int(FOrder.size()) == FRowCount;
    // Rows in the engine's order, or sorted as the header shows; not those
    // the arrow left (the next rebuild shows the engine's order) nor an
    // empty model with an arrow (the new rows are sorted whole).
    if (!sorted && (FSortColumn >= 0 || !FOrder.empty()))
        return false;
    size_t at = 0;
    while (at < ABefore.size() && ABefore[at] == AList[at])
        ++at;
    const size_t count = AList.size() - ABefore.size();
    if (!std::equal(ABefore.begin() + std::ptrdiff_t(at), ABefore.end(), AList.begin() + std::ptrdiff_t(at + count)))
        return false;
    int row = -1;
    std::vector<int> indexes;
    if (!PlaceInserted(int(at), int(count), sorted, row, indexes))
        return false;
    if (sorted) {
        // The rows keep showing their entries, at their indexes in the new
        // list.
        for (int &i : FOrder)
            if (i >= int(at))
                i += int(count);
    } else {
        FGapAt = int(at);
        FGapCount = int(count);
    }
    beginInsertRows({}, row, row + int(count) - 1);
    if (sorted)
        FOrder.insert(FOrder.begin() + row, indexes.begin(), indexes.end());
    FGapAt = -1;
    FGapCount = 0;
    FRowCount = int(AList.size());
    endInsertRows();
    return true;
}

// Any other change of the list: a layout change. Rows that only left (a
// removal, a filter, files resolved and taken out) leave the others in their
// order, with no sort at all; otherwise the new list is sorted as the header
// shows.
void TResultsModelBase::RebuildLayout(const std::vector<TRowKey> &ABefore, const std::vector<TRowKey> &AList,
                                      bool AInStep)
{
    Q_EMIT layoutAboutToBeChanged();
    const int oldRowCount = FRowCount;
    const std::vector<int> oldOrder = std::move(FOrder);
    FOrder.clear();
    const auto oldIndexOf = [&](int ARow) {
        const int i = oldOrder.empty() ? ARow : ARow < int(oldOrder.size()) ? oldOrder[size_t(ARow)] : -1;
        return i >= 0 && i < int(ABefore.size()) ? i : -1;
    };
    std::vector<int> stay;
    if (AInStep && FSortColumn >= 0 && !oldOrder.empty())
        stay = IndexesOfRowsThatStay(ABefore, AList);
    const bool onlyLeft = !stay.empty() && OrderStandsWhenRowsLeave(FSortColumn, stay);
    FRowCount = int(AList.size());
    if (onlyLeft) {
        FOrder.reserve(AList.size());
        for (const int i : oldOrder)
            if (i >= 0 && i < int(stay.size()) && stay[size_t(i)] >= 0)
                FOrder.push_back(stay[size_t(i)]);
    } else {
        FOrder = OrderFor(FSortColumn, FSortDirection);
    }
    FResortPending = false;
    const std::vector<int> newRowOf = RowsOfIndexes(FOrder, int(AList.size()));
    if (onlyLeft) {
        MovePersistentIndexes(oldRowCount, [&](int AOldRow) {
            const int i = oldIndexOf(AOldRow);
            const int j = i >= 0 && i < int(stay.size()) ? stay[size_t(i)] : -1;
            return j >= 0 ? newRowOf[size_t(j)] : -1;
        });
    } else {
        // By identity: the entry's index in the new list, looked for where
        // it was first, then along the list, until so many searches were
        // needed that a map of all entries is quicker.
        struct THash {
            size_t operator()(const TRowKey &AKey) const
            {
                return std::hash<const void *>()(AKey.First) * 31u ^ std::hash<const void *>()(AKey.Second);
            }
        };
        std::unordered_map<TRowKey, int, THash> indexOf;
        int searches = 0;
        MovePersistentIndexes(oldRowCount, [&](int AOldRow) {
            const int i = oldIndexOf(AOldRow);
            if (i < 0 || ABefore[size_t(i)] == TRowKey{})
                return -1;
            const TRowKey &key = ABefore[size_t(i)];
            int j = -1;
            if (i < int(AList.size()) && AList[size_t(i)] == key) {
                j = i;
            } else {
                if (indexOf.empty() && ++searches > 8) {
                    indexOf.reserve(AList.size());
                    for (int k = int(AList.size()) - 1; k >= 0; --k)
                        indexOf[AList[size_t(k)]] = k;
                }
                if (!indexOf.empty()) {
                    const auto found = indexOf.find(key);
                    j = found == indexOf.end() ? -1 : found->second;
                } else {
                    const auto found = std::find(AList.begin(), AList.end(), key);
                    j = found == AList.end() ? -1 : int(found - AList.begin());
                }
            }
            return j >= 0 ? newRowOf[size_t(j)] : -1;
        });
    }
    Q_EMIT layoutChanged();
}

std::vector<int> TResultsModelBase::IndexesOfRowsThatStay(const std::vector<TRowKey> &ABefore,
                                                          const std::vector<TRowKey> &AList)
{
    if (AList.size() > ABefore.size())
        return {};
    std::vector<int> newIndex(ABefore.size(), -1);
    size_t j = 0;
    for (size_t i = 0; i < ABefore.size() && j < AList.size(); ++i)
        if (ABefore[i] == AList[j])
            newIndex[i] = int(j++);
    if (j != AList.size())
        return {};
    return newIndex;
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

TResultsGridModel::TResultsGridModel(TScanEngine &AEngine, QObject *AParent)
    : TResultsModelBase(AEngine, GridColumns, AParent)
{
}

const TFilePair *TResultsGridModel::PairAt(int ARow) const
{
    const int index = ListIndex(ARow);
    return index >= 0 ? &FEngine.FilteredPairs()[size_t(index)] : nullptr;
}

TResultsModelBase::TRowKey TResultsGridModel::KeyOf(int AIndex) const
{
    const TFilePair &pair = FEngine.FilteredPairs()[size_t(AIndex)];
    return {pair.first.get(), pair.second.get()};
}

std::vector<int> TResultsGridModel::SortedOrder(int AColumn, int ADirection)
{
    return SortedPairOrder(FEngine.FilteredPairs(), AColumn, ADirection, FNameRanks, FEngine.Pairs());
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

TResultsTreeModel::TResultsTreeModel(TScanEngine &AEngine, TImageSizeCache &ASizes, QObject *AParent)
    : TResultsModelBase(AEngine, TreeColumns, AParent),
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
    return index >= 0 ? FEngine.FilteredTree()[size_t(index)] : nullptr;
}

int TResultsTreeModel::RowOf(const IFile *AFile) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (const int index = ListIndex(row); index >= 0 && FEngine.FilteredTree()[size_t(index)].get() == AFile)
            return row;
    return -1;
}

TResultsModelBase::TRowKey TResultsTreeModel::KeyOf(int AIndex) const
{
    return {FEngine.FilteredTree()[size_t(AIndex)].get(), nullptr};
}

std::vector<int> TResultsTreeModel::SortedOrder(int AColumn, int ADirection)
{
    const TFileList &list = FEngine.FilteredTree();
    TImageSizeCache &sizes = FSizes;
    const TFileList sorted =
        SortTreeRows(list, AColumn, ADirection, [&sizes](const IFilePtr &AFile) { return sizes.SizeOf(AFile); });
    return IndexesOf(list, sorted, [](const IFilePtr &AFile) {
        return std::pair<const void *, const void *>(AFile.get(), nullptr);
    });
}

bool TResultsTreeModel::PlaceInserted(int AAt, int ACount, bool ASorted, int &ARow, std::vector<int> &AIndexes)
{
    if (!ASorted) {
        ARow = AAt;
        return true;
    }
    const TFileList &list = FEngine.FilteredTree();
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

bool TResultsTreeModel::OrderStandsWhenRowsLeave(int AColumn, const std::vector<int> &AStay) const
{
    if (AColumn != colDuplicates && AColumn != colOrigSimilarity)
        return true;
    // One group closed and nothing else changed: one run of rows left, right
    // after a head that stays and is closed now, up to the next head.
    const auto first = std::find(AStay.begin(), AStay.end(), -1);
    if (first == AStay.begin() || first == AStay.end())
        return false;
    const auto end = std::find_if(first, AStay.end(), [](int AIndex) { return AIndex >= 0; });
    if (std::find(end, AStay.end(), -1) != AStay.end())
        return false;
    const TFileList &list = FEngine.FilteredTree();
    const IFilePtr &head = list[size_t(*(first - 1))];
    if (head->HasOriginal() || head->GetExpanded())
        return false;
    return end == AStay.end() || !list[size_t(*end)]->HasOriginal();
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
            return file->GetExpanded();
        if (head && ARole == Qt::AccessibleTextRole)
            return Translate(file->GetExpanded() ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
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
