// The results step's controls and their layout, its look and captions, and
// what it does when the window changes step, view or runs a file operation.
#include "ui/uResultsPage.h"

#include "engine/uScanEngine.h"
#include "engine/uSearchFilter.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uControlUtils.h"
#include "foundation/widgets/uElidedLabel.h"
#include "ui/uBusyIndicator.h"
#include "ui/uFormBuild.h"
#include "ui/uImageSizeCache.h"
#include "ui/uMultiView.h"
#include "ui/uPreviewImage.h"
#include "ui/uResultLists.h"
#include "ui/uResultsModels.h"
#include "ui/uResultsView.h"
#include "ui/uTextFormat.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

using namespace formbuild;

// Builds the widgets and the two timers, but not everything the page uses. The preview loader, the
// similarity picture and the resize timer are made later, in ConnectPreview, so methods that can
// run before it, such as LoadSimilarityPicture and eventFilter, test them for null.
TResultsPage::TResultsPage(QWidget *AParent) : QWidget(AParent)
{
    Named(this, "tiStep3", QStringLiteral("Results"));
    FLists = new TResultLists(ScanEngine(), this);
    auto *column = VBox(this, 8, 6);

    auto *stats = new QWidget(this);
    auto *statsRow = HBox(stats, 0, 8);
    txtStatsTotal = InfoLabel(stats, "txtStatsTotal", QString(), QStringLiteral("Total files"));
    txtStatsDups = InfoLabel(stats, "txtStatsDups", QString(), QStringLiteral("Duplicates"));
    statsRow->addWidget(txtStatsTotal);
    statsRow->addWidget(txtStatsDups);
    statsRow->addStretch(1);
    column->addWidget(stats);

    rcFilter = Named(new QFrame(this), "rcFilter", QStringLiteral("Filter"));
    auto *filterRow = HBox(rcFilter, 6, 6);
    txtFilterCondition = InfoLabel(rcFilter, "txtFilterCondition", QString(), QStringLiteral("Filter condition"));
    // An ignored width hint keeps a long condition from widening the window. ShowFilterBar puts
    // the whole text into the tooltip.
    txtFilterCondition->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    imgFilterEdit = ToolButton(rcFilter, "imgFilterEdit", QStringLiteral("Edit filter"));
    imgFilterClose = ToolButton(rcFilter, "imgFilterClose", QStringLiteral("Remove filter"));
    filterRow->addWidget(txtFilterCondition, 1);
    filterRow->addWidget(imgFilterEdit);
    filterRow->addWidget(imgFilterClose);
    column->addWidget(rcFilter);

    tcViewMode = Named(new QTabWidget(this), "tcViewMode", QStringLiteral("Result views"));
    // With the tab bar hidden the user can't switch pages here; UpdateViewMode picks the page that
    // fits the engine's current view.
    tcViewMode->tabBar()->hide();
    tcViewMode->setFocusPolicy(Qt::NoFocus);
    tcViewMode->setDocumentMode(true);
    tiTable = Named(new QWidget, "tiTable", QStringLiteral("Table"));
    auto *tableColumn = VBox(tiTable);
    splResults = Named(new QSplitter(Qt::Vertical, tiTable), "splResults", QStringLiteral("Results and preview"));
    splResults->addWidget(CreateResultsTable());
    splResults->addWidget(CreatePreviewPane());
    splResults->setStretchFactor(0, 3);
    splResults->setStretchFactor(1, 2);
    // Neither the table nor the preview can be dragged down to nothing.
    splResults->setChildrenCollapsible(false);
    tableColumn->addWidget(splResults);
    tcViewMode->addTab(tiTable, QStringLiteral("Table"));
    tcViewMode->addTab(CreateMultiPage(), QStringLiteral("Thumbnails"));
    column->addWidget(tcViewMode, 1);

    auto timer = [this](const char *AName, int AInterval) {
        // Single shot: each start gives one timeout, and starting a running timer begins its
        // interval again.
        auto *t = Named(new QTimer(this), AName);
        t->setInterval(AInterval);
        t->setSingleShot(true);
        return t;
    };
    // Delays the busy indicators. UpdatePreview starts the timer when it clears a picture and
    // ApplyPreview stops it, so a preview ready after 200 ms shows no indicator, while one that
    // takes 800 ms shows it for the last 300. A timer already running isn't restarted, so when
    // rows change quickly the half second counts from the first cleared picture.
    PreviewWaitTimer = timer("PreviewWaitTimer", 500);
    SelectionTimer = timer("SelectionTimer", 50);
}

