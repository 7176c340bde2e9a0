#pragma once
// Pictures the result views share: the "preview unavailable" picture and the
// busy indicator drawn while a picture loads.
//
// The unavailable picture is the theme's resource "PreviewUnavailable" when
// the resources hold it; otherwise a plain picture is drawn here, so a view
// never shows an empty tile for a file it could not read. Nothing is logged
// when the resource is missing: the drawn picture is a complete answer.
//
// Threads: main thread only (pixmaps).

#include <QPixmap>
#include <QRectF>
#include <QSize>

class QColor;
class QPainter;

// The unavailable picture fitted into ABox (device-independent pixels) for
// a screen of ADevicePixelRatio. Cached per size and theme.
QPixmap PreviewUnavailablePixmap(const QSize &ABox, bool ADark, qreal ADevicePixelRatio = 1.0);

// A ring of twelve dots with a bright head, turned by APhase (0 to 1, one
// turn), centred in ABox.
void DrawBusyIndicator(QPainter &APainter, const QRectF &ABox, qreal APhase, const QColor &AColor);
