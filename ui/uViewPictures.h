#pragma once
// Pictures the result views share: the "preview unavailable" picture, the
// busy indicator drawn while a picture loads, a folder picture for when the
// desktop offers no icon for a folder, and cached small drawings.
//
// Both are the theme's resources ("PreviewUnavailable", "Busy") when the
// resources hold them; otherwise a plain picture is drawn here, so a view
// never shows an empty tile for a file it could not read. Nothing is logged
// when a resource is missing: the drawn picture is a complete answer.
//
// Threads: main thread only (pixmaps).

#include <QPixmap>
#include <QRectF>
#include <QSize>

#include <functional>

class QColor;
class QPainter;

// The unavailable picture fitted into ABox (device-independent pixels) for
// a screen of ADevicePixelRatio. Cached per size and theme.
QPixmap PreviewUnavailablePixmap(const QSize &ABox, bool ADark, qreal ADevicePixelRatio = 1.0);

// The theme's busy picture ("Busy") turned by APhase (0 to 1, one turn, in
// twelve steps), centred in ABox; without it a ring of twelve dots in AColor.
void DrawBusyIndicator(QPainter &APainter, const QRectF &ABox, qreal APhase, const QColor &AColor);
// Loads the busy picture now rather than at its first drawing (a drawing
// read from the resources, which takes a while).
void LoadBusyIndicator();

// A small drawing kept in Qt's pixmap cache under AKey: drawn by ADraw on
// a transparent pixmap of ALogicalSize for a screen of ADevicePixelRatio the
// first time, copied from the cache afterwards. For parts a view repaints
// often, so that a repaint is a blit.
QPixmap CachedDrawing(const QString &AKey, const QSize &ALogicalSize, qreal ADevicePixelRatio,
                      const std::function<void(QPainter &)> &ADraw);

// A closed folder filling a square of ASide pixels; any thread.
QImage FolderPicture(int ASide);