TResultsPage::~TResultsPage() = default;

// Puts the grid and the tree in one column; UpdateViewMode shows at most one of them, and the
// hidden one takes no space. The returned widget has no parent until the splitter in the
// constructor takes it over.
QWidget *TResultsPage::CreateResultsTable()
{
    auto *tables = new QWidget;
    auto *stack = VBox(tables);
    ltGrid = Named(new QWidget(tables), "ltGrid", QStringLiteral("Results table"));
    VBox(ltGrid)->addWidget(ResultsGrid = Named(new TResultsView(ltGrid), "ResultsGrid", QStringLiteral("Results")));
    ltTree = Named(new QWidget(tables), "ltTree", QStringLiteral("Results tree"));
    VBox(ltTree)->addWidget(ResultsTree =
                                Named(new TResultsView(ltTree), "ResultsTree", QStringLiteral("Result groups")));
    ResultsTree->setShowGrid(false);
    stack->addWidget(ltGrid);
    stack->addWidget(ltTree);
    return tables;
}

// Lays the pane out as three columns: the original in column 0, the similarity and swap button in
// column 1, the duplicate in column 2. Each side uses four rows: caption, picture, file name and
// details.
QWidget *TResultsPage::CreatePreviewPane()
{
    gplPreview = Named(new QWidget, "gplPreview", QStringLiteral("Preview"));
    auto *grid = new QGridLayout(gplPreview);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    // Builds one side of the pane. The widget pointers come in by reference, so the call fills the
    // page's own members.
    auto side = [&](int AColumn, QLabel *&ACaption, const char *ACaptionName, const QString &ACaptionText,
                    QLabel *&AImage, const char *AImageName, TBusyIndicator *&ABusy, const char *ABusyName,
                    TInfoLabel *&AFileName, const char *AFileNameName, TInfoLabel *&AInfo, const char *AInfoName) {
        ACaption = Label(gplPreview, ACaptionName, ACaptionText);
        ACaption->setAlignment(Qt::AlignCenter);
        AImage = Named(new TPreviewImage(gplPreview), AImageName, ACaptionText + QStringLiteral(" preview"));
        // A child of the picture rather than of the pane, so it lies over the picture and needs no
        // cell in the grid.
        ABusy = Named(new TBusyIndicator(AImage), ABusyName, QStringLiteral("Loading"));
        ABusy->hide();
        // Shortened rather than cut at both ends when the window is narrow:
        // a path keeps its start and its file name, the details their start.
        AFileName = Named(new TElidedLabel(Qt::ElideMiddle, gplPreview), AFileNameName,
                          ACaptionText + QStringLiteral(" file name"));
        AFileName->setAlignment(Qt::AlignCenter);
        // Without this a long path would push its column wider, and the two pictures would no
        // longer be the same size.
        AFileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        AInfo = Named(new TElidedLabel(Qt::ElideRight, gplPreview), AInfoName, ACaptionText + QStringLiteral(" details"));
        AInfo->setAlignment(Qt::AlignCenter);
        AInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(ACaption, 0, AColumn);
        grid->addWidget(AImage, 1, AColumn);
        grid->addWidget(AFileName, 2, AColumn);
        grid->addWidget(AInfo, 3, AColumn);
        // Both sides get the same stretch and the middle column none, so spare width is shared
        // equally between the pictures. UpdatePreview relies on this when it asks for both
        // pictures at the left one's size.
        grid->setColumnStretch(AColumn, 1);
    };
    side(0, txtPreviewOriginalText, "txtPreviewOriginalText", QStringLiteral("Original"), imgPreviewLeft,
         "imgPreviewLeft", AniIndicatorLeft, "AniIndicatorLeft", txtPreviewFileNameLeft, "txtPreviewFileNameLeft",
         txtPreviewInfoLeft, "txtPreviewInfoLeft");
    side(2, txtPreviewDuplicateText, "txtPreviewDuplicateText", QStringLiteral("Duplicate"), imgPreviewRight,
         "imgPreviewRight", AniIndicatorRight, "AniIndicatorRight", txtPreviewFileNameRight,
         "txtPreviewFileNameRight", txtPreviewInfoRight, "txtPreviewInfoRight");
    // Only the picture row grows with the pane; captions, names and details keep their height.
    grid->setRowStretch(1, 1);

    auto *middle = new QWidget(gplPreview);
    auto *middleColumn = VBox(middle, 0, 8);
    txtSimilarityValue = InfoLabel(middle, "txtSimilarityValue", QString(), QStringLiteral("Similarity"));
    txtSimilarityValue->setAlignment(Qt::AlignCenter);
    // The arrow character is a fallback: LoadThemePictures shows the text only when the icon can't
    // be loaded.
    elSwap = ToolButton(middle, "elSwap", QStringLiteral("\u21C4"));
    elSwap->setAccessibleName(QStringLiteral("Swap images"));
    elSwap->setFixedSize(40, 40);
    // This stretch and the one below the button centre the group vertically. ConnectPreview
    // inserts the similarity picture right before the value label, which keeps it between the two.
    middleColumn->addStretch(1);
    middleColumn->addWidget(txtSimilarityValue);
    middleColumn->addWidget(elSwap, 0, Qt::AlignHCenter);
    middleColumn->addStretch(1);
    grid->addWidget(middle, 1, 1);

    // Belongs to no cell of the grid. imgPreviewMouseEnter makes it a child of the picture under
    // the pointer and places it by hand, and HideOperations gives it back to the pane.
    ltOperations = Named(new QWidget(gplPreview), "ltOperations", QStringLiteral("File actions"));
    auto *ops = HBox(ltOperations, 0, 2);
    btnOperMove = ToolButton(ltOperations, "btnOperMove", QStringLiteral("Move"));
    btnOperDelete = ToolButton(ltOperations, "btnOperDelete", QStringLiteral("Delete"));
    btnOperShow = ToolButton(ltOperations, "btnOperShow", QStringLiteral("Show"));
    for (QToolButton *b : {btnOperMove, btnOperDelete, btnOperShow})
        ops->addWidget(b);
    ltOperations->hide();
    return gplPreview;
}

