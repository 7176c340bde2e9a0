/*
 * Turns mouse drags into calls on FGeometry and paints the result. Code that may alter the sector
 * copies it first, changes FGeometry, then hands the old rectangle to SectorChanged, which
 * repaints and reports. A press starts a drag, moves feed it and the release ends it; FEdited
 * carries across these events whether the sector really changed.
 */
#include "ui/uImageSelector.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

// 0.35 * 255 + 0.5 is 89.75, cut to 89: black at about 35 % opacity.
const QColor VeilColor(0, 0, 0, int(0.35 * 255 + 0.5));
const QColor SectorColor(0x00, 0xFF, 0x00);

Qt::CursorShape MarkerCursor(TMarkerType AMarker)
{
    return AMarker == mrTopLeft || AMarker == mrBottomRight ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
}

} // namespace

TImageSelector::TImageSelector(QWidget *AImageControl) : QWidget(AImageControl)
{
    setObjectName(QStringLiteral("ImageSelector"));
    setAccessibleName(QStringLiteral("Fragment selection"));
    // Without tracking, moves arrive only while a button is down, and the corner cursors would not
    // show on hover.
    setMouseTracking(true);
    ResizeContainer(AImageControl ? AImageControl->rect() : QRect());
    ResetSelection();
}

void TImageSelector::ResizeContainer(const QRect &APictureRect)
{
    const QRectF before = FGeometry.Sector();
    setGeometry(APictureRect);
    // Only the size is passed on, as sector coordinates start at the selector's own corner: a
    // picture at (10, 20) sized 200 x 100 gives x from 0 to 200.
    FGeometry.SetContainer(APictureRect.size());
    SectorChanged(before);
}

void TImageSelector::SelectAll()
{
    const QRectF before = FGeometry.Sector();
    FGeometry.SelectAll();
    SectorChanged(before);
}

void TImageSelector::ResetSelection()
{
    const QRectF before = FGeometry.Sector();
    FGeometry.Reset();
    SectorChanged(before);
}

void TImageSelector::SetSectorRect(const QRectF &ARect)
{
    const QRectF before = FGeometry.Sector();
    FGeometry.SetSector(ARect);
    SectorChanged(before);
}

bool TImageSelector::SetSelectorData(const QString &AData)
{
    const QRectF before = FGeometry.Sector();
    if (!FGeometry.SetSelectorData(AData))
        return false;
    SectorChanged(before);
    return true;
}

void TImageSelector::SectorChanged(const QRectF &ABefore)
{
    // The veil's bands change only between the old and the new sector; the
    // rest of the picture stays as it is painted.
    const QRectF after = FGeometry.Sector();
    // The union also repaints where the old frame stood. The report below goes out even for an
    // equal rectangle, since a new container can change the whole-image answer.
    if (after != ABefore)
        update(ABefore.united(after).adjusted(-3, -3, 3, 3).toAlignedRect());
    const bool whole = FGeometry.WholeImageSelected();
    TMessageManager::DefaultManager().SendMessage(TSelectorWholeImageSelected(whole, this));
    Q_EMIT sectorChanged(whole);
}

void TImageSelector::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF all = rect();
    const QRectF s = FGeometry.Sector();
    // Four bands around the sector: the sector shows the picture unchanged.
    p.fillRect(QRectF(0, 0, s.left(), all.height()), VeilColor);
    // Top and bottom bands are only as wide as the sector, so the translucent bands never overlap
    // and darken twice. With the sector at (50, 20) sized 100 x 60, this one is 100 x 20 and the
    // bottom one starts at y 80.
    p.fillRect(QRectF(s.left(), 0, s.width(), s.top()), VeilColor);
    p.fillRect(QRectF(s.right(), 0, all.width() - s.right(), all.height()), VeilColor);
    p.fillRect(QRectF(s.left(), s.bottom(), s.width(), all.height() - s.bottom()), VeilColor);
    if (s.isEmpty())
        return;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(SectorColor, 2));
    p.drawRect(s.adjusted(1, 1, -1, -1));
    // The inner border doubles the frame, so it stays visible on green or
    // busy pictures.
    if (s.width() > 8 && s.height() > 8) {
        p.setPen(QPen(SectorColor, 1));
        p.drawRect(s.adjusted(3.5, 3.5, -3.5, -3.5));
    }
}

void TImageSelector::mousePressEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() != Qt::LeftButton || FGeometry.Dragging() != TSelectorGeometry::TDrag::None) {
        AEvent->ignore();
        return;
    }
    const QPointF pos = AEvent->position();
    TMarkerType marker;
    // Corners are tested before the sector, so a press where both match resizes rather than moves.
    if (FGeometry.MarkerAt(pos, marker)) {
        FGeometry.BeginResize(marker, pos);
    } else if (FGeometry.SectorContains(pos)) {
        FGeometry.BeginMove(pos);
        setCursor(Qt::SizeAllCursor);
    } else {
        AEvent->ignore();
        return;
    }
    FEdited = false;
    AEvent->accept();
}

void TImageSelector::mouseMoveEvent(QMouseEvent *AEvent)
{
    const QPointF pos = AEvent->position();
    const QRectF before = FGeometry.Sector();
    switch (FGeometry.Dragging()) {
    case TSelectorGeometry::TDrag::Move:
        FGeometry.MoveTo(pos);
        break;
    case TSelectorGeometry::TDrag::Resize:
        FGeometry.ResizeTo(pos);
        break;
    case TSelectorGeometry::TDrag::None:
        UpdateCursor(pos);
        return;
    }
    // Sticky for the whole drag: five pixels out and five back still counts as edited.
    FEdited = FEdited || FGeometry.Sector() != before;
    SectorChanged(before);
}

void TImageSelector::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() != Qt::LeftButton) {
        AEvent->ignore();
        return;
    }
    FGeometry.EndDrag();
    UpdateCursor(AEvent->position());
    if (FEdited) {
        // Cleared before emitting; a plain click never set it and so emits nothing.
        FEdited = false;
        Q_EMIT selectionEdited();
    }
}

void TImageSelector::contextMenuEvent(QContextMenuEvent *AEvent)
{
    // An ignored event goes on to the picture control.
    if (FSectorMenu && FGeometry.SectorContains(AEvent->pos()))
        FSectorMenu->popup(AEvent->globalPos());
    else
        AEvent->ignore();
}

void TImageSelector::UpdateCursor(const QPointF &APos)
{
    TMarkerType marker;
    if (FGeometry.MarkerAt(APos, marker))
        setCursor(MarkerCursor(marker));
    else
        unsetCursor();
}

#include "moc_uImageSelector.cpp"
