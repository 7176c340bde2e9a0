/*
 * Binds the shared run-time helpers to this product's name and fixed file names, so that callers
 * pass no arguments.
 */
#include "foundation/uAppRuntime.h"

static QString ProductName() { return QString::fromUtf16(AppProductName); }

QString GetProductVersion() { return GetAppVersion(); }
QString GetAppDataPath() { return GetUserAppDataPath(ProductName()); }
QString GetDefaultLogDirectory() { return GetDefaultLogPath(ProductName()) + u'/'; }
QString GetEarlierDefaultLogDirectory()
{
    // Without the check for an empty base folder the result would be the relative path
    // "Quillfen/".
    const QString logs = GetUserStatePath(QStringLiteral("Logs"));
    return logs.isEmpty() ? QString() : logs + ProductName() + u'/';
}
QString GetAppTitle() { return GetAppTitle(ProductName()); }
QString GetUpdateDmgPath() { return GetAppDataPath() + QStringLiteral("Quillfen.dmg"); }
bool IsSetupRunning() { return IsSetupRunning(QStringLiteral("$QFN7$Setup$")); }
