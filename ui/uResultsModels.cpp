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

#include <map>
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

TResultsModelBase::TResultsModelBase(TScanEngine &AEngine, int AColumnCount, QStringList AHeaders, QObject *AParent)
    : QAbstractTableModel(AParent),
      FEngine(AEngine),
      FColumnCount(AColumnCount),
      FHeaders(std::move(AHeaders))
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
    const QString text = FHeaders.value(ASection);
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
        const QString spoken = text.isEmpty() ? FSpokenHeaders.value(ASection) : text;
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

int TResultsModelBase::ListIndex(int ARow) const
{
    if (ARow < 0 || ARow >= FRowCount)
        return -1;
    const int index = FOrder.empty() ? ARow : ARow < int(FOrder.size()) ? FOrder[size_t(ARow)] : -1;
    return index >= 0 && index < ListCount() ? index : -1;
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

std::vector<TResultsModelBase::TRowKey> TResultsModelBase::ListKeys() const
{
    std::vector<TRowKey> keys(static_cast<size_t>(ListCount()));
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = KeyOf(int(i));
    return keys;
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
    FRebuilding = true;
    FListBefore = ListKeys();
    Q_EMIT layoutAboutToBeChanged();
}

void TResultsModelBase::EndRebuild()
{
    if (!FRebuilding)
        return;
    std::vector<TRowKey> before = std::move(FListBefore);
    FListBefore.clear();
    std::vector<TRowKey> list = ListKeys();
    const auto rowKeys = [&](const std::vector<TRowKey> &AList) {
        std::vector<TRowKey> rows(static_cast<size_t>(FRowCount));
        for (int row = 0; row < FRowCount; ++row) {
            const int i = FOrder.empty() ? row : row < int(FOrder.size()) ? FOrder[size_t(row)] : -1;
            rows[size_t(row)] = i >= 0 && i < int(AList.size()) ? AList[size_t(i)] : TRowKey{};
        }
        return rows;
    };
    // The same entries in the same order (a check, a colour changed): the
    // rows stand as they are, unless a file was renamed (a move).
    const bool renamed = FSortColumn >= 0 && FNameChangesAtSort != FileNameChanges();
    if (list == before && FRowCount == int(list.size()) && !FResortPending && !renamed) {
        FRebuilding = false;
        Q_EMIT layoutChanged();
        return;
    }
    const std::vector<TRowKey> oldRows = rowKeys(before);
    const bool onlyLeft = !FResortPending && !renamed && FSortColumn >= 0 && !FOrder.empty() &&
                          FRowCount == int(before.size()) && OrderStandsWhenRowsLeave(FSortColumn) &&
                          KeepOrderOfRowsThatStay(before, list);
    FRowCount = int(list.size());
    if (!onlyLeft)
        FOrder = OrderFor(FSortColumn, FSortDirection);
    FResortPending = false;
    MovePersistentIndexes(oldRows, rowKeys(list));
    FRebuilding = false;
    Q_EMIT layoutChanged();
}

// Rows only left the list (a removal, a filter, files resolved and taken
// out): the rows that stay keep their sorted order, with no sort at all.
// False, leaving the order alone, when the list is not the old one less
// some entries.
bool TResultsModelBase::KeepOrderOfRowsThatStay(const std::vector<TRowKey> &ABefore,
                                                const std::vector<TRowKey> &AList)
{
    if (AList.size() > ABefore.size())
        return false;
    std::vector<int> newIndex(ABefore.size(), -1);
    size_t j = 0;
    for (size_t i = 0; i < ABefore.size() && j < AList.size(); ++i)
        if (ABefore[i] == AList[j])
            newIndex[i] = int(j++);
    if (j != AList.size())
        return false;
    std::vector<int> order;
    order.reserve(AList.size());
    for (const int i : FOrder)
        if (i >= 0 && i < int(newIndex.size()) && newIndex[size_t(i)] >= 0)
            order.push_back(newIndex[size_t(i)]);
    FOrder = std::move(order);
    return true;
}

void TResultsModelBase::ChangeLayout(const std::vector<TRowKey> &AList, std::vector<int> ANewOrder)
{
    const auto rowKeys = [&] {
        std::vector<TRowKey> rows(static_cast<size_t>(FRowCount));
        for (int row = 0; row < FRowCount; ++row)
            rows[size_t(row)] = AList[size_t(FOrder.empty() ? row : FOrder[size_t(row)])];
        return rows;
    };
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<TRowKey> oldRows = rowKeys();
    FOrder = std::move(ANewOrder);
    MovePersistentIndexes(oldRows, rowKeys());
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TResultsModelBase::MovePersistentIndexes(const std::vector<TRowKey> &AOldRows,
                                              const std::vector<TRowKey> &ANewRows)
{
    const QModelIndexList from = persistentIndexList();
    if (from.isEmpty())
        return;
    // Few indexes are persistent (the selection, the current and the top
    // row): each is looked for along the new rows, until so many searches
    // were needed that a map of all rows is quicker.
    struct THash {
        size_t operator()(const TRowKey &AKey) const
        {
            return std::hash<const void *>()(AKey.First) * 31u ^ std::hash<const void *>()(AKey.Second);
        }
    };
    std::unordered_map<TRowKey, int, THash> rowOf;
    int searches = 0;
    const auto find = [&](int AOldRow) {
        const TRowKey &key = AOldRows[size_t(AOldRow)];
        if (key == TRowKey{})
            return -1;
        if (AOldRow < int(ANewRows.size()) && ANewRows[size_t(AOldRow)] == key)
            return AOldRow;
        if (rowOf.empty() && ++searches > 8) {
            rowOf.reserve(ANewRows.size());
            for (int row = int(ANewRows.size()) - 1; row >= 0; --row)
                rowOf[ANewRows[size_t(row)]] = row;
        }
        if (!rowOf.empty()) {
            const auto at = rowOf.find(key);
            return at == rowOf.end() ? -1 : at->second;
        }
        const auto at = std::find(ANewRows.begin(), ANewRows.end(), key);
        return at == ANewRows.end() ? -1 : int(at - ANewRows.begin());
    };
    std::map<int, int> moved; // old row -> new row, -1 gone
    const auto newRowOf = [&](int AOldRow) {
        if (const auto at = moved.find(AOldRow); at != moved.end())
            return at->second;
        int row = find(AOldRow);
        for (int next = AOldRow + 1; row < 0 && next < int(AOldRows.size()); ++next)
            row = find(next);
        for (int previous = AOldRow - 1; row < 0 && previous >= 0; --previous)
            row = find(previous);
        moved.emplace(AOldRow, row);
        return row;
    };
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from) {
        const int row = index.row() < int(AOldRows.size()) ? newRowOf(index.row()) : -1;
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
    ChangeLayout(ListKeys(), OrderFor(FSortColumn, FSortDirection));
}

void TResultsModelBase::RetranslateHeaders() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, FColumnCount - 1); }

