#include "ui/uResultsModels.h"

#include "foundation/widgets/uAppTheme.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uTranslationSupport.h"
#include "ui/uImageSizeCache.h"
#include "ui/uResultSorting.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>

namespace {

QString ArrowOf(int ATag) { return ATag > 0 ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"); }

QVariant CheckState(const IFile &AFile) { return AFile.GetIsChecked() ? Qt::Checked : Qt::Unchecked; }

} // namespace

// --- shared ------------------------------------------------------------------------

TResultsModelBase::TResultsModelBase(TScanEngine &AEngine, int AColumnCount, QStringList AHeaders, QObject *AParent)
    : QAbstractTableModel(AParent),
      FEngine(AEngine),
      FColumnCount(AColumnCount),
      FHeaders(std::move(AHeaders)),
      FSortTags(size_t(AColumnCount), 0)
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

void TResultsModelBase::Update()
{
    const int count = ListCount();
    if (count == FRowCount && !FRebuilding) {
        if (count > 0)
            Q_EMIT dataChanged(index(0, 0), index(count - 1, FColumnCount - 1));
        return;
    }
    BeginRebuild();
    EndRebuild();
}

void TResultsModelBase::Clear()
{
    beginResetModel();
    FRowCount = 0;
    endResetModel();
}

void TResultsModelBase::BeginRebuild()
{
    if (FRebuilding)
        return;
    FRebuilding = true;
    beginResetModel();
}

void TResultsModelBase::EndRebuild()
{
    if (!FRebuilding)
        return;
    FRowCount = ListCount();
    FRebuilding = false;
    endResetModel();
}

void TResultsModelBase::SetSortTag(int AColumn, int ATag)
{
    if (AColumn < 0 || AColumn >= FColumnCount || FSortTags[size_t(AColumn)] == ATag)
        return;
    FSortTags[size_t(AColumn)] = ATag;
    Q_EMIT headerDataChanged(Qt::Horizontal, AColumn, AColumn);
}

void TResultsModelBase::ResetSortTags()
{
    std::fill(FSortTags.begin(), FSortTags.end(), 0);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, FColumnCount - 1);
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
    return IsListRow(ARow) ? &FEngine.FilteredPairs()[size_t(ARow)] : nullptr;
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
    return IsListRow(ARow) ? FEngine.FilteredTree()[size_t(ARow)] : nullptr;
}

int TResultsTreeModel::RowOf(const IFile *AFile) const
{
    const TFileList &rows = FEngine.FilteredTree();
    const int count = std::min(rowCount(), int(rows.size()));
    for (int i = 0; i < count; ++i)
        if (rows[size_t(i)].get() == AFile)
            return i;
    return -1;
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
