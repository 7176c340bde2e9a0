/*
 * Shows the files of a result list as thumbnail tiles and turns mouse input into checks, a range
 * anchor and a current row. A rebuild copies the list into the model, whose reset starts a new
 * generation with an empty cache; layout, scrolling and resizing then work out which rows are in
 * view. Painting drives the loading: the delegate asks for a picture, a miss queues a request, and
 * the answer returns through the event loop to be checked against generation, file and range
 * before it is cached. Cached pictures, waiting rows, laid out texts and the loader's range are
 * trimmed together when the visible range moves.
 */
#include "ui/uMultiView.h"

#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "ui/uMultiViewDelegate.h"
#include "ui/uMultiViewModel.h"
#include "ui/uResultLists.h"
#include "ui/uViewPictures.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <utility>

namespace {

constexpr int kTileSpacing = 6;
// A frame every 80 ms and a turn of 960 ms give 12 positions per turn.
constexpr int kBusyFrameMs = 80;
constexpr int kBusyTurnMs = 960;

// Brings a stored size into the supported range: 100 becomes 128, 2000 becomes 1024, 300 stays as
// it is.
int ClampedSize(int ASize)
{
    return std::clamp(ASize, TMultiView::kMinThumbnailSize, TMultiView::kMaxThumbnailSize);
}

// Turns the engine's exception into null, so a rebuild still lists its files and a double click
// simply does nothing.
IScannerPtr CurrentScannerOrNull()
{
    try {
        return ScanEngine().CurrentScannerPtr();
    } catch (const std::exception &) {
        return nullptr; // logged by the engine; tiles show the unavailable picture
    }
}

} // namespace