bool TResultsModelBase::IsCheckable(const IFile &AFile) const
{
    if (AFile.GetResolved())
        return false;
    const TScanMode mode = FEngine.ScanMode();
    return !(AFile.GetMaster() && (mode == smFolderComparison || mode == smFragmentSearch));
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
    : TResultsModelBase(AEngine, GridColumnCount,
                        {QStringLiteral("No."), QString(), QStringLiteral("Original"), QString(),
                         QStringLiteral("Duplicate"), QStringLiteral("Similarity")},
                        AParent)
{
    FSpokenHeaders = {QString(), QStringLiteral("Original checked"), QString(), QStringLiteral("Duplicate checked")};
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
    const TFilePairs &list = FEngine.FilteredPairs();
    TFilePairs sorted = list;
    SortPairs(sorted, AColumn, ADirection, FNameRanks, FEngine.Pairs());
    return IndexesOf(list, sorted, [](const TFilePair &APair) {
        return std::pair<const void *, const void *>(APair.first.get(), APair.second.get());
    });
}

QVariant TResultsGridModel::data(const QModelIndex &AIndex, int ARole) const
{
    const TFilePair *pair = AIndex.isValid() ? PairAt(AIndex.row()) : nullptr;
    if (!pair)
        return {};
    const int column = AIndex.column();
    const IFile &file = (column == colOrigCheck || column == colOrigName) ? *pair->first : *pair->second;
    switch (column) {
    case colRowNo:
        if (ARole == Qt::DisplayRole)
            return AIndex.row() + 1;
        if (ARole == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    case colOrigCheck:
    case colDupCheck:
        if (ARole == Qt::CheckStateRole)
            return CheckState(file);
        if (ARole == ResultRoles::CheckEnabled)
            return IsCheckable(file);
        if (ARole == Qt::AccessibleTextRole)
            return file.GetDisplayName();
        return {};
    case colOrigName:
    case colDupName:
        if (ARole == Qt::DisplayRole || ARole == Qt::ToolTipRole)
            return file.GetDisplayName();
        if (ARole == Qt::ForegroundRole || ARole == Qt::FontRole)
            return NameStyle(file, ARole);
        return {};
    case colSimilarity: {
        const int similarity = PairSimilarity(*pair);
        if (ARole == ResultRoles::Similarity)
            return similarity;
        if (ARole == Qt::DisplayRole)
            return QString::number(similarity) + QLatin1Char('%');
        return {};
    }
    default:
        return {};
    }
}

// --- tree --------------------------------------------------------------------------

TResultsTreeModel::TResultsTreeModel(TScanEngine &AEngine, TImageSizeCache &ASizes, QObject *AParent)
    : TResultsModelBase(AEngine, TreeColumnCount,
                        {QString(), QString(), QStringLiteral("File name"), QStringLiteral("Duplicates"),
                         QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("File size"),
                         QStringLiteral("Modified"), QStringLiteral("Similarity")},
                        AParent),
      FSizes(ASizes)
{
    FSpokenHeaders = {QStringLiteral("Group open"), QStringLiteral("Checked")};
    connect(&FSizes, &TImageSizeCache::sizesArrived, this, [this] {
        const int count = rowCount();
        if (count > 0)
            Q_EMIT dataChanged(index(0, colWidth), index(count - 1, colHeight), {Qt::DisplayRole});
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
    if (!file)
        return {};
    const IFilePtr original = file->GetOriginal();
    const bool head = !original;
    const int column = AIndex.column();
    const bool rightAligned = column == colWidth || column == colHeight || column == colFileSize;
    if (ARole == Qt::TextAlignmentRole)
        return rightAligned ? int(Qt::AlignRight | Qt::AlignVCenter)
                            : column == colModified ? int(Qt::AlignCenter) : QVariant();
    switch (column) {
    case colExpand:
        if (head && ARole == ResultRoles::Expanded)
            return file->GetExpanded();
        if (head && ARole == Qt::AccessibleTextRole)
            return Translate(file->GetExpanded() ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
        return {};
    case colCheck:
        if (ARole == Qt::CheckStateRole)
            return CheckState(*file);
        if (ARole == ResultRoles::CheckEnabled)
            return IsCheckable(*file);
        if (ARole == Qt::AccessibleTextRole)
            return file->GetDisplayName();
        return {};
    case colFileName:
        if (ARole == Qt::DisplayRole || ARole == Qt::ToolTipRole)
            return file->GetDisplayName();
        if (ARole == Qt::ForegroundRole || ARole == Qt::FontRole)
            return NameStyle(*file, ARole);
        return {};
    default:
        break;
    }
    if (ARole != Qt::DisplayRole && ARole != ResultRoles::Similarity)
        return {};
    switch (column) {
    case colDuplicates:
        return head && ARole == Qt::DisplayRole ? QVariant(file->GetDuplicateCount()) : QVariant();
    case colWidth:
    case colHeight:
        return ARole == Qt::DisplayRole ? SizeText(file, column == colWidth) : QVariant();
    case colFileSize:
        return ARole == Qt::DisplayRole ? QVariant(FormatFileSize(file->GetFileSize())) : QVariant();
    case colModified:
        return ARole == Qt::DisplayRole ? QVariant(QLocale().toString(file->GetModified(), QLocale::ShortFormat))
                                        : QVariant();
    case colOrigSimilarity: {
        int similarity = 0;
        if (head || !original->GetSimilarImages().TryGetValue(file.get(), similarity))
            return {};
        return ARole == Qt::DisplayRole ? QVariant(QString::number(similarity) + QLatin1Char('%'))
                                        : QVariant(similarity);
    }
    default:
        return {};
    }
}
