#pragma once
// Where the application's folders are and which version it is.

#include <QString>

// $XDG_DATA_HOME/<name>/ (default ~/.local/share/<name>/).
QString GetUserAppDataPath(const QString &AName);
// $XDG_STATE_HOME/<subfolder>/<name>/ (default ~/.local/state/...).
QString GetLibraryPath(const QString &AName, const QString &ASubFolder);
QString GetAppVersion();