TMultiView::TMultiView(QWidget *AParent, TThumbnailDecoder ADecoder, std::function<int()> ALoadPercent)
    : QListView(AParent),
      FModel(new TMultiViewModel(this)),
      FDelegate(new TMultiViewDelegate(this)),
      FLoader(new TImageLoader(this, std::move(ADecoder), std::move(ALoadPercent)))
{
    setObjectName(QStringLiteral("MultiView"));
    setAccessibleName(Translate(QStringLiteral("Thumbnails")));
    setViewMode(IconMode);
    setMovement(Static);
    setDragEnabled(false);
    setFlow(LeftToRight);
    setWrapping(true);
    setResizeMode(Adjust);
    setUniformItemSizes(true);
    setSpacing(kTileSpacing);
    setSelectionMode(SingleSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setEditTriggers(NoEditTriggers);
    setModel(FModel);
    setItemDelegate(FDelegate);
    FThumbnailSize = ClampedSize(AppSettings().MVThumbnailSize());

    // Connected after setModel, which connects the base view's own reset slot: slots run in the
    // order of their connection, so OnModelReset finds the base view already reset.
    connect(FModel, &QAbstractItemModel::modelReset, this, &TMultiView::OnModelReset);
    connect(FModel, &TMultiViewModel::checksChanged, this, &TMultiView::checksChanged);
    // setModel creates the selection model, so this connection has to come after it; another
    // setModel later would leave it attached to the old selection model.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TMultiView::currentFileChanged);
    // Queued, so an answer is handled in a turn of its own and cannot change FCache or FPending in
    // the middle of a paint. By then the view may have moved on, which is why OnThumbnailReady
    // checks everything again.
    connect(FLoader, &TImageLoader::thumbnailReady, this, &TMultiView::OnThumbnailReady, Qt::QueuedConnection);
    // The first use of a font loads its engine (the first in a process also
    // the font database), which takes tens of milliseconds, and the busy
    // picture is drawn from the resources: done while the window is built,
    // neither lands in the first paint of a screen of tiles.
    QFontMetrics(font()).horizontalAdvance(QStringLiteral("0"));
    LoadBusyIndicator();
    FBusyTimer.setInterval(kBusyFrameMs);
    connect(&FBusyTimer, &QTimer::timeout, this, &TMultiView::AnimateBusyTiles);
    FBusyClock.start();
}

// The loader is a child object that QObject deletes only after this class's members are gone, so
// it is stopped here while they still exist.
TMultiView::~TMultiView() { StopLoader(); }

// --- rebuilding -----------------------------------------------------------------

void TMultiView::UpdateMulti(bool ARebuild)
{
    try {
        if (ARebuild) {
            // Rebuilding from an unchanged list (the bridge rebuilt us as the
            // engine changed it) would only throw the pictures away.
            if (!FHasCopy || !FLists || FCopiedGeneration != FLists->Generation())
                Rebuild();
            else
                viewport()->update();
            // This also runs when the tiles were kept, so a switch to the strip without a rebuild
            // still gets a current row for the large image.
            if (FLayoutView == cvTheatre && !currentIndex().isValid() && FModel->rowCount() > 0)
                setCurrentIndex(FModel->index(0));
        } else if (FModel->rowCount() > 0) {
            // The stored range may still be -1 after a reset or a change of layout, so it is
            // brought up to date before the rows to refresh are taken from it.
            UpdateVisibleRange();
            FModel->RefreshRows(FFirstVisible, FLastVisible);
        }
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to update MultiView"), e);
    }
}

// Everything the tiles depend on is set before the model is rebuilt, because the reset calls
// OnModelReset directly and that emits currentFileChanged. The scanner is kept so that all
// requests for these rows carry the one that was current at the rebuild.
void TMultiView::Rebuild()
{
    FLoader->Clear();
    FScanner = CurrentScannerOrNull();
    FCopiedGeneration = FLists ? FLists->Generation() : 0;
    FHasCopy = true;
    FModel->Rebuild(FLists ? FLists->MultiView() : TFileList()); // -> OnModelReset
}

void TMultiView::ClearMultiView()
{
    try {
        FLoader->Clear();
        // Without this, the next UpdateMulti(true) would find the lists' generation unchanged and
        // leave the view empty.
        FHasCopy = false;
        FModel->Clear(); // -> OnModelReset
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to clear MultiView"), e);
    }
}

void TMultiView::OnModelReset()
{
    // First, so that the range sent below already carries the new generation. The anchor and the
    // range are row numbers of the old list and mean nothing in the new one; the next layout finds
    // the range again.
    NewGeneration();
    FAnchor = -1;
    FFirstVisible = FLastVisible = -1;
    FLoader->SetVisibleRange(FGeneration, -1, -1);
    // The selection model forgets the current row without a signal.
    Q_EMIT currentFileChanged();
}

// Makes requests still under way worthless: their answers carry the old number and are dropped.
// Pictures, waiting rows and texts are all keyed by row, so they have to go at the same time.
// Callers then tell the loader the new number through SetVisibleRange.
void TMultiView::NewGeneration()
{
    ++FGeneration;
    FCache.clear();
    FPending.clear();
    FDelegate->KeepTexts(-1, -1);
    FBusyTimer.stop();
}

void TMultiView::ClearImageCache()
{
    NewGeneration();
    // The rows in view are still the same, but the loader has to learn the new generation along
    // with them.
    FLoader->SetVisibleRange(FGeneration, FFirstVisible, FLastVisible);
    viewport()->update();
}

void TMultiView::ClearLoaderQueue()
{
    // The generation stays, so pictures already cached remain and a late answer for a tile in view
    // is still accepted.
    FLoader->Clear();
    // What was queued will not be answered: tiles in view ask again.
    FPending.clear();
    viewport()->update();
}

void TMultiView::StopLoader() { FLoader->Stop(); }

void TMultiView::ConnectLists(const TResultLists &ALists)
{
    // Only the address is kept, so the lists have to live as long as the view uses them. Each call
    // adds another connection, so a second call with the same lists would handle every rebuild
    // twice.
    SetLists(ALists);
    // The model keeps its own copy of the list, so it needs no reset before
    // the lists' rebuild, only a fresh copy after it.
    connect(
        &ALists, &TResultLists::rebuilt, this,
        [this] {
            // Runs inside the emit and touches widgets, so the lists have to emit rebuilt on the
            // main thread. While another view is current the copy goes stale; the generation check
            // in UpdateMulti notices that later.
            if (IsCurrentView())
                UpdateMulti(true);
        },
        Qt::DirectConnection);
}

bool TMultiView::IsCurrentView() const
{
    // Asks the engine, because FLayoutView holds cvMulti for every view other than the strip and
    // cannot tell whether thumbnails are current.
    const TCurrentView view = ScanEngine().CurrentView();
    return view == cvMulti || view == cvTheatre;
}

// --- size and layout ------------------------------------------------------------

QSize TMultiView::PictureSize() const { return TileLayout(QRect(0, 0, FThumbnailSize, FThumbnailSize)).Picture.size(); }

void TMultiView::SetTileSize(int ASize)
{
    // Set before the cache is cleared, since PictureSize() and the delegate's size hint are both
    // derived from it and new requests must ask for the new size.
    FThumbnailSize = ASize;
    ClearImageCache(); // pictures of the old size
    scheduleDelayedItemsLayout();
    if (FLayoutView == cvTheatre)
        setFixedHeight(FThumbnailSize + kTileTextHeight + kTheatreExtraHeight);
}

void TMultiView::ApplyThumbnailSize()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, including the early return for an unchanged size.
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    const int size = ClampedSize(AppSettings().MVThumbnailSize());
    if (size == FThumbnailSize)
        return;
    SetTileSize(size);
    if (IsCurrentView()) {
        UpdateMultiLayout(ScanEngine().CurrentView());
        UpdateMulti(true);
    }
}

