// The results grid (one row per pair, the original left and its duplicate
// right) and the routines that act on whichever result view is current:
// refresh, clear, change the current item's check, find the next match, and
// the selection line of the status panel.
#include "ui/MainForm.h"

#include "engine/uScanEngine.h"
#include "engine/uSearchFilter.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.Parallel.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uTranslationSupport.h"
#include "ui/uImageSizeCache.h"
#include "ui/uMultiView.h"
#include "ui/uMultiViewModel.h"
#include "ui/uResultSorting.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"
#include "ui/uTextFormat.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTimer>

namespace {

void ApplyCheckAction(IFile &AFile, TCheckAction AAction)
{
    switch (AAction) {
    case caCheck:
        AFile.SetIsChecked(true);
        break;
    case caUncheck:
        AFile.SetIsChecked(false);
        break;
    case caToggle:
        AFile.SetIsChecked(!AFile.GetIsChecked());
        break;
    }
}

} // namespace

void TfmMain::CreateResultViews()
{
    TScanEngine &engine = ScanEngine();
    FImageSizes = new TImageSizeCache(this);
    FGridModel = new TResultsGridModel(engine, this);
    FTreeModel = new TResultsTreeModel(engine, *FImageSizes, this);
    ResultsGrid->setModel(FGridModel);
    ResultsTree->setModel(FTreeModel);
    ResultsGrid->SetFixedColumnWidth(colRowNo, kRowNoWidth);
    ResultsGrid->SetFixedColumnWidth(colOrigCheck, kCheckWidth);
    ResultsGrid->SetFixedColumnWidth(colDupCheck, kCheckWidth);
    ResultsGrid->SetFixedColumnWidth(colSimilarity, kSimilarityWidth);
    ResultsTree->SetFixedColumnWidth(colExpand, kCheckWidth);
    ResultsTree->SetFixedColumnWidth(colCheck, kCheckWidth);
    ResultsTree->SetFixedColumnWidth(colOrigSimilarity, kSimilarityWidth);
    const int detail = ResultsTree->fontMetrics().horizontalAdvance(QStringLiteral("0000000 px")) + 16;
    for (const int column : {colDuplicates, colWidth, colHeight, colFileSize})
        ResultsTree->horizontalHeader()->resizeSection(column, detail);
    ResultsTree->horizontalHeader()->resizeSection(
        colModified, ResultsTree->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00 PM")) + 16);

    connect(ResultsGrid, &TResultsView::cellPressed, this, &TfmMain::ResultsGridCellPressed);
    connect(ResultsGrid, &TResultsView::cellClicked, this,
            [this](int ARow, int AColumn, Qt::KeyboardModifiers AModifiers) {
                ResultsGridCellClick(AColumn, ARow, AModifiers);
            });
    connect(ResultsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfmMain::ResultsGridHeaderClick);
    connect(ResultsGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!FGridResetting)
            FGridSelectedRow = ResultsGrid->SelectedRow();
        ResultsGridSelChanged();
    });
    // A reset (rebuild, sort, another row count) keeps the selected row's
    // place: rows are replaced one for one.
    connect(FGridModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { FGridResetting = true; });
    connect(FGridModel, &QAbstractItemModel::modelReset, this, [this] {
        FGridResetting = false;
        if (FGridSelectedRow >= 0 && FGridModel->rowCount() > 0)
            ResultsGrid->SelectRow(std::min(FGridSelectedRow, FGridModel->rowCount() - 1));
    });
    connect(ResultsGrid, &TResultsView::resized, this, &TfmMain::ResultsGridResize);
    connect(SelectionTimer, &QTimer::timeout, this, &TfmMain::SelectionTimerTimer);

    connect(ResultsTree, &TResultsView::cellClicked, this,
            [this](int ARow, int AColumn, Qt::KeyboardModifiers) { ResultsTreeCellClick(AColumn, ARow); });
    connect(ResultsTree->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfmMain::ResultsTreeHeaderClick);
    connect(ResultsTree->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!FTreeResetting)
            FTreeSelectedFile = FTreeModel->FileAt(ResultsTree->SelectedRow());
        ResultsTreeSelChanged();
    });
    // The file the user looked at stays selected and in view when its
    // group opens or closes, or the list is sorted or filtered again.
    connect(FTreeModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { FTreeResetting = true; });
    connect(FTreeModel, &QAbstractItemModel::modelReset, this, [this] {
        FTreeResetting = false;
        const int row = FTreeSelectedFile ? FTreeModel->RowOf(FTreeSelectedFile.get()) : -1;
        if (row >= 0)
            ResultsTree->SelectRow(row);
    });
    connect(ResultsTree, &TResultsView::resized, this, &TfmMain::ResultsTreeResize);

    for (TResultsView *view : {ResultsGrid, ResultsTree})
        connect(view, &TResultsView::keyPressed, this, [this](QKeyEvent *AEvent) {
            if (FormKeyDown(AEvent->key(), AEvent->modifiers()))
                AEvent->accept();
        });
}

