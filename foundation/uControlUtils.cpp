#include "foundation/uControlUtils.h"

#include "foundation/Common.AppLog.h"

#include <QFile>

#include <stdexcept>

QString ResourcePathOf(const QString &AResourceName)
{
    if (AResourceName.isEmpty())
        return {};
    const QString path = AResourceName.startsWith(QLatin1String(":/")) ? AResourceName : QStringLiteral(":/") + AResourceName;
    if (QFile::exists(path))
        return path;
    if (QFile::exists(path + QStringLiteral(".png")))
        return path + QStringLiteral(".png");
    return {};
}

bool TBitmapSurfaceHelper::LoadFromResource(QImage &ASurface, const QString &AResourceName)
{
    ASurface = QImage();
    try {
        const QString path = ResourcePathOf(AResourceName);
        if (path.isEmpty())
            throw std::runtime_error("Resource not found");
        QImage image(path);
        if (image.isNull())
            throw std::runtime_error("The resource is no readable image");
        ASurface = image;
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to load resource ") + AResourceName, e);
        return false;
    }
}