// The large image and the tiles share one column. The image starts hidden, which leaves the whole
// page to the tiles; UpdateMultiLayout shows it for the theatre view, where both have a stretch of
// 1.
QWidget *TResultsPage::CreateMultiPage()
{
    tiMulti = Named(new QWidget, "tiMulti", QStringLiteral("Thumbnails"));
    auto *column = VBox(tiMulti, 0, 4);
    TheatreImage = Named(new TPreviewImage(tiMulti), "TheatreImage", QStringLiteral("Selected image"));
    AniIndicatorTheatre = Named(new TBusyIndicator(TheatreImage), "AniIndicatorTheatre", QStringLiteral("Loading"));
    AniIndicatorTheatre->hide();
    TheatreImage->hide();
    MultiView = Named(new TMultiView(tiMulti), "MultiView", QStringLiteral("Thumbnails"));
    column->addWidget(TheatreImage, 1);
    column->addWidget(MultiView, 1);
    return tiMulti;
}

// The engine holds the current view and the page keeps no copy. Code that runs late, such as
// ApplyPreview or PreviewWaitTimerTimer, therefore sees the view of that moment and not the one in
// which the work was started.
TCurrentView TResultsPage::CurrentView() const { return ScanEngine().CurrentView(); }

// --- keyboard ----------------------------------------------------------------------

