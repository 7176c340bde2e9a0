/*
 * Turns a picture's name into a resource path and that path into a QImage. The loading helper
 * chains the two steps and turns a failure of either into an exception, which it catches, logs and
 * answers with false. Rendering on its own reports failure only through a null image. Calls share
 * nothing but the constant suffixes.
 */
#include "foundation/uControlUtils.h"

#include "foundation/Common.AppLog.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <stdexcept>

namespace {

const QString PngSuffix = QStringLiteral(".png");
const QString SvgSuffix = QStringLiteral(".svg");

// Resource names are matched without regard to case only when the exact
// spellings are missing, so the common path stays three lookups.
QString FindIgnoringCase(const QString &APath)
{
    // ResourcePathOf passes a path starting with ":/", so a slash is found and the folder keeps it
    // at its end.
    const qsizetype slash = APath.lastIndexOf(u'/');
    const QString folder = APath.left(slash + 1);
    const QString name = APath.mid(slash + 1);
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    // The suffix loop is the outer one, so a bare name beats ".png" and ".png" beats ".svg",
    // whatever order the folder lists its entries in.
    for (const QString &suffix : {QString(), PngSuffix, SvgSuffix})
        for (const QString &entry : entries)
            if (entry.compare(name + suffix, Qt::CaseInsensitive) == 0)
                return folder + entry;
    return {};
}

QSize FittedSize(const QSize &ANatural, const QSize &ABox)
{
    if (ABox.isEmpty())
        return ANatural;
    // A 1000x1 picture in a 10x10 box would come out 10x0, a null image; the lower bound makes it
    // 10x1.
    return ANatural.scaled(ABox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

QString ResourcePathOf(const QString &AResourceName)
{
    if (AResourceName.isEmpty())
        return {};
    const QString path = AResourceName.startsWith(QLatin1String(":/")) ? AResourceName : QStringLiteral(":/") + AResourceName;
    for (const QString &suffix : {QString(), PngSuffix, SvgSuffix})
        if (QFile::exists(path + suffix))
            return path + suffix;
    return FindIgnoringCase(path);
}

bool IsSvgResource(const QString &APath) { return APath.endsWith(SvgSuffix, Qt::CaseInsensitive); }

QImage RenderPicture(const QString &APath, const QSize &ASize, qreal ADevicePixelRatio)
{
    if (APath.isEmpty())
        return {};
    const qreal ratio = ADevicePixelRatio > 0 ? ADevicePixelRatio : 1.0;
    if (!IsSvgResource(APath)) {
        QImage image(APath);
        if (image.isNull() || ASize.isEmpty())
            return image;
        // The box is turned into device pixels before fitting: 200x100 in a 50x50 box at ratio 2
        // becomes 100x50 pixels, shown as 50x25 units.
        const QSize device = FittedSize(image.size(), ASize * ratio);
        image = image.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(ratio);
        return image;
    }
    QSvgRenderer renderer(APath);
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return {};
    const QSize logical = FittedSize(renderer.defaultSize(), ASize);
    QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    }
    // Set only after painting, because a ratio on the image would make the painter count in units
    // while the target rectangle above is in pixels.
    image.setDevicePixelRatio(ratio);
    return image;
}

bool TBitmapSurfaceHelper::LoadFromResource(QImage &ASurface, const QString &AResourceName)
{
    return LoadFromResource(ASurface, AResourceName, QSize());
}

bool TBitmapSurfaceHelper::LoadFromResource(QImage &ASurface, const QString &AResourceName, const QSize &ASize)
{
    // Emptied before anything can fail, so a failed load never leaves the previous picture behind.
    ASurface = QImage();
    try {
        const QString path = ResourcePathOf(AResourceName);
        if (path.isEmpty())
            throw std::runtime_error("Resource not found");
        QImage image = RenderPicture(path, ASize);
        if (image.isNull())
            throw std::runtime_error("The resource is no readable image");
        ASurface = image;
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to load resource ") + AResourceName, e);
        return false;
    }
}
