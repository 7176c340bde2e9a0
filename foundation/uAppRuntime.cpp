#include "foundation/uAppRuntime.h"

static QString ProductName() { return QString::fromUtf16(AppProductName); }

QString GetProductVersion() { return GetAppVersion(); }
QString GetAppDataPath() { return GetUserAppDataPath(ProductName()); }
QString GetDefaultLogDirectory() { return GetLibraryPath(ProductName(), QStringLiteral("Logs")); }
QString GetAppTitle() { return GetAppTitle(ProductName()); }
QString GetUpdateDmgPath() { return GetAppDataPath() + QStringLiteral("Quillfen.dmg"); }
bool IsSetupRunning() { return IsSetupRunning(QStringLiteral("$QFN7$Setup$")); }
