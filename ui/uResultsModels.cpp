/*
 * Turns rows and columns into what the views of the results grid and tree show, and keeps the sort
 * order between the two. The models hold no entries: each cell read goes from the row through
 * ListIndex to an entry of the shared lists, then through the column's cell kind to a value.
 * FOrder gives the list index shown in each row, and an empty FOrder means the rows follow the
 * list. A sort request sets the sort fields, has the derived model compute an order and applies it
 * as a layout change, or waits if the rows are out of step with the list. FRowCount is the count
 * the views were last told, so it can differ from the list's own count until a rebuild ends or
 * Update runs.
 */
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

namespace {

// A tag of 0 would give the down arrow, so the caller must rule out an unsorted column first.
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
        // Aligned addresses differ little in their lowest bits, so these are shifted out before
        // the multiplication spreads the rest. The products wrap around, which is well defined for
        // unsigned numbers.
        const quint64 a = quint64(quintptr(AKey.first)), b = quint64(quintptr(AKey.second));
        return size_t(((a >> 4) * 0x9E3779B97F4A7C15ull) ^ ((b >> 4) * 0xC2B2AE3D27D4EB4Full));
    };
    // For 100 entries the capacity doubles from 16 to 256, the first power of two not below 200,
    // and the mask becomes 255. The mask replaces a division, which works only for powers of two.
    size_t capacity = 16;
    while (capacity < AList.size() * 2)
        capacity *= 2;
    const size_t mask = capacity - 1;
    std::vector<int> slots(capacity, -1);
    // Each slot holds the first unused index of its key; an entry listed
    // twice chains to its next place.
    std::vector<int> next(AList.size(), -1);
    // Linear probing: returns the slot that holds the key or, if the key is absent, the empty slot
    // where it belongs. The search ends because at least half of the slots stay empty.
    const auto slotOf = [&](const std::pair<const void *, const void *> &AKey) {
        size_t at = hash(AKey) & mask;
        while (slots[at] >= 0 && AKeyOf(AList[size_t(slots[at])]) != AKey)
            at = (at + 1) & mask;
        return at;
    };
    // Backwards, so that the lowest index ends up at the front of its chain. For an entry listed
    // at 2 and 5, slot 5 is set first, then next[2] becomes 5 and the slot 2, and the places are
    // handed out as 2, then 5.
    for (int i = int(AList.size()) - 1; i >= 0; --i) {
        const size_t at = slotOf(AKeyOf(AList[size_t(i)]));
        next[size_t(i)] = slots[at];
        slots[at] = i;
    }
    // Holds the list index for each sorted place: a list A, B, C sorted as C, A, B gives 2, 0, 1.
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

// A valid parent is a cell, and cells have no children in a flat table. The count is the one
// announced to the views, not the list's, because Qt requires row changes to be signalled before
// they show here.
int TResultsModelBase::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : FRowCount; }

int TResultsModelBase::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : FColumnCount;
}

