#pragma once
// The run-time folders and names of this product.

#include "foundation/Common.AppRuntime.h"

#include <QString>

inline constexpr char16_t AppProductName[] = u"Quillfen";

QString GetProductVersion();
// GetUserAppDataPath("Quillfen"): the application's data folder.
QString GetAppDataPath();
// GetLibraryPath("Quillfen", "Logs"): the default of the log folder setting.
QString GetDefaultLogDirectory();
// The main window's title.
QString GetAppTitle();
// Where a downloaded update is saved.
QString GetUpdateDmgPath();
bool IsSetupRunning();