void TMultiView::UpdateMultiLayout(TCurrentView AView)
{
    FLayoutView = AView == cvTheatre ? cvTheatre : cvMulti;
    if (FLayoutView == cvMulti) {
        setWrapping(true);
        // setFixedHeight in the strip sets both the minimum and the maximum height, so both have
        // to be released for the grid to grow again.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        setWrapping(false);
        setFixedHeight(FThumbnailSize + kTileTextHeight + kTheatreExtraHeight);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    // The loader is told that nothing is in view, so the stored range has to say the same:
    // otherwise the next UpdateVisibleRange could find its old values, return early and leave the
    // loader without a range.
    FFirstVisible = FLastVisible = -1;
    FLoader->SetVisibleRange(FGeneration, -1, -1);
    FPending.clear();
}

// --- the tiles in view ------------------------------------------------------------

void TMultiView::doItemsLayout()
{
    QListView::doItemsLayout();
    // After the base call, because visualRect gives the new tile positions only once the layout is
    // done.
    UpdateVisibleRange();
}

void TMultiView::scrollContentsBy(int ADx, int ADy)
{
    QListView::scrollContentsBy(ADx, ADy);
    UpdateVisibleRange();
}

void TMultiView::resizeEvent(QResizeEvent *AEvent)
{
    QListView::resizeEvent(AEvent);
    UpdateVisibleRange();
}

void TMultiView::wheelEvent(QWheelEvent *AEvent)
{
    // The strip has no vertical scroll bar: the wheel moves it sideways.
    const QPoint delta = AEvent->angleDelta();
    // Only a mainly vertical movement is turned; a sideways swipe on a touch pad takes the normal
    // path.
    if (FLayoutView == cvTheatre && std::abs(delta.y()) > std::abs(delta.x())) {
        // Swapping x and y turns a wheel step of (0, -120) into (-120, 0), which the horizontal
        // bar understands. Its answer is copied back, so an event it did not use can go on to the
        // parent.
        QWheelEvent sideways(AEvent->position(), AEvent->globalPosition(), AEvent->pixelDelta().transposed(),
                             delta.transposed(), AEvent->buttons(), AEvent->modifiers(), AEvent->phase(),
                             AEvent->inverted());
        QCoreApplication::sendEvent(horizontalScrollBar(), &sideways);
        AEvent->setAccepted(sideways.isAccepted());
        return;
    }
    QListView::wheelEvent(AEvent);
}

void TMultiView::UpdateVisibleRange()
{
    const int count = FModel->rowCount();
    int first = -1, last = -1;
    if (count > 0) {
        const bool strip = FLayoutView == cvTheatre;
        const QRect area = viewport()->rect();
        // Rows are laid out in order, so "before the view" and "after the
        // view" each split the rows in two: binary searches find the edges.
        auto before = [&](int row) {
            const QRect r = visualRect(FModel->index(row));
            return strip ? r.right() < 0 : r.bottom() < 0;
        };
        auto after = [&](int row) {
            const QRect r = visualRect(FModel->index(row));
            return strip ? r.left() >= area.width() : r.top() >= area.height();
        };
        auto search = [](int lo, int hi, const auto &pred) { // first row in [lo, hi) where pred holds
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (pred(mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            return lo;
        };
        // Example for a strip of 10 tiles, 128 wide and 134 apart, with row 0 at -300 in a view
        // 500 wide: row 1 ends at -39 and row 2 at 95, so start is 2; row 5 begins at 370 and row
        // 6 at 504, so end is 6 and rows 2 to 5 are in view. If no row qualifies, start equals end
        // and the range stays -1.
        const int start = search(0, count, [&](int row) { return !before(row); });
        const int end = search(start, count, after);
        if (start < end) {
            first = start;
            last = end - 1;
        }
    }
    // Scrolling by pixels calls this constantly, mostly with the same rows in view, so the
    // eviction below is skipped then.
    if (first == FFirstVisible && last == FLastVisible)
        return;
    FFirstVisible = first;
    FLastVisible = last;
    auto outside = [&](int row) { return first < 0 || row < first || row > last; };
    for (auto it = FCache.begin(); it != FCache.end();)
        it = outside(it.key()) ? FCache.erase(it) : std::next(it);
    // A row that leaves the view stops waiting, so it can ask again when it is scrolled back.
    for (auto it = FPending.begin(); it != FPending.end();)
        it = outside(*it) ? FPending.erase(it) : std::next(it);
    FDelegate->KeepTexts(first, last);
    FLoader->SetVisibleRange(FGeneration, first, last);
}

// A miss is also what starts the loading. The pointer leads into FCache and holds only until the
// cache next changes, so use it at once and do not store it.
const TMultiView::TTilePicture *TMultiView::Picture(int ARow)
{
    const auto found = FCache.constFind(ARow);
    if (found != FCache.constEnd())
        return &*found;
    RequestThumbnail(ARow);
    return nullptr;
}

void TMultiView::RequestThumbnail(int ARow)
{
    if (FPending.contains(ARow))
        return;
    // A paint may come before the scroll that shows the tile was seen.
    if (ARow < FFirstVisible || ARow > FLastVisible)
        UpdateVisibleRange();
    if (FFirstVisible < 0 || ARow < FFirstVisible || ARow > FLastVisible)
        return;
    IFilePtr file = FModel->FileAt(ARow);
    if (!file)
        return;
    // Asked for in device pixels: a picture area of 116 at a ratio of 1.5 gives 174.
    const QSize size = (QSizeF(PictureSize()) * devicePixelRatioF()).toSize();
    FPending.insert(ARow);
    FRequests.push_back(TThumbnailRequest::Make(FGeneration, ARow, std::move(file), FScanner, size));
    // Outside a paint nobody would send the batch later, so it goes out now; during one,
    // paintEvent sends it at the end.
    if (!FPaintClock.isValid())
        SendRequests();
    if (!FBusyTimer.isActive())
        FBusyTimer.start();
}

void TMultiView::OnThumbnailReady(quint64 AGeneration, int ARow, quintptr AFileId, const QImage &AImage)
{
    // Checked before FPending is touched, since the same row number may be waiting for another
    // file in the new generation.
    if (AGeneration != FGeneration)
        return;
    FPending.remove(ARow);
    if (FPending.isEmpty())
        FBusyTimer.stop();
    const IFilePtr file = FModel->FileAt(ARow);
    // The row must still hold the file the picture was made for and still be in view; otherwise
    // the cache would keep a picture that no range change evicts.
    if (!file || quintptr(file.get()) != AFileId || ARow < FFirstVisible || ARow > FLastVisible)
        return;
    // Kept as the decoder made it: the raster engine paints such an image as
    // fast as a pixmap, and converting would copy every picture once more on
    // the main thread.
    TTilePicture picture;
    // A failed decode is cached too, so the tile does not ask again on each repaint.
    picture.Unavailable = AImage.isNull();
    picture.Image = AImage;
    picture.Image.setDevicePixelRatio(devicePixelRatioF());
    FCache.insert(ARow, picture);
    update(FModel->index(ARow));
}

// A valid FPaintClock marks a running paint for RequestThumbnail and MayLayOutTile, which the
// delegate reaches through the base call. It is invalidated before the collected requests are
// sent.
void TMultiView::paintEvent(QPaintEvent *AEvent)
{
    FPaintClock.start();
    FLaidOutThisPaint = 0;
    QListView::paintEvent(AEvent);
    FPaintClock.invalidate();
    SendRequests();
    if (FDeferredTiles.isEmpty() || FDeferredRepaintPosted)
        return;
    // Queued, so the event loop turns before the next share is painted.
    FDeferredRepaintPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FDeferredRepaintPosted = false;
            // Emptied before the updates, so the next paint collects its own rows. A row that no
            // longer exists gives an invalid index, and update ignores that.
            const QSet<int> rows = std::exchange(FDeferredTiles, {});
            for (int row : rows)
                update(FModel->index(row));
        },
        Qt::QueuedConnection);
}

void TMultiView::SendRequests()
{
    if (!FRequests.empty())
        FLoader->Enqueue(std::exchange(FRequests, {}));
}

bool TMultiView::MayLayOutTile(int ARow)
{
    if (!FPaintClock.isValid())
        return true;
    // The first tile passes even when time is already up, so every paint makes progress. The clock
    // is read before the layout: with 4 ms and 1.5 ms per tile, tiles start at 0, 1.5 and 3 ms and
    // the fourth, at 4.5 ms, is put off.
    if (FLaidOutThisPaint == 0 || FPaintClock.nsecsElapsed() < qint64(FPaintBudgetMs) * 1000000) {
        ++FLaidOutThisPaint;
        return true;
    }
    FDeferredTiles.insert(ARow);
    return false;
}

// Taken from the clock rather than counted, so a late frame does not slow the turn, and all tiles
// turn together: 1200 ms gives 240 / 960 = 0.25.
qreal TMultiView::BusyPhase() const { return qreal(FBusyClock.elapsed() % kBusyTurnMs) / kBusyTurnMs; }

void TMultiView::AnimateBusyTiles()
{
    // Several places empty FPending without stopping the timer; it ends itself here at the next
    // tick.
    if (FPending.isEmpty()) {
        FBusyTimer.stop();
        return;
    }
    for (int row : std::as_const(FPending))
        update(FModel->index(row));
}

// --- selection and clicks ---------------------------------------------------------

IFilePtr TMultiView::CurrentFile() const { return FModel->FileAt(currentIndex().row()); }

void TMultiView::SelectRow(int ARow)
{
    const QModelIndex index = FModel->index(ARow);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
}

QItemSelectionModel::SelectionFlags TMultiView::selectionCommand(const QModelIndex &AIndex, const QEvent *) const
{
    // Modifier keys check and uncheck here; they never deselect the tile.
    return AIndex.isValid() ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate;
}

void TMultiView::mousePressEvent(QMouseEvent *AEvent)
{
    // Persistent, so a model reset between press and release makes it invalid instead of letting
    // it point to another file's row.
    FPressed = AEvent->button() == Qt::LeftButton ? indexAt(AEvent->position().toPoint()) : QModelIndex();
    QListView::mousePressEvent(AEvent);
}

void TMultiView::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const QPoint pos = AEvent->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // A release on a tile counts only if the press hit the same tile; a release on empty space
    // counts in any case and drops the anchor.
    const bool click = AEvent->button() == Qt::LeftButton && (!index.isValid() || index == FPressed);
    FPressed = QModelIndex();
    QListView::mouseReleaseEvent(AEvent);
    if (!click)
        return;
    if (!index.isValid()) {
        FAnchor = -1;
        return;
    }
    // The check box is handled before the modifiers and leaves the anchor where it was.
    if (TileLayout(visualRect(index)).CheckBox.contains(pos)) {
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        FModel->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return;
    }
    TileClicked(index.row(), AEvent->modifiers());
}

