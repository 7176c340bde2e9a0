#pragma once
// The wizard's third step: the scan's statistics, the filter bar, and the
// results as a table of pairs or a tree of groups (each with the preview
// pane of the selected pair under it) or as thumbnails and theatre.
//
// The page keeps its controls to itself. It shows the engine's result lists
// through its models, checks files as the user clicks and types in them, and
// runs what its own buttons ask for (the preview's swap and its buttons over
// a picture). The window drives it through the functions below: which step
// and view are current, the engine's messages, the theme and the language;
// the commands on the checked files, the menus and the selection line of
// the status panel stay the window's.
//
// Sources:
//   uResultsPage.cpp          controls, layout, look, steps and views
//   uResultsPage.Grid.cpp     the results grid and what acts on the current view
//   uResultsPage.Tree.cpp     the results tree
//   uResultsPage.Multi.cpp    thumbnail and theatre view
//   uResultsPage.Preview.cpp  the preview pane and the theatre image
//
// Threads: main thread only.

#include "engine/uScanTypes.h"
#include "foundation/widgets/uInfoLabel.h"
#include "ui/uPreviewLoader.h"
#include "ui/uResultColumns.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class TBusyIndicator;
class TEngineBridge;
class TImageSizeCache;
class TMultiView;
class TPreviewImage;
class TResultLists;
class TResultsGridModel;
class TResultsTreeModel;
class TResultsView;

class TResultsPage : public QWidget {
    Q_OBJECT
public:
    explicit TResultsPage(QWidget *AParent = nullptr);
    ~TResultsPage() override;

    // ===== Set-up, look, language (uResultsPage.cpp) ===========================
    // The models over the result lists, and the views' reactions.
    void CreateResultViews();
    // The preview's loader and buttons; its tips follow ABridge's language.
    void ConnectPreview(TEngineBridge &ABridge);
    // The thumbnails follow the engine's messages.
    void ConnectThumbnails();
    // Theme roles and font sizes, once.
    void SetUpStyle();
    // The theme's pictures and colours of the page.
    void LoadThemePictures();
    // After a theme switch: the previews redrawn, the current view refreshed.
    void RepaintForTheme();
    // The captions the translation of the window does not reach.
    void TranslateCaptions();
    // Where a keyboard user and a screen reader meet what the keys act on.
    void DescribeKeys();
    // The controls of this step in the order Tab visits them.
    QList<QWidget *> TabOrder() const;
    // What the keyboard starts on in AView.
    QWidget *FocusTarget(TCurrentView AView) const;
    // The keys the views do not take themselves (Space, Delete, ...) go to
    // AHandler, which tells whether it took them.
    void SetKeyHandler(std::function<bool(int AKey, Qt::KeyboardModifiers AShift)> AHandler);
    // The filter bar's pictures trigger ASearch (edit) and AClose, and are
    // enabled exactly while their command is.
    void BindFilterCommands(QAction *ASearch, QAction *AClose);

    // ===== Steps, views, runs (uResultsPage.cpp) ================================
    // The window went to step AStep.
    void StepChanged(int AStep);
    // The window shows this step: its views filled, the first pair selected.
    void Enter();
    void HideFileActions();
    void UpdateViewMode();
    // The engine switched to AView while this step shows.
    void ViewChanged(TCurrentView AView);
    // The counters above the views, from the engine.
    void UpdateStats();
    void ShowFilterBar(bool AShow);
    // A new scan's results are coming: nothing of the last ones stays.
    void ResetForNewScan();
    // While a file operation runs the views hide and APie takes their
    // place (it goes back to its own step later); then the views show again.
    void HideViews();
    void HoldPie(QWidget *APie);
    void ShowViews();
    void SetViewsEnabled(bool AEnabled);
    // The models around a rebuild of the lists (Lists()).
    void BeginRebuild();
    void EndRebuild();
    // Before the window goes: no more thumbnails or previews.
    void StopThumbnails();
    void StopPreview();

    // ===== Results grid and the current view (uResultsPage.Grid.cpp) ==========
    void UpdateGrid();
    void ClearGrid();
    void UpdateCurrentView();
    void ClearResults();
    void CheckCurrentItem(TCheckAction AAction, Qt::KeyboardModifiers AShift);
    bool FindNextMatch(int &AStartFrom);
    // The file a check of the current item acts on (with no Shift held), or null.
    IFilePtr CurrentItemFile() const;
    // The row of the current item of the current view, -1 for none.
    int CurrentRow() const;
    // The views after checks changed without a manual click.
    void RefreshChecks();
    void ResultsGridHeaderClick(int AColumn);
    void ResultsGridCellClick(int AColumn, int ARow, Qt::KeyboardModifiers AModifiers);
    void ResultsGridSelChanged();
    void SelectionTimerTimer();
    TResultsGridModel *GridModel() const { return FGridModel; }
    // The lists the views show, made with the page.
    TResultLists *Lists() const { return FLists; }

    // ===== Results tree (uResultsPage.Tree.cpp) ================================
    void UpdateTree();
    void ClearTree();
    void ResultsTreeHeaderClick(int AColumn);
    void ResultsTreeCellClick(int AColumn, int ARow);
    void ResultsTreeSelChanged();
    TResultsTreeModel *TreeModel() const { return FTreeModel; }
    TImageSizeCache *ImageSizes() const { return FImageSizes; }

    // ===== Thumbnail and theatre view (uResultsPage.Multi.cpp) =================
    void UpdateMulti(bool ARebuild);
    void UpdateMultiLayout();
    void ApplyThumbnailSize();
    // Requests of a thumbnail size that is no longer wanted are dropped.
    void ClearThumbnailRequests();
    void ClearMultiView();
    void ClearImageCache();