QVariant TResultsModelBase::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    // Row headers and sections out of range get Qt's default, which numbers the rows from 1.
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= FColumnCount)
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    const TResultColumn &column = FColumns[size_t(ASection)];
    const QString text = QString::fromUtf8(column.Header);
    switch (ARole) {
    case Qt::DisplayRole: {
        // A column without header text shows no arrow either, even while it is the sorted one.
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

// Gives -1 for a row without an entry, which the callers turn into an empty cell. It must also
// answer correctly between the begin and end signals of a row change, when the views may read
// cells.
int TResultsModelBase::ListIndex(int ARow) const
{
    if (ARow < 0 || ARow >= FRowCount)
        return -1;
    int index = ARow;
    if (!FOrder.empty()) {
        // While RemoveRows works, the rows from FSplitRow on stand FSplitShift places further
        // along in FOrder. With row 2 of six just removed, the split is at 2 and the shift is 1,
        // so row 2 reads FOrder[3], the former row 3.
        const int at = FSplitRow >= 0 && ARow >= FSplitRow ? ARow + FSplitShift : ARow;
        index = at < int(FOrder.size()) ? FOrder[size_t(at)] : -1;
    } else if (FGapAt >= 0 && ARow >= FGapAt)
        index = ARow + FGapCount;
    // The list can shrink before the rows hear of it, so the index is checked against the list as
    // it is now.
    return index >= 0 && index < ListCount() ? index : -1;
}

// The reverse of ListIndex, but without its split and gap, so it fits only outside a row change in
// progress. Sorted rows are searched one by one, which is slow in a loop over many entries.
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
    // EndRebuild compares the lists and tells the views itself.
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
    // Count and order change together between the two reset signals, so the views never see one
    // without the other.
    FRowCount = count;
    FOrder = OrderFor(FSortColumn, FSortDirection);
    FResortPending = false;
    endResetModel();
}

// Empties the rows whatever the list holds. The sort column and direction stay, so an Update that
// finds entries again sorts them as before.
void TResultsModelBase::Clear()
{
    beginResetModel();
    FRowCount = 0;
    FOrder.clear();
    endResetModel();
}

// Returns an empty order for no sort, which stands for list order throughout the model. Otherwise
// the result has one place for each entry of the list.
std::vector<int> TResultsModelBase::OrderFor(int AColumn, int ADirection)
{
    const int count = ListCount();
    if (AColumn < 0 || ADirection == 0 || count == 0)
        return {};
    // Remembered so that NamesChangedSinceSort can tell later whether a rename has made this order
    // stale.
    FNameChangesAtSort = FileNameChanges();
    std::vector<int> order = SortedOrder(AColumn, ADirection);
    if (int(order.size()) == count)
        return order;
    // A sort that left entries out (none does): they follow in list order,
    // so every row still shows its entry.
    std::vector<char> placed(size_t(count), 0);
    // For a list of 5 and a sort that returned 3, 1, the missing entries are appended to give 3,
    // 1, 0, 2, 4.
    for (const int i : order)
        placed[size_t(i)] = 1;
    for (int i = 0; i < count; ++i)
        if (!placed[size_t(i)])
            order.push_back(i);
    return order;
}

void TResultsModelBase::SetSortTag(int AColumn, int ATag)
{
    if (!IsSortColumn(AColumn) || ATag == 0) {
        ResetSortTags();
        return;
    }
    // The same sort again costs nothing and moves no rows.
    if (AColumn == FSortColumn && ATag == FSortDirection)
        return;
    const int previous = FSortColumn;
    // Both fields are set before the signals, so a view that reads the model in answer to them
    // meets the new sort. The previous column is signalled too because it loses its arrow.
    FSortColumn = AColumn;
    FSortDirection = ATag;
    if (previous >= 0 && previous != AColumn)
        Q_EMIT headerDataChanged(Qt::Horizontal, previous, previous);
    Q_EMIT headerDataChanged(Qt::Horizontal, AColumn, AColumn);
    Resort();
}

// Only the arrow goes: FOrder is kept and the rows stay where they are. RowsInOrder then reports a
// mismatch, and the next rebuild that adds or removes entries lays the rows out in list order.
void TResultsModelBase::ResetSortTags()
{
    FSortColumn = -1;
    FSortDirection = 0;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, FColumnCount - 1);
}

// A column sorted with 1 turns to -1, while an unsorted one or one at -1 turns to 1. A click on a
// column that does not sort drops the sort.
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
    // The entries are the same, so a layout change is enough, and it carries the selection and
    // current row along where a reset would lose them.
    ChangeLayout(OrderFor(FSortColumn, FSortDirection));
}

// headerData translates on each call, so asking the views to read the headers again is enough.
void TResultsModelBase::RetranslateHeaders() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, FColumnCount - 1); }

// The scan mode matters for master files alone: they are locked in a folder comparison or fragment
// search and can be checked in other modes.
bool TResultsModelBase::IsCheckable(const IFile &AFile) const
{
    if (AFile.GetResolved())
        return false;
    const TScanMode mode = FEngine.ScanMode();
    return !(AFile.GetMaster() && (mode == smFolderComparison || mode == smFragmentSearch));
}

QVariant TResultsModelBase::AlignmentOf(const TResultColumn &AColumn) const
{
    // No alignment becomes an invalid value, which leaves the choice to the view.
    return AColumn.Alignment ? QVariant(AColumn.Alignment.toInt()) : QVariant();
}