// --- update and clear --------------------------------------------------------------

void TfmMain::UpdateGrid()
{
    try {
        FGridModel->Update();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to update Grid"), e);
    }
}

void TfmMain::ClearGrid()
{
    try {
        FGridModel->Clear();
        txtSimilarityValue->clear();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to clear Grid"), e);
    }
}

void TfmMain::UpdateCurrentView()
{
    switch (CurrentView()) {
    case cvGrid:
        UpdateGrid();
        break;
    case cvTree:
        UpdateTree();
        break;
    case cvMulti:
    case cvTheatre:
        UpdateMulti(true);
        break;
    case cvUnknown:
        break;
    }
}

void TfmMain::ClearResults()
{
    switch (CurrentView()) {
    case cvGrid:
        ClearGrid();
        break;
    case cvTree:
        ClearTree();
        break;
    case cvMulti:
    case cvTheatre:
        ClearMultiView();
        break;
    case cvUnknown:
        break;
    }
}

void TfmMain::ResultsGridResize()
{
    const int fixed = kRowNoWidth + 2 * kCheckWidth + kSimilarityWidth;
    const int name = std::max(60, (ResultsGrid->viewport()->width() - fixed - 4) / 2 - 12);
    ResultsGrid->horizontalHeader()->resizeSection(colOrigName, name);
    ResultsGrid->horizontalHeader()->resizeSection(colDupName, name);
}

// --- selection line ----------------------------------------------------------------

void TfmMain::ShowSelectionMode()
{
    QString rule = Translate(QStringLiteral("Custom"));
    if (FCurrentSelMode != asmCustom)
        for (QAction *item : miSelect->actions())
            if (!item->isSeparator() && item->data().value<TAutoSelectMode>() == FCurrentSelMode)
                rule = item->text();
    const TSelectionInfo info = ScanEngine().SelectionInfo();
    txtStatus->setText(Translate(QStringLiteral("Current selection mode")) + QStringLiteral(": ") + rule +
                       QStringLiteral(" (") +
                       FillPlaceholders(Translate(QStringLiteral("%d items / %s selected")),
                                        {QString::number(info.SelectedCount), FormatFileSize(info.SelectedSize)}) +
                       QLatin1Char(')'));
}

void TfmMain::AfterManualCheck()
{
    FCurrentSelMode = asmCustom;
    ShowSelectionMode();
    UpdateCurrentView();
}

void TfmMain::ToggleCheck(IFile &AFile) { AFile.SetIsChecked(!AFile.GetIsChecked()); }

// --- clicks ------------------------------------------------------------------------

void TfmMain::ResultsGridCellPressed(int ARow, int AColumn, Qt::KeyboardModifiers AModifiers)
{
    FLastColClicked = AColumn;
    Q_UNUSED(ARow);
    Q_UNUSED(AModifiers);
}

void TfmMain::ResultsGridCellClick(int AColumn, int ARow, Qt::KeyboardModifiers AModifiers)
{
    FLastColClicked = AColumn;
    const TFilePair *pair = FGridModel->PairAt(ARow);
    if (!pair)
        return;
    const bool control = AModifiers & Qt::ControlModifier;
    const bool shift = AModifiers & Qt::ShiftModifier;
    switch (AColumn) {
    case colOrigCheck:
        if (FGridModel->IsCheckable(*pair->first))
            ToggleCheck(*pair->first);
        break;
    case colDupCheck:
        if (FGridModel->IsCheckable(*pair->second))
            ToggleCheck(*pair->second);
        break;
    default:
        if (!control || shift)
            return;
        ToggleCheck(*pair->second);
        break;
    }
    AfterManualCheck();
}

void TfmMain::ResultsGridSelChanged()
{
    if (FGridModel->rowCount() < 1)
        return;
    // Only a click or a key of the user on the grid may extend a range, and
    // with the keys of that very event. A row the program selected (after
    // a sort, a rebuild, a search step) or assistive technology selected
    // becomes the anchor at once and never runs the range: it must not
    // change a check the user did not ask for.
    if (const std::optional<Qt::KeyboardModifiers> input = ResultsGrid->InputModifiers()) {
        FRangeModifiers = *input;
        SelectionTimer->start();
    } else {
        SelectionTimer->stop();
        if (const int row = ResultsGrid->SelectedRow(); row >= 0)
            FLastSelectedRow = row;
    }
    UpdatePreview();
}

