#pragma once
// The thumbnail view (MultiView): the files of the thumbnails' list
// (TResultLists) as tiles, in two layouts -
//  - cvMulti: a wrapping grid that fills the results area;
//  - cvTheatre: one horizontal strip under the large image (the window
//    places and fills that image); its height is one tile plus 30 pixels and
//    after a rebuild the first tile is selected.
//
// A QListView in icon mode with uniform item sizes over TMultiViewModel (one
// row per file, read on demand) and TMultiViewDelegate (paints each tile):
// no widget per tile. Thumbnails are decoded by TImageLoader only for the
// tiles in view and kept in a cache that holds only those tiles; scrolling
// evicts what left the view and scrolling back loads it again.
//
// Generations: every reset of the model, and every change of the picture
// size, starts a new generation. Requests carry it; an answer of an older
// generation (or for a tile that left the view) is dropped, so a tile never
// shows another file's picture.
//
// What the main window calls (main thread):
//  - UpdateMulti(true) rebuilds the tiles from the thumbnails' list (a list
//    not rebuilt since keeps its tiles and pictures); with false
//    it repaints the tiles in view (new checks after an automatic selection
//    or a delete).
//  - UpdateMultiLayout(view) switches between grid and strip.
//  - ApplyThumbnailSize() takes the thumbnail size setting (busy cursor; the
//    same size again changes nothing); ClearImageCache() and
//    ClearLoaderQueue() for the size keys and the size-changed message.
//  - ClearMultiView() empties the view.
//  - CurrentFile(), SelectRow() (search), signals currentFileChanged (the
//    preview follows it) and checksChanged (the selection line follows it;
//    the shown selection rule stays as it is).
//  - SetLists() names the result lists whose thumbnails' list the view
//    shows; ConnectLists() also makes the view follow their rebuilds while
//    a thumbnail view is current.
//  - StopLoader() at close: ends the loader and waits for its decodes.
// Clicks on tiles: Ctrl toggles the file's check; a plain click sets the
// anchor; Shift checks the range from the anchor, Ctrl+Shift unchecks it;
// other checks stay. A click on the check box toggles that file only; a
// double click shows the file in the file manager. Keys: the arrows move the
// current tile; the window's key handler (Space, Delete, the size keys)
// takes the others through an event filter, changes CurrentFile()'s check
// itself and calls UpdateMulti(false).
//
// Failures of a rebuild or clear are logged ("Failed to update MultiView",
// "Failed to clear MultiView"); an unreadable file shows the unavailable
// picture and is not logged.

#include "engine/uScanner.h"
#include "ui/uImageLoader.h"

#include <QElapsedTimer>
#include <QHash>
#include <QListView>
#include <QImage>
#include <QPersistentModelIndex>
#include <QSet>
#include <QTimer>

#include <vector>

class TResultLists;
class TMultiViewModel;
class TMultiViewDelegate;

class TMultiView : public QListView {
    Q_OBJECT
public:
    static constexpr int kMinThumbnailSize = 128;
    static constexpr int kMaxThumbnailSize = 1024;
    static constexpr int kTheatreExtraHeight = 30;

    // ADecoder replaces the scanner's decoding (tests); ALoadPercent the
    // processor load (tests).
    explicit TMultiView(QWidget *AParent = nullptr, TThumbnailDecoder ADecoder = {},
                        std::function<int()> ALoadPercent = {});
    ~TMultiView() override;

    void UpdateMulti(bool ARebuild);
    void UpdateMultiLayout(TCurrentView AView);
    void ApplyThumbnailSize();
    void ClearMultiView();
    void ClearImageCache();
    void ClearLoaderQueue();
    // Recomputes the tiles in view and evicts the pictures of the others.
    // Runs by itself on scrolling, resizing and layout.
    void UpdateVisibleRange();
    void StopLoader();
    void SetLists(const TResultLists &ALists) { FLists = &ALists; }
    void ConnectLists(const TResultLists &ALists);

    IFilePtr CurrentFile() const;
    // Selects one tile and scrolls it into view.
    void SelectRow(int ARow);

    int ThumbnailSize() const { return FThumbnailSize; }
    TCurrentView LayoutView() const { return FLayoutView; }
    int FirstVisibleItem() const { return FFirstVisible; }
    int LastVisibleItem() const { return FLastVisible; }
    quint64 Generation() const { return FGeneration; }
    TMultiViewModel *Model() const { return FModel; }
    TImageLoader *Loader() const { return FLoader; }
    // Tiles in view with a picture, and those still waiting for one.
    int CachedCount() const { return int(FCache.size()); }
    bool IsCached(int ARow) const { return FCache.contains(ARow); }
    int PendingCount() const { return int(FPending.size()); }

    // For the delegate: the picture of a tile, or null while it loads (which
    // asks the loader for it).
    struct TTilePicture {
        QImage Image;
        bool Unavailable = false;
    };
    const TTilePicture *Picture(int ARow);
    // For the delegate while a paint runs: whether a tile whose texts are
    // not laid out yet may have them laid out now. True for the first such
    // tile of a paint and while the paint is within its time; otherwise the
    // tile is painted again in a following turn, so a screen of new tiles
    // never holds the event loop for long. Always true outside a paint.
    bool MayLayOutTile(int ARow);
    // The time a paint may spend before it leaves tiles' texts for later.
    static constexpr int kPaintBudgetMs = 4;
    void SetPaintBudgetMs(int AMs) { FPaintBudgetMs = AMs; } // tests
    // Turn of the busy indicator, 0 to 1.
    qreal BusyPhase() const;
    // The size of a tile's picture area.
    QSize PictureSize() const;

Q_SIGNALS:
    void currentFileChanged();
    void checksChanged();

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &AIndex,
                                                         const QEvent *AEvent = nullptr) const override;

public:
    void doItemsLayout() override;

private:
    void Rebuild();
    void OnModelReset();
    void OnThumbnailReady(quint64 AGeneration, int ARow, quintptr AFileId, const QImage &AImage);
    void RequestThumbnail(int ARow);
    void NewGeneration();
    void TileClicked(int ARow, Qt::KeyboardModifiers AModifiers);
    void Reveal(int ARow);
    void AnimateBusyTiles();
    void SendRequests();
    bool IsCurrentView() const;
    void SetTileSize(int ASize);

    TMultiViewModel *FModel;
    TMultiViewDelegate *FDelegate;
    TImageLoader *FLoader;
    IScannerPtr FScanner; // the scanner of the rows, taken at each rebuild

    int FThumbnailSize = kMinThumbnailSize;
    TCurrentView FLayoutView = cvMulti;
    quint64 FGeneration = 1;
    int FFirstVisible = -1;
    int FLastVisible = -1;
    int FAnchor = -1;
    QPersistentModelIndex FPressed;

    QElapsedTimer FPaintClock; // runs while a paint does
    int FPaintBudgetMs = kPaintBudgetMs;
    int FLaidOutThisPaint = 0;
    QSet<int> FDeferredTiles;
    bool FDeferredRepaintPosted = false;

    QHash<int, TTilePicture> FCache;
    QSet<int> FPending;
    // Asked for during the paint that runs; handed to the loader together
    // when it ends.
    std::vector<TThumbnailRequest> FRequests;
    QTimer FBusyTimer;
    QElapsedTimer FBusyClock;

    const TResultLists *FLists = nullptr;
    // The lists' generation the model's copy was taken at.
    bool FHasCopy = false;
    quint64 FCopiedGeneration = 0;
};
