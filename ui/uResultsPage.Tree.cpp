// The results tree: each original heads its group, and its duplicates follow
// while the group is open. A flat table over the tree's flat list
// (TResultLists, which keeps the open groups too).
#include "ui/uResultsPage.h"

#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "ui/uImageSizeCache.h"
#include "ui/uResultLists.h"
#include "ui/uResultSorting.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QHeaderView>
#include <QLabel>

#include <algorithm>

void TResultsPage::UpdateTree()
{
    try {
        FTreeModel->Update();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to update Tree"), e);
    }
}

void TResultsPage::ClearTree()
{
    try {
        FTreeModel->Clear();
        txtSimilarityValue->clear();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to clear Tree"), e);
    }
}

void TResultsPage::OpenFirstTreeGroup()
{
    FOpenFirstTreeGroup = false;
    const IFilePtr first = FTreeModel->rowCount() > 0 ? FTreeModel->FileAt(0) : nullptr;
    if (!first)
        return;
    ResultsTree->SelectRow(0);
    ResultsTreeSelChanged();
    FLists->SetGroupOpen(*first, true);
}

// The stretching column (the name) takes what the others leave.
void TResultsPage::ResultsTreeResize()
{
    QHeaderView *header = ResultsTree->horizontalHeader();
    int others = 0, stretching = 0;
    for (const TResultColumn &column : TreeColumns)
        if (column.Width.Kind == TColumnWidth::Stretch)
            ++stretching;
        else
            others += header->sectionSize(column.Column);
    if (stretching == 0)
        return;
    const int width = std::max(120, (ResultsTree->viewport()->width() - others - 23) / stretching);
    for (const TResultColumn &column : TreeColumns)
        if (column.Width.Kind == TColumnWidth::Stretch)
            header->resizeSection(column.Column, width);
}

void TResultsPage::ResultsTreeCellClick(int AColumn, int ARow)
{
    const IFilePtr file = FTreeModel->FileAt(ARow);
    if (!file)
        return;
    const TResultColumn *column = ColumnOf(TreeColumns, AColumn);
    if (!column)
        return;
    switch (column->Cell) {
    case TCellKind::Expand:
        // Only group heads carry the mark; the lists add or drop the
        // group's members in the tree list and announce it as a change of
        // the open groups alone. No check changes, so nothing is recounted.
        if (file->HasOriginal())
            return;
        FLists->SetGroupOpen(*file, !FLists->IsGroupOpen(*file));
        break;
    case TCellKind::Check:
        if (!FTreeModel->IsCheckable(*file))
            return;
        ToggleCheck(*file);
        Q_EMIT checksChanged(true);
        break;
    default:
        return;
    }
    UpdateTree();
}

void TResultsPage::ResultsTreeSelChanged() { UpdatePreview(); }

// The model sorts and keeps its sort through every rebuild of the list,
// groups opening and closing included.
void TResultsPage::ResultsTreeHeaderClick(int AColumn) { FTreeModel->ToggleSort(AColumn); }