    // ===== Preview pane (uResultsPage.Preview.cpp) =============================
    // Starts the preview of the current selection of the current view: the
    // files are resolved here, the pictures decoded by the preview loader;
    // only the answer to the last request is shown.
    void UpdatePreview();
    void PreviewWaitTimerTimer();
    void elSwapClick();
    void btnOperMoveClick();
    void btnOperDeleteClick();
    void btnOperShowClick();
    // The preview decoder of pages made from now on (tests: a slow or
    // failing fake); the scanner's when empty.
    static TPreviewDecoder &PreviewDecoder();
    TPreviewLoader *PreviewLoader() const { return FPreviewLoader; }
    quint64 PreviewGeneration() const { return FPreviewGeneration; }
    // The image that holds the hover buttons, or nullptr.
    QWidget *OperationsHost() const { return FOperationsHost; }

Q_SIGNALS:
    // Checks or the pairs changed, so the selection line is out of date;
    // AByHand: the user changed checks himself, which leaves the rule that
    // made the selection.
    void checksChanged(bool AByHand);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // ----- creation (uResultsPage.cpp)
    QWidget *CreateResultsTable();
    QWidget *CreatePreviewPane();
    QWidget *CreateMultiPage();
    TCurrentView CurrentView() const;
    bool KeyDown(int AKey, Qt::KeyboardModifiers AShift);

    // ----- grid and tree (uResultsPage.Grid.cpp, uResultsPage.Tree.cpp)
    void ResultsGridCellPressed(int ARow, int AColumn, Qt::KeyboardModifiers AModifiers);
    void ResultsGridResize();
    void ResultsTreeResize();
    void OpenFirstTreeGroup();
    void ToggleCheck(IFile &AFile);
    void AfterManualCheck();

    // ----- preview (uResultsPage.Preview.cpp)
    void ApplyPreview(quint64 AGeneration, const TPreviewPictures &APictures);
    void ShowPreviewBusy(bool ABusy);
    void LoadSimilarityPicture();
    void imgPreviewMouseEnter(TPreviewImage *AImage);
    void imgPreviewMouseLeave(TPreviewImage *AImage);
    void HideOperations();
    // The files the selection of the current view shows: left and right of
    // the pair, or the theatre file in ALeft.
    void SelectedPreviewFiles(IFilePtr &ALeft, IFilePtr &ARight) const;
    TMultiView *Thumbnails() const;
    bool FileActionsAllowed() const;
    void RunFileAction(TOperation AOperation, const IFilePtr &AFile, const QString &AFolder = {});

    // ----- controls: each carries its member name as its object name
    TInfoLabel *txtStatsTotal = nullptr, *txtStatsDups = nullptr;
    QFrame *rcFilter = nullptr;
    TInfoLabel *txtFilterCondition = nullptr;
    QToolButton *imgFilterEdit = nullptr, *imgFilterClose = nullptr;
    QTabWidget *tcViewMode = nullptr;
    QWidget *tiTable = nullptr, *tiMulti = nullptr;
    QSplitter *splResults = nullptr;
    QWidget *ltGrid = nullptr, *ltTree = nullptr;
    TResultsView *ResultsGrid = nullptr, *ResultsTree = nullptr;
    QWidget *gplPreview = nullptr;
    QLabel *imgPreviewLeft = nullptr, *imgPreviewRight = nullptr;
    TBusyIndicator *AniIndicatorLeft = nullptr, *AniIndicatorRight = nullptr;
    TInfoLabel *txtPreviewInfoLeft = nullptr, *txtPreviewInfoRight = nullptr;
    TInfoLabel *txtPreviewFileNameLeft = nullptr, *txtPreviewFileNameRight = nullptr;
    QLabel *txtPreviewOriginalText = nullptr, *txtPreviewDuplicateText = nullptr;
    TInfoLabel *txtSimilarityValue = nullptr;
    QLabel *imgSimilarity = nullptr; // above the similarity, drawn per theme
    QToolButton *elSwap = nullptr;
    QWidget *ltOperations = nullptr;
    QToolButton *btnOperMove = nullptr, *btnOperDelete = nullptr, *btnOperShow = nullptr;
    TMultiView *MultiView = nullptr;
    QLabel *TheatreImage = nullptr;
    TBusyIndicator *AniIndicatorTheatre = nullptr;
    QTimer *PreviewWaitTimer = nullptr, *SelectionTimer = nullptr;

    TResultLists *FLists = nullptr;
    TResultsGridModel *FGridModel = nullptr;
    TResultsTreeModel *FTreeModel = nullptr;
    TImageSizeCache *FImageSizes = nullptr;
    std::function<bool(int, Qt::KeyboardModifiers)> FKeyHandler;
    TPreviewLoader *FPreviewLoader = nullptr;
    quint64 FPreviewGeneration = 0;
    IFilePtr FPreviewLeft, FPreviewRight; // asked for by the last request
    QPointer<QWidget> FOperationsHost;
    QTimer *FPreviewResizeTimer = nullptr; // a new preview once resizing pauses
    // The window shows this step.
    bool FActive = false;
    // Entering the results opens the tree's first group; when the tree is not
    // the current view its list is not built yet, so it opens once it is.
    bool FOpenFirstTreeGroup = false;
    int FLastSelectedRow = 0;
    int FLastColClicked = -1;
    // The modifiers of the click or key that started SelectionTimer.
    Qt::KeyboardModifiers FRangeModifiers = Qt::NoModifier;
};