void TfmMain::SelectionTimerTimer()
{
    SelectionTimer->stop();
    const int count = FGridModel->rowCount();
    const int row = ResultsGrid->SelectedRow();
    if (row < 0 || row >= count)
        return;
    if (FLastSelectedRow < 0 || FLastSelectedRow >= count)
        FLastSelectedRow = 0;
    // The modifiers of the input event that moved the selection.
    const Qt::KeyboardModifiers modifiers = FRangeModifiers;
    if (!(modifiers & Qt::ShiftModifier)) {
        // The anchor is the last row reached without Shift, whatever the
        // column: a range never reaches back to rows the user never chose.
        FLastSelectedRow = row;
        return;
    }
    if (FLastColClicked != colDupCheck && FLastColClicked != colDupName)
        return;
    const bool control = modifiers & Qt::ControlModifier;
    TScanEngine &engine = ScanEngine();
    if (!control) {
        // Clears every visible check as the "Clear selection" rule does,
        // without announcing that rule: the range leaves the custom rule.
        for (const IFilePtr &f : engine.Files())
            if (!f->GetHiddenByFilter())
                f->SetIsChecked(false);
    }
    const int step = row >= FLastSelectedRow ? 1 : -1;
    for (int i = FLastSelectedRow;; i += step) {
        if (const TFilePair *pair = FGridModel->PairAt(i))
            pair->second->SetIsChecked(!pair->second->GetResolved() && !control);
        if (i == row)
            break;
    }
    FCurrentSelMode = asmCustom;
    ShowSelectionMode();
    UpdateGrid();
}

// --- sorting -----------------------------------------------------------------------

void TfmMain::ResultsGridHeaderClick(int AColumn)
{
    FGridLastSort = AColumn;
    const int direction = FGridModel->SortTag(AColumn) == 1 ? -1 : 1;
    FGridModel->ResetSortTags();
    if (AColumn == colOrigName || AColumn == colDupName || AColumn == colSimilarity) {
        FGridModel->SetSortTag(AColumn, direction);
        FGridModel->BeginRebuild();
        TScanEngine &engine = ScanEngine();
        engine.SortFilteredPairs([&](TFilePairs &APairs) {
            SortPairs(APairs, AColumn, direction, FOriginalNameRanks, engine.Pairs());
        });
        FGridModel->EndRebuild();
    }
    UpdateGrid();
}

void TfmMain::ReapplyGridSort()
{
    if (FGridLastSort < 0)
        return;
    // The header click flips the direction: start from the opposite one.
    const int tag = FGridModel->SortTag(FGridLastSort);
    FGridModel->SetSortTag(FGridLastSort, tag == 1 ? -1 : 1);
    ResultsGridHeaderClick(FGridLastSort);
}

// --- current item ------------------------------------------------------------------

void TfmMain::CheckCurrentItem(TCheckAction AAction, Qt::KeyboardModifiers AShift)
{
    switch (CurrentView()) {
    case cvGrid: {
        const TFilePair *pair = FGridModel->PairAt(ResultsGrid->SelectedRow());
        if (!pair)
            return;
        ApplyCheckAction(AShift & Qt::ShiftModifier ? *pair->first : *pair->second, AAction);
        FCurrentSelMode = asmCustom;
        ShowSelectionMode();
        UpdateGrid();
        break;
    }
    case cvTree: {
        const IFilePtr file = FTreeModel->FileAt(ResultsTree->SelectedRow());
        if (!file)
            return;
        ApplyCheckAction(*file, AAction);
        FCurrentSelMode = asmCustom;
        ShowSelectionMode();
        UpdateTree();
        break;
    }
    case cvMulti:
    case cvTheatre: {
        const IFilePtr file = MultiView->CurrentFile();
        if (!file)
            return;
        ApplyCheckAction(*file, AAction);
        MultiView->UpdateMulti(false);
        FCurrentSelMode = asmCustom;
        ShowSelectionMode();
        break;
    }
    case cvUnknown:
        break;
    }
}

// A step that finds nothing passes over the whole list: on every core, as
// a loop from AStartFrom would, so the first match after it is found.
bool TfmMain::FindNextMatch(int &AStartFrom)
{
    if (AStartFrom < 0)
        AStartFrom = 0;
    TScanEngine &engine = ScanEngine();
    const TSearchFilterCondition &filter = CurrentSearchFilter;
    auto found = [&](int AIndex) {
        AStartFrom = AIndex + 1;
        return true;
    };
    // The engine's list of the view, as far as the view's model shows it.
    const auto search = [&](const auto &AList, TResultsView *AView) {
        const int end = std::min(int(AList.size()), AView->model()->rowCount());
        const int i = int(FindFirstMatch(filter, AList, AStartFrom, end));
        if (i < 0)
            return false;
        if (AView->SelectedRow() != i)
            AView->SelectRow(i);
        return found(i);
    };
    switch (CurrentView()) {
    case cvGrid:
        return search(engine.FilteredPairs(), ResultsGrid);
    case cvTree:
        return search(engine.FilteredTree(), ResultsTree);
    case cvMulti:
    case cvTheatre: {
        // The view's own rows: its copy of the engine's list.
        TMultiViewModel *tiles = MultiView->Model();
        for (int i = AStartFrom; i < tiles->rowCount(); ++i)
            if (const IFilePtr file = tiles->FileAt(i); file && filter.DoesMatch(file)) {
                MultiView->SelectRow(i);
                return found(i);
            }
        return false;
    }
    case cvUnknown:
        break;
    }
    return false;
}