QList<QWidget *> TResultsPage::TabOrder() const
{
    // Names the controls of all views at once; Qt passes over hidden or disabled widgets when the
    // user presses Tab.
    return {imgFilterEdit, imgFilterClose, ResultsGrid, ResultsTree, elSwap,
            btnOperMove,   btnOperDelete,  btnOperShow, MultiView};
}

// Gives the widget that should take the keyboard in a view. The result is null for cvUnknown, so
// callers must test it.
QWidget *TResultsPage::FocusTarget(TCurrentView AView) const
{
    switch (AView) {
    case cvGrid:
        return ResultsGrid;
    case cvTree:
        return ResultsTree;
    case cvMulti:
    case cvTheatre:
        return MultiView;
    case cvUnknown:
        break;
    }
    return nullptr;
}

void TResultsPage::SetKeyHandler(std::function<bool(int, Qt::KeyboardModifiers)> AHandler)
{
    FKeyHandler = std::move(AHandler);
    // Keys the thumbnail view would take for itself reach the handler first.
    MultiView->installEventFilter(this);
}

// False means that no handler is set or that it did not want the key; the event then goes on to
// the widget as usual.
bool TResultsPage::KeyDown(int AKey, Qt::KeyboardModifiers AShift) { return FKeyHandler && FKeyHandler(AKey, AShift); }

