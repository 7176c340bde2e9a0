#include "foundation/Common.AppRuntime.h"

#include <QDir>

static QString XdgFolder(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // Relative values are invalid by the XDG rules and are ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + fallback;
}

QString GetUserAppDataPath(const QString &AName)
{
    return XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")) + QLatin1Char('/') + AName + QLatin1Char('/');
}

QString GetLibraryPath(const QString &AName, const QString &ASubFolder)
{
    return XdgFolder("XDG_STATE_HOME", QStringLiteral("/.local/state")) + QLatin1Char('/') + ASubFolder +
           QLatin1Char('/') + AName + QLatin1Char('/');
}

QString GetAppVersion() { return QStringLiteral(QF_VERSION); }
