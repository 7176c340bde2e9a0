/*
 * Keeps a selection rectangle inside a container and converts it to and from a stored text.
 * Placing, scaling and dragging all pass through Clamped(), which enforces the limits; SelectAll()
 * needs no clamping because it copies the container. A drag starts with BeginMove() or
 * BeginResize(), which store the mode and the grab offset; MoveTo() and ResizeTo() then act only
 * while their own mode is set. The container has to be set before the sector, since an empty
 * container clamps every side to zero.
 */
#include "ui/uSelectorGeometry.h"

#include "engine/uImageSelector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A NaN compares false with everything and would pass through std::clamp unchanged, so it is
// replaced before clamping.
qreal Finite(qreal AValue, qreal AFallback) { return std::isfinite(AValue) ? AValue : AFallback; }

// A side's length kept between the smallest allowed side and the
// container's side.
qreal ClampSide(qreal ASide, qreal AContainerSide)
{
    // std::clamp requires its lower bound not to exceed the upper one: in a container 20 wide the
    // least side is 20, not 32.
    const qreal least = std::min(TSelectorGeometry::MinSide, AContainerSide);
    return std::clamp(Finite(ASide, least), least, AContainerSide);
}

bool IsLeft(TMarkerType AMarker) { return AMarker == mrTopLeft || AMarker == mrBottomLeft; }
bool IsTop(TMarkerType AMarker) { return AMarker == mrTopLeft || AMarker == mrTopRight; }

QPointF CornerOf(const QRectF &ARect, TMarkerType AMarker)
{
    return {IsLeft(AMarker) ? ARect.left() : ARect.right(), IsTop(AMarker) ? ARect.top() : ARect.bottom()};
}

// One axis of a corner drag: the edge at ALow moves (AMoveLow) or the one at
// AHigh does, towards ATarget, keeping at least AMin between them and both
// inside 0..ALimit. APointer outside 0..ALimit puts the edge flush with the
// container and reports the end of the drag.
bool DragEdge(qreal &ALow, qreal &AHigh, bool AMoveLow, qreal ATarget, qreal APointer, qreal ALimit, qreal AMin)
{
    const qreal least = std::min(AMin, ALimit);
    if (AMoveLow) {
        // Only the container edge on the moving side ends the drag. A low edge pulled beyond the
        // high one just stops at the minimum length: with AHigh at 100 and a minimum of 32 it
        // stops at 68.
        if (APointer < 0) {
            ALow = 0;
            return false;
        }
        ALow = std::clamp(ATarget, 0.0, std::max(0.0, AHigh - least));
    } else {
        if (APointer > ALimit) {
            AHigh = ALimit;
            return false;
        }
        AHigh = std::clamp(ATarget, std::min(ALimit, ALow + least), ALimit);
    }
    return true;
}

} // namespace

