// The results grid (one row per pair, the original left and its duplicate
// right) and the routines that act on whichever result view is current:
// refresh, clear, change the current item's check, find the next match.
#include "ui/uResultsPage.h"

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

// Gives each column of a view the width its row asks for: fixed and fitted
// widths here, stretching ones as the view resizes.
void SetColumnWidths(TResultsView *AView, TResultColumns AColumns)
{
    for (const TResultColumn &column : AColumns)
        switch (column.Width.Kind) {
        case TColumnWidth::Fixed:
            AView->SetFixedColumnWidth(column.Column, column.Width.Pixels);
            break;
        case TColumnWidth::Fitted:
            AView->horizontalHeader()->resizeSection(
                column.Column,
                AView->fontMetrics().horizontalAdvance(QString::fromUtf8(column.Width.Sample)) + kFittedColumnMargin);
            break;
        case TColumnWidth::Stretch:
            break;
        }
}

} // namespace

void TResultsPage::CreateResultViews()
{
    FImageSizes = new TImageSizeCache(this);
    FGridModel = new TResultsGridModel(*FLists, this);
    FTreeModel = new TResultsTreeModel(*FLists, *FImageSizes, this);
    ResultsGrid->setModel(FGridModel);
    ResultsTree->setModel(FTreeModel);
    SetColumnWidths(ResultsGrid, GridColumns);
    SetColumnWidths(ResultsTree, TreeColumns);

    connect(ResultsGrid, &TResultsView::cellPressed, this, &TResultsPage::ResultsGridCellPressed);
    connect(ResultsGrid, &TResultsView::cellClicked, this,
            [this](int ARow, int AColumn, Qt::KeyboardModifiers AModifiers) {
                ResultsGridCellClick(AColumn, ARow, AModifiers);
            });
    connect(ResultsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TResultsPage::ResultsGridHeaderClick);
    connect(ResultsGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TResultsPage::ResultsGridSelChanged);
    // The models keep the selection and the current row on their pairs
    // through every sort and rebuild; a Shift range then starts from where
    // the current row went, as from a row the program selected.
    connect(FGridModel, &QAbstractItemModel::layoutChanged, this, [this] {
        if (const int row = ResultsGrid->SelectedRow(); row >= 0 && !SelectionTimer->isActive())
            FLastSelectedRow = row;
    });
    connect(ResultsGrid, &TResultsView::resized, this, &TResultsPage::ResultsGridResize);
    connect(SelectionTimer, &QTimer::timeout, this, &TResultsPage::SelectionTimerTimer);

    connect(ResultsTree, &TResultsView::cellClicked, this,
            [this](int ARow, int AColumn, Qt::KeyboardModifiers) { ResultsTreeCellClick(AColumn, ARow); });
    connect(ResultsTree->horizontalHeader(), &QHeaderView::sectionClicked, this, &TResultsPage::ResultsTreeHeaderClick);
    connect(ResultsTree->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TResultsPage::ResultsTreeSelChanged);
    connect(ResultsTree, &TResultsView::resized, this, &TResultsPage::ResultsTreeResize);

    for (TResultsView *view : {ResultsGrid, ResultsTree})
        connect(view, &TResultsView::keyPressed, this, [this](QKeyEvent *AEvent) {
            if (KeyDown(AEvent->key(), AEvent->modifiers()))
                AEvent->accept();
        });
}

// --- update and clear --------------------------------------------------------------

void TResultsPage::UpdateGrid()
{
    try {
        FGridModel->Update();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to update Grid"), e);
    }
}

void TResultsPage::ClearGrid()
{
    try {
        FGridModel->Clear();
        txtSimilarityValue->clear();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to clear Grid"), e);
    }
}

void TResultsPage::UpdateCurrentView()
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

void TResultsPage::ClearResults()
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

// The stretching columns (the names) share what the others leave.
void TResultsPage::ResultsGridResize()
{
    QHeaderView *header = ResultsGrid->horizontalHeader();
    int others = 0, stretching = 0;
    for (const TResultColumn &column : GridColumns)
        if (column.Width.Kind == TColumnWidth::Stretch)
            ++stretching;
        else
            others +=
                column.Width.Kind == TColumnWidth::Fixed ? column.Width.Pixels : header->sectionSize(column.Column);
    if (stretching == 0)
        return;
    const int width = std::max(60, (ResultsGrid->viewport()->width() - others - 4) / stretching - 12);
    for (const TResultColumn &column : GridColumns)
        if (column.Width.Kind == TColumnWidth::Stretch)
            header->resizeSection(column.Column, width);
}

// --- checks by hand ---------------------------------------------------------------

void TResultsPage::AfterManualCheck()
{
    Q_EMIT checksChanged(true);
    UpdateCurrentView();
}

void TResultsPage::ToggleCheck(IFile &AFile) { AFile.SetIsChecked(!AFile.GetIsChecked()); }

// --- clicks ------------------------------------------------------------------------

void TResultsPage::ResultsGridCellPressed(int ARow, int AColumn, Qt::KeyboardModifiers AModifiers)
{
    FLastColClicked = AColumn;
    Q_UNUSED(ARow);
    Q_UNUSED(AModifiers);
}

