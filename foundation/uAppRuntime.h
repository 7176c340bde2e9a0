#pragma once
// The run-time folders and names of this product.

#include "foundation/Common.AppRuntime.h"

#include <QString>

inline constexpr char16_t AppProductName[] = u"Quillfen";

QString GetProductVersion();
// GetUserAppDataPath("Quillfen"): the application's data folder.
QString GetAppDataPath();
// The default of the log folder setting: $XDG_STATE_HOME/quillfen/logs/.
QString GetDefaultLogDirectory();
// Where builds before this one kept their logs by default:
// $XDG_STATE_HOME/Logs/Quillfen/.
QString GetEarlierDefaultLogDirectory();
// The main window's title.
QString GetAppTitle();
// Where a downloaded update is saved.
QString GetUpdateDmgPath();
bool IsSetupRunning();
