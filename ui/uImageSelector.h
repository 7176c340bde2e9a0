#pragma once
// The fragment selector: a dark veil over the displayed source picture with
// a clear, green-framed sector (the region a fragment search looks for) that
// the user drags, and sizes by its corners.
//
// The selector is a child of the picture control and covers exactly the
// displayed picture (ResizeContainer). All geometry lives in
// TSelectorGeometry; this control turns mouse events into its calls, paints
// it and reports:
//  - every change of the sector as sectorChanged(whole image) and as
//    TSelectorWholeImageSelected on the message bus, so the main window can
//    enable its threshold slider;
//  - the end of a drag by the user as selectionEdited(), once per mouse
//    release: the owner stores the selection then, never while dragging.
//
// Main thread only.

#include "engine/uImageSelector.h"
#include "foundation/Common.MessageBus.h"
#include "ui/uSelectorGeometry.h"

#include <QWidget>

class QMenu;

// Published on every change of the sector: true when the selection covers
// the whole displayed picture. Sender: the selector.
class TSelectorWholeImageSelected : public TValueMessage<bool> {
public:
    explicit TSelectorWholeImageSelected(bool AValue, QObject *ASender = nullptr)
        : TValueMessage(AValue), Sender(ASender)
    {
    }
    QObject *Sender;
};

class TImageSelector : public QWidget {
    Q_OBJECT
public:
    // AImageControl shows the picture; the selector becomes its child.
    explicit TImageSelector(QWidget *AImageControl);

    // Lays the selector over the picture's displayed rectangle (in the image
    // control's coordinates) and keeps the sector inside it.
    void ResizeContainer(const QRect &APictureRect);
    void SelectAll();
    void ResetSelection();

    QRectF SectorRect() const { return FGeometry.Sector(); }
    void SetSectorRect(const QRectF &ARect);
    // The selection's stored text (TSelectorData), in displayed pixels.
    QString SelectorData() const { return FGeometry.SelectorData(); }
    // Places the sector from a stored text scaled to the current display; a
    // text without a usable selection leaves the sector where it is (false).
    bool SetSelectorData(const QString &AData);
    bool WholeImageSelected() const { return FGeometry.WholeImageSelected(); }
    const TSelectorGeometry &Geometry() const { return FGeometry; }

    // The popup shown for a right click on the sector (not owned).
    void SetSectorMenu(QMenu *AMenu) { FSectorMenu = AMenu; }

Q_SIGNALS:
    void sectorChanged(bool AWholeImage);
    void selectionEdited();

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;

private:
    void SectorChanged(const QRectF &ABefore);
    void UpdateCursor(const QPointF &APos);

    TSelectorGeometry FGeometry;
    QMenu *FSectorMenu = nullptr;
    bool FEdited = false; // the sector changed since the mouse button went down
};