// Serves two purposes: it notices resized pictures and offers the tile view's keys to the handler.
// Resize events are only observed and still reach their widget, while a key the handler took is
// stopped here.
bool TResultsPage::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Watching the left picture is enough for the pair, as both sides share their width and row.
    // Each event restarts the 60 ms timer, so a drag that resizes every 16 ms leads to one new
    // preview, 60 ms after the last step.
    if (AEvent->type() == QEvent::Resize && (AWatched == imgPreviewLeft || AWatched == TheatreImage) &&
        FPreviewResizeTimer && FActive)
        FPreviewResizeTimer->start();
    if (AEvent->type() == QEvent::KeyPress && AWatched == MultiView) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        if (KeyDown(key->key(), key->modifiers())) {
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TResultsPage::BindFilterCommands(QAction *ASearch, QAction *AClose)
{
    // The pictures are ways to the commands: a click triggers one, and each
    // is enabled exactly while its command is.
    connect(imgFilterClose, &QToolButton::clicked, AClose, &QAction::trigger);
    connect(AClose, &QAction::enabledChanged, imgFilterClose, &QWidget::setEnabled);
    connect(imgFilterEdit, &QToolButton::clicked, ASearch, &QAction::trigger);
    connect(ASearch, &QAction::enabledChanged, imgFilterEdit, &QWidget::setEnabled);
}

// --- look and language -------------------------------------------------------------

void TResultsPage::SetUpStyle()
{
    SetThemeRole(txtStatsTotal, TThemeRole::StatsTotal);
    SetThemeRole(txtStatsDups, TThemeRole::StatsDuplicates);
    SetFontSize(txtStatsTotal, 14, true);
    SetFontSize(txtStatsDups, 14, true);
    SetFontSize(txtSimilarityValue, 16, true);
}

void TResultsPage::LoadThemePictures()
{
    const TThemeColors &colors = ThemeColors();
    elSwap->setIcon(TBitmapHelper::LoadIcon(QStringLiteral("Swap")));
    // Without an icon the button shows its text, so it never turns up blank.
    elSwap->setToolButtonStyle(elSwap->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    LoadSimilarityPicture();
    btnOperMove->setIcon(TBitmapHelper::LoadIcon(QStringLiteral("OperMove")));
    btnOperDelete->setIcon(TBitmapHelper::LoadIcon(QStringLiteral("OperDelete")));
    btnOperShow->setIcon(TBitmapHelper::LoadIcon(QStringLiteral("OperShow")));
    for (QToolButton *b : {btnOperMove, btnOperDelete, btnOperShow})
        b->setToolButtonStyle(b->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    for (TBusyIndicator *busy : {AniIndicatorLeft, AniIndicatorRight, AniIndicatorTheatre})
        busy->SetColor(colors.SummaryCount);
    // The filter bar's close picture, as on the dialogs' caption bars.
    imgFilterClose->setIcon(
        TBitmapHelper::LoadIcon(colors.Dark ? QStringLiteral("Close_Wh") : QStringLiteral("Close_Dk")));
    imgFilterClose->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TResultsPage::RepaintForTheme()
{
    // The unavailable picture of the previews is drawn in the theme's ink.
    for (QWidget *image : {imgPreviewLeft, imgPreviewRight, TheatreImage})
        image->update();
    // Off the results step the view isn't refreshed; only the pictures above are marked for
    // repainting.
    if (FActive)
        UpdateCurrentView();
}

void TResultsPage::TranslateCaptions()
{
    txtPreviewOriginalText->setText(Translate(QStringLiteral("Original")));
    txtPreviewDuplicateText->setText(Translate(QStringLiteral("Duplicate")));
    // Both models must exist by now; the constructor doesn't create them.
    FGridModel->RetranslateHeaders();
    FTreeModel->RetranslateHeaders();
}

void TResultsPage::DescribeKeys()
{
    // Space and the thumbnail sizes belong to no command: they are told
    // where a keyboard user and a screen reader meet what they act on.
    const QString deletes = Translate(QStringLiteral("Delete deletes the checked files."));
    ResultsGrid->setAccessibleDescription(
        Translate(QStringLiteral("Space checks the duplicate of the selected row, Shift+Space its original.")) +
        QLatin1Char(' ') + deletes);
    ResultsTree->setAccessibleDescription(Translate(QStringLiteral("Space checks the selected file.")) +
                                          QLatin1Char(' ') + deletes);
    MultiView->setAccessibleDescription(
        Translate(QStringLiteral("Space checks the selected picture; Ctrl+L and Ctrl+S make the pictures larger "
                                 "and smaller.")) +
        QLatin1Char(' ') + deletes);
}

// --- steps and views ---------------------------------------------------------------

void TResultsPage::StepChanged(int AStep)
{
    // FActive gates the work that makes sense only on this step: the hover buttons, the new
    // preview after a resize and the view refresh after a theme switch.
    FActive = AStep == 3;
    // Drops an opening still pending from an earlier visit. Enter sets the flag again, so it has
    // to run after this method, not before.
    FOpenFirstTreeGroup = false;
}

void TResultsPage::Enter()
{
    txtSimilarityValue->clear();
    const TScanMode mode = ScanEngine().ScanMode();
    // These two modes offer no swap, so the button is hidden rather than disabled.
    elSwap->setVisible(mode != smFolderComparison && mode != smFragmentSearch);
    // The model is filled first, since the row count and the first row below depend on it.
    FGridModel->Update();
    if (FGridModel->rowCount() > 0) {
        ResultsGrid->SelectRow(0);
        ResultsGridSelChanged();
    }
    FTreeModel->Update();
    // Asks for the first group to be opened once per visit. If the tree is current that happens
    // here, otherwise in ViewChanged when the tree is first shown. OpenFirstTreeGroup clears the
    // flag, so a group the user has closed stays closed on later switches.
    FOpenFirstTreeGroup = true;
    if (CurrentView() == cvTree)
        OpenFirstTreeGroup();
}

// Only hides the buttons; unlike HideOperations it leaves their parent and FOperationsHost as they
// are.
void TResultsPage::HideFileActions() { ltOperations->hide(); }

// Brings the visible widgets in line with the engine's view, then refreshes the contents. For a
// view that is neither grid, tree, tiles nor theatre, the table page is shown with both tables
// hidden.
void TResultsPage::UpdateViewMode()
{
    const TCurrentView view = CurrentView();
    ltGrid->setVisible(view == cvGrid);
    ltTree->setVisible(view == cvTree);
    if (view == cvMulti || view == cvTheatre) {
        tcViewMode->setCurrentWidget(tiMulti);
        UpdateMultiLayout();
    } else {
        tcViewMode->setCurrentWidget(tiTable);
    }
    UpdateCurrentView();
}

void TResultsPage::ViewChanged(TCurrentView AView)
{
    // The list of a view is built when the view becomes current (its model
    // sorts it as its header shows): its first row becomes current when
    // none is, so the preview shows something.
    if (AView == cvTree && FOpenFirstTreeGroup)
        OpenFirstTreeGroup();
    // The tile views have no table row to select and give null here.
    TResultsView *view = AView == cvGrid ? ResultsGrid : AView == cvTree ? ResultsTree : nullptr;
    // A row the user already chose is kept, and an empty list is left without a selection.
    if (view && view->SelectedRow() < 0 && view->model()->rowCount() > 0)
        view->SelectRow(0);
}

void TResultsPage::UpdateStats()
{
    const TFileStats stats = ScanEngine().FileStats();
    // The text is translated with its placeholder still in place and the number is filled in
    // afterwards, because the translation is looked up by the fixed text. With 1200 files the
    // English caption reads "Total files: 1200".
    txtStatsTotal->setText(FillPlaceholders(Translate(QStringLiteral("Total files: %d")), {QString::number(stats.TotalFiles)}));
    txtStatsDups->setText(FillPlaceholders(Translate(QStringLiteral("Duplicates: %d")), {QString::number(stats.Duplicates)}));
}

void TResultsPage::ShowFilterBar(bool AShow)
{
    // The condition is read only when the bar is shown, so a changed filter needs another call
    // with true to refresh the text.
    if (AShow) {
        txtFilterCondition->setText(ScanEngine().SearchFilter().SearchFilterToText());
        txtFilterCondition->setToolTip(txtFilterCondition->text());
    }
    rcFilter->setVisible(AShow);
}

void TResultsPage::ResetForNewScan()
{
    // No row, selection or place of the last scan stays, and a new result
    // tree comes sorted by file size, largest first.
    ClearResults();
    FGridModel->Clear();
    FTreeModel->Clear();
    FGridModel->ResetSortTags();
    // Set after Clear, so no rows of the last scan are sorted for nothing.
    FTreeModel->SetSortTag(colFileSize, -1);
    rcFilter->hide();
}

void TResultsPage::HideViews() { tcViewMode->hide(); }

// Puts the pie just above the views' place in the page's column. While HideViews keeps the views
// hidden, the pie's stretch gives it the free height. A second call does nothing, since the pie is
// then already a child of the page. The cast relies on the constructor having made the page's
// layout with VBox.
void TResultsPage::HoldPie(QWidget *APie)
{
    if (APie->parentWidget() != this) {
        static_cast<QVBoxLayout *>(layout())->insertWidget(layout()->indexOf(tcViewMode), APie, 1, Qt::AlignCenter);
        APie->show();
    }
}

void TResultsPage::ShowViews() { tcViewMode->show(); }

// The filter bar lies outside the tab widget and needs its own call. Qt keeps a child that was
// disabled by itself disabled when its parent is enabled again, so the filter buttons still follow
// their commands.
void TResultsPage::SetViewsEnabled(bool AEnabled)
{
    tcViewMode->setEnabled(AEnabled);
    rcFilter->setEnabled(AEnabled);
}

// Must be paired with EndRebuild. Both models are bracketed whichever view is shown, as both
// present the results being rebuilt.
void TResultsPage::BeginRebuild()
{
    FGridModel->BeginRebuild();
    FTreeModel->BeginRebuild();
}

void TResultsPage::EndRebuild()
{
    FGridModel->EndRebuild();
    FTreeModel->EndRebuild();
}

// Stops the loader itself, whereas ClearThumbnailRequests only empties its queue.
void TResultsPage::StopThumbnails() { MultiView->StopLoader(); }

void TResultsPage::StopPreview()
{
    // Before ConnectPreview there is no loader, and so nothing to stop.
    if (FPreviewLoader)
        FPreviewLoader->Stop();
}