void TMultiView::TileClicked(int ARow, Qt::KeyboardModifiers AModifiers)
{
    const bool control = AModifiers & Qt::ControlModifier;
    const bool shift = AModifiers & Qt::ShiftModifier;
    if (control && !shift) {
        FModel->ToggleChecked(ARow);
        return;
    }
    // With no usable anchor, a Shift click starts and ends at this tile. Otherwise, after a plain
    // click on row 3, Shift on row 7 covers 3 to 7, and Control+Shift on row 5 then covers 3 to 5.
    if (FAnchor < 0 || FAnchor >= FModel->rowCount())
        FAnchor = ARow;
    if (!shift) {
        FAnchor = ARow;
        return;
    }
    // Shift checks from the anchor to here, Control+Shift unchecks; the
    // anchor stays for further Shift clicks.
    FModel->SetChecked(FAnchor, ARow, !control);
}

void TMultiView::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    QListView::mouseDoubleClickEvent(AEvent);
    const QPoint pos = AEvent->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Leaves out the check box, so toggling it twice quickly does not open the file manager.
    if (AEvent->button() == Qt::LeftButton && index.isValid() && !TileLayout(visualRect(index)).CheckBox.contains(pos))
        Reveal(index.row());
}

void TMultiView::Reveal(int ARow)
{
    const IFilePtr file = FModel->FileAt(ARow);
    if (!file || file->GetFileName().isEmpty())
        return;
    // Uses the scanner current now rather than FScanner, which belongs to the last rebuild.
    if (const IScannerPtr scanner = CurrentScannerOrNull())
        scanner->ShowLocation(file->GetFileName());
}

#include "moc_uMultiView.cpp"
