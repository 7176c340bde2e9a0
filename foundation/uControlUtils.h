#pragma once
// Pictures from the application's resources, for any thread. A picture is
// found by its name under ":/": the name as given, with ".png" or with
// ".svg" added, and failing those the same without regard to case. SVG
// pictures are drawn at their own size or at the size asked for.
// The widget part (pixmaps, icons, the label memo) is
// foundation/widgets/uControlUtils.h; the list of pictures is
// resources/pictures/pictures.txt.

#include <QImage>
#include <QSize>
#include <QString>

struct TBitmapSurfaceHelper {
    // Empties the image and loads the named resource into it. A failure is
    // logged ("Failed to load resource <name>") and leaves the image empty.
    static bool LoadFromResource(QImage &ASurface, const QString &AResourceName);
    // The same, drawn as large as fits into ASize with its shape kept (an
    // SVG is drawn at that size, a raster picture scaled smoothly).
    static bool LoadFromResource(QImage &ASurface, const QString &AResourceName, const QSize &ASize);
};

// The resource path a name stands for; empty when there is none.
QString ResourcePathOf(const QString &AResourceName);
// Whether the resource at APath is an SVG drawing.
bool IsSvgResource(const QString &APath);
// The picture at APath (a resource path from ResourcePathOf) drawn as large
// as fits into ASize, or at its own size when ASize is empty, with
// ADevicePixelRatio device pixels per unit; a null image when it cannot be
// read. Does not log.
QImage RenderPicture(const QString &APath, const QSize &ASize = QSize(), qreal ADevicePixelRatio = 1.0);
