#pragma once
// Pictures from the application's resources, for any thread. Resources are
// found by name under ":/" (the name as given, or the name with ".png").
// The widget part (pixmaps, the label memo) is foundation/widgets/uControlUtils.h.

#include <QImage>
#include <QString>

struct TBitmapSurfaceHelper {
    // Empties the image and loads the named resource into it. A failure is
    // logged ("Failed to load resource <name>") and leaves the image empty.
    static bool LoadFromResource(QImage &ASurface, const QString &AResourceName);
};

// The resource path a name stands for; empty when there is none.
QString ResourcePathOf(const QString &AResourceName);
