#pragma once
// The geometry of the fragment selector without any widget: the container
// (the source picture as it is displayed) and the sector inside it (the
// region a fragment search looks for), with every rule that moves or sizes
// the sector. The selector control (ui/uImageSelector.h) only turns mouse
// events into calls of this class and paints what it holds.
//
// Rules kept here:
//  - the sector always lies inside the container, and no side is shorter
//    than MinSide (or than the container's side, for a picture smaller than
//    that);
//  - the container follows the displayed picture; when the picture is shown
//    at another size the sector scales with it, so it keeps marking the same
//    region of the picture;
//  - the stored text form is TSelectorData's (engine/uImageSelector.h), in
//    displayed pixels; a stored text is scaled to the current display and
//    clamped like any other placement, so a damaged or hostile text can
//    never put the sector outside the picture.
//
// Main thread (a plain value: any thread may use its own instance).

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

enum TMarkerType { mrTopLeft, mrTopRight, mrBottomLeft, mrBottomRight };

class TSelectorGeometry {
public:
    static constexpr qreal MinSide = 32;
    // The default square sits this far in from the picture's top-left corner.
    static constexpr qreal ResetOffset = 20;
    // A sector within this many pixels of the container in both directions
    // selects the whole image (the fragment scanner applies the same test).
    static constexpr int WholeImageTolerance = 5;
    // The invisible square handle at each corner of the sector.
    static constexpr qreal MarkerSize = 5;

    enum class TDrag { None, Move, Resize };

    QSizeF Container() const { return FContainer; }
    QRectF Sector() const { return FSector; }

    // The picture is now shown at ASize. The sector scales with it when a
    // picture was shown before (and is only clamped when none was), then it
    // is clamped into the new container.
    void SetContainer(const QSizeF &ASize);
    // Places the sector as given, clamped into the container.
    void SetSector(const QRectF &ARect);
    void SelectAll();
    // The default square: its top-left corner ResetOffset in from the
    // picture's, its side a third of the picture's shorter side.
    void Reset();

    // The selection in its stored text form, in displayed pixels.
    QString SelectorData() const;
    // Places the sector from a stored text, scaled from the text's display
    // size to the current one. False (and the sector unchanged) for a text
    // that holds no usable selection.
    bool SetSelectorData(const QString &AData);
    // The sector covers the container within WholeImageTolerance pixels in
    // both directions (sizes rounded as the stored text rounds them).
    bool WholeImageSelected() const;

    // Hit tests in container coordinates.
    bool SectorContains(const QPointF &APoint) const;
    // The corner handle under the point; false when there is none.
    bool MarkerAt(const QPointF &APoint, TMarkerType &AMarker) const;

    // Dragging. The pointer is in container coordinates and may lie outside
    // the container while the mouse is captured.
    void BeginMove(const QPointF &APointer);
    // Moves the sector with the pointer; past an edge it stays flush with
    // that edge. True when the sector moved.
    bool MoveTo(const QPointF &APointer);
    void BeginResize(TMarkerType AMarker, const QPointF &APointer);
    // Moves the marker's two edges with the pointer, never making a side
    // shorter than MinSide (the opposite edges stay put). A pointer past the
    // container's edge puts the moving edge flush with it and ends the drag:
    // the result is false then.
    bool ResizeTo(const QPointF &APointer);
    void EndDrag() { FDrag = TDrag::None; }
    TDrag Dragging() const { return FDrag; }
    TMarkerType DraggedMarker() const { return FMarker; }

private:
    QRectF Clamped(const QRectF &ARect) const;

    QSizeF FContainer;
    QRectF FSector;
    TDrag FDrag = TDrag::None;
    TMarkerType FMarker = mrTopLeft;
    QPointF FGrab; // pointer minus the dragged point at the press
};

// The rectangle of a picture of APicture pixels fitted into ABounds: aspect
// kept, centred, scaled up or down. ABounds itself for an empty picture.
QRectF FitPictureRect(const QSizeF &APicture, const QRectF &ABounds);
