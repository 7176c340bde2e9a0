// The results tree: each original heads its group, and its duplicates follow
// while the group is expanded. A flat table over the engine's flat tree list.
#include "ui/MainForm.h"

#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "ui/uImageSizeCache.h"
#include "ui/uResultSorting.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"

#include <QHeaderView>
#include <QLabel>

void TfmMain::UpdateTree()
{
    try {
        FTreeModel->Update();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to update Tree"), e);
    }
}

void TfmMain::ClearTree()
{
    try {
        FTreeModel->Clear();
        txtSimilarityValue->clear();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to clear Tree"), e);
    }
}

void TfmMain::OpenFirstTreeGroup()
{
    FOpenFirstTreeGroup = false;
    const IFilePtr first = FTreeModel->rowCount() > 0 ? FTreeModel->FileAt(0) : nullptr;
    if (!first)
        return;
    ResultsTree->SelectRow(0);
    ResultsTreeSelChanged();
    first->SetExpanded(true);
}

void TfmMain::ResultsTreeResize()
{
    QHeaderView *header = ResultsTree->horizontalHeader();
    int others = 0;
    for (int column = 0; column < TreeColumnCount; ++column)
        if (column != colFileName)
            others += header->sectionSize(column);
    header->resizeSection(colFileName, std::max(120, ResultsTree->viewport()->width() - others - 23));
}

void TfmMain::ResultsTreeCellClick(int AColumn, int ARow)
{
    const IFilePtr file = FTreeModel->FileAt(ARow);
    if (!file)
        return;
    switch (AColumn) {
    case colExpand:
        // Only group heads carry the mark; expanding makes the engine
        // rebuild the tree list. No check changes, so the selection line
        // (a pass over every file) is left to the results-changed handler.
        if (file->GetOriginal())
            return;
        file->SetExpanded(!file->GetExpanded());
        break;
    case colCheck:
        if (!FTreeModel->IsCheckable(*file))
            return;
        ToggleCheck(*file);
        FCurrentSelMode = asmCustom;
        ShowSelectionMode();
        break;
    default:
        return;
    }
    UpdateTree();
}

void TfmMain::ResultsTreeSelChanged() { UpdatePreview(); }

void TfmMain::ResultsTreeHeaderClick(int AColumn)
{
    FTreeLastSort = AColumn;
    const int direction = FTreeModel->SortTag(AColumn) == 1 ? -1 : 1;
    FTreeModel->ResetSortTags();
    if (AColumn >= colFileName && AColumn <= colOrigSimilarity) {
        FTreeModel->SetSortTag(AColumn, direction);
        TScanEngine &engine = ScanEngine();
        TImageSizeCache &sizes = *FImageSizes;
        TFileList rows = SortTreeRows(engine.FilteredTree(), AColumn, direction,
                                      [&sizes](const IFilePtr &AFile) { return sizes.SizeOf(AFile); });
        FTreeModel->BeginRebuild();
        engine.ReplaceFilteredTree(std::move(rows));
        FTreeModel->EndRebuild();
    }
    UpdateTree();
}

void TfmMain::ReapplyTreeSort()
{
    if (FTreeLastSort < 0)
        return;
    const int tag = FTreeModel->SortTag(FTreeLastSort);
    FTreeModel->SetSortTag(FTreeLastSort, tag == 1 ? -1 : 1);
    ResultsTreeHeaderClick(FTreeLastSort);
}
