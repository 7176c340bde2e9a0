/*
 * Presents a list of files as rows of a Qt list model, reading each role from the file object when
 * asked, so no text or check state is cached here. Checks come in through setData, SetChecked and
 * ToggleChecked; each writes to the file first, then tells the views to repaint, then emits
 * checksChanged. RefreshRows does only the repaint step, for checks that were changed elsewhere.
 */
#include "ui/uMultiViewModel.h"

#include "engine/uScanEngine.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uTranslationSupport.h"

#include <algorithm>

TMultiViewModel::TMultiViewModel(QObject *AParent) : QAbstractListModel(AParent) {}

void TMultiViewModel::Rebuild(const TFileList &AFiles)
{
    // The list must change between the begin and end calls, because views drop their indexes and
    // selection on a reset.
    beginResetModel();
    FFiles = AFiles;
    endResetModel();
}

void TMultiViewModel::Clear()
{
    beginResetModel();
    FFiles.clear();
    endResetModel();
}

int TMultiViewModel::rowCount(const QModelIndex &AParent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return AParent.isValid() ? 0 : int(FFiles.size());
}

IFilePtr TMultiViewModel::FileAt(int ARow) const
{
    // The range test comes before the cast: -1 as size_t would be a huge index.
    return ARow >= 0 && ARow < int(FFiles.size()) ? FFiles[size_t(ARow)] : nullptr;
}

QString TMultiViewModel::SimilarityText(const IFilePtr &AFile)
{
    int similarity = 0;
    // The figure is kept by the original, keyed by the duplicate. A file without an original, or
    // one its original does not list, falls through to "Original".
    const IFilePtr original = AFile ? AFile->GetOriginal() : nullptr;
    if (original && original->GetSimilarImages().TryGetValue(AFile.get(), similarity))
        return QString::number(similarity) + QLatin1Char('%');
    return Translate(QStringLiteral("Original"));
}

bool TMultiViewModel::IsCheckable(const IFilePtr &AFile)
{
    if (!AFile || AFile->GetResolved())
        return false;
    const TScanMode mode = ScanEngine().ScanMode();
    return !(AFile->GetMaster() && (mode == smFolderComparison || mode == smFragmentSearch));
}

QVariant TMultiViewModel::data(const QModelIndex &AIndex, int ARole) const
{
    const IFilePtr file = AIndex.isValid() ? FileAt(AIndex.row()) : nullptr;
    if (!file)
        return {};
    switch (ARole) {
    case Qt::DisplayRole:
        return file->GetName();
    case Qt::CheckStateRole:
        return file->GetIsChecked() ? Qt::Checked : Qt::Unchecked;
    case FullNameRole:
        return file->GetDisplayName();
    case SizeTextRole:
        return FormatFileSize(file->GetFileSize());
    case SimilarityTextRole:
        return SimilarityText(file);
    case ResolvedRole:
        return file->GetResolved();
    case CheckableRole:
        return IsCheckable(file);
    default:
        return {};
    }
}

bool TMultiViewModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
    const IFilePtr file = AIndex.isValid() ? FileAt(AIndex.row()) : nullptr;
    if (!file || ARole != Qt::CheckStateRole || !IsCheckable(file))
        return false;
    // Qt::PartiallyChecked counts as unchecked.
    file->SetIsChecked(AValue.value<Qt::CheckState>() == Qt::Checked);
    Q_EMIT dataChanged(AIndex, AIndex, {Qt::CheckStateRole});
    Q_EMIT checksChanged();
    return true;
}

Qt::ItemFlags TMultiViewModel::flags(const QModelIndex &AIndex) const
{
    const IFilePtr file = AIndex.isValid() ? FileAt(AIndex.row()) : nullptr;
    if (!file)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (IsCheckable(file))
        result |= Qt::ItemIsUserCheckable;
    return result;
}

void TMultiViewModel::SetChecked(int AFirst, int ALast, bool AChecked)
{
    const int count = rowCount();
    // The ends are ordered and clamped: with 10 rows, 12 and 7 give rows 7 to 9. An empty model
    // gives last = -1 and returns early.
    const int first = std::max(0, std::min(AFirst, ALast));
    const int last = std::min(count - 1, std::max(AFirst, ALast));
    if (first > last)
        return;
    for (int row = first; row <= last; ++row)
        FFiles[size_t(row)]->SetIsChecked(AChecked);
    RefreshRows(first, last);
    Q_EMIT checksChanged();
}

void TMultiViewModel::ToggleChecked(int ARow)
{
    const IFilePtr file = FileAt(ARow);
    if (!file)
        return;
    file->SetIsChecked(!file->GetIsChecked());
    RefreshRows(ARow, ARow);
    Q_EMIT checksChanged();
}

void TMultiViewModel::RefreshRows(int AFirst, int ALast)
{
    // Clamped but not reordered: a range given backwards announces nothing. Without a role list,
    // dataChanged makes the views reread every role.
    const int first = std::max(0, AFirst);
    const int last = std::min(rowCount() - 1, ALast);
    if (first <= last)
        Q_EMIT dataChanged(index(first), index(last));
}

#include "moc_uMultiViewModel.cpp"