QVariant TResultsModelBase::CheckCell(const IFile &AFile, int ARole) const
{
    if (ARole == Qt::CheckStateRole)
        return CheckState(AFile);
    if (ARole == ResultRoles::CheckEnabled)
        return IsCheckable(AFile);
    // The cell shows no text, so a reader is given the name of the file the box belongs to.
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
        // Only the strike-out is set here; Qt's standard delegate fills in the other properties
        // from the view's font.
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

// The pointer leads into the list itself, so it must not be kept across a rebuild.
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
    // A bad index, a row without an entry and an unknown column all end as a null column, so one
    // test covers them.
    const TFilePair *pair = AIndex.isValid() ? PairAt(AIndex.row()) : nullptr;
    const TResultColumn *column = pair ? ColumnAt(AIndex.column()) : nullptr;
    if (!column)
        return {};
    if (ARole == Qt::TextAlignmentRole)
        return AlignmentOf(*column);
    // The column's side picks the file, so the same cell kinds serve both halves of a pair.
    const IFile &file = column->Side == TPairSide::Original ? *pair->first : *pair->second;
    switch (column->Cell) {
    case TCellKind::RowNumber:
        // Numbers the row on screen, not the entry, so the column still counts from 1 downwards
        // after a sort.
        return ARole == Qt::DisplayRole ? QVariant(AIndex.row() + 1) : QVariant();
    case TCellKind::Check:
        return CheckCell(file, ARole);
    case TCellKind::Name:
        return NameCell(file, ARole);
    case TCellKind::PairSimilarity:
        // The role carries the bare number for code that needs the value, while the display text
        // adds the sign: 87 and "87%".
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
    // One signal covers one block of columns, so the first and last of them are kept, and columns
    // between them are repainted as well.
    for (const TResultColumn &column : TreeColumns)
        if (column.Cell == TCellKind::PixelWidth || column.Cell == TCellKind::PixelHeight) {
            first = first < 0 ? column.Column : first;
            last = column.Column;
        }
    // The handler does not learn which files the sizes belong to, so it repaints the size cells of
    // all rows. With this as the context object, Qt ends the connection when the model is
    // destroyed.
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

// Compares by identity, not by name, and goes through ListIndex row by row. A file without a row
// gives -1.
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
    // The sort returns files, not indexes, and asks back for open groups and pixel sizes.
    // IndexesOf then finds each file's place in the list; the second half of its key is not needed
    // here.
    const TFileList sorted =
        SortTreeRows(list, AColumn, ADirection, [this](const IFile &AHead) { return FLists.IsGroupOpen(AHead); },
                     [&sizes](const IFilePtr &AFile) { return sizes.SizeOf(AFile); });
    return IndexesOf(list, sorted, [](const IFilePtr &AFile) {
        return std::pair<const void *, const void *>(AFile.get(), nullptr);
    });
}

// Recognises a group that has just opened, so that InsertRun can add its rows alone. With the head
// at index 4 in row 9 and members at 5 to 7, ARow becomes 10 and AIndexes holds 5, 6 and 7 in
// sorted order. On false InsertRun has changed nothing yet, and EndRebuild tries the next way.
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
    // An entry that has an original is a member itself, so the run did not come in directly after
    // a head.
    if (head->HasOriginal())
        return false;
    for (int i = AAt; i < AAt + ACount; ++i)
        if (!list[size_t(i)]->OriginalIs(head.get()))
            return false;
    // A further member behind the run means the group already showed rows, and the new ones might
    // belong between them.
    if (const size_t after = size_t(AAt + ACount); after < list.size() && list[after]->OriginalIs(head.get()))
        return false;
    // FOrder still holds the indexes of the old list here. The head's index is the same in both,
    // because only entries from AAt on have moved.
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

// True lets EndRebuild take the rows out and leave the rest in place; false makes it sort
// everything again.
bool TResultsTreeModel::OrderStandsWhenRowsLeave(int AColumn, const TResultsChange &AChange) const
{
    // Only keys that read a group's other members change as members leave.
    const TResultColumn *column = ColumnAt(AColumn);
    if (!column || (column->Sort != TSortKey::DuplicateCount && column->Sort != TSortKey::HeadSimilarity))
        return true;
    // One group closed and nothing else changed: one run of entries left,
    // right after a head that stays and is closed now, up to the next head.
    const std::vector<int> &gone = AChange.Removed;
    // Tests for one unbroken run, relying on ascending indexes: 5, 6, 7 gives 7 - 5 + 1 = 3, the
    // count, but 5, 6, 8 gives 4. A run starting at 0 has no head in front.
    if (gone.empty() || gone.front() < 1 || gone.back() - gone.front() + 1 != int(gone.size()))
        return false;
    const TFileList &list = FLists.Tree();
    // Entries before the run keep their indexes and those behind it close up. If 5 to 7 left, the
    // head is at 4 and the former entry 8 is now at 5.
    const size_t head = size_t(gone.front() - 1), next = size_t(gone.front()); // as in the new list
    if (head >= list.size() || list[head]->HasOriginal() || FLists.IsGroupOpen(*list[head]))
        return false;
    return next >= list.size() || !list[next]->HasOriginal();
}

// False makes InsertRuns give up before it touches a row. A single group opening is tried earlier,
// through PlaceInserted, and does not ask here.
bool TResultsTreeModel::ValuesStandWhenRowsCome(int AColumn) const
{
    const TResultColumn *column = ColumnAt(AColumn);
    return !column || (column->Sort != TSortKey::DuplicateCount && column->Sort != TSortKey::HeadSimilarity);
}

QVariant TResultsTreeModel::SizeText(const IFilePtr &AFile, bool AWidth) const
{
    QSize size;
    // A size the cache cannot give yet leaves the cell empty; the sizesArrived handler repaints it
    // later.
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
    // A file without an original heads its group. Expand and count cells have content for heads
    // only, the similarity cell for members only.
    const bool head = !original;
    switch (column->Cell) {
    case TCellKind::Expand:
        if (head && ARole == ResultRoles::Expanded)
            return FLists.IsGroupOpen(*file);
        // Names what the toggle would do, not the state: an open group reads as "Collapse".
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
        // The similarity is kept by the original under its member, so a head has none, and a
        // member missing there gets an empty cell instead of 0%.
        if (head || !original->GetSimilarImages().TryGetValue(file.get(), similarity))
            return {};
        return ARole == Qt::DisplayRole ? QVariant(QString::number(similarity) + QLatin1Char('%'))
                                        : QVariant(similarity);
    }
    default:
        return {}; // the grid's kinds (RowsFitTheTree keeps them out)
    }
}