void TResultsPage::ResultsGridCellClick(int AColumn, int ARow, Qt::KeyboardModifiers AModifiers)
{
    FLastColClicked = AColumn;
    const TFilePair *pair = FGridModel->PairAt(ARow);
    if (!pair)
        return;
    const bool control = AModifiers & Qt::ControlModifier;
    const bool shift = AModifiers & Qt::ShiftModifier;
    // A check column's click changes its side's check; Ctrl and a click
    // anywhere else, the duplicate's.
    const TResultColumn *column = ColumnOf(GridColumns, AColumn);
    if (column && column->IsCheck()) {
        IFile &file = column->Side == TPairSide::Original ? *pair->first : *pair->second;
        if (FGridModel->IsCheckable(file))
            ToggleCheck(file);
    } else {
        if (!control || shift)
            return;
        ToggleCheck(*pair->second);
    }
    AfterManualCheck();
}

void TResultsPage::ResultsGridSelChanged()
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

void TResultsPage::SelectionTimerTimer()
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
    // A range checks duplicates: only from a click on a duplicate's column.
    const TResultColumn *clicked = ColumnOf(GridColumns, FLastColClicked);
    if (!clicked || clicked->Side != TPairSide::Duplicate)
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
    Q_EMIT checksChanged(true);
    UpdateGrid();
}

// --- sorting -----------------------------------------------------------------------

// The model sorts and keeps its sort through every rebuild of the list.
void TResultsPage::ResultsGridHeaderClick(int AColumn) { FGridModel->ToggleSort(AColumn); }

// --- current item ------------------------------------------------------------------

void TResultsPage::CheckCurrentItem(TCheckAction AAction, Qt::KeyboardModifiers AShift)
{
    switch (CurrentView()) {
    case cvGrid: {
        const TFilePair *pair = FGridModel->PairAt(ResultsGrid->SelectedRow());
        if (!pair)
            return;
        ApplyCheckAction(AShift & Qt::ShiftModifier ? *pair->first : *pair->second, AAction);
        Q_EMIT checksChanged(true);
        UpdateGrid();
        break;
    }
    case cvTree: {
        const IFilePtr file = FTreeModel->FileAt(ResultsTree->SelectedRow());
        if (!file)
            return;
        ApplyCheckAction(*file, AAction);
        Q_EMIT checksChanged(true);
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
        Q_EMIT checksChanged(true);
        break;
    }
    case cvUnknown:
        break;
    }
}

// A step that finds nothing passes over the whole list: on every core, as
// a loop from AStartFrom would, so the first match after it is found.
bool TResultsPage::FindNextMatch(int &AStartFrom)
{
    if (AStartFrom < 0)
        AStartFrom = 0;
    TScanEngine &engine = ScanEngine();
    const TSearchFilterCondition &filter = engine.SearchFilter();
    auto found = [&](int AIndex) {
        AStartFrom = AIndex + 1;
        return true;
    };
    // The rows of the view in the order it shows them; the models read
    // them without changing anything, so every core may ask.
    const auto search = [&](TResultsView *AView, const auto &AMatches) {
        const int i = int(ParallelFindFirst(AStartFrom, AView->model()->rowCount(), AMatches));
        if (i < 0)
            return false;
        if (AView->SelectedRow() != i)
            AView->SelectRow(i);
        return found(i);
    };
    switch (CurrentView()) {
    case cvGrid:
        return search(ResultsGrid, [&](qsizetype ARow) {
            const TFilePair *pair = FGridModel->PairAt(int(ARow));
            return pair && filter.DoesMatch(*pair);
        });
    case cvTree:
        return search(ResultsTree, [&](qsizetype ARow) {
            const IFilePtr file = FTreeModel->FileAt(int(ARow));
            return file && filter.DoesMatch(file);
        });
    case cvMulti:
    case cvTheatre: {
        // The view's own rows: its copy of the thumbnails' list.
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

// --- what the window's commands act on ---------------------------------------------

IFilePtr TResultsPage::CurrentItemFile() const
{
    switch (CurrentView()) {
    case cvGrid:
        if (const TFilePair *pair = FGridModel->PairAt(ResultsGrid->SelectedRow()))
            return pair->second;
        return nullptr;
    case cvTree:
        return FTreeModel->FileAt(ResultsTree->SelectedRow());
    case cvMulti:
    case cvTheatre:
        return MultiView->CurrentFile();
    case cvUnknown:
        break;
    }
    return nullptr;
}

int TResultsPage::CurrentRow() const
{
    switch (CurrentView()) {
    case cvGrid:
        return ResultsGrid->SelectedRow();
    case cvTree:
        return ResultsTree->SelectedRow();
    case cvMulti:
    case cvTheatre:
        return MultiView->currentIndex().isValid() ? MultiView->currentIndex().row() : -1;
    case cvUnknown:
        break;
    }
    return -1;
}

void TResultsPage::RefreshChecks()
{
    if (CurrentView() == cvMulti || CurrentView() == cvTheatre)
        UpdateMulti(false);
    else
        UpdateCurrentView();
}