QRectF FitPictureRect(const QSizeF &APicture, const QRectF &ABounds)
{
    if (APicture.isEmpty() || ABounds.isEmpty())
        return ABounds;
    // A 200 by 100 picture in bounds of 100 by 100 becomes 100 by 50 and starts 25 below the top.
    const QSizeF fitted = APicture.scaled(ABounds.size(), Qt::KeepAspectRatio);
    return QRectF(ABounds.left() + (ABounds.width() - fitted.width()) / 2,
                  ABounds.top() + (ABounds.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

QRectF TSelectorGeometry::Clamped(const QRectF &ARect) const
{
    // The size is settled first because the largest allowed position depends on it. In a container
    // 100 wide, a rectangle at x 90 with width 40 moves back to x 60 and keeps its width.
    const qreal w = ClampSide(ARect.width(), FContainer.width());
    const qreal h = ClampSide(ARect.height(), FContainer.height());
    const qreal x = std::clamp(Finite(ARect.x(), 0), 0.0, FContainer.width() - w);
    const qreal y = std::clamp(Finite(ARect.y(), 0), 0.0, FContainer.height() - h);
    return {x, y, w, h};
}

void TSelectorGeometry::SetContainer(const QSizeF &ASize)
{
    const QSizeF size(std::max<qreal>(0, Finite(ASize.width(), 0)), std::max<qreal>(0, Finite(ASize.height(), 0)));
    // The old size is the divisor, so it must not be empty. From 100 by 100 to 200 by 50, a 40 by
    // 40 sector at 10,10 becomes 80 by 20 at 20,5, and the clamping below then raises its height
    // to 32.
    if (!FContainer.isEmpty() && !size.isEmpty()) {
        const qreal kx = size.width() / FContainer.width();
        const qreal ky = size.height() / FContainer.height();
        FSector = QRectF(FSector.x() * kx, FSector.y() * ky, FSector.width() * kx, FSector.height() * ky);
    }
    // Clamped() reads FContainer, so the new size is stored before the sector is fitted, but after
    // the scaling that needs the old one.
    FContainer = size;
    FSector = Clamped(FSector);
}

void TSelectorGeometry::SetSector(const QRectF &ARect) { FSector = Clamped(ARect); }

void TSelectorGeometry::SelectAll() { FSector = QRectF(QPointF(0, 0), FContainer); }

void TSelectorGeometry::Reset()
{
    // A 600 by 300 container gives a side of 100. In one of 40 by 40, clamping raises the side
    // from 13.3 to 32 and moves the square from 20 back to 8.
    const qreal side = std::min(FContainer.width(), FContainer.height()) / 3;
    SetSector(QRectF(ResetOffset, ResetOffset, side, side));
}

QString TSelectorGeometry::SelectorData() const
{
    return TSelectorData::Init(float(FContainer.width()), float(FContainer.height()), float(FSector.width()),
                               float(FSector.height()), float(FSector.x()), float(FSector.y()))
        .ToString();
}

bool TSelectorGeometry::SetSelectorData(const QString &AData)
{
    const TSelectorData data = TSelectorData::FromString(AData);
    // A text may hold negative sizes, which IsEmpty lets pass; nothing can be
    // scaled from a display that had no size.
    if (data.IsEmpty() || data.ContainerSize.cx <= 0 || data.ContainerSize.cy <= 0 || FContainer.isEmpty())
        return false;
    // A text saved at a width of 400 and shown at 800 gives kx = 2, so a fragment at x 50 with
    // width 100 lands at x 100 with width 200.
    const qreal kx = FContainer.width() / data.ContainerSize.cx;
    const qreal ky = FContainer.height() / data.ContainerSize.cy;
    SetSector(QRectF(kx * data.FragmentPos.X, ky * data.FragmentPos.Y, kx * data.FragmentSize.cx,
                     ky * data.FragmentSize.cy));
    return true;
}

bool TSelectorGeometry::WholeImageSelected() const
{
    const TSelectorData data = TSelectorData::FromString(SelectorData());
    if (data.IsEmpty())
        return false;
    // Comparing sizes is enough: the sector lies inside the container, so a side that is nearly
    // full length leaves no room for a larger offset.
    return std::abs(qint64(data.ContainerSize.cx) - data.FragmentSize.cx) <= WholeImageTolerance &&
           std::abs(qint64(data.ContainerSize.cy) - data.FragmentSize.cy) <= WholeImageTolerance;
}

bool TSelectorGeometry::SectorContains(const QPointF &APoint) const
{
    return !FSector.isEmpty() && FSector.contains(APoint);
}

bool TSelectorGeometry::MarkerAt(const QPointF &APoint, TMarkerType &AMarker) const
{
    if (FSector.isEmpty())
        return false;
    const qreal m = MarkerSize;
    // The handles lie inside the sector, so a point on one also passes SectorContains(); a caller
    // that tells resizing from moving has to ask here first. Where handles overlap in a very small
    // sector, the first in this order wins.
    for (TMarkerType marker : {mrTopLeft, mrTopRight, mrBottomLeft, mrBottomRight}) {
        const qreal left = IsLeft(marker) ? FSector.left() : FSector.right() - m;
        const qreal top = IsTop(marker) ? FSector.top() : FSector.bottom() - m;
        if (QRectF(left, top, m, m).contains(APoint)) {
            AMarker = marker;
            return true;
        }
    }
    return false;
}

void TSelectorGeometry::BeginMove(const QPointF &APointer)
{
    FDrag = TDrag::Move;
    // Keeps the grabbed spot under the pointer: a press at 30,30 on a sector at 20,20 stores
    // 10,10, and a pointer at 50,50 then puts the corner at 40,40.
    FGrab = APointer - FSector.topLeft();
}

bool TSelectorGeometry::MoveTo(const QPointF &APointer)
{
    if (FDrag != TDrag::Move)
        return false;
    const QRectF before = FSector;
    FSector.moveTopLeft(APointer - FGrab);
    FSector = Clamped(FSector);
    return FSector != before;
}

void TSelectorGeometry::BeginResize(TMarkerType AMarker, const QPointF &APointer)
{
    FDrag = TDrag::Resize;
    FMarker = AMarker;
    FGrab = APointer - CornerOf(FSector, AMarker);
}

bool TSelectorGeometry::ResizeTo(const QPointF &APointer)
{
    if (FDrag != TDrag::Resize)
        return false;
    const QPointF target = APointer - FGrab;
    qreal left = FSector.left(), right = FSector.right(), top = FSector.top(), bottom = FSector.bottom();
    // Both axes are worked out before either result is tested, so a pointer past the right edge
    // still moves the horizontal edge in this last step.
    const bool inX = DragEdge(left, right, IsLeft(FMarker), target.x(), APointer.x(), FContainer.width(), MinSide);
    const bool inY = DragEdge(top, bottom, IsTop(FMarker), target.y(), APointer.y(), FContainer.height(), MinSide);
    FSector = Clamped(QRectF(QPointF(left, top), QPointF(right, bottom)));
    if (!inX || !inY)
        EndDrag();
    return inX && inY;
}
